#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::appkit
{

// One member of a flat JSON object: a key and one scalar value. Fields the kind does not use stay
// empty or zero.
struct FlatJsonMember
{
    enum Kind { stringKind = 0, integerKind = 1, otherNumberKind = 2, booleanKind = 3, nullKind = 4 };

    std::string key;       // UTF-8, unescaped
    int kind = stringKind;
    std::string text;      // the unescaped value of a string
    std::int64_t integer = 0;
    bool boolean = false;
};

// The text being read and the position of the next byte.
struct JsonCursor
{
    std::string_view text;
    std::size_t position = 0;
};

// Accepts exactly one JSON object whose values are all scalars, with at most 32 members and no
// key twice, and nothing but whitespace around it. Fills `members` in the order of the text.
bool parseFlatJsonObject (std::string_view text, std::vector<FlatJsonMember>& members);

// Reads one string at the cursor (which stands on the opening quote) and appends its bytes.
bool parseJsonString (JsonCursor& cursor, std::string& out);

// Reads one number at the cursor into the member's kind and value. Integers beyond 2^53 - 1 in
// magnitude are refused, since no double-based reader on the other end could hold them exactly.
bool parseJsonNumber (JsonCursor& cursor, FlatJsonMember& member);

} // namespace quorvane::appkit

/*
 * Parses small JSON objects and checks the members they leave in the caller's vector, in source
 * order, as well as the refusal of a repeated key.
 */
#include "appkit/FlatJson.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{

using quorvane::appkit::FlatJsonMember;
using quorvane::appkit::parseFlatJsonObject;

// What each kind of value turns into; the refusals are covered through the checker's reply table.
TEST (FlatJson, MembersKeepTheirKindValueAndOrder)
{
    std::vector<FlatJsonMember> members;
    // The guitar emoji comes as a surrogate pair and must become one four-byte UTF-8 sequence. The
    // integer is -(2^53 - 1), so a digit lost on the way would show.
    ASSERT_TRUE (parseFlatJsonObject (R"({"s":"a\"\\\/\b\f\n\r\t\u00e9\u20ac\ud83c\udfb8","i":-9007199254740991,"z":0,"f":1.5e3,"t":true,"n":null,"b":false,"\u0041":"\u00C9"})",
                                      members));

    struct Expected
    {
        const char* key;
        int kind;
        std::string text;
        std::int64_t integer;
        bool boolean;
    };

    // Fields that do not belong to a member's kind stay empty, 0 or false. 1.5e3 equals 1500, yet
    // its notation makes it otherNumberKind with integer 0.
    const std::vector<Expected> expected {
        { "s", FlatJsonMember::stringKind, "a\"\\/\b\f\n\r\t\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb8", 0, false },
        { "i", FlatJsonMember::integerKind, "", -9007199254740991, false },
        { "z", FlatJsonMember::integerKind, "", 0, false },
        { "f", FlatJsonMember::otherNumberKind, "", 0, false },
        { "t", FlatJsonMember::booleanKind, "", 0, true },
        { "n", FlatJsonMember::nullKind, "", 0, false },
        { "b", FlatJsonMember::booleanKind, "", 0, false },
        { "A", FlatJsonMember::stringKind, "\xc3\x89", 0, false },
    };

    ASSERT_EQ (members.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE (expected[i].key);
        EXPECT_EQ (members[i].key, expected[i].key);
        EXPECT_EQ (members[i].kind, expected[i].kind);
        EXPECT_EQ (members[i].text, expected[i].text);
        EXPECT_EQ (members[i].integer, expected[i].integer);
        EXPECT_EQ (members[i].boolean, expected[i].boolean);
    }
}

TEST (FlatJson, EscapedAndRawKeysAreComparedAsBytes)
{
    std::vector<FlatJsonMember> members;
    EXPECT_FALSE (parseFlatJsonObject (R"({"a":1,"\u0061":2})", members)); // the same key twice
    EXPECT_TRUE (parseFlatJsonObject (R"({"a":1,"A":2})", members));
    // The same vector is passed again, so an empty object has to leave no members from the call
    // before.
    EXPECT_TRUE (parseFlatJsonObject ("{}", members));
    EXPECT_TRUE (members.empty());
}

} // namespace

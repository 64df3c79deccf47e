/*
 * Turns parse results into short texts, so that a test can compare a whole result in one equality
 * and print something readable when it differs. Both outcome overloads build the same form through
 * kindName, one from a real result and one from expected numbers, and must stay alike to be
 * comparable.
 */
#pragma once

#include "state/TomlReader.h"

#include <string>
#include <variant>

namespace gstk::testing
{

inline const char* kindName (TomlErrorKind kind)
{
    // The enum value is the index, so the order here must follow TomlErrorKind, and the bound 32
    // below must equal the number of names.
    static const char* const names[] {
        "DocumentLimit", "CanonicalLimit", "Bom", "InvalidUtf8", "InvalidControl", "BareCarriageReturn",
        "ExpectedKey", "KeyLimit", "DepthLimit", "ExpectedEquals", "ExpectedValue", "UnsupportedValue",
        "UnterminatedString", "StringLimit", "InvalidEscape", "InvalidUnicodeEscape", "InvalidNumber",
        "IntegerRange", "DecimalScale", "DecimalRange", "ExpectedArraySeparator", "UnterminatedArray",
        "MixedArray", "ArrayLimit", "ExpectedHeaderEnd", "TrailingCharacters", "DuplicateKey",
        "RedefinedTable", "TableValueConflict", "EntryLimit", "UnterminatedInlineTable",
        "ExpectedInlineTableSeparator"
    };
    const auto index = static_cast<int> (kind);
    return index >= 0 && index < 32 ? names[index] : "Unknown";
}

// "Kind line:column" or "accepted", for readable comparisons.
inline std::string outcome (const std::variant<TomlTable, TomlError>& result)
{
    if (std::holds_alternative<TomlTable> (result))
        return "accepted";

    const auto& e = std::get<TomlError> (result);
    return std::string (kindName (e.kind)) + " " + std::to_string (e.line) + ":" + std::to_string (e.column);
}

inline std::string outcome (TomlErrorKind kind, int line, int column)
{
    return std::string (kindName (kind)) + " " + std::to_string (line) + ":" + std::to_string (column);
}

// A count of zero or less gives an empty string.
inline std::string repeated (std::string_view part, int count)
{
    std::string s;

    for (int i = 0; i < count; ++i)
        s.append (part);

    return s;
}

} // namespace gstk::testing

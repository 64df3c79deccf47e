#pragma once

#include "state/TomlValue.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace gstk
{

// One key a preset may hold: where it sits, what it holds and which parameter it sets.
struct PresetField
{
    enum Kind : std::uint8_t
    {
        Number = 0,   // a decimal number
        Choice = 1    // one text out of a list
    };

    std::string_view paramId;
    std::string_view table;       // "" for the root table, else the sub-table's name
    std::string_view key;
    std::uint8_t kind;
    std::uint8_t decimals;        // digits written after the point; 0 for choices
    double min;
    double max;                   // for a choice: the last index
    const std::string_view* choices;
    int choiceCount;
};

inline constexpr std::string_view tubeChoices[] { "6L6", "EL34", "EL84", "KT88" };
inline constexpr std::string_view classChoices[] { "Push-Pull", "Single-Ended" };
inline constexpr std::string_view modeChoices[] { "Triode", "Pentode" };
inline constexpr std::string_view sizeChoices[] { "S", "M", "L", "XL" };   // supply and iron

inline constexpr std::size_t presetFieldCount = 11;

// 10^d for the digits after a decimal point (1..9), exact in double precision.
inline constexpr double decimalPowersOfTen[] { 1.0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9 };

// The preset's keys in the order they are written (not the parameter order). The power switch is
// never part of a preset.
inline constexpr std::array<PresetField, presetFieldCount> PresetSchema { {
    { "tube",          "",        "tube",               PresetField::Choice, 0, 0.0, 3.0,   tubeChoices,  4 },
    { "class",         "",        "class",              PresetField::Choice, 0, 0.0, 1.0,   classChoices, 2 },
    { "mode",          "",        "mode",               PresetField::Choice, 0, 0.0, 1.0,   modeChoices,  2 },
    { "depth",         "",        "depth",              PresetField::Number, 2, 0.0, 10.0,  nullptr,      0 },
    { "contour",       "",        "contour",            PresetField::Number, 2, 0.0, 10.0,  nullptr,      0 },
    { "volume",        "",        "volume",             PresetField::Number, 2, 0.0, 10.0,  nullptr,      0 },
    { "tight",         "",        "tight",              PresetField::Number, 2, 0.0, 10.0,  nullptr,      0 },
    { "supply",        "",        "supply",             PresetField::Choice, 0, 0.0, 3.0,   sizeChoices,  4 },
    { "iron",          "",        "iron",               PresetField::Choice, 0, 0.0, 3.0,   sizeChoices,  4 },
    { "evenHarmonics", "options", "even_harmonics_pct", PresetField::Number, 1, 0.0, 100.0, nullptr,      0 },
    { "blocking",      "options", "blocking_pct",       PresetField::Number, 1, 0.0, 100.0, nullptr,      0 },
} };

// A validated preset. Values are in the parameters' own units: the index of a choice's text, the
// number itself for knobs (0..10) and percentages (0..100).
struct Preset
{
    std::string name;   // UTF-8; empty when the file has none
    std::array<std::optional<double>, presetFieldCount> values;
};

enum class SchemaError : int
{
    Missing = 0,
    WrongType = 1,
    OutOfRange = 2,
    UnknownKey = 3,
    Refused = 4,
    Malformed = 5
};

// The details of SchemaError::Refused.
constexpr int refusedChoiceText = 1;
constexpr int refusedEmptyName = 2;
constexpr int refusedNothingSet = 3;

// The code's name; "Unknown" for a value outside the list.
std::string_view schemaErrorName (SchemaError error) noexcept;

struct PresetError
{
    std::string code;         // a SchemaError or TomlErrorKind name
    std::string key;          // key path; empty for a parse failure and for a preset that sets nothing
    std::int32_t line = 0;
    std::int32_t column = 0;
    std::int32_t detail = 0;  // the detail of Refused, else 0

    bool operator== (const PresetError& other) const
    {
        return code == other.code && key == other.key && line == other.line && column == other.column
            && detail == other.detail;
    }
};

// A preset, or the problems found (never an empty list).
using PresetResult = std::variant<Preset, std::vector<PresetError>>;

// Checks a parsed root table against the schema. A user file (userFile true) may leave any key
// out; a factory preset must hold every key and a non-empty name. Every problem is reported, in
// the order the table is walked.
PresetResult validatePreset (const TomlTable& root, bool userFile);

// The line the user sees: the first error's code, its key when it has one, " at line:column".
std::string formatPresetError (const std::vector<PresetError>& errors);

} // namespace gstk

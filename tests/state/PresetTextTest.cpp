/*
 * Checks how preset values become text, how presets are compared and how written text is read
 * back. toTomlValue clamps and rounds a value to what its row can express, and presetsDiffer
 * judges two values by that written form, so tiny differences that a file could not hold do not
 * count. writePresetText and parsePresetText are then run one after the other to show what
 * survives the trip and what is lost.
 */
#include "state/PresetText.h"
#include "state/TomlWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using gstk::Preset;
using gstk::PresetSchema;
using gstk::TomlDecimal;
using gstk::TomlValue;

namespace
{

// Indexes both PresetSchema and Preset::values, so the order must stay that of the schema.
enum Row : std::size_t { tube, klass, mode, depth, contour, volume, tight, supply, iron, evenHarmonics, blocking };

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// The written form of a value: a decimal as text, a choice as its text, "" for nothing.
std::string written (std::size_t row, double value)
{
    const auto converted = gstk::toTomlValue (PresetSchema[row], value);
    if (! converted)
        return "";
    if (const auto* text = converted->asString())
        return "\"" + *text + "\"";

    gstk::TomlTable table;
    table.insert ("v", *converted, {});
    const auto line = gstk::writeToml (table, gstk::presetTextLimits);
    // "v = 7.13\n" has 9 characters; dropping the 4 in front and the newline leaves 4, "7.13".
    return line.substr (4, line.size() - 5);   // "v = " ... "\n"
}

} // namespace

TEST (PresetText, ValuesInTheirWrittenForm)
{
    struct Case
    {
        std::size_t row;
        double value;
        const char* text;
    };

    // Rounding takes the value times a power of ten and moves halves up: 0.125 gives 12.5, then
    // 13, written "0.13". Choices round to the nearest index, so 1.5 selects row entry 2. Infinity
    // gives nothing instead of being clamped to the end of the range.
    const Case cases[] {
        { volume, 7.126, "7.13" },
        { volume, 0.125, "0.13" },
        { volume, 1.005, "1.00" },    // 100.49999... in double: below the half
        { depth, 5.004, "5.00" },
        { depth, 5.005, "5.01" },
        { depth, 2.675, "2.68" },     // just below 2.675 in double, but its product with 100 is 267.5
        { depth, -0.0, "0.00" },
        { depth, -3.0, "0.00" },      // clamped
        { volume, 11.0, "10.00" },
        { evenHarmonics, 12.34, "12.3" },
        { blocking, 99.95, "100.0" },
        { blocking, 0.05, "0.1" },
        { tube, 1.5, "\"EL84\"" },
        { tube, 1.49, "\"EL34\"" },
        { tube, 7.0, "\"KT88\"" },
        { tube, -2.0, "\"6L6\"" },
        { supply, 3.0, "\"XL\"" },
        { klass, 0.5, "\"Single-Ended\"" },
        { depth, notANumber, "" },
        { depth, infinity, "" },
        { depth, -infinity, "" },
        { tube, notANumber, "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (written (c.row, c.value), c.text) << "row " << c.row << " value " << c.value;

    // Compares the decimal itself, since the text above would look the same if the writer had
    // dropped the sign.
    const auto negativeZero = gstk::toTomlValue (PresetSchema[depth], -0.0);
    ASSERT_TRUE (negativeZero);
    EXPECT_EQ (*negativeZero, TomlValue (TomlDecimal { 0, 2, false }));
}

TEST (PresetText, RowsWhoseDigitsCannotBeWrittenGiveNothing)
{
    // A copy, so the changes below do not touch the shared schema.
    auto field = PresetSchema[depth];
    field.decimals = 0;
    EXPECT_FALSE (gstk::toTomlValue (field, 1.0));
    field.decimals = 10;
    EXPECT_FALSE (gstk::toTomlValue (field, 1.0));
    field.decimals = 9;
    // With the usual maximum of 10 the value 1e7 would be clamped and fit; the raised maximum lets
    // it reach the mantissa check. 9e6 with nine digits gives 9 * 10^15, which is still accepted.
    field.max = 1e10;
    EXPECT_FALSE (gstk::toTomlValue (field, 1e7)) << "10^16 exceeds the mantissa";
    EXPECT_EQ (gstk::toTomlValue (field, 9e6), TomlValue (TomlDecimal { 9000000000000000, 9, false }));
}

TEST (PresetText, PresetsDifferOnlyInTheirWrittenForm)
{
    struct Case
    {
        const char* what;
        std::optional<double> reference, current;
        bool differ;
    };

    // The comparison is not symmetric: a row unset in the reference is ignored, while one set
    // there and unset in the current preset is a difference. Two values that are both set but not
    // finite have no written form, and so count as equal.
    const Case cases[] {
        { "below the written precision", 5.00, 5.004, false },
        { "at the next written step", 5.00, 5.005, true },
        { "reference not yet rounded", 2.675, 2.68, false },
        { "reference unset", std::nullopt, 3.0, false },
        { "current unset", 5.0, std::nullopt, true },
        { "both not finite", notANumber, infinity, false },
        { "one not finite", 5.0, notANumber, true },
        { "negative zero", -0.0, 0.0, false },
        { "clamped alike", 12.0, 10.0, false },
    };

    for (const auto& c : cases)
    {
        Preset reference, current;
        reference.values[depth] = c.reference;
        current.values[depth] = c.current;
        reference.name = "names never count";
        EXPECT_EQ (gstk::presetsDiffer (reference, current), c.differ) << c.what;
    }

    Preset reference, current;
    reference.values[tube] = 1.0;
    // 1.4 rounds to index 1 like the reference, 1.5 to index 2.
    current.values[tube] = 1.4;
    EXPECT_FALSE (gstk::presetsDiffer (reference, current)) << "choices compare by name";
    current.values[tube] = 1.5;
    EXPECT_TRUE (gstk::presetsDiffer (reference, current));
}

TEST (PresetText, WrittenLayout)
{
    struct Case
    {
        const char* what;
        Preset preset;
        std::string text;
    };

    Preset full;
    full.name = "Quote \" and tab\t";
    // In Row order, with values at both ends of their ranges and two, 7.126 and 12.34, that need
    // rounding.
    full.values = { 3.0, 1.0, 0.0, 0.0, 10.0, 7.126, 0.5, 1.0, 2.0, 12.34, 100.0 };

    Preset percentagesOnly;
    percentagesOnly.values[blocking] = 5.0;

    Preset noName;
    noName.values[volume] = 4.0;
    noName.values[tight] = notANumber;   // left out without notice

    // The blank line before [options] appears only when something stands above it, and the header
    // only when a percentage is written.
    const Case cases[] {
        { "all values", full,
          "name = \"Quote \\\" and tab\t\"\ntube = \"KT88\"\nclass = \"Single-Ended\"\nmode = \"Triode\"\n"
          "depth = 0.00\ncontour = 10.00\nvolume = 7.13\ntight = 0.50\nsupply = \"M\"\niron = \"L\"\n\n"
          "[options]\neven_harmonics_pct = 12.3\nblocking_pct = 100.0\n" },
        { "options alone", percentagesOnly, "[options]\nblocking_pct = 5.0\n" },
        { "no name, one value", noName, "volume = 4.00\n" },
        { "nothing", Preset {}, "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (gstk::writePresetText (c.preset), c.text) << c.what;

    Preset huge;
    // 65537 characters, one more than 64 KiB. The valid volume is not written either: the whole
    // text is empty.
    huge.name.assign (0x10001, 'x');
    huge.values[volume] = 1.0;
    EXPECT_EQ (gstk::writePresetText (huge), "") << "a name over 64 KiB";
}

TEST (PresetText, WrittenTextReadsBack)
{
    Preset preset;
    preset.name = "Round trip";
    // Several values have more digits than their row writes, such as 33.33, which becomes 33.3, so
    // the comparison below must hold despite rounding.
    preset.values = { 2.0, 0.0, 1.0, 2.675, 0.001, 9.999, 5.0, 0.0, 3.0, 33.33, 0.05 };

    auto result = gstk::parsePresetText (gstk::writePresetText (preset), true);
    ASSERT_TRUE (std::holds_alternative<Preset> (result));
    // Refers into result, so it must not be used once result is assigned again below.
    const auto& back = std::get<Preset> (result);
    EXPECT_EQ (back.name, preset.name);
    EXPECT_FALSE (gstk::presetsDiffer (preset, back));
    // Both directions are needed, because rows unset in the first argument are ignored: one finds
    // values that were lost, the other values that were added.
    EXPECT_FALSE (gstk::presetsDiffer (back, preset));
    EXPECT_EQ (back.values[depth], 2.68);

    preset.values[contour] = notANumber;
    result = gstk::parsePresetText (gstk::writePresetText (preset), true);
    ASSERT_TRUE (std::holds_alternative<Preset> (result));
    EXPECT_FALSE (std::get<Preset> (result).values[contour].has_value()) << "a value that is not finite is lost";
    // NaN is still a set value, so against an unset row it counts as a difference, although
    // neither has a written form.
    EXPECT_TRUE (gstk::presetsDiffer (preset, std::get<Preset> (result)))
        << "so the written preset differs from what is read back";

    Preset unnamed;
    unnamed.values[iron] = 1.0;
    result = gstk::parsePresetText (gstk::writePresetText (unnamed), true);
    ASSERT_TRUE (std::holds_alternative<Preset> (result));
    EXPECT_EQ (std::get<Preset> (result).name, "");
}

TEST (PresetText, ParseFailuresAreNamedAfterTheReadersProblem)
{
    struct Case
    {
        std::string text;
        gstk::PresetError error;
    };

    // The reader's error kind becomes the code, with an empty key; the empty text parses and is
    // refused by validation instead. The long text is 1048577 blanks, one over 1 MiB. A hex escape
    // takes in all hex digits that follow, so the key after the byte order mark must not start
    // with a to f.
    const Case cases[] {
        { "\xEF\xBB\xBFvolume = 1.0\n", { "Bom", "", 1, 1, 0 } },
        { "volume = 1.0\nvolume = 2.0\n", { "DuplicateKey", "", 2, 1, 0 } },
        { "", { "Refused", "", 1, 1, 3 } },
        { std::string (0x100001, ' '), { "DocumentLimit", "", 0, 0, 0 } },
    };

    for (const auto& c : cases)
    {
        const auto result = gstk::parsePresetText (c.text, true);
        const auto* errors = std::get_if<std::vector<gstk::PresetError>> (&result);
        ASSERT_NE (errors, nullptr);
        ASSERT_EQ (errors->size(), 1u);
        EXPECT_EQ (errors->front().code, c.error.code);
        EXPECT_EQ (errors->front().key, c.error.key);
        if (c.error.line != 0)
        {
            EXPECT_EQ (errors->front().line, c.error.line) << c.error.code;
            EXPECT_EQ (errors->front().column, c.error.column) << c.error.code;
        }
    }

    EXPECT_EQ (gstk::tomlErrorKindName (gstk::TomlErrorKind::ExpectedInlineTableSeparator),
               "ExpectedInlineTableSeparator");
    // Values beyond either end of the enumeration must give a name too, hence one too large and
    // one negative.
    EXPECT_EQ (gstk::tomlErrorKindName (static_cast<gstk::TomlErrorKind> (32)), "Unknown");
    EXPECT_EQ (gstk::tomlErrorKindName (static_cast<gstk::TomlErrorKind> (-1)), "Unknown");
}

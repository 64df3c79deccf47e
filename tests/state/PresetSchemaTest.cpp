/*
 * Runs TOML text through the reader and then the preset validator, and compares the outcome with
 * an exact expectation. Each case passes through parsed(), which needs text that is valid TOML,
 * then validatePreset, then check(), which accepts either the full ordered list of errors or a
 * preset with exactly the listed values. The flag given to validatePreset picks the rule set: true
 * lets a file set only some values, false demands all of them and a name. Other tests pin the row
 * order that the index names rely on and the one-line error message.
 */
#include "state/PresetSchema.h"
#include "state/PresetText.h"
#include "state/TomlReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

using gstk::PresetError;

namespace gstk
{
// Has to sit in the namespace of PresetError, since GoogleTest finds it there by
// argument-dependent lookup when a comparison fails.
std::ostream& operator<< (std::ostream& out, const PresetError& e)
{
    return out << e.code << " '" << e.key << "' " << e.line << ":" << e.column << " detail " << e.detail;
}
} // namespace gstk

namespace
{

// Unscoped and based on std::size_t so that a name works directly as an index into Preset::values.
// The order must match the schema, which RowsInPresetOrder checks by parameter id.
enum Row : std::size_t { tube, klass, mode, depth, contour, volume, tight, supply, iron, evenHarmonics, blocking };

gstk::TomlTable parsed (const std::string& text)
{
    auto result = gstk::parseToml (text, 0, gstk::presetTextLimits);
    // A fatal ASSERT needs a function returning void, so the failure is only recorded here. The
    // std::get below then throws and ends the test before a document that did not parse can reach
    // the validator.
    if (auto* error = std::get_if<gstk::TomlError> (&result))
        ADD_FAILURE() << "does not parse: " << static_cast<int> (error->kind) << " in " << text;
    return std::get<gstk::TomlTable> (std::move (result));
}

struct Expected
{
    // A non-empty list decides the kind of expectation: values and name are then not looked at.
    std::vector<PresetError> errors;                    // empty: a preset
    std::vector<std::pair<std::size_t, double>> values; // the values set; all others unset
    std::string name;
};

// Returns void so that ASSERT can be used. A fatal failure leaves only this function, and the
// caller's loop goes on with its next case.
void check (const gstk::PresetResult& result, const Expected& expected)
{
    if (! expected.errors.empty())
    {
        const auto* errors = std::get_if<std::vector<PresetError>> (&result);
        ASSERT_NE (errors, nullptr) << "accepted";
        // Guards the indexing below. Errors are compared position by position, so their order is
        // part of the expectation.
        ASSERT_EQ (errors->size(), expected.errors.size());
        for (std::size_t i = 0; i < errors->size(); ++i)
            EXPECT_EQ ((*errors)[i], expected.errors[i]) << "error " << i;
        return;
    }

    const auto* preset = std::get_if<gstk::Preset> (&result);
    // The message is built only on failure, when the result does hold the error list, so std::get
    // cannot throw here.
    ASSERT_NE (preset, nullptr) << "refused: " << std::get<std::vector<PresetError>> (result).front();
    EXPECT_EQ (preset->name, expected.name);

    // Starts with every row unset, so a value the validator sets without being asked fails the
    // comparison too.
    std::array<std::optional<double>, gstk::presetFieldCount> values;
    for (const auto& [row, value] : expected.values)
        values[row] = value;
    for (std::size_t row = 0; row < values.size(); ++row)
    {
        // Fatal because the lines below dereference both optionals.
        ASSERT_EQ (preset->values[row].has_value(), values[row].has_value()) << "row " << row;
        if (values[row])
        {
            EXPECT_EQ (*preset->values[row], *values[row]) << "row " << row;
            // -0.0 == 0.0 is true, so the comparison above cannot see a lost sign.
            EXPECT_EQ (std::signbit (*preset->values[row]), std::signbit (*values[row])) << "row " << row;
        }
    }
}

} // namespace

TEST (PresetSchema, RowsInPresetOrder)
{
    const char* expected[] { "tube", "class", "mode", "depth", "contour", "volume", "tight", "supply", "iron",
                             "evenHarmonics", "blocking" };
    ASSERT_EQ (gstk::PresetSchema.size(), std::size (expected));
    for (std::size_t i = 0; i < gstk::PresetSchema.size(); ++i)
    {
        const auto& field = gstk::PresetSchema[i];
        EXPECT_EQ (field.paramId, expected[i]);
        EXPECT_EQ (field.kind == gstk::PresetField::Choice, field.choiceCount > 0) << i;
        // A choice is stored as its index from 0, so four choices give a maximum of 3.
        if (field.kind == gstk::PresetField::Choice)
            EXPECT_EQ (field.max, field.choiceCount - 1) << i;
        // The table is tested first: both percentages are numbers, yet have one digit, not two.
        EXPECT_EQ (field.decimals, field.table == "options" ? 1 : (field.kind == gstk::PresetField::Number ? 2 : 0));
    }
    EXPECT_EQ (gstk::schemaErrorName (static_cast<gstk::SchemaError> (6)), "Unknown");
}

TEST (PresetSchema, UserFiles)
{
    struct Case
    {
        const char* what;
        std::string text;
        Expected expected;
    };

    // A name or an empty table does not count as content, so three cases share this error.
    const PresetError nothingSet { "Refused", "", 1, 1, 3 };

    const Case cases[] {
        { "empty file", "", { { nothingSet } } },
        { "only a name", "name = \"x\"\n", { { nothingSet } } },
        { "only an empty options table", "[options]\n", { { nothingSet } } },
        { "only the volume, as an integer", "volume = 7\n", { {}, { { volume, 7.0 } } } },
        { "choices by their exact text", "supply = \"XL\"\niron = \"S\"\nclass = \"Single-Ended\"\nname = \"n\"\n",
          { {}, { { supply, 3.0 }, { iron, 0.0 }, { klass, 1.0 } }, "n" } },
        { "tube in lower case", "tube = \"el34\"\n", { { { "Refused", "tube", 1, 8, 1 } } } },
        { "tube as an integer", "tube = 1\n", { { { "WrongType", "tube", 1, 8, 0 } } } },
        { "depth just above its range", "depth = 10.001\n", { { { "OutOfRange", "depth", 1, 9, 0 } } } },
        { "depth below its range", "depth = -0.01\n", { { { "OutOfRange", "depth", 1, 9, 0 } } } },
        { "depth as the integer 10", "depth = 10\n", { {}, { { depth, 10.0 } } } },
        { "depth with three digits", "depth = 10.000\n", { {}, { { depth, 10.0 } } } },
        { "nine digits after the point", "depth = 0.123456789\n", { {}, { { depth, 0.123456789 } } } },
        { "negative zero stays negative", "tight = -0.0\n", { {}, { { tight, -0.0 } } } },
        { "integer too large for a decimal", "contour = 900719925474100\n",
          { { { "OutOfRange", "contour", 1, 11, 0 } } } },
        { "number as a string", "depth = \"5\"\n", { { { "WrongType", "depth", 1, 9, 0 } } } },
        { "number as a boolean", "depth = true\n", { { { "WrongType", "depth", 1, 9, 0 } } } },
        { "name that is not a string", "name = 5\nvolume = 1.0\n", { { { "WrongType", "name", 1, 8, 0 } } } },
        { "options as an integer", "options = 5\n", { { { "WrongType", "options", 1, 11, 0 } } } },
        { "options as an inline table", "options = { blocking_pct = 12.5 }\n", { {}, { { blocking, 12.5 } } } },
        { "percentage out of range", "[options]\neven_harmonics_pct = 100.1\n",
          { { { "OutOfRange", "options.even_harmonics_pct", 2, 22, 0 } } } },
        { "unknown key in options", "volume = 1.0\n[options]\ndrive = 1\n",
          { { { "UnknownKey", "options.drive", 3, 1, 0 } } } },
        { "root key with a blank is quoted", "\"a b\" = 1\n", { { { "UnknownKey", "\"a b\"", 1, 1, 0 } } } },
        { "percentage key at the root", "blocking_pct = 1.0\n", { { { "UnknownKey", "blocking_pct", 1, 1, 0 } } } },
        { "two problems in walk order", "gain = 3\nvolume = 5.0\ndepth = 12.0\n",
          { { { "OutOfRange", "depth", 3, 9, 0 }, { "UnknownKey", "gain", 1, 1, 0 } } } },
        { "depth of 12 on line 5", "name = \"x\"\ntube = \"6L6\"\nclass = \"Push-Pull\"\nmode = \"Pentode\"\ndepth = 12.00\n",
          { { { "OutOfRange", "depth", 5, 9, 0 } } } },
    };

    for (const auto& c : cases)
    {
        // check() reports only row or error numbers; the trace adds which case they belong to.
        SCOPED_TRACE (c.what);
        check (gstk::validatePreset (parsed (c.text), true), c.expected);
    }
}

TEST (PresetSchema, FactoryPresetsNeedEveryKeyAndAName)
{
    const std::string complete = "name = \"N\"\ntube = \"6L6\"\nclass = \"Push-Pull\"\nmode = \"Pentode\"\n"
                                 "depth = 5.00\ncontour = 5.00\nvolume = 2.50\ntight = 1.00\nsupply = \"L\"\n"
                                 "iron = \"L\"\n\n[options]\neven_harmonics_pct = 0.0\nblocking_pct = 0.0\n";

    struct Case
    {
        const char* what;
        std::string from, to;
        Expected expected;
    };

    // Leaving out the whole options table gives one error for the table, not one for each
    // percentage in it.
    const Case cases[] {
        { "complete", "", "", { {}, { { tube, 0 }, { klass, 0 }, { mode, 1 }, { depth, 5 }, { contour, 5 },
                                      { volume, 2.5 }, { tight, 1 }, { supply, 2 }, { iron, 2 },
                                      { evenHarmonics, 0 }, { blocking, 0 } }, "N" } },
        { "no blocking", "blocking_pct = 0.0\n", "", { { { "Missing", "options.blocking_pct", 12, 1, 0 } } } },
        { "no name", "name = \"N\"\n", "", { { { "Missing", "name", 1, 1, 0 } } } },
        { "empty name", "name = \"N\"", "name = \"\"", { { { "Refused", "name", 1, 8, 2 } } } },
        { "no options", "\n[options]\neven_harmonics_pct = 0.0\nblocking_pct = 0.0\n", "",
          { { { "Missing", "options", 1, 1, 0 } } } },
        { "no tube", "tube = \"6L6\"\n", "", { { { "Missing", "tube", 1, 1, 0 } } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto text = complete;
        // A search text that does not occur makes find return npos and replace throw, so a
        // mistyped case cannot pass as the complete file.
        if (! c.from.empty())
            text.replace (text.find (c.from), c.from.size(), c.to);
        check (gstk::validatePreset (parsed (text), false), c.expected);
    }

    // A user file with the same gaps is fine.
    check (gstk::validatePreset (parsed ("volume = 1.0\n[options]\n"), true), { {}, { { volume, 1.0 } } });
}

TEST (PresetSchema, ErrorTextNamesTheFirstErrorOnly)
{
    struct Case
    {
        std::vector<PresetError> errors;
        std::string text;
    };

    // The detail number is not shown, and an empty key leaves no second blank: "Refused at 1:1".
    const Case cases[] {
        { {}, "" },
        { { { "Refused", "", 1, 1, 3 } }, "Refused at 1:1" },
        { { { "OutOfRange", "depth", 5, 9, 0 } }, "OutOfRange depth at 5:9" },
        { { { "UnknownKey", "gain", 3, 1, 0 }, { "OutOfRange", "depth", 5, 9, 0 } }, "UnknownKey gain at 3:1" },
        { { { "DocumentLimit", "", 17, 1234, 0 } }, "DocumentLimit at 17:1234" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (gstk::formatPresetError (c.errors), c.text);
}

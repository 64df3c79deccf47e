/*
 * Compares the built-in factory presets with two references: a table of values typed out below and
 * the TOML texts in the preset folder. The built-in documents are converted to tables and walked
 * side by side with the parsed texts, positions included, by two helpers that call each other. The
 * last test feeds the conversion a document written out by hand, to reach value types that the
 * factory presets lack and the limit on nesting depth.
 */
#include "state/FactoryPresets.h"
#include "state/PresetText.h"
#include "state/TomlReader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using gstk::TomlTable;
using gstk::TomlValue;

namespace
{

// Opens in binary so that line ends reach the byte comparison unchanged. A missing file is
// reported without stopping, since ASSERT cannot be used in a function that returns a value.
std::string canonicalText (std::string_view path)
{
    std::ifstream file (std::string (GSTK_FACTORY_PRESET_DIR) + "/" + std::string (path), std::ios::binary);
    EXPECT_TRUE (file.is_open()) << path;
    return { std::istreambuf_iterator<char> (file), std::istreambuf_iterator<char>() };
}

TomlTable parsedText (const std::string& text)
{
    auto result = gstk::parseToml (text, 0, gstk::presetTextLimits);
    EXPECT_TRUE (std::holds_alternative<TomlTable> (result));
    return std::holds_alternative<TomlTable> (result) ? std::get<TomlTable> (result) : TomlTable {};
}

// Declared ahead because tables and values nest in one another: expectSameValue() calls this for a
// table, and this calls it back for each entry.
void expectSameTable (const TomlTable& built, const TomlTable& read, int origin, const std::string& path);

// Everything but the origin (the built value carries its own tag) and the table kind.
void expectSameValue (const TomlValue& built, const TomlValue& read, int origin, const std::string& path)
{
    SCOPED_TRACE (path);
    // Returns on a mismatch, which keeps the unchecked read.asTable() and read.asArray() below
    // from being null.
    ASSERT_EQ (built.type(), read.type());
    EXPECT_EQ (built.line, read.line);
    EXPECT_EQ (built.column, read.column);
    EXPECT_EQ (built.origin, origin);
    EXPECT_EQ (built.multiLineLiteral, read.multiLineLiteral);

    if (const auto* table = built.asTable())
        return expectSameTable (*table, *read.asTable(), origin, path);

    if (const auto* elements = built.asArray())
    {
        ASSERT_EQ (elements->size(), read.asArray()->size());
        for (std::size_t i = 0; i < elements->size(); ++i)
            expectSameValue ((*elements)[i], (*read.asArray())[i], origin, path + "[" + std::to_string (i) + "]");
        return;
    }

    EXPECT_EQ (built, read);
}

void expectSameTable (const TomlTable& built, const TomlTable& read, int origin, const std::string& path)
{
    SCOPED_TRACE (path);
    EXPECT_EQ (built.isInline, read.isInline);
    EXPECT_EQ (built.line, read.line);
    EXPECT_EQ (built.column, read.column);
    EXPECT_EQ (built.origin, origin);
    // Guards the indexing of read. Entries are paired by position, so a different order fails even
    // when the keys are the same.
    ASSERT_EQ (built.size(), read.size());
    for (std::size_t i = 0; i < built.size(); ++i)
    {
        const auto& b = built.entries()[i];
        const auto& r = read.entries()[i];
        EXPECT_EQ (b.key, r.key);
        EXPECT_EQ (b.keyLine, r.keyLine) << b.key;
        EXPECT_EQ (b.keyColumn, r.keyColumn) << b.key;
        EXPECT_EQ (b.keyOrigin, origin) << b.key;
        expectSameValue (b.value, r.value, origin, path + "." + b.key);
    }
    EXPECT_EQ (built, read);
}

} // namespace

TEST (FactoryPresets, TableCellByCell)
{
    struct Case
    {
        int folder;
        const char* file;
        const char* name;
        double tube, klass, mode, depth, contour, volume, tight, supply, iron;
    };

    // Choices as indices: 6L6 0, EL34 1, EL84 2, KT88 3; Push-Pull 0, Single-Ended 1; Triode 0,
    // Pentode 1; S 0, M 1, L 2, XL 3.
    const Case cases[] {
        { 0, "Clean/01-clean-headroom.toml", "Clean Headroom", 0, 0, 1, 5.00, 5.00, 2.50, 1.00, 2, 2 },
        { 0, "Clean/02-big-clean.toml", "Big Clean", 3, 0, 1, 5.50, 4.50, 3.00, 1.00, 3, 3 },
        { 0, "Clean/03-triode-warmth.toml", "Triode Warmth", 0, 0, 0, 4.50, 4.00, 4.00, 0.00, 1, 2 },
        { 1, "Crunch/01-class-a-glow.toml", "Class A Glow", 2, 1, 1, 5.00, 5.00, 6.50, 0.00, 0, 0 },
        { 1, "Crunch/02-chime-crunch.toml", "Chime Crunch", 2, 0, 1, 4.50, 5.50, 6.00, 1.00, 1, 1 },
        { 1, "Crunch/03-british-crunch.toml", "British Crunch", 1, 0, 1, 5.00, 6.50, 6.00, 1.00, 1, 2 },
        { 1, "Crunch/04-brown-sag.toml", "Brown Sag", 1, 0, 1, 5.50, 5.50, 8.00, 0.00, 0, 1 },
        { 2, "High Gain/01-tight-modern.toml", "Tight Modern", 1, 0, 1, 6.00, 7.00, 7.00, 5.50, 3, 3 },
        { 2, "High Gain/02-modern-6l6.toml", "Modern 6L6", 0, 0, 1, 6.00, 7.00, 7.50, 5.00, 3, 2 },
        { 2, "High Gain/03-low-end-thump.toml", "Low End Thump", 3, 0, 1, 7.00, 6.00, 7.50, 4.00, 3, 3 },
    };

    const auto& presets = gstk::factoryPresets();
    ASSERT_EQ (presets.size(), std::size (cases));
    EXPECT_EQ (&presets, &gstk::factoryPresets()) << "built once";
    EXPECT_EQ (gstk::factoryFolders(), (std::vector<std::string> { "Clean", "Crunch", "High Gain" }));

    for (std::size_t i = 0; i < presets.size(); ++i)
    {
        const auto& c = cases[i];
        const auto& p = presets[i];
        SCOPED_TRACE (c.name);
        EXPECT_EQ (p.folder, c.folder);
        EXPECT_EQ (p.file, c.file);
        EXPECT_EQ (p.preset.name, c.name);

        // The last two are the percentages of the options section. The loop indexes by
        // presetFieldCount, so a new field needs a new value here. Exact comparison works because
        // the numbers are multiples of 0.5, which a double holds without rounding.
        const double expected[] { c.tube, c.klass, c.mode, c.depth, c.contour, c.volume, c.tight, c.supply, c.iron,
                                  0.0, 0.0 };
        for (std::size_t row = 0; row < gstk::presetFieldCount; ++row)
        {
            ASSERT_TRUE (p.preset.values[row].has_value()) << row;
            EXPECT_EQ (*p.preset.values[row], expected[row]) << gstk::PresetSchema[row].paramId;
        }
    }
}

TEST (FactoryPresets, WrittenTextIsTheCanonicalText)
{
    const std::string cleanHeadroom = "name = \"Clean Headroom\"\n"
                                      "tube = \"6L6\"\n"
                                      "class = \"Push-Pull\"\n"
                                      "mode = \"Pentode\"\n"
                                      "depth = 5.00\n"
                                      "contour = 5.00\n"
                                      "volume = 2.50\n"
                                      "tight = 1.00\n"
                                      "supply = \"L\"\n"
                                      "iron = \"L\"\n"
                                      "\n"
                                      "[options]\n"
                                      "even_harmonics_pct = 0.0\n"
                                      "blocking_pct = 0.0\n";
    ASSERT_EQ (cleanHeadroom.size(), 208u);

    const auto& presets = gstk::factoryPresets();
    ASSERT_FALSE (presets.empty());
    EXPECT_EQ (gstk::writePresetText (presets[0].preset), cleanHeadroom);

    for (const auto& preset : presets)
        EXPECT_EQ (gstk::writePresetText (preset.preset), canonicalText (preset.file)) << preset.file;
}

TEST (FactoryPresets, BuiltInDocumentsAreTheParsedTexts)
{
    for (const auto& source : gstk::factoryPresetSources)
    {
        SCOPED_TRACE (std::string (source.path));
        const auto built = gstk::documentToTable ({ source.document, 0, true }, 1, 0);
        const auto read = parsedText (canonicalText (source.path));
        expectSameTable (built, read, 1, "");

        const auto& options = built.entries().back();
        EXPECT_EQ (options.key, "options");
        EXPECT_EQ (options.value.line, 12) << "a section's table sits at its header";
        EXPECT_EQ (options.keyColumn, 2);
    }
}

// The types and forms that no factory preset uses, through a document written out by hand.
TEST (FactoryPresets, DocumentConversionOfEveryForm)
{
    const std::string text = "s = '''\nx'''\ni = -7\nb = true\nz = -0.0\nt = { a = [1, 2] }\n";

    using Entry = gstk::TomlDocument::Entry;
    // One string serves the keys and the text: a triple of pool, start and length cuts a piece out
    // of it, so { 0, 1, 1 } is the x and { 0, 5, 1 } the t.
    static const char* const pools[] { "sxibzta" };
    // Entry 0 is the root, and children lie together behind their parent: the pair 1, 5 in the
    // root names entries 1 to 5, the 6, 1 in t names the array, and its 7, 2 the two numbers. The
    // last four values are the line and column of the value and then of the key.
    static const Entry entries[] {
        { 5, 0, 0, 0, 0, 0, {}, {}, 1, 5, 1, 1, 0, 0 },
        { 0, 0, 1, 0, 0, 0, { 0, 0, 1 }, { 0, 1, 1 }, 0, 0, 1, 5, 1, 1 },
        { 1, 0, 0, 0, 0, -7, { 0, 2, 1 }, {}, 0, 0, 3, 5, 3, 1 },
        { 3, 0, 0, 0, 0, 1, { 0, 3, 1 }, {}, 0, 0, 4, 5, 4, 1 },
        { 2, 0, 0, 1, 1, 0, { 0, 4, 1 }, {}, 0, 0, 5, 5, 5, 1 },
        { 5, 1, 0, 0, 0, 0, { 0, 5, 1 }, {}, 6, 1, 6, 5, 6, 1 },
        { 4, 0, 0, 0, 0, 0, { 0, 6, 1 }, {}, 7, 2, 6, 11, 6, 7 },
        { 1, 0, 0, 0, 0, 1, {}, {}, 0, 0, 6, 12, 0, 0 },
        { 1, 0, 0, 0, 0, 2, {}, {}, 0, 0, 6, 15, 0, 0 },
    };
    // Within a table's range the indices are sorted by key: entries 1 to 5 are s, i, b, z, t, so
    // the order b, i, s, t, z gives 3, 2, 1, 5, 4.
    static const std::uint32_t keyOrder[] { 0, 3, 2, 1, 5, 4, 6, 7, 8 };
    const gstk::TomlDocument document { entries, keyOrder, std::size (entries), pools, 1 };
    const gstk::TomlNodeRef root { &document, 0, true };

    expectSameTable (gstk::documentToTable (root, 7, 0), parsedText (text), 7, "");

    // The third argument is the depth of the root. From 15 the root keeps its five entries while
    // t, one deeper, reaches 16 and loses its own; from 16 the root itself comes back empty.
    const auto deep = gstk::documentToTable (root, 1, 15);
    ASSERT_EQ (deep.size(), 5u);
    EXPECT_TRUE (deep.find ("t")->asTable()->empty()) << "tables 16 deep come back without entries";
    EXPECT_TRUE (deep.find ("t")->asTable()->isInline);
    EXPECT_TRUE (gstk::documentToTable (root, 1, 16).empty());
    EXPECT_TRUE (gstk::documentToTable ({}, 1, 0).empty()) << "an invalid view";
    // The document has the entries 0 to 8, so 9 is the first index past the end.
    EXPECT_TRUE (gstk::documentToTable ({ &document, 9, true }, 1, 0).empty()) << "a view beyond the entries";
}

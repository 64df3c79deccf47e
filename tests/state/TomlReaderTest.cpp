#include "state/TomlReader.h"

#include "TomlTestSupport.h"

#include <gtest/gtest.h>

namespace
{

using gstk::TomlErrorKind;
using gstk::TomlLimits;
using gstk::TomlTable;
using gstk::TomlValue;
using gstk::testing::outcome;
using gstk::testing::repeated;
using K = TomlErrorKind;

const TomlLimits presetLimits { 1048576, 65536 };

std::string dottedKey (int parts)
{
    return "a" + repeated (".a", parts - 1);
}

struct ErrorCase
{
    std::string name;
    std::string text;
    TomlErrorKind kind;
    int line;
    int column;
    TomlLimits limits = presetLimits;
};

void expectErrors (const std::vector<ErrorCase>& cases)
{
    for (const auto& c : cases)
        EXPECT_EQ (outcome (gstk::parseToml (c.text, 0, c.limits)), outcome (c.kind, c.line, c.column)) << c.name;
}

void expectAccepted (const std::vector<std::pair<std::string, std::string>>& cases, TomlLimits limits = presetLimits)
{
    for (const auto& [name, text] : cases)
        EXPECT_EQ (outcome (gstk::parseToml (text, 0, limits)), "accepted") << name;
}

const TomlTable& rootOf (const std::variant<TomlTable, gstk::TomlError>& result)
{
    static const TomlTable empty;

    if (const auto* table = std::get_if<TomlTable> (&result))
        return *table;

    ADD_FAILURE() << "refused: " << outcome (result);
    return empty;
}

TEST (TomlReader, EveryKindOfProblemIsReportedWhereItLies)
{
    expectErrors ({
        { "text over the limit", "a = 1\nb = 22", K::DocumentLimit, 2, 5, { 10, 65536 } },
        { "canonical text over the limit", "x.y=1", K::CanonicalLimit, 1, 6, { 8, 65536 } },
        { "canonical line over a text that fits", "a=1", K::CanonicalLimit, 1, 4, { 3, 65536 } },
        { "byte-order mark", "\xEF\xBB\xBF" "a = 1", K::Bom, 1, 1 },
        { "truncated byte-order mark", "\xEF\xBB", K::InvalidUtf8, 1, 1 },
        { "lone lead byte in a string", "a = \"\xC3\"", K::InvalidUtf8, 1, 6 },
        { "overlong sequence", "# \xC0\x80", K::InvalidUtf8, 1, 3 },
        { "encoded surrogate", "# \xED\xA0\x80", K::InvalidUtf8, 1, 3 },
        { "invalid byte after a comment line", "# \xC3\xA9\n\xFF", K::InvalidUtf8, 2, 1 },
        { "control byte after a value", "a = 1\x01", K::InvalidControl, 1, 6 },
        { "NUL byte", std::string ("a = 1\0", 6), K::InvalidControl, 1, 6 },
        { "DEL in a comment", "# \x7F", K::InvalidControl, 1, 3 },
        { "bare CR between lines", "a = 1\rb = 2", K::BareCarriageReturn, 1, 6 },
        { "bare CR inside a string", "a = \"x\ry\"", K::BareCarriageReturn, 1, 7 },
        { "bare CR ending a comment", "a = 1 # x\r", K::BareCarriageReturn, 1, 10 },
        { "line starting with equals", "= 1", K::ExpectedKey, 1, 1 },
        { "dot before equals", "a. = 1", K::ExpectedKey, 1, 4 },
        { "comma before the closing brace", "t = {a = 1,}", K::ExpectedKey, 1, 12 },
        { "literal key", "'a' = 1", K::ExpectedKey, 1, 1 },
        { "bare key of 257 bytes", repeated ("k", 257) + " = 1", K::KeyLimit, 1, 257 },
        { "quoted key crossing by a two-byte character", "\"" + repeated ("\xC3\xA9", 129) + "\" = 1", K::KeyLimit, 1, 130 },
        { "quoted key crossing by an escape", "\"" + repeated ("a", 256) + "\\u0041\" = 1", K::KeyLimit, 1, 258 },
        { "17 dotted parts", dottedKey (17) + " = 1", K::DepthLimit, 1, 33 },
        { "15 dotted parts under a header of two", "[x.y]\n" + dottedKey (15) + " = 1", K::DepthLimit, 2, 29 },
        { "key line under a header of 16 parts", "[" + dottedKey (16) + "]\nb = 1", K::DepthLimit, 2, 1 },
        { "header of 17 parts", "[" + dottedKey (17) + "]", K::DepthLimit, 1, 34 },
        { "key without equals", "a 1", K::ExpectedEquals, 1, 3 },
        { "key at the end", "a", K::ExpectedEquals, 1, 2 },
        { "inline key without equals", "t = {a 1}", K::ExpectedEquals, 1, 8 },
        { "nothing after equals", "a =", K::ExpectedValue, 1, 4 },
        { "comment after equals", "a = # c", K::ExpectedValue, 1, 5 },
        { "empty array element", "a = [1,,2]", K::ExpectedValue, 1, 8 },
        { "literal string", "a = 'x'", K::UnsupportedValue, 1, 5 },
        { "nested array", "a = [[1]]", K::UnsupportedValue, 1, 6 },
        { "unterminated basic string", "a = \"abc", K::UnterminatedString, 1, 9 },
        { "line break in a basic string", "a = \"abc\nb = 1", K::UnterminatedString, 1, 9 },
        { "unterminated multi-line string", "a = \"\"\"abc", K::UnterminatedString, 1, 11 },
        { "unterminated literal string", "a = '''\nabc", K::UnterminatedString, 2, 4 },
        { "backslash at the end", "a = \"\\", K::UnterminatedString, 1, 7 },
        { "string of 9 bytes over 8", "a = \"123456789\"", K::StringLimit, 1, 14, { 1048576, 8 } },
        { "escape crossing the string limit", "a = \"12345678\\n\"", K::StringLimit, 1, 14, { 1048576, 8 } },
        { "closing quotes crossing the limit", "a = \"\"\"1234567\"\"\"\"\"", K::StringLimit, 1, 16, { 1048576, 8 } },
        { "literal ASCII run crossing the limit", "a = '''\n123456789'''", K::StringLimit, 2, 9, { 1048576, 8 } },
        { "literal line break crossing the limit", "a = '''\n12345678\n'''", K::StringLimit, 2, 9, { 1048576, 8 } },
        { "literal character crossing the limit", "a = '''\n1234567\xC3\xA9'''", K::StringLimit, 2, 8, { 1048576, 8 } },
        { "literal quote crossing the limit", "a = '''\n12345678''''", K::StringLimit, 2, 9, { 1048576, 8 } },
        { "unknown escape", "a = \"\\x41\"", K::InvalidEscape, 1, 7 },
        { "text behind a line continuation", "a = \"\"\"x\\ y\n\"\"\"", K::InvalidEscape, 1, 10 },
        { "surrogate escape", "a = \"\\uD800\"", K::InvalidUnicodeEscape, 1, 6 },
        { "short escape", "a = \"\\u12\"", K::InvalidUnicodeEscape, 1, 10 },
        { "escape above U+10FFFF", "a = \"\\U00110000\"", K::InvalidUnicodeEscape, 1, 6 },
        { "leading zero", "a = 01", K::InvalidNumber, 1, 5 },
        { "integer one over the largest", "a = 9223372036854775808", K::IntegerRange, 1, 5 },
        { "10th digit after the point", "a = 0.1234567890", K::DecimalScale, 1, 16 },
        { "decimal digits over 2^53", "a = 9007199.254740993", K::DecimalRange, 1, 5 },
        { "array elements without a comma", "a = [1 2]", K::ExpectedArraySeparator, 1, 8 },
        { "array open at the end", "a = [1, 2", K::UnterminatedArray, 1, 10 },
        { "array open after a comma", "a = [1,", K::UnterminatedArray, 1, 8 },
        { "integer then decimal", "a = [1, 2.0]", K::MixedArray, 1, 9 },
        { "integer then string", "a = [1, \"x\"]", K::MixedArray, 1, 9 },
        { "inline table then integer", "a = [{}, 1]", K::MixedArray, 1, 10 },
        { "integer then inline table", "a = [1, {}]", K::MixedArray, 1, 9 },
        { "header without its bracket", "[a", K::ExpectedHeaderEnd, 1, 3 },
        { "header with two keys", "[a b]", K::ExpectedHeaderEnd, 1, 4 },
        { "array header closed once", "[[a]", K::ExpectedHeaderEnd, 1, 5 },
        { "space between closing brackets", "[[a] ]", K::ExpectedHeaderEnd, 1, 5 },
        { "space between opening brackets", "[ [a]]", K::ExpectedKey, 1, 3 },
        { "second pair on a line", "a = 1 b = 2", K::TrailingCharacters, 1, 7 },
        { "text behind a header", "[a] x", K::TrailingCharacters, 1, 5 },
        { "extra bracket behind a header", "[a]]", K::TrailingCharacters, 1, 4 },
        { "column counts code points", "x = \"\xC3\xA9\xC3\xA9\" y", K::TrailingCharacters, 1, 10 },
        { "key twice", "a = 1\na = 2", K::DuplicateKey, 2, 1 },
        { "bare and quoted key twice", "a = 1\n\"a\" = 2", K::DuplicateKey, 2, 1 },
        { "inline key twice", "t = {a = 1, a = 2}", K::DuplicateKey, 1, 13 },
        { "inline table then an inline key", "a = {}\nb = 1\na = {c = 1}", K::DuplicateKey, 3, 1 },
        { "inline table assigned over an array of tables", "a = [{}]\na = 1", K::DuplicateKey, 2, 1 },
        { "unclosed inline table", "a = {b = 1", K::UnterminatedInlineTable, 1, 11 },
        { "line break in an inline table", "a = {b = 1\n}", K::UnterminatedInlineTable, 1, 11 },
        { "line break before an inline key", "a = {\nb = 1}", K::UnterminatedInlineTable, 1, 6 },
        { "comment as an inline value", "a = {b = # c\n}", K::UnterminatedInlineTable, 1, 10 },
        { "comment after an inline comma", "a = {b = 1, # x", K::UnterminatedInlineTable, 1, 13 },
        { "inline key at the end", "a = {b", K::UnterminatedInlineTable, 1, 7 },
        { "inline pairs without a comma", "a = {b = 1 c = 2}", K::ExpectedInlineTableSeparator, 1, 12 },
        { "problem right after a line feed", "a = 1\n=", K::ExpectedKey, 2, 1 },
        { "problem right behind a two-byte character", "a = \"\"\"\n\xC3\xA9\x01\"\"\"", K::InvalidControl, 2, 2 },
    });
}

TEST (TomlReader, ThePreScanProblemWinsUnlessTheParseFailedEarlier)
{
    expectErrors ({
        { "control byte on line 3, syntax error on line 5",
          "a = 1\nb = 2\nc = \x01\nd = 4\ne = = 5\n", K::InvalidControl, 3, 5 },
        { "syntax error on line 2, control byte on line 3",
          "a = 1\nb = = 2\nc = \x01\n", K::UnsupportedValue, 2, 5 },
        { "control byte inside an unterminated string", "a = \"x\x02", K::InvalidControl, 1, 7 },
        { "byte-order mark before a syntax error", "\xEF\xBB\xBF= =", K::Bom, 1, 1 },
        { "bare CR right where a key must begin", "a = 1\n\r", K::BareCarriageReturn, 2, 1 },
    });
}

TEST (TomlReader, TablesCanBeDefinedOnlyOnce)
{
    expectErrors ({
        { "header twice", "[a]\n[a]", K::RedefinedTable, 2, 2 },
        { "dotted key then its header", "a.b = 1\n[a]", K::RedefinedTable, 2, 2 },
        { "dotted key in a section then its header", "[a]\nb.c = 1\n[a.b]", K::RedefinedTable, 3, 4 },
        { "header then a dotted key through it", "[a.b]\n[a]\nb.c = 1", K::RedefinedTable, 3, 1 },
        { "value then a header", "a = 1\n[a]", K::TableValueConflict, 2, 2 },
        { "value then a header through it", "a = 1\n[a.b]", K::TableValueConflict, 2, 2 },
        { "inline table then a dotted key", "a = {}\na.b = 1", K::TableValueConflict, 2, 1 },
        { "inline table then a header through it", "a = {}\n[a.b]", K::TableValueConflict, 2, 2 },
        { "inline table then its header", "a = {}\n[a]", K::TableValueConflict, 2, 2 },
        { "array of tables then a header", "[[a]]\n[a]", K::TableValueConflict, 2, 2 },
        { "table then an array-of-tables header", "[a]\n[[a]]", K::TableValueConflict, 2, 3 },
        { "inline array of tables then a header", "a = [{}]\n[[a]]", K::TableValueConflict, 2, 3 },
        { "inline array of tables then a header through it", "a = [{}]\n[a.b]", K::TableValueConflict, 2, 2 },
        { "dotted table then a value", "a.b = 1\na = 2", K::TableValueConflict, 2, 1 },
        { "header twice around its sub-header", "[t]\n[t.a]\n[t]", K::RedefinedTable, 3, 2 },
        { "dotted key through a value", "a = 1\na.b = 2", K::TableValueConflict, 2, 1 },
        { "dotted key through an array of tables", "a = [{}]\na.b = 1", K::TableValueConflict, 2, 1 },
        { "value over a header table", "[a.b]\n[a]\nb = 1", K::TableValueConflict, 3, 1 },
        { "inline dotted key over an inline table", "t = {b = {c = 1}, b.d = 2}", K::TableValueConflict, 1, 19 },
    });

    expectAccepted ({
        { "header after its sub-header", "[a.b]\n[a]" },
        { "two array-of-tables headers", "[[a]]\n[[a]]" },
        { "sub-table of an array element", "[[a]]\n[a.b]" },
        { "sub-header of a dotted table", "a.b = 1\n[a.c]" },
        { "dotted key into an implicit table", "[a.b.c]\n[a]\nb.x = 1" },
        { "dotted keys into one table", "a.b = 1\na.c = 2" },
        { "inline dotted keys", "t = {b.c = 1, b.d = 2}" },
    });
}

TEST (TomlReader, ArraysOfTablesCollectTheirTables)
{
    const auto result = gstk::parseToml ("[[a]]\nx = 1\n[[a]]\n[a.b]\ny = 2\n", 0, presetLimits);
    const auto* tables = rootOf (result).find ("a")->asTableArray();

    ASSERT_NE (tables, nullptr);
    ASSERT_EQ (tables->size(), 2u);
    EXPECT_EQ (*(*tables)[0].find ("x"), TomlValue (1));
    EXPECT_EQ ((*tables)[1].find ("x"), nullptr);
    EXPECT_EQ (*(*tables)[1].find ("b")->asTable()->find ("y"), TomlValue (2));
}

TEST (TomlReader, ValuesOfEveryForm)
{
    const auto result = gstk::parseToml ("trailing = [1, 2, ]\n"
                                         "multi = [\n  \"a\", # first\n\n  \"b\"\n]\n"
                                         "empty = []\n"
                                         "tables = [{a = 1}, {b = 2}]\n"
                                         "nested = {x.y = 1, z = {}}\r\n"
                                         "tight=1 # note\n",
                                         0, presetLimits);
    const auto& root = rootOf (result);

    EXPECT_EQ (*root.find ("trailing"), TomlValue (std::vector<TomlValue> { 1, 2 }));
    EXPECT_EQ (*root.find ("multi"), TomlValue (std::vector<TomlValue> { "a", "b" }));
    EXPECT_EQ (root.find ("empty")->type(), gstk::TomlType::Array);
    EXPECT_TRUE (root.find ("empty")->asArray()->empty());
    ASSERT_EQ (root.find ("tables")->type(), gstk::TomlType::TableArray);
    EXPECT_EQ (root.find ("tables")->asTableArray()->size(), 2u);
    EXPECT_TRUE (root.find ("tables")->asTableArray()->front().isInline);

    const auto* nested = root.find ("nested")->asTable();
    ASSERT_NE (nested, nullptr);
    EXPECT_TRUE (nested->isInline);
    EXPECT_EQ (nested->find ("x")->asTable()->kind, TomlTable::Kind::Dotted);
    EXPECT_EQ (*root.find ("tight"), TomlValue (1));

    expectAccepted ({ { "empty text", "" }, { "only comments and blank lines", "# a\n\n   \t# b\r\n\n" } });
    EXPECT_TRUE (rootOf (gstk::parseToml ("# a\n\n", 0, presetLimits)).empty());
}

TEST (TomlReader, PositionsOfWhatIsAccepted)
{
    const auto result = gstk::parseToml ("a = 1\n"
                                         "[t]\n"
                                         "\"\xC3\xA9\" = \"x\"\n"
                                         "[u.v]\n"
                                         "w = [1, 2]\n"
                                         "[u]\n"
                                         "[[r]]\n"
                                         "[[r]]\n"
                                         "i = {x = 1}\n",
                                         7, presetLimits);
    const auto& root = rootOf (result);

    struct Case { std::string name; int line; int column; int expectedLine; int expectedColumn; };
    const auto& entries = root.entries();
    ASSERT_EQ (entries.size(), 4u);
    const auto& t = *entries[1].value.asTable();
    const auto& u = *entries[2].value.asTable();
    const auto& v = u.entries()[0];
    const auto& w = v.value.asTable()->entries()[0];
    const auto& r = entries[3];
    const auto& rTables = *r.value.asTableArray();
    const auto& i = rTables[1].entries()[0];

    const Case cases[] {
        { "root table", root.line, root.column, 1, 1 },
        { "key a", entries[0].keyLine, entries[0].keyColumn, 1, 1 },
        { "value of a at its first character", entries[0].value.line, entries[0].value.column, 1, 5 },
        { "table t at its header", t.line, t.column, 2, 1 },
        { "entry value of t at its header", entries[1].value.line, entries[1].value.column, 2, 1 },
        { "key t inside the header", entries[1].keyLine, entries[1].keyColumn, 2, 2 },
        { "quoted key in code points", t.entries()[0].keyLine, t.entries()[0].keyColumn, 3, 1 },
        { "value after a two-byte key", t.entries()[0].value.line, t.entries()[0].value.column, 3, 7 },
        { "promoted table u at its own header", u.line, u.column, 6, 1 },
        { "entry value of promoted u", entries[2].value.line, entries[2].value.column, 6, 1 },
        { "key u where it was first written", entries[2].keyLine, entries[2].keyColumn, 4, 2 },
        { "table v at its header", v.value.asTable()->line, v.value.asTable()->column, 4, 1 },
        { "key v", v.keyLine, v.keyColumn, 4, 4 },
        { "array at its bracket", w.value.line, w.value.column, 5, 5 },
        { "second element", w.value.asArray()->at (1).line, w.value.asArray()->at (1).column, 5, 9 },
        { "array of tables at its first header", r.value.line, r.value.column, 7, 1 },
        { "second table at its own header", rTables[1].line, rTables[1].column, 8, 1 },
        { "key r inside the header", r.keyLine, r.keyColumn, 7, 3 },
        { "inline table at its brace", i.value.line, i.value.column, 9, 5 },
        { "key inside an inline table", i.value.asTable()->entries()[0].keyLine, i.value.asTable()->entries()[0].keyColumn, 9, 6 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (std::make_pair (c.line, c.column), std::make_pair (c.expectedLine, c.expectedColumn)) << c.name;

    EXPECT_EQ (entries[0].value.origin, 7);
    EXPECT_EQ (entries[0].keyOrigin, 7);
    EXPECT_EQ (u.origin, 7);
    EXPECT_EQ (root.origin, 7);
}

TEST (TomlReader, ImplicitTablesSitAtTheirKeys)
{
    const auto result = gstk::parseToml ("p.q = 1\n[m.n]\n", 0, presetLimits);
    const auto& root = rootOf (result);
    const auto& p = root.entries()[0];
    const auto& m = root.entries()[1];

    EXPECT_EQ (std::make_pair (p.value.asTable()->line, p.value.asTable()->column), std::make_pair (1, 1));
    EXPECT_EQ (p.value.asTable()->kind, TomlTable::Kind::Dotted);
    EXPECT_EQ (std::make_pair (p.value.asTable()->entries()[0].value.line, p.value.asTable()->entries()[0].value.column),
               std::make_pair (1, 7));
    EXPECT_EQ (std::make_pair (m.value.asTable()->line, m.value.asTable()->column), std::make_pair (2, 2));
    EXPECT_EQ (m.value.asTable()->kind, TomlTable::Kind::Implicit);
    EXPECT_EQ (std::make_pair (m.value.line, m.value.column), std::make_pair (2, 2));
}

TEST (TomlReader, KeyAndDepthLimits)
{
    expectAccepted ({
        { "bare key of 256 bytes", repeated ("k", 256) + " = 1" },
        { "quoted key of 128 two-byte characters", "\"" + repeated ("\xC3\xA9", 128) + "\" = 1" },
        { "empty quoted key", "\"\" = 1" },
        { "16 dotted parts", dottedKey (16) + " = 1" },
        { "14 dotted parts under a header of two", "[x.y]\n" + dottedKey (14) + " = 1" },
        { "header of 16 parts", "[" + dottedKey (16) + "]" },
        { "spaces around the points", "a . b\t.c = 1\n[ x . y ]\n[[ z ]]" },
    });
}

TEST (TomlReader, TextLengthLimit)
{
    const auto longest = "#" + std::string (1048575, 'x');

    EXPECT_EQ (outcome (gstk::parseToml (longest, 0, presetLimits)), "accepted");
    EXPECT_EQ (outcome (gstk::parseToml (longest + "x", 0, presetLimits)), outcome (K::DocumentLimit, 1, 1048577));
}

TEST (TomlReader, ItemAndElementLimits)
{
    std::string lines;

    for (int i = 0; i < 65536; ++i)
        lines += "k" + std::to_string (i) + " = 1\n";

    std::string headers = repeated ("[[a]]\n", 65535);
    const auto elements = [] (int count) { return "a = [" + repeated ("0,", count - 1) + "0]"; };
    const auto inlineTables = [] (int count) { return "a = [" + repeated ("{},", count - 1) + "{}]"; };

    expectAccepted ({
        { "65536 key lines", lines },
        { "array entry and 65535 tables from headers", headers },
        { "65536 array elements", elements (65536) },
        { "65536 array elements and a trailing comma", "a = [" + repeated ("0,", 65536) + "]" },
        { "65535 inline tables and their entry", inlineTables (65535) },
    });

    expectErrors ({
        { "65537th key line", lines + "x = 1", K::EntryLimit, 65537, 1 },
        { "65536th table from a header", headers + "[[a]]", K::EntryLimit, 65536, 3 },
        { "65537th array element", elements (65537), K::ArrayLimit, 1, 131078 },
        { "entry of 65536 inline tables", inlineTables (65536), K::EntryLimit, 1, 1 },
        { "inline table counted as the 65537th item", "b = 1\n" + inlineTables (65536), K::EntryLimit, 2, 6 + 3 * 65535 },
        { "65537th inline table", inlineTables (65537), K::ArrayLimit, 1, 6 + 3 * 65536 },
    });
}

TEST (TomlReader, CanonicalSizeLimit)
{
    // "x.y=1" is written back as "[x]\ny = 1\n", ten bytes.
    EXPECT_EQ (outcome (gstk::parseToml ("x.y=1", 0, { 10, 65536 })), "accepted");
    EXPECT_EQ (outcome (gstk::parseToml ("x.y=1", 0, { 9, 65536 })), outcome (K::CanonicalLimit, 1, 6));
    EXPECT_EQ (outcome (gstk::parseToml ("a = 1\n\xC3\xA9", 0, { 1, 65536 })), outcome (K::DocumentLimit, 1, 2));
    EXPECT_EQ (outcome (gstk::parseToml ("x.y=1\n#\xC3\xA9", 0, { 9, 65536 })), outcome (K::CanonicalLimit, 2, 3));
}

} // namespace

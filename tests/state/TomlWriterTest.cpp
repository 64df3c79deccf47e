/*
 * Checks the exact bytes the TOML writer gives for tables built in memory, and the limits at which
 * it gives up. All tests but the last two build a root, usually with tableOf, and pass it through
 * written, which runs writeToml and TomlMeasure on the same table with the same limits. Both must
 * agree on success and on length, so a wrong size prediction fails in the test for that layout.
 * The last two tests call the key path, escaping and number helpers directly.
 */
#include "state/TomlWriter.h"

#include <gtest/gtest.h>

namespace
{

using gstk::TomlDecimal;
using gstk::TomlLimits;
using gstk::TomlTable;
using gstk::TomlValue;

// The first number caps the bytes of the whole text, the second the bytes of one string value.
const TomlLimits presetLimits { 1048576, 65536 };

// Pairs go in as ordered, and key lines come out in that order. isInline chooses braces on a key
// line over a section with its own header.
TomlTable tableOf (std::vector<std::pair<std::string, TomlValue>> pairs, bool isInline = false)
{
    TomlTable table;
    table.isInline = isInline;

    for (auto& [key, value] : pairs)
        table.insert (key, value, {});

    return table;
}

// The flag only asks for the ''' form; the writer falls back to double quotes where the text or
// its place rules that form out.
TomlValue literal (std::string text)
{
    TomlValue value (std::move (text));
    value.multiLineLiteral = true;
    return value;
}

// The value is mantissa / 10^scale, so 250 at scale 2 is 2.50 and keeps its last zero. An integer
// has no signed zero, so -0.0 needs the flag.
TomlValue decimal (std::int64_t mantissa, int scale, bool negativeZero = false)
{
    return TomlDecimal { mantissa, static_cast<std::uint8_t> (scale), negativeZero };
}

// Writes the table and checks that the measure agrees on the length and on failure.
std::string written (const TomlTable& root, TomlLimits limits = presetLimits)
{
    const auto text = gstk::writeToml (root, limits);
    gstk::TomlMeasure measure (limits);
    const bool measured = measure.measureTable (root, 0, 0);

    // Empty text stands for failure, except that an empty root also writes as nothing;
    // root.empty() keeps that case a success.
    EXPECT_EQ (measured, ! text.empty() || root.empty());
    if (measured)
        EXPECT_EQ (measure.size, text.size());

    return text;
}

TEST (TomlWriter, PresetLayout)
{
    // The smallest 64-bit integer is spelled as a subtraction because 9223372036854775808 does not
    // fit a signed 64-bit literal.
    const auto root = tableOf ({
        { "name", "Edge of Breakup" },
        { "tube", "EL34" },
        { "depth", decimal (250, 2) },
        { "contour", decimal (-5, 2) },
        { "volume", decimal (0, 1, true) },
        { "tight", decimal (7, 3) },
        { "level", decimal (-1234, 1) },
        { "supply", "M" },
        { "count", std::int64_t { -9223372036854775807 - 1 } },
        { "options", tableOf ({ { "even_harmonics_pct", 0 }, { "blocking_pct", -1 } }) },
    });

    EXPECT_EQ (written (root),
               "name = \"Edge of Breakup\"\n"
               "tube = \"EL34\"\n"
               "depth = 2.50\n"
               "contour = -0.05\n"
               "volume = -0.0\n"
               "tight = 0.007\n"
               "level = -123.4\n"
               "supply = \"M\"\n"
               "count = -9223372036854775808\n"
               "\n"
               "[options]\n"
               "even_harmonics_pct = 0\n"
               "blocking_pct = -1\n");
}

TEST (TomlWriter, SectionOrder)
{
    const auto deep = tableOf ({ { "d", 1 } });
    // b is inserted last but must come out before [s], since a key line after a header would
    // belong to that section. The same holds inside s, where z precedes both subsections, and
    // [s.sub] is written before [[s.items]] although items went in first. Inline tables and arrays
    // of them count as key lines.
    const auto root = tableOf ({
        { "a", 1 },
        { "s", tableOf ({
            { "x", 1 },
            { "items", std::vector<TomlTable> { tableOf ({ { "w", 1 } }) } },
            { "sub", tableOf ({ { "y", 2 } }) },
            { "z", 3 },
        }) },
        { "arr", std::vector<TomlTable> { tableOf ({ { "z", 1 }, { "deep", deep } }), tableOf ({}) } },
        { "v", tableOf ({ { "k", "x\ny" }, { "n", tableOf ({ { "m", std::vector<TomlValue> {} } }) } }, true) },
        { "lst", std::vector<TomlTable> { tableOf ({ { "q", 1 } }, true), tableOf ({}, true) } },
        { "e", tableOf ({}, true) },
        { "b", true },
    });

    // The second element of arr is empty, so a bare [[arr]] is all that records it. [arr.deep]
    // must follow the first element directly, because TOML ties such a header to the latest
    // [[arr]].
    EXPECT_EQ (written (root),
               "a = 1\n"
               "v = { k = \"x\\ny\", n = { m = [] } }\n"
               "lst = [\n"
               "    { q = 1 },\n"
               "    {},\n"
               "]\n"
               "e = {}\n"
               "b = true\n"
               "\n"
               "[s]\n"
               "x = 1\n"
               "z = 3\n"
               "\n"
               "[s.sub]\n"
               "y = 2\n"
               "\n"
               "[[s.items]]\n"
               "w = 1\n"
               "\n"
               "[[arr]]\n"
               "z = 1\n"
               "\n"
               "[arr.deep]\n"
               "d = 1\n"
               "\n"
               "[[arr]]\n");
}

TEST (TomlWriter, SectionAtTheStartHasNoEmptyLineBeforeIt)
{
    EXPECT_EQ (written (tableOf ({ { "t", tableOf ({ { "a", 1 } }) } })), "[t]\na = 1\n");

    auto dotted = tableOf ({ { "b", 1 } });
    // A table marked Dotted still comes out as a section, not as a.b = 1.
    dotted.kind = TomlTable::Kind::Dotted;
    EXPECT_EQ (written (tableOf ({ { "a", dotted } })), "[a]\nb = 1\n");
    EXPECT_EQ (written (tableOf ({ { "t", tableOf ({}) } })), "[t]\n");
}

TEST (TomlWriter, KeysBareOrQuoted)
{
    // TOML allows only ASCII letters, digits, _ and - in a bare key. A dot inside a key needs
    // quotes too, or the header would name two nested tables.
    const auto root = tableOf ({
        { "a_b-1", 1 },
        { "", 2 },
        { "a b", 3 },
        { "\xC3\xA9", 4 },
        { "q\"\\", 5 },
        { "a.b", tableOf ({ { "c d", tableOf ({ { "x", 6 } }) } }) },
    });

    EXPECT_EQ (written (root),
               "a_b-1 = 1\n"
               "\"\" = 2\n"
               "\"a b\" = 3\n"
               "\"\xC3\xA9\" = 4\n"
               "\"q\\\"\\\\\" = 5\n"
               "\n"
               "[\"a.b\"]\n"
               "\n"
               "[\"a.b\".\"c d\"]\n"
               "x = 6\n");
}

TEST (TomlWriter, StringForms)
{
    struct Case { const char* name; TomlValue value; const char* expected; };
    // On a key line, a line feed selects the """ form. There a quote is escaped if another quote
    // or the end follows, so a""b becomes a\""b and the text cannot close itself early. The '''
    // form has no escapes, so a value holding a CR or three single quotes falls back, while two
    // quotes at its end may stand before the closing three. Inside arrays and inline tables,
    // strings stay on one line.
    const Case cases[] {
        { "raw tab", "a\tb", "v = \"a\tb\"\n" },
        { "control byte as \\u00XX", "\x01", "v = \"\\u0001\"\n" },
        { "DEL as \\u00XX", "\x7F", "v = \"\\u007F\"\n" },
        { "upper-case hex digits", "\x1F", "v = \"\\u001F\"\n" },
        { "letter escapes", "\b\f\r\"\\", "v = \"\\b\\f\\r\\\"\\\\\"\n" },
        { "NUL byte", std::string ("a\0", 2), "v = \"a\\u0000\"\n" },
        { "raw multibyte character", "\xC3\xA9", "v = \"\xC3\xA9\"\n" },
        { "line feed on a key line", "a\nb", "v = \"\"\"\na\nb\"\"\"\n" },
        { "quotes in a multi-line string", "say \"hi\"\nend\"", "v = \"\"\"\nsay \"hi\"\nend\\\"\"\"\"\n" },
        { "quote before a quote", "a\"\"b\n", "v = \"\"\"\na\\\"\"b\n\"\"\"\n" },
        { "control bytes in a multi-line string", "\t\r\x01\n", "v = \"\"\"\n\t\\r\\u0001\n\"\"\"\n" },
        { "literal form", literal ("C:\\dir\nit's ''"), "v = '''\nC:\\dir\nit's '''''\n" },
        { "literal without a line feed", literal ("a\\b"), "v = '''\na\\b'''\n" },
        { "literal holding three quotes", literal ("a'''b\nc"), "v = \"\"\"\na'''b\nc\"\"\"\n" },
        { "literal holding a CR", literal ("a\rb"), "v = \"a\\rb\"\n" },
        { "literal holding a tab", literal ("a\tb"), "v = '''\na\tb'''\n" },
        { "line feed in an array", std::vector<TomlValue> { "a\nb", literal ("c") }, "v = [\"a\\nb\", \"c\"]\n" },
        { "line feed in an inline table", tableOf ({ { "k", "a\nb" } }, true), "v = { k = \"a\\nb\" }\n" },
        { "strings in an array of tables", std::vector<TomlTable> { tableOf ({ { "k", literal ("x\ny") } }, true) },
          "v = [\n    { k = \"x\\ny\" },\n]\n" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (written (tableOf ({ { "v", c.value } })), c.expected) << c.name;
}

TEST (TomlWriter, ScalarForms)
{
    struct Case { const char* name; TomlValue value; const char* expected; };
    // The mantissa -9007199254740992 is -2^53, the largest magnitude accepted, and 9 is the
    // largest scale.
    const Case cases[] {
        { "zero", 0, "0" },
        { "minus one", -1, "-1" },
        { "largest integer", std::int64_t { 9223372036854775807 }, "9223372036854775807" },
        { "2.50", decimal (250, 2), "2.50" },
        { "-0.05", decimal (-5, 2), "-0.05" },
        { "-0.0", decimal (0, 1, true), "-0.0" },
        { "0.0", decimal (0, 1), "0.0" },
        { "0.007", decimal (7, 3), "0.007" },
        { "nine digits after the point", decimal (-9007199254740992, 9), "-9007199.254740992" },
        { "false", false, "false" },
        { "array of decimals", std::vector<TomlValue> { decimal (1, 1), decimal (20, 1) }, "[0.1, 2.0]" },
        { "empty array", std::vector<TomlValue> {}, "[]" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (written (tableOf ({ { "v", c.value } })), std::string ("v = ") + c.expected + "\n") << c.name;
}

// Nests the given number of tables below a root. Root entries are at level 0, so with 16 tables
// the innermost x sits at level 16.
TomlTable chain (int tables, bool withValue, bool isInline)
{
    TomlTable innermost = withValue ? tableOf ({ { "x", 1 } }, isInline) : tableOf ({}, isInline);

    // Starts at 1 because the innermost table already counts as one.
    for (int i = 1; i < tables; ++i)
        innermost = tableOf ({ { "t", innermost } }, isInline);

    return tableOf ({ { "t", innermost } });
}

TEST (TomlWriter, EveryFailingRuleGivesTheEmptyText)
{
    auto negativeZeroWithDigits = decimal (5, 1, true);
    std::vector<TomlValue> longArray (65537, TomlValue (0));
    std::vector<TomlTable> longTableArray (65537, tableOf ({}, true));
    // As sections these take 458751 bytes, well under the text limit, so it is the count that
    // makes them fail.
    std::vector<TomlTable> manyTables (65536, tableOf ({}));

    TomlTable manyEntries;
    for (int i = 0; i < 65537; ++i)
        manyEntries.insert ("k" + std::to_string (i), 1, {});

    struct Case { const char* name; TomlTable root; TomlLimits limits; };
    // Many cases go just one past a limit, such as 257 key bytes or 2^53 + 1. Tables and entries
    // share one total of 65536, so 65536 tables plus the entry v are one too many. The header case
    // needs 11 bytes: 6 for the key line, 1 for the empty line and 4 for the header.
    const Case cases[] {
        { "key of 257 bytes", tableOf ({ { std::string (257, 'k'), 1 } }), presetLimits },
        { "key not UTF-8", tableOf ({ { "\xFF", 1 } }), presetLimits },
        { "string not UTF-8", tableOf ({ { "v", "\xC3" } }), presetLimits },
        { "string over the limit", tableOf ({ { "v", "123456789" } }), { 1048576, 8 } },
        { "decimal of scale 0", tableOf ({ { "v", decimal (5, 0) } }), presetLimits },
        { "decimal of scale 10", tableOf ({ { "v", decimal (5, 10) } }), presetLimits },
        { "mantissa over 2^53", tableOf ({ { "v", decimal (9007199254740993, 1) } }), presetLimits },
        { "negative zero with digits", tableOf ({ { "v", negativeZeroWithDigits } }), presetLimits },
        { "array of 65537 elements", tableOf ({ { "v", longArray } }), presetLimits },
        { "mixed array", tableOf ({ { "v", std::vector<TomlValue> { 1, "x" } } }), presetLimits },
        { "array of arrays", tableOf ({ { "v", std::vector<TomlValue> { TomlValue (std::vector<TomlValue> {}) } } }), presetLimits },
        { "array holding a table", tableOf ({ { "v", std::vector<TomlValue> { tableOf ({}) } } }), presetLimits },
        { "empty array of tables", tableOf ({ { "v", std::vector<TomlTable> {} } }), presetLimits },
        { "empty array of tables inside an inline table",
          tableOf ({ { "v", tableOf ({ { "w", std::vector<TomlTable> {} } }, true) } }), presetLimits },
        { "inline array of 65537 tables", tableOf ({ { "v", longTableArray } }), presetLimits },
        { "65536 tables and their entry", tableOf ({ { "v", manyTables } }), presetLimits },
        { "65537 entries", manyEntries, presetLimits },
        { "entry at level 16", chain (16, true, false), presetLimits },
        { "inline entry at level 16", chain (16, true, true), presetLimits },
        { "one byte over the text limit", tableOf ({ { "a", 1 } }), { 5, 65536 } },
        { "section header over the text limit", tableOf ({ { "a", 1 }, { "t", tableOf ({}) } }), { 9, 65536 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (written (c.root, c.limits), "") << c.name;
}

TEST (TomlWriter, LimitsThatAreJustKept)
{
    std::vector<TomlValue> longestArray (65536, TomlValue (0));
    TomlTable mostEntries;
    for (int i = 0; i < 65536; ++i)
        mostEntries.insert ("k" + std::to_string (i), 1, {});

    EXPECT_EQ (written (tableOf ({ { "a", 1 } }), { 6, 65536 }), "a = 1\n");
    // The quotes around the value do not count towards its limit of 8 bytes.
    EXPECT_EQ (written (tableOf ({ { "v", "12345678" } }), { 1048576, 8 }), "v = \"12345678\"\n");
    EXPECT_EQ (written (tableOf ({ { std::string (256, 'k'), 1 } })), std::string (256, 'k') + " = 1\n");
    EXPECT_NE (written (tableOf ({ { "v", longestArray } })), "");
    EXPECT_NE (written (mostEntries), "");
    EXPECT_NE (written (chain (15, true, false)), "");
    EXPECT_NE (written (chain (15, true, true)), "");
    // Sixteen tables pass while the last is empty, because the deepest entry is then that table's
    // own key, at level 15.
    EXPECT_NE (written (chain (16, false, false)), "");
    EXPECT_EQ (written (TomlTable {}), "");
}

TEST (TomlWriter, KeyPaths)
{
    struct Case { std::string prefix; std::string key; std::string expected; };
    // The key is quoted by itself, so the dot in x.y cannot be taken for a separator, and an empty
    // prefix adds no dot.
    const Case cases[] {
        { "options", "blocking_pct", "options.blocking_pct" },
        { "", "tube", "tube" },
        { "options", "a b", "options.\"a b\"" },
        { "", "", "\"\"" },
        { "a", "x.y", "a.\"x.y\"" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (gstk::tomlKeyPath (c.prefix, c.key), c.expected);
}

TEST (TomlWriter, HelpersAgreeWithTheirMeasuringTwins)
{
    for (int byte = 0; byte < 256; ++byte)
    {
        std::string out;
        gstk::appendEscaped (out, static_cast<unsigned char> (byte));
        EXPECT_EQ (out.size(), gstk::escapedLength (static_cast<unsigned char> (byte))) << byte;
    }

    // These sit on both sides of a change in digit count, up to the 20 digits of 2^64 - 1.
    const std::uint64_t numbers[] { 0, 9, 10, 99, 100, 18446744073709551615u };

    for (const auto n : numbers)
    {
        std::string out;
        gstk::appendUnsigned (out, n);
        EXPECT_EQ (out, std::to_string (n));
        EXPECT_EQ (out.size(), gstk::unsignedLength (n));
    }

    std::string quoted;
    gstk::appendQuoted (quoted, "a\x01\"\xC3\xA9");
    EXPECT_EQ (quoted, "\"a\\u0001\\\"\xC3\xA9\"");
    // Both give 13 bytes: two outer quotes, one for a, six for the control byte, two for the
    // escaped quote and two for the raw UTF-8 letter.
    EXPECT_EQ (quoted.size(), gstk::quotedLength ("a\x01\"\xC3\xA9"));
}

} // namespace

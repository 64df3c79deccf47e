/*
 * Tests tables, values and documents directly, without parsing text. tableOf builds small tables
 * for comparisons, and checkedHeight walks the search tree a table keeps beside its entries to
 * check it after many inserts. Tree links and findEntry count entries from 1, so that 0 can mean
 * none. The document test lays out its entries by hand and reads them through TomlNodeRef views.
 */
#include "state/TomlDocument.h"
#include "state/TomlValue.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{

using gstk::TomlDecimal;
using gstk::TomlTable;
using gstk::TomlValue;

TomlTable tableOf (std::vector<std::pair<std::string, TomlValue>> pairs)
{
    TomlTable table;

    // insert refuses a key that is already present and its result is dropped here, so the first of
    // two equal keys would win.
    for (auto& [key, value] : pairs)
        table.insert (key, value, {});

    return table;
}

// Height of the subtree, checking at every node that it is ordered and balanced.
int checkedHeight (const TomlTable& table, std::uint64_t node, std::string_view low, std::string_view high, bool& ok)
{
    if (node == 0)
        return 0;

    // Node n describes entry n - 1, so one number serves both arrays.
    const auto& n = table.indexNodes()[node - 1];
    const auto& key = table.entries()[node - 1].key;
    // The bounds are the keys of the nearest ancestors on each side, which checks the order across
    // the whole subtree and not just against the parent. An empty bound means none, which works
    // because the keys checked here are never empty.
    ok = ok && (low.empty() || key > low) && (high.empty() || key < high);

    const auto left = checkedHeight (table, n.left, low, key, ok);
    const auto right = checkedHeight (table, n.right, key, high, ok);
    // Heights count nodes: a missing child has 0 and a leaf 1. Once false, ok stays false.
    ok = ok && std::abs (left - right) <= 1 && n.height == 1 + std::max (left, right);
    return 1 + std::max (left, right);
}

TEST (TomlTable, InsertingAKeyTwiceKeepsTheFirstEntry)
{
    TomlTable table;

    EXPECT_TRUE (table.insert ("a", 1, { 3, 4, 5 }));
    EXPECT_TRUE (table.insert ("b", 2, {}));
    // The refused insert brings another value and position, and neither may replace the first
    // ones.
    EXPECT_FALSE (table.insert ("a", 9, { 7, 7, 7 }));

    ASSERT_EQ (table.size(), 2u);
    EXPECT_EQ (table.entries()[0].key, "a");
    EXPECT_EQ (*table.find ("a"), TomlValue (1));
    EXPECT_EQ (table.entries()[0].keyLine, 3);
    EXPECT_EQ (table.entries()[0].keyColumn, 4);
    EXPECT_EQ (table.entries()[0].keyOrigin, 5);
    EXPECT_EQ (table.findEntry ("b"), 2u);
    EXPECT_EQ (table.findEntry ("c"), 0u);
}

TEST (TomlTable, KeysAreComparedAsBytesWithoutNormalisation)
{
    // The last but one key is e with a combining accent, which looks like the key before it but
    // has other bytes. The last key needs its length, as a plain literal would end at the NUL.
    const std::string keys[] { "a", "A", "a ", "", "\xC3\xA9", "e\xCC\x81", std::string ("a\0b", 3) };
    TomlTable table;

    for (std::size_t i = 0; i < std::size (keys); ++i)
        ASSERT_TRUE (table.insert (keys[i], static_cast<int> (i), {})) << i;

    for (std::size_t i = 0; i < std::size (keys); ++i)
    {
        ASSERT_NE (table.find (keys[i]), nullptr) << i;
        EXPECT_EQ (*table.find (keys[i]), TomlValue (static_cast<int> (i))) << i;
    }

    // A comparison that stopped at the NUL would wrongly find the key "a" here.
    EXPECT_EQ (table.find (std::string_view ("a\0", 2)), nullptr);
}

TEST (TomlTable, StaysBalancedForOrderedAndMixedInsertion)
{
    struct Case { const char* name; int count; int stride; };
    // 37 and 1009 have no common factor, so the scattered steps reach each number once: 0, 37, up
    // to 999, then 27.
    const Case cases[] { { "ascending", 1000, 1 }, { "descending", 1000, -1 }, { "scattered", 1009, 37 } };

    for (const auto& c : cases)
    {
        TomlTable table;

        for (int i = 0; i < c.count; ++i)
        {
            // The remainder of a negative number is negative in C++, hence the added count: with
            // stride -1, i = 1 gives -1, then 999. The descending case thus inserts 0 first and
            // then 999 down to 1.
            const auto n = ((i * c.stride) % c.count + c.count) % c.count;
            char key[8];
            // The fixed width makes byte order equal number order, so ascending numbers are
            // ascending keys. Six characters and the terminator fit the buffer.
            std::snprintf (key, sizeof key, "k%05d", n);
            ASSERT_TRUE (table.insert (key, n, {})) << c.name;
        }

        bool ok = true;
        checkedHeight (table, table.indexRoot(), {}, {}, ok);
        EXPECT_TRUE (ok) << c.name;

        for (int n = 0; n < c.count; ++n)
        {
            char key[8];
            std::snprintf (key, sizeof key, "k%05d", n);
            const auto* value = table.find (key);
            ASSERT_NE (value, nullptr) << c.name << " " << key;
            EXPECT_EQ (*value, TomlValue (n)) << c.name;
        }
    }
}

TEST (TomlValue, EqualityComparesContentOnly)
{
    auto positioned = TomlValue ("x");
    positioned.line = 4;
    positioned.origin = 1;
    positioned.multiLineLiteral = true;

    auto inlineTable = tableOf ({ { "a", 1 } });
    inlineTable.isInline = true;
    inlineTable.kind = TomlTable::Kind::Inline;

    struct Case { const char* name; TomlValue left; TomlValue right; bool equal; };
    // Decimals are equal only with the same digits and scale, so 1.5 and 1.50 differ. Table
    // entries are matched by key, array elements by place.
    const Case cases[] {
        { "tables in another order", tableOf ({ { "a", 1 }, { "b", 2 } }), tableOf ({ { "b", 2 }, { "a", 1 } }), true },
        { "tables of another size", tableOf ({ { "a", 1 } }), tableOf ({ { "a", 1 }, { "b", 2 } }), false },
        { "tables with another value", tableOf ({ { "a", 1 } }), tableOf ({ { "a", 2 } }), false },
        { "inline and header form", inlineTable, tableOf ({ { "a", 1 } }), true },
        { "arrays in another order", std::vector<TomlValue> { 1, 2 }, std::vector<TomlValue> { 2, 1 }, false },
        { "arrays of another length", std::vector<TomlValue> { 1 }, std::vector<TomlValue> { 1, 1 }, false },
        { "1.5 and 1.50", TomlDecimal { 15, 1, false }, TomlDecimal { 150, 2, false }, false },
        { "-0.0 and 0.0", TomlDecimal { 0, 1, true }, TomlDecimal { 0, 1, false }, false },
        { "integer and decimal of one value", 5, TomlDecimal { 50, 1, false }, false },
        { "strings with NUL bytes", std::string ("a\0b", 3), std::string ("a\0c", 3), false },
        { "position, origin and form", positioned, "x", true },
        { "true and 1", true, 1, false },
        { "empty array and empty table array", std::vector<TomlValue> {}, std::vector<TomlTable> {}, false },
        { "arrays of tables by place",
          std::vector<TomlTable> { tableOf ({ { "a", 1 } }), tableOf ({}) },
          std::vector<TomlTable> { tableOf ({}), tableOf ({ { "a", 1 } }) }, false },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (c.left == c.right, c.equal) << c.name;
        // Both directions are needed: looking up only the left keys on the right would take { a }
        // for equal to { a, b }.
        EXPECT_EQ (c.right == c.left, c.equal) << c.name;
    }
}

TEST (TomlValue, ConstructorsSetTypeAndPosition)
{
    TomlTable table;
    table.line = 3;
    table.column = 9;
    table.origin = 1;

    const TomlValue fromTable (table);
    const TomlValue fromDefault;

    EXPECT_EQ (fromTable.type(), gstk::TomlType::Table);
    EXPECT_EQ (std::make_tuple (fromTable.line, fromTable.column, fromTable.origin), std::make_tuple (3, 9, 1));
    EXPECT_EQ (fromDefault.type(), gstk::TomlType::String);
    EXPECT_EQ (std::make_tuple (fromDefault.line, fromDefault.column, fromDefault.origin), std::make_tuple (0, 0, 0));
    // C++ prefers turning a pointer into bool over building a std::string, so a text literal has
    // to be checked for giving a string.
    EXPECT_EQ (TomlValue ("text").type(), gstk::TomlType::String);
    EXPECT_EQ (TomlValue (true).type(), gstk::TomlType::Boolean);
    EXPECT_EQ (TomlValue (std::vector<TomlTable> {}).type(), gstk::TomlType::TableArray);
}

TEST (TomlValue, NumberAsDecimal)
{
    struct Case { const char* name; TomlValue value; std::variant<TomlDecimal, int> expected; };
    // An expected 1 means the value is no number, 2 that it is a number without a valid decimal
    // form. An integer gets one zero appended, so 12 becomes 120 with scale 1. The mantissa may
    // reach 2^53, 9007199254740992: 900719925474099 still fits as 9007199254740990, one more gives
    // 9007199254741000 and fails. The scale must be 1 to 9, and the negative zero flag needs a
    // mantissa of 0.
    const Case cases[] {
        { "integer 12", 12, TomlDecimal { 120, 1, false } },
        { "largest integer", std::int64_t { 900719925474099 }, TomlDecimal { 9007199254740990, 1, false } },
        { "smallest integer", std::int64_t { -900719925474099 }, TomlDecimal { -9007199254740990, 1, false } },
        { "integer one over", std::int64_t { 900719925474100 }, 2 },
        { "integer one under", std::int64_t { -900719925474100 }, 2 },
        { "decimal as it is", TomlDecimal { 250, 2, false }, TomlDecimal { 250, 2, false } },
        { "negative zero", TomlDecimal { 0, 1, true }, TomlDecimal { 0, 1, true } },
        { "largest mantissa", TomlDecimal { -9007199254740992, 9, false }, TomlDecimal { -9007199254740992, 9, false } },
        { "scale 0", TomlDecimal { 5, 0, false }, 2 },
        { "scale 10", TomlDecimal { 5, 10, false }, 2 },
        { "mantissa over 2^53", TomlDecimal { 9007199254740993, 1, false }, 2 },
        { "negative zero with digits", TomlDecimal { 5, 1, true }, 2 },
        { "string", "5", 1 },
        { "bool", true, 1 },
        { "array", std::vector<TomlValue> { 1 }, 1 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (gstk::numberAsDecimal (c.value), c.expected) << c.name;
}

TEST (TomlDocument, StringReferencesAndChildViews)
{
    static const char pool[] = "nameclean3";
    static const char* const pools[] { pool };
    using E = gstk::TomlDocument::Entry;
    // Each string reference holds pool, offset and length, the key before the string value: { 0,
    // 4, 5 } is "clean". The two numbers after them are the first child and the child count, so
    // the root's children are entries 1 and 2.
    static const E entries[] {
        { 5, 0, 0, 0, 0, 0, { 0, 0, 0 }, { 0, 0, 0 }, 1, 2, 1, 1, 0, 0 },
        { 0, 0, 0, 0, 0, 0, { 0, 0, 4 }, { 0, 4, 5 }, 0, 0, 1, 8, 1, 1 },
        { 4, 0, 0, 0, 0, 0, { 0, 9, 1 }, { 0, 0, 0 }, 3, 2, 2, 5, 2, 1 },
        { 1, 0, 0, 0, 0, 7, { 0, 0, 0 }, { 0, 0, 0 }, 0, 0, 2, 6, 0, 0 },
    };
    static const std::uint32_t keyOrder[] { 0, 1, 2, 3 };
    const gstk::TomlDocument document { entries, keyOrder, 4, pools, 1 };

    EXPECT_EQ (document.text (entries[1].key), "name");
    EXPECT_EQ (document.text (entries[1].string), "clean");
    EXPECT_EQ (document.text ({ 0, 2, 0 }), "");
    // There is only pool 0, so a reference to pool 1 gives an empty text instead of a read past
    // the array.
    EXPECT_EQ (document.text ({ 1, 0, 4 }), "");

    const gstk::TomlNodeRef root { &document, 0, true };
    ASSERT_EQ (root.childrenCount(), 2u);
    EXPECT_EQ (root.child (0).index, 1u);
    EXPECT_TRUE (root.child (1).valid);
    // A place at or beyond the child count gives an invalid view, which callers can test before
    // use.
    EXPECT_FALSE (root.child (2).valid);

    const auto scalar = root.child (0);
    EXPECT_EQ (scalar.childrenCount(), 0u);
    EXPECT_FALSE (scalar.child (0).valid);

    // The array claims two children but only one lies inside the entries.
    const auto array = root.child (1);
    EXPECT_TRUE (array.child (0).valid);
    EXPECT_EQ (array.child (0).entry()->value, 7);
    EXPECT_FALSE (array.child (1).valid);

    // A default view has no document behind it and must still answer these calls.
    EXPECT_EQ (gstk::TomlNodeRef {}.childrenCount(), 0u);
    EXPECT_EQ (gstk::TomlNodeRef {}.entry(), nullptr);
}

} // namespace

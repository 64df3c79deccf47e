/*
 * Checks how single numbers, booleans and strings are read, and how UTF-8 sequences are measured.
 * The value tests pass their text to readValue, which puts it behind a key, parses the result and
 * returns the outcome as text, while the value itself comes back by reference. Comparing that text
 * covers acceptance, error kind and position in one step.
 */
#include "state/TomlReader.h"
#include "state/TomlUtf8.h"

#include "TomlTestSupport.h"

#include <gtest/gtest.h>

namespace
{

using gstk::TomlDecimal;
using gstk::TomlErrorKind;
using gstk::TomlValue;
using gstk::testing::outcome;
using K = TomlErrorKind;

const gstk::TomlLimits presetLimits { 1048576, 65536 };

// The value of "v = <text>", or an error text.
std::string readValue (const std::string& valueText, TomlValue& value)
{
    // The prefix takes columns 1 to 4, so a value starts at column 5, where most refused cases
    // expect their error.
    const auto result = gstk::parseToml ("v = " + valueText, 0, presetLimits);

    // After a refused text the caller's value is unchanged, so it tells something only when the
    // outcome is "accepted".
    if (const auto* root = std::get_if<gstk::TomlTable> (&result))
        value = *root->find ("v");

    return outcome (result);
}

TEST (TomlNumbers, AcceptedNumbersKeepTheirExactDigits)
{
    struct Case { std::string text; TomlValue expected; };
    // A decimal is given as mantissa, digits after the point and a flag for negative zero. 1_0.0_5
    // loses its underscores and gives 1005 with scale 2, and 2.50 keeps its last zero as 250. The
    // flag is needed because an integer 0 has no sign. The smallest integer is written as a
    // subtraction since 9223372036854775808 does not fit the signed type before the minus applies.
    const Case cases[] {
        { "0", 0 },
        { "-0", 0 },
        { "+7", 7 },
        { "1_000", 1000 },
        { "9223372036854775807", std::int64_t { 9223372036854775807 } },
        { "-9223372036854775808", std::int64_t { -9223372036854775807 - 1 } },
        { "3.14", TomlDecimal { 314, 2, false } },
        { "2.50", TomlDecimal { 250, 2, false } },
        { "-0.0", TomlDecimal { 0, 1, true } },
        { "+0.0", TomlDecimal { 0, 1, false } },
        { "0.5", TomlDecimal { 5, 1, false } },
        { "-0.05", TomlDecimal { -5, 2, false } },
        { "1_0.0_5", TomlDecimal { 1005, 2, false } },
        { "0.123456789", TomlDecimal { 123456789, 9, false } },
        { "9007199.254740992", TomlDecimal { 9007199254740992, 9, false } },
        { "-9007199254740.992", TomlDecimal { -9007199254740992, 3, false } },
        { "true", true },
        { "false", false },
    };

    for (const auto& c : cases)
    {
        TomlValue value;
        ASSERT_EQ (readValue (c.text, value), "accepted") << c.text;
        EXPECT_EQ (value, c.expected) << c.text;
    }
}

TEST (TomlNumbers, RefusedNumbers)
{
    struct Case { std::string text; TomlErrorKind kind; int column; };
    // The beginning decides the kind: +inf starts with a sign and is an InvalidNumber, plain inf
    // is an UnsupportedValue. The scale error points at the digit that is too many: the tenth one
    // after the point in 0.1234567890 stands at column 16. With a leading zero, as in
    // 01.1234567890, the wrong form wins over the scale. 9007199.254740993 has a mantissa one
    // above 2^53.
    const Case cases[] {
        { "01", K::InvalidNumber, 5 },
        { "-01", K::InvalidNumber, 5 },
        { "00.5", K::InvalidNumber, 5 },
        { "1__0", K::InvalidNumber, 5 },
        { "1_", K::InvalidNumber, 5 },
        { "-_1", K::InvalidNumber, 5 },
        { "1._5", K::InvalidNumber, 5 },
        { "1_.5", K::InvalidNumber, 5 },
        { "1.", K::InvalidNumber, 5 },
        { "1.5_", K::InvalidNumber, 5 },
        { "1e5", K::InvalidNumber, 5 },
        { "1.5e5", K::InvalidNumber, 5 },
        { "0x10", K::InvalidNumber, 5 },
        { "1.2.3", K::InvalidNumber, 5 },
        { "-", K::InvalidNumber, 5 },
        { "+inf", K::InvalidNumber, 5 },
        { "1979-05-27", K::InvalidNumber, 5 },
        { "tru", K::InvalidNumber, 5 },
        { "falsey", K::InvalidNumber, 5 },
        { "_1", K::UnsupportedValue, 5 },
        { ".5", K::UnsupportedValue, 5 },
        { "inf", K::UnsupportedValue, 5 },
        { "nan", K::UnsupportedValue, 5 },
        { "'x'", K::UnsupportedValue, 5 },
        { "'''x'''", K::UnsupportedValue, 5 },
        { "9223372036854775808", K::IntegerRange, 5 },
        { "-9223372036854775809", K::IntegerRange, 5 },
        { "0.1234567890", K::DecimalScale, 16 },
        { "01.1234567890", K::InvalidNumber, 5 },
        { "9007199.254740993", K::DecimalRange, 5 },
        { "-9007199254740993.0", K::DecimalRange, 5 },
    };

    for (const auto& c : cases)
    {
        TomlValue value;
        EXPECT_EQ (readValue (c.text, value), outcome (c.kind, 1, c.column)) << c.text;
    }
}

TEST (TomlStrings, EscapesAndForms)
{
    struct Case { std::string name; std::string text; std::string expected; bool literal; };
    // A doubled backslash puts a TOML escape into the text, a single one the character itself. Up
    // to two quotes right before the closing three belong to the content, so five quotes after a
    // give a"". The expected NUL is built with a length because a plain literal would end there.
    const Case cases[] {
        { "raw tab kept", "\"a\tb\"", "a\tb", false },
        { "letter escapes", "\"\\b\\t\\n\\f\\r\\\"\\\\\"", "\b\t\n\f\r\"\\", false },
        { "escape of e acute", "\"\\u00e9\"", "\xC3\xA9", false },
        { "escape of NUL", "\"\\u0000\"", std::string (1, '\0'), false },
        { "eight-digit escape", "\"\\U0001F600\"", "\xF0\x9F\x98\x80", false },
        { "raw multibyte characters", "\"\xC3\xA9\xE2\x82\xAC\"", "\xC3\xA9\xE2\x82\xAC", false },
        { "empty string", "\"\"", "", false },
        { "multi-line drops its first line break", "\"\"\"\nab\ncd\"\"\"", "ab\ncd", false },
        { "multi-line CR LF becomes LF", "\"\"\"\r\nab\r\ncd\"\"\"", "ab\ncd", false },
        { "line continuation joins without the indentation", "\"\"\"a \\\n   \n\t b\"\"\"", "a b", false },
        { "line continuation with blanks before the break", "\"\"\"a\\  \r\n b\"\"\"", "ab", false },
        { "four closing quotes add one", "\"\"\"a\"\"\"\"", "a\"", false },
        { "five closing quotes add two", "\"\"\"a\"\"\"\"\"", "a\"\"", false },
        { "quotes inside a multi-line string", "\"\"\"a\"\"b\"c\"\"\"", "a\"\"b\"c", false },
        { "multi-line string on one line", "\"\"\"abc\"\"\"", "abc", false },
        { "literal keeps backslashes", "'''\nC:\\dir\\n'''", "C:\\dir\\n", true },
        { "literal with a CR LF opening", "'''\r\nx\r\ny'''", "x\ny", true },
        { "literal with quotes before the end", "'''\nit's ''here'''''", "it's ''here''", true },
        { "literal with characters", "'''\n\xC3\xA9\t''x'''", "\xC3\xA9\t''x", true },
    };

    for (const auto& c : cases)
    {
        TomlValue value;
        ASSERT_EQ (readValue (c.text, value), "accepted") << c.name;
        EXPECT_EQ (value, TomlValue (c.expected)) << c.name;
        // Equality ignores the form of a string, so the flag needs its own check.
        EXPECT_EQ (value.multiLineLiteral, c.literal) << c.name;
    }
}

TEST (TomlStrings, LengthLimitAtTheDefault)
{
    const auto longest = std::string (65536, 'x');
    TomlValue value;

    EXPECT_EQ (readValue ("\"" + longest + "\"", value), "accepted");
    EXPECT_EQ (readValue ("'''\n" + longest + "'''", value), "accepted");
    // The limit counts bytes of content. The content starts at column 6, so 65536 characters fill
    // the columns to 65541 and the next one, or the start of an escape, is at 65542. In the last
    // case 65535 bytes leave room for one, and the two-byte character at column 65541 does not
    // fit.
    EXPECT_EQ (readValue ("\"" + longest + "x\"", value), outcome (K::StringLimit, 1, 65542));
    EXPECT_EQ (readValue ("\"" + longest + "\\t\"", value), outcome (K::StringLimit, 1, 65542));
    EXPECT_EQ (readValue ("\"" + std::string (65535, 'x') + "\xC3\xA9\"", value), outcome (K::StringLimit, 1, 65541));
}

TEST (TomlUtf8, SequenceLengths)
{
    struct Case { std::string text; int length; };
    // Length 0 means no valid sequence starts there. The cases sit on both sides of the borders:
    // ED 9F BF is U+D7FF, the last before the surrogates, and ED A0 80 would be U+D800; F4 8F BF
    // BF is U+10FFFF, the highest code point.
    const Case cases[] {
        { "a", 1 },
        { "\x7F", 1 },
        { "\xC2\x80", 2 },
        { "\xDF\xBF", 2 },
        { "\xE0\xA0\x80", 3 },
        { "\xED\x9F\xBF", 3 },
        { "\xEF\xBF\xBF", 3 },
        { "\xF0\x90\x80\x80", 4 },
        { "\xF4\x8F\xBF\xBF", 4 },
        { "\x80", 0 },
        { "\xC0\x80", 0 },          // lead byte never used
        { "\xC1\xBF", 0 },
        { "\xE0\x9F\xBF", 0 },      // overlong three bytes
        { "\xF0\x8F\xBF\xBF", 0 },  // overlong four bytes
        { "\xED\xA0\x80", 0 },      // surrogate
        { "\xF4\x90\x80\x80", 0 },  // above U+10FFFF
        { "\xF5\x80\x80\x80", 0 },
        { "\xC3", 0 },              // runs past the end
        { "\xE2\x82", 0 },
        { "\xC3\x41", 0 },          // not a continuation byte
    };

    for (const auto& c : cases)
        EXPECT_EQ (gstk::utf8SequenceLength (c.text, 0), c.length) << testing::PrintToString (c.text);

    EXPECT_TRUE (gstk::isValidUtf8 ("", 0));
    EXPECT_TRUE (gstk::isValidUtf8 ("a\xC3\xA9", 3));
    // The same three bytes that pass with 3 are refused with 2, and a larger number does not
    // rescue a sequence cut after its lead byte.
    EXPECT_FALSE (gstk::isValidUtf8 ("a\xC3\xA9", 2));
    EXPECT_FALSE (gstk::isValidUtf8 ("a\xC3", 10));
}

} // namespace

// Strings, booleans and numbers of the TOML reader. The pre-scan has already refused control
// characters, bare CRs and invalid UTF-8 before scanEnd, so only tabs, line breaks and valid UTF-8
// are met here.

#include "state/TomlParser.h"
#include "state/TomlUtf8.h"

#include <algorithm>

namespace gstk
{

namespace
{
    bool isDigit (char c) noexcept { return c >= '0' && c <= '9'; }

    int hexValue (char c) noexcept
    {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    // Bytes that may follow a number or boolean. A token runs up to the first of them, so 12abc
    // stays one token and is refused whole.
    bool endsNumberToken (char c) noexcept
    {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',' || c == ']' || c == '}' || c == '#';
    }

    // Encodes as one to four UTF-8 bytes, the lead byte holding the top bits and each later byte
    // six more. U+20AC takes three: E2, 82, AC. The caller has already refused surrogates and
    // values above 0x10FFFF.
    void appendCodePoint (std::string& out, std::uint32_t cp)
    {
        if (cp < 0x80)
        {
            out += static_cast<char> (cp);
        }
        else if (cp < 0x800)
        {
            out += static_cast<char> (0xC0 | (cp >> 6));
            out += static_cast<char> (0x80 | (cp & 0x3F));
        }
        else if (cp < 0x10000)
        {
            out += static_cast<char> (0xE0 | (cp >> 12));
            out += static_cast<char> (0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char> (0x80 | (cp & 0x3F));
        }
        else
        {
            out += static_cast<char> (0xF0 | (cp >> 18));
            out += static_cast<char> (0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char> (0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char> (0x80 | (cp & 0x3F));
        }
    }
}

TomlValue TomlParser::parseScalar()
{
    if (at ('"'))
    {
        auto content = parseBasicString (false);
        return failed() ? TomlValue() : TomlValue (std::move (content));
    }

    const auto rest = text.substr (cursor, scanEnd - std::min (cursor, scanEnd));

    // Only ''' directly followed by a line break opens a literal. A single-quoted string, or '''
    // with text on the same line, falls through to UnsupportedValue.
    if (rest.size() > 3 && rest.substr (0, 3) == "'''"
        && (rest[3] == '\n' || (rest.size() > 4 && rest[3] == '\r' && rest[4] == '\n')))
    {
        auto content = parseMultiLineLiteral();

        if (failed())
            return {};

        TomlValue value (std::move (content));
        value.multiLineLiteral = true;
        return value;
    }

    // Nothing stands where a value belongs, as in a = # note; that gets its own error, apart from
    // a value of an unsupported kind.
    if (rest.empty() || rest[0] == '#' || rest[0] == '\n' || rest[0] == '\r'
        || rest[0] == ',' || rest[0] == ']' || rest[0] == '}')
    {
        fail (TomlErrorKind::ExpectedValue, cursor);
        return {};
    }

    const auto first = rest[0];

    // The first byte alone settles whether the value kind is supported; dates start with a digit
    // and so fail later as InvalidNumber.
    if (! isDigit (first) && first != '+' && first != '-' && first != 't' && first != 'f')
    {
        fail (TomlErrorKind::UnsupportedValue, cursor);
        return {};
    }

    const auto start = cursor;
    auto end = cursor;

    while (end < scanEnd && ! endsNumberToken (text[end]))
        ++end;

    cursor = end;
    const auto token = text.substr (start, end - start);

    // The whole token must match, so trueish goes on to parseNumber and fails there for lack of
    // digits.
    if (token == "true")
        return TomlValue (true);

    if (token == "false")
        return TomlValue (false);

    return parseNumber (start, end);
}

bool TomlParser::integerDigits (std::uint64_t& p, std::uint64_t end, std::string& digits)
{
    // An underscore must stand between two digits (never after the sign or the point).
    while (p < end)
    {
        const auto c = text[p];

        if (isDigit (c))
        {
            digits += c;
            ++p;
        }
        else if (c == '_')
        {
            // 1_000 adds the digits 1000, while 1__0 and 1_ are refused. The false return records
            // no error; parseNumber does that.
            if (p == 0 || ! isDigit (text[p - 1]) || p + 1 >= end || ! isDigit (text[p + 1]))
                return false;

            ++p;
        }
        else
        {
            break;
        }
    }

    return true;
}

bool TomlParser::fractionDigits (std::uint64_t& p, std::uint64_t end, std::string& digits, int& scale)
{
    while (p < end)
    {
        const auto c = text[p];

        if (isDigit (c))
        {
            // Nine digits after the point fit; the tenth is reported at its own position, and
            // trailing zeros count too.
            if (scale == 9)
            {
                fail (TomlErrorKind::DecimalScale, p);
                return false;
            }

            digits += c;
            ++scale;
            ++p;
        }
        else if (c == '_')
        {
            if (! isDigit (text[p - 1]) || p + 1 >= end || ! isDigit (text[p + 1]))
                return false;

            ++p;
        }
        else
        {
            break;
        }
    }

    return scale > 0;
}

// Collects integer and fraction digits in one string, then converts them together: -1.50 gives the
// digits 150 and scale 2, hence mantissa -150. The scale keeps the trailing zero.
TomlValue TomlParser::parseNumber (std::uint64_t start, std::uint64_t end)
{
    auto p = start;
    bool negative = false;

    if (text[p] == '+' || text[p] == '-')
    {
        negative = text[p] == '-';
        ++p;
    }

    std::string digits;

    // A lone 0 may start a number, as in 0.5, but 007 and 0_1 are refused; digits holds no
    // underscores, so both show a leading zero.
    if (! integerDigits (p, end, digits) || digits.empty() || (digits.size() > 1 && digits[0] == '0'))
    {
        fail (TomlErrorKind::InvalidNumber, start);
        return {};
    }

    const auto integerDigitCount = digits.size();
    int scale = 0;

    if (p < end && text[p] == '.')
    {
        ++p;

        if (! fractionDigits (p, end, digits, scale))
        {
            fail (TomlErrorKind::InvalidNumber, start);   // kept out when DecimalScale came first
            return {};
        }
    }

    // Anything left over, such as the e of 1e5 or the x of 0x1F, makes the whole token invalid.
    if (p != end)
    {
        fail (TomlErrorKind::InvalidNumber, start);
        return {};
    }

    const bool isDecimal = digits.size() > integerDigitCount;
    // The magnitude is built unsigned. A negative integer may reach one more than a positive one,
    // as int64 does; a decimal has the same bound for both signs.
    const std::uint64_t bound = isDecimal ? static_cast<std::uint64_t> (TomlDecimal::maxMantissa)
                              : negative  ? 9223372036854775808u
                                          : 9223372036854775807u;
    std::uint64_t number = 0;

    for (const auto c : digits)
    {
        const auto digit = static_cast<std::uint64_t> (c - '0');

        // Tests number * 10 + digit > bound without computing it. For a positive integer at
        // 922337203685477580, the digit 7 gives exactly the bound and passes, while 8 compares
        // with 922337203685477579 and is refused.
        if (number > (bound - digit) / 10)
        {
            fail (isDecimal ? TomlErrorKind::DecimalRange : TomlErrorKind::IntegerRange, start);
            return {};
        }

        number = number * 10 + digit;
    }

    // Negating through number - 1 keeps the smallest integer out of signed overflow.
    const auto signedNumber = negative && number != 0 ? -static_cast<std::int64_t> (number - 1) - 1
                                                      : static_cast<std::int64_t> (number);

    if (! isDecimal)
        return TomlValue (signedNumber);

    // The mantissa 0 cannot carry a sign, so -0.0 is marked by the flag; an integer -0 simply
    // becomes 0.
    return TomlValue (TomlDecimal { signedNumber, static_cast<std::uint8_t> (scale), negative && number == 0 });
}

//==============================================================================
bool TomlParser::appendUnicodeEscape (std::string& content, std::uint64_t backslash, int digitCount)
{
    std::uint32_t codePoint = 0;

    for (int i = 0; i < digitCount; ++i)
    {
        const auto q = backslash + 2 + static_cast<std::uint64_t> (i);
        const auto digit = q < scanEnd ? hexValue (text[q]) : -1;

        if (digit < 0)
        {
            fail (TomlErrorKind::InvalidUnicodeEscape, q);
            return false;
        }

        // Eight hex digits fill the 32 bits exactly, so this cannot overflow; too large a value is
        // caught after the loop.
        codePoint = codePoint * 16 + static_cast<std::uint32_t> (digit);
    }

    if ((codePoint >= 0xD800 && codePoint <= 0xDFFF) || codePoint > 0x10FFFF)
    {
        fail (TomlErrorKind::InvalidUnicodeEscape, backslash);
        return false;
    }

    appendCodePoint (content, codePoint);
    cursor = backslash + 2 + static_cast<std::uint64_t> (digitCount);
    return true;
}

std::uint64_t TomlParser::quoteRun (std::uint64_t p, char quote) const noexcept
{
    std::uint64_t run = 0;

    while (run < 5 && p + run < scanEnd && text[p + run] == quote)
        ++run;

    return run;
}

// Decodes escapes and line breaks while copying, so the limit applies to the decoded bytes. On
// failure the returned content may be partial; callers check failed() before using it.
std::string TomlParser::parseBasicString (bool keyMode)
{
    // Keys have no multi-line form: in key mode """ reads as an empty key followed by a stray
    // quote.
    const bool multiLine = ! keyMode && cursor + 3 <= scanEnd && text.substr (cursor, 3) == "\"\"\"";
    const auto limit = keyMode ? tomlMaxKeyBytes : limits.maxStringBytes;
    const auto limitKind = keyMode ? TomlErrorKind::KeyLimit : TomlErrorKind::StringLimit;
    std::string content;

    // Runs after an append, so content may exceed the limit briefly, but a string of exactly the
    // limit passes.
    const auto overLimit = [&] (std::uint64_t at) {
        if (content.size() <= limit)
            return false;

        fail (limitKind, at);
        return true;
    };

    cursor += multiLine ? 3 : 1;

    if (multiLine)
    {
        if (at ('\n'))
            cursor += 1;
        else if (at ('\r') && atLineEnd())
            cursor += 2;
    }

    while (! failed())
    {
        if (atEnd())
        {
            fail (TomlErrorKind::UnterminatedString, cursor);
            break;
        }

        const auto p = cursor;
        const auto c = text[p];

        if (c == '\n' || c == '\r')
        {
            if (! multiLine)
            {
                fail (TomlErrorKind::UnterminatedString, p);
                break;
            }

            // CR LF is stored as a single LF, so the content does not depend on the file's line
            // ends.
            content += '\n';
            cursor += c == '\r' ? 2 : 1;
        }
        else if (c == '"')
        {
            if (! multiLine)
            {
                ++cursor;
                return content;
            }

            // The last three quotes of a run close the string: five quotes add two to the content
            // and end it. With fewer than three, one is added and the rest are met again on the
            // next round.
            const auto run = quoteRun (p, '"');

            if (run < 3)
            {
                content += '"';
                ++cursor;
            }
            else
            {
                for (std::uint64_t i = 0; i < run - 3; ++i)
                {
                    content += '"';

                    if (overLimit (p + i))
                        return content;
                }

                cursor += run;
                return content;
            }
        }
        else if (c == '\\')
        {
            if (p + 1 >= scanEnd)
            {
                fail (TomlErrorKind::UnterminatedString, p + 1);
                break;
            }

            const auto e = text[p + 1];

            if (multiLine && (e == ' ' || e == '\t' || e == '\n' || e == '\r'))
            {
                // A line continuation: only blanks may stand between the backslash and the line end.
                auto q = p + 1;

                while (q < scanEnd && (text[q] == ' ' || text[q] == '\t'))
                    ++q;

                cursor = q;

                if (! at ('\n') && ! (at ('\r') && atLineEnd()))
                {
                    fail (TomlErrorKind::InvalidEscape, p + 1);
                    break;
                }

                // Drops the line break and the blanks and empty lines after it; a backslash at a
                // line end followed by an indented b continues directly with b.
                while (cursor < scanEnd)
                {
                    if (text[cursor] == ' ' || text[cursor] == '\t' || text[cursor] == '\n')
                        ++cursor;
                    else if (at ('\r') && atLineEnd())
                        cursor += 2;
                    else
                        break;
                }

                continue;
            }

            switch (e)
            {
                case '"':  content += '"';  break;
                case '\\': content += '\\'; break;
                case 'b':  content += '\b'; break;
                case 'f':  content += '\f'; break;
                case 'n':  content += '\n'; break;
                case 'r':  content += '\r'; break;
                case 't':  content += '\t'; break;
                case 'u':
                case 'U':
                    if (! appendUnicodeEscape (content, p, e == 'u' ? 4 : 8))
                        return content;
                    break;
                default:
                    fail (TomlErrorKind::InvalidEscape, p + 1);
                    return content;
            }

            // appendUnicodeEscape has already set the cursor behind its digits; the other escapes
            // are two bytes long.
            if (e != 'u' && e != 'U')
                cursor = p + 2;
        }
        else
        {
            const auto length = std::max (1, utf8SequenceLength (text, p));
            content.append (text.substr (p, static_cast<std::uint64_t> (length)));
            cursor = p + static_cast<std::uint64_t> (length);
        }

        if (overLimit (p))
            break;
    }

    return content;
}

std::string TomlParser::parseMultiLineLiteral()
{
    const auto limit = limits.maxStringBytes;
    std::string content;

    // parseScalar has checked the three quotes and the line break after them, so what is not LF
    // here is CR LF.
    cursor += 3;
    cursor += at ('\n') ? 1 : 2;

    while (! failed())
    {
        if (atEnd())
        {
            fail (TomlErrorKind::UnterminatedString, cursor);
            break;
        }

        const auto p = cursor;
        const auto c = text[p];

        if (c == '\n' || c == '\r')
        {
            content += '\n';
            cursor += c == '\r' ? 2 : 1;

            if (content.size() > limit)
                fail (TomlErrorKind::StringLimit, p);
        }
        else if (c == '\'')
        {
            const auto run = quoteRun (p, '\'');

            // Same rule as for double quotes, but a short run is taken at once: two quotes are
            // content, four add one and close.
            const auto kept = run < 3 ? run : run - 3;

            for (std::uint64_t i = 0; i < kept; ++i)
            {
                content += '\'';

                if (content.size() > limit)
                {
                    fail (TomlErrorKind::StringLimit, p + i);
                    return content;
                }
            }

            cursor += run;

            if (run >= 3)
                return content;
        }
        else
        {
            // Plain ASCII is taken in one piece.
            auto end = p;

            while (end < scanEnd && ((text[end] >= 0x20 && text[end] <= 0x7E && text[end] != '\'') || text[end] == '\t'))
                ++end;

            const bool asciiRun = end > p;

            if (! asciiRun)
                end = p + static_cast<std::uint64_t> (std::max (1, utf8SequenceLength (text, p)));

            const auto length = end - p;

            if (content.size() + length > limit)
            {
                // An ASCII run can be cut to the byte: with limit 10, 8 bytes held and p at 100,
                // the error points at 102. content never exceeds the limit here, so the
                // subtraction cannot wrap.
                fail (TomlErrorKind::StringLimit, asciiRun ? p + (limit - content.size()) : p);
                break;
            }

            content.append (text.substr (p, length));
            cursor = end;
        }
    }

    return content;
}

} // namespace gstk

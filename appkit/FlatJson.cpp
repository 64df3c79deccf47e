/*
 * Parses one flat JSON object into a list of members by recursive descent without nesting. A
 * single cursor goes by reference through the readers: on success it stands just past what was
 * read, on failure somewhere inside, and the failure travels up until parseFlatJsonObject gives
 * up. The substr calls and the size subtraction rely on the position staying at or below the size
 * of the text. Members read before a failure stay in the output, so it counts only after a true
 * result.
 */
#include "appkit/FlatJson.h"

#include "appkit/Utf8.h"

namespace quorvane::appkit
{
namespace
{

constexpr std::size_t maximumMembers = 32;
constexpr std::int64_t largestExactInteger = 9007199254740991; // 2^53 - 1

bool atEnd (const JsonCursor& c) { return c.position >= c.text.size(); }
// The end of the text reads as a NUL, which matches no token, so callers can compare without
// testing for the end first. A real NUL byte looks the same here; only atEnd tells the two apart.
char peek (const JsonCursor& c) { return atEnd (c) ? '\0' : c.text[c.position]; }
bool isDigit (char ch) { return ch >= '0' && ch <= '9'; }

// Steps over a run of one or more digits; false when no digit stands here.
bool skipDigits (JsonCursor& c)
{
    if (! isDigit (peek (c)))
        return false;
    while (isDigit (peek (c)))
        ++c.position;
    return true;
}

void skipWhitespace (JsonCursor& c)
{
    while (! atEnd (c))
    {
        const auto ch = c.text[c.position];
        if (ch != ' ' && ch != '\t' && ch != '\n' && ch != '\r')
            return;
        ++c.position;
    }
}

// Takes exactly four digits of either case, the first one highest: "00e9" gives 0xe9. The length
// is tested once up front, so the loop can index freely.
bool readHex4 (JsonCursor& c, char32_t& value)
{
    if (c.text.size() - c.position < 4)
        return false;

    value = 0;
    for (int i = 0; i < 4; ++i)
    {
        const auto ch = c.text[c.position++];
        int digit = -1;
        if (ch >= '0' && ch <= '9') digit = ch - '0';
        else if (ch >= 'a' && ch <= 'f') digit = ch - 'a' + 10;
        else if (ch >= 'A' && ch <= 'F') digit = ch - 'A' + 10;
        if (digit < 0)
            return false;
        value = (value << 4) | static_cast<char32_t> (digit);
    }
    return true;
}

bool isHighSurrogate (char32_t u) { return u >= 0xd800 && u <= 0xdbff; }
bool isLowSurrogate (char32_t u) { return u >= 0xdc00 && u <= 0xdfff; }

// The cursor stands right after the "u" of an escape.
bool readUnicodeEscape (JsonCursor& c, std::string& out)
{
    char32_t unit = 0;
    // An escaped NUL is refused, and so is a low surrogate with no high one before it.
    if (! readHex4 (c, unit) || unit == 0 || isLowSurrogate (unit))
        return false;

    if (isHighSurrogate (unit))
    {
        char32_t low = 0;
        // Near the end of the text substr returns fewer than two characters, which simply compare
        // unequal.
        if (c.text.substr (c.position, 2) != "\\u")
            return false;
        c.position += 2;
        if (! readHex4 (c, low) || ! isLowSurrogate (low))
            return false;
        // Each half carries ten bits. For d83d and de00 this is 0x10000 + (0x3d << 10) + 0x200 =
        // 0x1f600.
        unit = 0x10000 + ((unit - 0xd800) << 10) + (low - 0xdc00);
    }

    appendUtf8 (out, unit);
    return true;
}

bool readLiteral (JsonCursor& c, std::string_view word)
{
    if (c.text.substr (c.position, word.size()) != word)
        return false;
    c.position += word.size();
    return true;
}

// The first character decides the kind. For "false" and null the member's defaults already hold
// the right value, so the caller must pass a fresh member.
bool readValue (JsonCursor& c, FlatJsonMember& member)
{
    const auto ch = peek (c);

    if (ch == '"')
    {
        member.kind = FlatJsonMember::stringKind;
        return parseJsonString (c, member.text);
    }
    if (ch == '-' || isDigit (ch))
        return parseJsonNumber (c, member);
    if (readLiteral (c, "true"))
    {
        member.kind = FlatJsonMember::booleanKind;
        member.boolean = true;
        return true;
    }
    if (readLiteral (c, "false"))
    {
        member.kind = FlatJsonMember::booleanKind;
        return true;
    }
    if (readLiteral (c, "null"))
    {
        member.kind = FlatJsonMember::nullKind;
        return true;
    }
    return false; // objects, arrays and bare words
}

} // namespace

// Appends while it reads, so after a failure the output may hold the part before the bad byte.
bool parseJsonString (JsonCursor& c, std::string& out)
{
    if (peek (c) != '"')
        return false;
    ++c.position;

    while (! atEnd (c))
    {
        const auto byte = static_cast<unsigned char> (c.text[c.position]);

        if (byte == '"')
        {
            ++c.position;
            return true;
        }
        // JSON allows control characters in a string only as escapes.
        if (byte < 0x20)
            return false;

        if (byte == '\\')
        {
            ++c.position;
            if (atEnd (c))
                return false;

            const auto escape = c.text[c.position++];
            switch (escape)
            {
                case '"':  out.push_back ('"'); break;
                case '\\': out.push_back ('\\'); break;
                case '/':  out.push_back ('/'); break;
                case 'b':  out.push_back ('\b'); break;
                case 'f':  out.push_back ('\f'); break;
                case 'n':  out.push_back ('\n'); break;
                case 'r':  out.push_back ('\r'); break;
                case 't':  out.push_back ('\t'); break;
                case 'u':
                    if (! readUnicodeEscape (c, out))
                        return false;
                    break;
                default:
                    return false;
            }
            continue;
        }

        // A multi-byte sequence is decoded just to check it and to find its end; the original
        // bytes are then copied unchanged.
        if (byte >= 0x80)
        {
            const auto start = c.position;
            char32_t ignored = 0;
            if (! readUtf8 (c.text, c.position, ignored))
                return false;
            out.append (c.text.substr (start, c.position - start));
            continue;
        }

        out.push_back (static_cast<char> (byte));
        ++c.position;
    }

    return false; // the text ended inside the string
}

bool parseJsonNumber (JsonCursor& c, FlatJsonMember& member)
{
    const bool negative = peek (c) == '-';
    if (negative)
        ++c.position;

    std::int64_t value = 0;
    bool tooLarge = false;

    // A leading zero must stand alone: "0" and "0.5" pass, "01" does not.
    if (peek (c) == '0')
    {
        ++c.position;
        if (isDigit (peek (c)))
            return false;
    }
    else if (isDigit (peek (c)))
    {
        while (isDigit (peek (c)))
        {
            const auto digit = peek (c) - '0';
            // Once the value is too large the remaining digits are still stepped over, because a
            // fraction or exponent may follow. That makes it an otherNumberKind, which has no size
            // limit.
            if (! tooLarge)
            {
                // Tests before multiplying, so the value cannot overflow. With 900719925474099 so
                // far, a digit 1 gives the limit 900719925474099 and passes; a digit 2 gives
                // 900719925474098 and is too large.
                if (value > (largestExactInteger - digit) / 10)
                    tooLarge = true;
                else
                    value = value * 10 + digit;
            }
            ++c.position;
        }
    }
    else
    {
        return false;
    }

    bool fractionOrExponent = false;

    if (peek (c) == '.')
    {
        ++c.position;
        if (! skipDigits (c))
            return false;
        fractionOrExponent = true;
    }

    if (peek (c) == 'e' || peek (c) == 'E')
    {
        ++c.position;
        if (peek (c) == '+' || peek (c) == '-')
            ++c.position;
        if (! skipDigits (c))
            return false;
        fractionOrExponent = true;
    }

    // Such numbers are checked for form but their value is dropped, so even "1.0" does not count
    // as an integer.
    if (fractionOrExponent)
    {
        member.kind = FlatJsonMember::otherNumberKind;
        member.integer = 0;
        return true;
    }

    if (tooLarge)
        return false;

    member.kind = FlatJsonMember::integerKind;
    member.integer = negative ? -value : value;
    return true;
}

bool parseFlatJsonObject (std::string_view text, std::vector<FlatJsonMember>& members)
{
    members.clear();
    JsonCursor c { text, 0 };

    skipWhitespace (c);
    if (peek (c) != '{')
        return false;
    ++c.position;
    skipWhitespace (c);

    if (peek (c) == '}')
    {
        ++c.position;
    }
    else
    {
        for (;;)
        {
            // Tested before the next member is read: the 32nd still fits, the 33rd is refused. The
            // cap also bounds the search for duplicates below.
            if (members.size() == maximumMembers)
                return false;

            FlatJsonMember member;
            if (! parseJsonString (c, member.key))
                return false;
            for (const auto& earlier : members)
                if (earlier.key == member.key)
                    return false;

            skipWhitespace (c);
            if (peek (c) != ':')
                return false;
            ++c.position;
            skipWhitespace (c);

            if (! readValue (c, member))
                return false;
            members.push_back (std::move (member));

            skipWhitespace (c);
            if (peek (c) == '}')
            {
                ++c.position;
                break;
            }
            if (peek (c) != ',')
                return false;
            ++c.position;
            // The loop now demands another key, so a comma right before the closing brace fails in
            // parseJsonString.
            skipWhitespace (c);
        }
    }

    skipWhitespace (c);
    return atEnd (c);
}

} // namespace quorvane::appkit

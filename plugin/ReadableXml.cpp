#include "plugin/ReadableXml.h"

#include <cstdint>
#include <initializer_list>

namespace gstk
{
namespace
{
// The white space JUCE's reader skips between the parts of a tag. Other characters it may take
// for white space in some locales are refused where white space is expected.
bool isSpace (char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The ASCII characters of JUCE's element and attribute names. JUCE also takes letters beyond
// ASCII, so a name that meets one is refused rather than ended there.
bool isNameChar (char c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
        || c == '_' || c == '-' || c == ':' || c == '.';
}

int digitValue (char c, int base) noexcept
{
    int value = -1;
    if (c >= '0' && c <= '9')      value = c - '0';
    else if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
    return value < base ? value : -1;
}

char lowerAscii (char c) noexcept
{
    return c >= 'A' && c <= 'Z' ? static_cast<char> (c - 'A' + 'a') : c;
}

class Scanner
{
public:
    explicit Scanner (std::string_view textToRead) noexcept : text (textToRead) {}

    bool read (int maxDepth) noexcept
    {
        if (maxDepth < 1 || ! skipSpaceAndMarkup() || ! consume ('<'))
            return false;

        const auto root = readTag();
        if (root != Tag::open)
            return root == Tag::empty;

        for (int depth = 1;;)
        {
            const auto next = text.find_first_of ("<&", position);
            if (next == std::string_view::npos)
                return false; // unclosed elements

            position = next;
            if (text[position] == '&')
            {
                if (! readEntity())
                    return false;
            }
            else if (startsWith ("<!--"))
            {
                if (! skipPast (4, "-->"))
                    return false;
            }
            else if (startsWith ("<?"))
            {
                // Between elements JUCE's reader passes over an instruction, then loops for good
                // when text follows it.
                return false;
            }
            else if (startsWith ("<![CDATA["))
            {
                if (! skipPast (9, "]]>"))
                    return false;
            }
            else if (startsWith ("</"))
            {
                // Any end tag closes the innermost element, whatever its name. Without a '>'
                // JUCE's reader closes every open element there and reads no further.
                const auto end = text.find ('>', position);
                if (end == std::string_view::npos)
                    return true;
                position = end + 1;
                if (--depth == 0)
                    return true; // the reader stops after the root element
            }
            else
            {
                if (depth >= maxDepth)
                    return false;
                ++position;
                const auto tag = readTag();
                if (tag == Tag::refused)
                    return false;
                if (tag == Tag::open)
                    ++depth;
            }
        }
    }

private:
    enum class Tag { empty, open, refused };

    // After the '<': the name, the attributes and the tag's end.
    Tag readTag() noexcept
    {
        if (! readName())
            return Tag::refused;

        for (;;)
        {
            if (! skipSpaceAndMarkup())
                return Tag::refused;
            if (startsWith ("/>"))
            {
                position += 2;
                return Tag::empty;
            }
            if (consume ('>'))
                return Tag::open;
            if (! readName() || ! skipSpaceAndMarkup() || ! consume ('=') || ! skipSpaceAndMarkup() || ! readQuoted())
                return Tag::refused;
        }
    }

    bool readName() noexcept
    {
        const auto start = position;
        while (position < text.size() && isNameChar (text[position]))
            ++position;
        return position > start && ! (position < text.size() && static_cast<unsigned char> (text[position]) >= 0x80);
    }

    bool readQuoted() noexcept
    {
        if (position >= text.size() || (text[position] != '"' && text[position] != '\''))
            return false;

        const char stops[] { text[position], '&', '\0' };
        ++position;

        for (;;)
        {
            const auto next = text.find_first_of (stops, position);
            if (next == std::string_view::npos)
                return false;
            position = next;
            if (text[position] != '&')
            {
                ++position;
                return true;
            }
            if (! readEntity())
                return false;
        }
    }

    // At the '&'. JUCE's reader skips to the next ';' for anything else, wherever that is.
    bool readEntity() noexcept
    {
        ++position;
        for (std::string_view name : { "amp;", "quot;", "apos;", "lt;", "gt;" })
        {
            if (startsWithIgnoringCase (name))
            {
                position += name.size();
                return true;
            }
        }

        if (! consume ('#'))
            return false;

        const bool hex = consume ('x') || consume ('X');
        const int base = hex ? 16 : 10;
        const int maxDigits = hex ? 8 : 12; // JUCE's reader's own limits
        std::uint64_t value = 0;
        int digits = 0;

        for (; position < text.size() && digitValue (text[position], base) >= 0; ++position)
        {
            if (++digits > maxDigits)
                return false;
            value = value * static_cast<std::uint64_t> (base) + static_cast<std::uint64_t> (digitValue (text[position], base));
        }

        return digits > 0 && consume (';') && value > 0 && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF);
    }

    // White space, comments and processing instructions, which JUCE's reader passes over before
    // a root, a name, an attribute or its value. False for a comment or instruction left open.
    bool skipSpaceAndMarkup() noexcept
    {
        for (;;)
        {
            while (position < text.size() && isSpace (text[position]))
                ++position;

            if (startsWith ("<!--"))
            {
                if (! skipPast (4, "-->"))
                    return false;
            }
            else if (startsWith ("<?"))
            {
                if (! skipPast (2, "?>"))
                    return false;
            }
            else
            {
                return true;
            }
        }
    }

    // Passes the opening of the given length and the first end after it.
    bool skipPast (std::size_t openingLength, std::string_view end) noexcept
    {
        const auto found = text.find (end, position + openingLength);
        if (found == std::string_view::npos)
            return false;
        position = found + end.size();
        return true;
    }

    bool startsWith (std::string_view prefix) const noexcept
    {
        return text.substr (position, prefix.size()) == prefix;
    }

    bool startsWithIgnoringCase (std::string_view prefix) const noexcept
    {
        if (text.size() - position < prefix.size())
            return false;
        for (std::size_t i = 0; i < prefix.size(); ++i)
            if (lowerAscii (text[position + i]) != prefix[i])
                return false;
        return true;
    }

    bool consume (char c) noexcept
    {
        if (position < text.size() && text[position] == c)
        {
            ++position;
            return true;
        }
        return false;
    }

    std::string_view text;
    std::size_t position = 0;
};
} // namespace

bool isReadableXml (std::string_view text, int maxDepth) noexcept
{
    return Scanner (text).read (maxDepth);
}

} // namespace gstk

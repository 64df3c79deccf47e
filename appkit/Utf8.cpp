/*
 * Converts between UTF-8 bytes and code points, one code point at a time. The reader takes the
 * sequence length from the lead byte, checks each following byte against its allowed range, and
 * writes its two outputs only once the whole sequence has passed. The writer does not check its
 * input: a surrogate comes out as three bytes that the reader refuses.
 */
#include "appkit/Utf8.h"

namespace quorvane::appkit
{

bool readUtf8 (std::string_view text, std::size_t& position, char32_t& codePoint)
{
    // The end of the text and a malformed sequence both give false; a caller tells them apart by
    // comparing the position with the size.
    if (position >= text.size())
        return false;

    const auto byte = [&] (std::size_t i) { return static_cast<unsigned char> (text[i]); };
    const auto lead = byte (position);

    if (lead < 0x80)
    {
        codePoint = lead;
        ++position;
        return true;
    }

    int continuations = 0;
    unsigned char low = 0x80, high = 0xbf; // allowed range of the first continuation byte
    char32_t value = 0;

    // 0x80 to 0xbf cannot start a sequence, 0xc0 and 0xc1 could only spell overlong forms, and
    // from 0xf5 on the value would pass U+10FFFF.
    if (lead >= 0xc2 && lead <= 0xdf)      { continuations = 1; value = lead & 0x1fu; }
    else if (lead >= 0xe0 && lead <= 0xef) { continuations = 2; value = lead & 0x0fu; }
    else if (lead >= 0xf0 && lead <= 0xf4) { continuations = 3; value = lead & 0x07u; }
    else
        return false;

    if (lead == 0xe0) low = 0xa0;
    if (lead == 0xed) high = 0x9f;
    if (lead == 0xf0) low = 0x90;
    if (lead == 0xf4) high = 0x8f;

    // The position is below the size here, so the unsigned subtraction cannot wrap.
    if (text.size() - position - 1 < static_cast<std::size_t> (continuations))
        return false;

    for (int i = 1; i <= continuations; ++i)
    {
        const auto next = byte (position + static_cast<std::size_t> (i));
        const auto minimum = i == 1 ? low : static_cast<unsigned char> (0x80);
        const auto maximum = i == 1 ? high : static_cast<unsigned char> (0xbf);
        if (next < minimum || next > maximum)
            return false;
        // Each byte adds six bits: for e2 82 ac the value goes 0x2, 0x82, 0x20ac.
        value = (value << 6) | (next & 0x3fu);
    }

    codePoint = value;
    position += static_cast<std::size_t> (continuations) + 1;
    return true;
}

void appendUtf8 (std::string& out, char32_t codePoint)
{
    const auto put = [&] (char32_t bits) { out.push_back (static_cast<char> (bits)); };

    if (codePoint < 0x80)
    {
        put (codePoint);
    }
    else if (codePoint < 0x800)
    {
        put (0xc0 | (codePoint >> 6));
        put (0x80 | (codePoint & 0x3f));
    }
    else if (codePoint < 0x10000)
    {
        put (0xe0 | (codePoint >> 12));
        put (0x80 | ((codePoint >> 6) & 0x3f));
        put (0x80 | (codePoint & 0x3f));
    }
    else
    {
        put (0xf0 | (codePoint >> 18));
        put (0x80 | ((codePoint >> 12) & 0x3f));
        put (0x80 | ((codePoint >> 6) & 0x3f));
        put (0x80 | (codePoint & 0x3f));
    }
}

} // namespace quorvane::appkit

/*
 * Checks UTF-8 by decoding one sequence at a time; a whole text is valid when steps of the decoded
 * lengths lead from its first byte exactly to its end.
 */
#include "state/TomlUtf8.h"

namespace gstk
{

int utf8SequenceLength (std::string_view text, std::uint64_t offset) noexcept
{
    if (offset >= text.size())
        return 0;

    const auto lead = static_cast<unsigned char> (text[offset]);

    if (lead < 0x80)
        return 1;

    int length = 0;
    std::uint32_t codePoint = 0;
    std::uint32_t smallest = 0;

    // C0 and C1 could only start overlong forms, and F5 upwards would exceed U+10FFFF, so no
    // branch accepts them.
    if (lead >= 0xC2 && lead <= 0xDF)      { length = 2; codePoint = lead & 0x1Fu; smallest = 0x80; }
    else if (lead >= 0xE0 && lead <= 0xEF) { length = 3; codePoint = lead & 0x0Fu; smallest = 0x800; }
    else if (lead >= 0xF0 && lead <= 0xF4) { length = 4; codePoint = lead & 0x07u; smallest = 0x10000; }
    else                                   return 0;

    if (text.size() - offset < static_cast<std::uint64_t> (length))
        return 0;

    for (int i = 1; i < length; ++i)
    {
        const auto next = static_cast<unsigned char> (text[offset + static_cast<std::uint64_t> (i)]);

        if ((next & 0xC0u) != 0x80u)
            return 0;

        codePoint = (codePoint << 6) | (next & 0x3Fu);
    }

    // The bytes E0 80 AF decode to 0x2F, which is below 0x800 and so refused as overlong.
    if (codePoint < smallest || (codePoint >= 0xD800 && codePoint <= 0xDFFF) || codePoint > 0x10FFFF)
        return 0;

    return length;
}

bool isValidUtf8 (std::string_view text, std::uint64_t maxBytes) noexcept
{
    if (text.size() > maxBytes)
        return false;

    for (std::uint64_t offset = 0; offset < text.size();)
    {
        const auto length = utf8SequenceLength (text, offset);

        // Zero has to end the loop, since the offset would no longer advance.
        if (length == 0)
            return false;

        offset += static_cast<std::uint64_t> (length);
    }

    return true;
}

} // namespace gstk

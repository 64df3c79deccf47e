/*
 * Filters notes one code point at a time, then trims the result. Decoding stops at the end of the
 * text, at a decoding failure or at the limit, and whatever was gathered until then is still
 * returned.
 */
#include "appkit/ReleaseNotes.h"

#include "appkit/Utf8.h"

namespace quorvane::appkit
{
namespace
{

constexpr int maximumKeptCodePoints = 1000;

// Control characters, and marks that reorder or hide text so that notes could show something
// other than what they say.
bool isDropped (char32_t u)
{
    return (u < 0x20 && u != '\t' && u != '\n' && u != '\r')
        || (u >= 0x7f && u <= 0x9f)
        || u == 0x061c
        || u == 0x200b || u == 0x200e || u == 0x200f
        || (u >= 0x2028 && u <= 0x202e)
        || (u >= 0x2066 && u <= 0x2069)
        || u == 0xfeff
        || (u >= 0xe0000 && u <= 0xe007f);
}

} // namespace

std::string sanitizeNotes (std::string_view notes)
{
    std::string out;
    std::size_t position = 0;
    int kept = 0;

    while (position < notes.size() && kept < maximumKeptCodePoints)
    {
        char32_t u = 0;
        if (! readUtf8 (notes, position, u))
            break;
        // Dropped marks do not count towards the limit.
        if (isDropped (u))
            continue;

        // A CR LF pair therefore becomes a space and a newline.
        appendUtf8 (out, (u == '\t' || u == '\r') ? char32_t (' ') : u);
        ++kept;
    }

    // Tabs and carriage returns are already spaces by now, so these two characters suffice. Text
    // made of nothing else gives an empty result.
    const auto first = out.find_first_not_of (" \n");
    if (first == std::string::npos)
        return {};
    const auto last = out.find_last_not_of (" \n");
    return out.substr (first, last - first + 1);
}

} // namespace quorvane::appkit

/*
 * Turns the bytes of a font file into a JUCE typeface and builds the chrome's font from one cached
 * typeface. Bytes go through a trial opening in FreeType before JUCE gets them. A failure ends as
 * a null typeface, and the font function then falls back to a plain bold font.
 */
#include "appkit/ChromeFont.h"

#include "appkit/KitResources.h"

#include <ft2build.h>
#include FT_FREETYPE_H

namespace quorvane::appkit
{

namespace
{

// JUCE 7 dereferences the face of bytes that FreeType refuses: ask FreeType first.
bool freeTypeReads (const void* data, std::size_t size)
{
    FT_Library library = nullptr;
    if (FT_Init_FreeType (&library) != 0)
        return false;
    FT_Face face = nullptr;
    const bool ok = FT_New_Memory_Face (library, static_cast<const FT_Byte*> (data), static_cast<FT_Long> (size), 0, &face) == 0;
    if (ok)
        FT_Done_Face (face);
    // The face belongs to the library, so it is released first.
    FT_Done_FreeType (library);
    return ok;
}

} // namespace

juce::Typeface::Ptr typefaceFromFontFile (const void* data, std::size_t size)
{
    if (data == nullptr || size == 0 || ! freeTypeReads (data, size))
        return nullptr;
    auto typeface = juce::Typeface::createSystemTypefaceFor (data, size);
    if (typeface == nullptr || typeface->getName().isEmpty())
        return nullptr;
    return typeface;
}

juce::Typeface::Ptr chromeBoldTypeface()
{
    // The static is initialised once even when threads race for it. A null result is kept too, so
    // a failed load is not tried again.
    static const juce::Typeface::Ptr typeface = [] {
        const auto font = resources::chromeFontTtf();
        return typefaceFromFontFile (font.data, static_cast<std::size_t> (font.size));
    }();
    return typeface;
}

juce::Font chromeFont (float height)
{
    if (auto typeface = chromeBoldTypeface())
        return juce::Font (typeface).withHeight (height);
    return juce::Font (height, juce::Font::bold);
}

} // namespace quorvane::appkit

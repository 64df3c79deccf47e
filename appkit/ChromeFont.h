#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>

namespace quorvane::appkit
{

// A typeface from the bytes of a font file; null when FreeType refuses them (JUCE then hands out
// a typeface without a name).
juce::Typeface::Ptr typefaceFromFontFile (const void* data, std::size_t size);

// The chrome's typeface (the embedded Michroma), made once per process on the first call from any
// thread; null when the font cannot be read.
juce::Typeface::Ptr chromeBoldTypeface();

// The chrome's font at that height; without its typeface, JUCE's default bold font. JUCE limits
// the height to 0.1 .. 10000.
juce::Font chromeFont (float height);

} // namespace quorvane::appkit

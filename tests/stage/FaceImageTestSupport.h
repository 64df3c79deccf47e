/*
 * Reads, writes and fills test images as raw 32-bit values, copied byte for byte so that no colour
 * conversion or premultiplying alters them; images must have 4 bytes a pixel.
 */
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <cstring>

namespace gstk::test
{

// Raw 0xAARRGGBB pixels of test images, read and written through the bitmap strides.
inline uint32_t pixelAt (const juce::Image& image, int x, int y)
{
    const juce::Image::BitmapData data (image, x, y, 1, 1);
    uint32_t p;
    std::memcpy (&p, data.data, 4);
    return p;
}

inline void setPixel (juce::Image& image, int x, int y, uint32_t p)
{
    juce::Image::BitmapData data (image, x, y, 1, 1, juce::Image::BitmapData::writeOnly);
    std::memcpy (data.data, &p, 4);
}

inline juce::Image filledImage (int w, int h, uint32_t p)
{
    // Created without clearing, because the loop writes each pixel.
    juce::Image image (juce::Image::ARGB, w, h, false);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            setPixel (image, x, y, p);
    return image;
}

} // namespace gstk::test

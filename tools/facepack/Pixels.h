#pragma once

// What a drawing hands the encoder: unpremultiplied BGRA bytes, rows packed.

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <vector>

namespace facepack
{

struct Pixels
{
    int width = 0, height = 0;
    std::vector<std::uint8_t> bgra;

    Pixels() = default;
    Pixels (int w, int h) : width (w), height (h), bgra ((size_t) w * (size_t) h * 4, 0) {}

    std::uint8_t* at (int x, int y) { return bgra.data() + ((size_t) y * (size_t) width + (size_t) x) * 4; }
    const std::uint8_t* at (int x, int y) const { return bgra.data() + ((size_t) y * (size_t) width + (size_t) x) * 4; }
    void set (int x, int y, int r, int g, int b, int a)
    {
        auto* p = at (x, y);
        p[0] = (std::uint8_t) b;
        p[1] = (std::uint8_t) g;
        p[2] = (std::uint8_t) r;
        p[3] = (std::uint8_t) a;
    }
};

// The premultiplied ARGB pixels of a JUCE image, unpremultiplied.
Pixels fromImage (const juce::Image& image);

// Several frames side by side (columns x rows of equal cells).
Pixels sheet (const std::vector<Pixels>& frames, int columns);

// Premultiplied ARGB of one pixel of a JUCE image as four ints.
struct Argb
{
    int a, r, g, b;
    bool operator== (const Argb& o) const { return a == o.a && r == o.r && g == o.g && b == o.b; }
    bool operator!= (const Argb& o) const { return ! (*this == o); }
};
Argb pixelAt (const juce::Image::BitmapData& data, int x, int y);

} // namespace facepack

#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <ostream>

namespace gstk::test
{

// The four bytes of an ARGB pixel as stored (premultiplied), read without JUCE's colour
// conversion, which would unpremultiply and turn additive light of alpha 0 into black.
struct Rgba
{
    int r = 0, g = 0, b = 0, a = 0;
    bool operator== (const Rgba& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

inline std::ostream& operator<< (std::ostream& out, const Rgba& p)
{
    return out << "(" << p.r << ", " << p.g << ", " << p.b << ", " << p.a << ")";
}

inline Rgba pixelAt (const juce::Image& image, int x, int y)
{
    // JUCE 7 takes a non-const image even for reading.
    const juce::Image::BitmapData data (const_cast<juce::Image&> (image), x, y, 1, 1, juce::Image::BitmapData::readOnly);
    const auto* p = data.getPixelPointer (0, 0);
    return { p[2], p[1], p[0], p[3] };
}

inline void setPixel (juce::Image& image, int x, int y, Rgba c)
{
    juce::Image::BitmapData data (image, x, y, 1, 1, juce::Image::BitmapData::writeOnly);
    auto* p = data.getPixelPointer (0, 0);
    p[0] = static_cast<juce::uint8> (c.b);
    p[1] = static_cast<juce::uint8> (c.g);
    p[2] = static_cast<juce::uint8> (c.r);
    p[3] = static_cast<juce::uint8> (c.a);
}

// The first pixel where two images of one size differ, or (-1, -1) when every byte is equal
// ((-2, -2) for images of different sizes).
inline juce::Point<int> firstDifference (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return { -2, -2 };
    const juce::Image::BitmapData da (const_cast<juce::Image&> (a), juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (const_cast<juce::Image&> (b), juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            for (int c = 0; c < 4; ++c)
                if (da.getPixelPointer (x, y)[c] != db.getPixelPointer (x, y)[c])
                    return { x, y };
    return { -1, -1 };
}

} // namespace gstk::test

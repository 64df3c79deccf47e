/*
 * Builds known input for the backdrop tests and predicts which rectangles a render should report.
 * A BackdropFrame owns a face and its mask and wires them into a request; its backdrop() gives a
 * matching Backdrop with or without a sky. Tests change the frame or the request, render, and
 * compare the result with markCells followed by runsOf, which turn a changed rectangle into runs
 * of 32-pixel cells. Frame images shrink with s, while the mask and the cells stay in 2560 by 1440
 * coordinates.
 */
#pragma once

#include "stage/Backdrop.h"
#include "tests/stage/PixelBytes.h"

#include <random>
#include <vector>

namespace gstk::test
{

// Synthetic frames for the backdrop: a face image with a transparent sky above row 1000 (full
// resolution) and its mask, a flat test sky, and small sprites.
struct BackdropFrame
{
    int s = 1; // 1 full, 2 half resolution
    juce::Image face;
    std::vector<uint8_t> mask;
    Backdrop::Request request;

    explicit BackdropFrame (int scale) : s (scale)
    {
        face = juce::Image (juce::Image::ARGB, 2560 / s, 1440 / s, true, juce::SoftwareImageType());
        {
            juce::Image::BitmapData data (face, juce::Image::BitmapData::writeOnly);
            for (int y = 1000 / s; y < 1440 / s; ++y)
                for (int x = 0; x < 2560 / s; ++x)
                {
                    auto* p = data.getPixelPointer (x, y);
                    // The bytes lie in memory as blue, green, red, alpha, so this pixel reads back
                    // as Rgba { 90, 80, 70, 255 }.
                    p[0] = 70, p[1] = 80, p[2] = 90, p[3] = 255;
                }
        }
        mask.assign (2560 * 1440, 0);
        std::fill (mask.begin() + 1000 * 2560, mask.end(), uint8_t { 255 });
        // The request points into this object, so a copied frame would still refer to the first
        // one's face and mask.
        request.face = &face;
        request.faceMask = &mask;
    }

    // Full or half resolution backdrop for this frame; with a flat sky of the given colour.
    Backdrop backdrop (bool withSky = true, uint8_t r = 40, uint8_t g = 60, uint8_t b = 120) const
    {
        Backdrop out;
        // The argument runs opposite to s: 2 selects full resolution and 1 selects half.
        out.setHalfResolution (s == 1 ? 2 : 1);
        if (withSky)
            for (int i = 0; i < (2560 / s) * (1440 / s); ++i)
                out.sky.insert (out.sky.end(), { r, g, b });
        return out;
    }

    int width() const { return 2560 / s; }
    int height() const { return 1440 / s; }
};

inline SpriteImage solidSprite (juce::Rectangle<int> bounds, Rgba colour)
{
    SpriteImage sprite { bounds, juce::Image (juce::Image::ARGB, bounds.getWidth(), bounds.getHeight(), true,
                                              juce::SoftwareImageType()) };
    for (int y = 0; y < bounds.getHeight(); ++y)
        for (int x = 0; x < bounds.getWidth(); ++x)
            setPixel (sprite.image, x, y, colour);
    return sprite;
}

// Random premultiplied pixels.
inline void fillRandom (juce::Image& image, std::mt19937& random, bool opaque = false)
{
    std::uniform_int_distribution<int> byte (0, 255);
    juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            auto* p = data.getPixelPointer (x, y);
            const int a = opaque ? 255 : byte (random);
            // Scaling by alpha keeps each colour at or below it, as premultiplied pixels require:
            // 200 with alpha 128 becomes 100.
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<uint8_t> (byte (random) * a / 255);
            p[3] = static_cast<uint8_t> (a);
        }
}

// The cells a full-resolution rectangle touches, as the backdrop counts them.
inline void markCells (std::vector<uint8_t>& cells, juce::Rectangle<int> r)
{
    // Marks already set survive the resize, so several calls build up a union.
    cells.resize (3600, 0);
    r = r.getIntersection ({ 0, 0, 2560, 1440 });
    if (r.isEmpty())
        return;
    // The last pixel decides the last cell: rows 300 to 319 stay in cell row 9, where the
    // exclusive bottom, 320, would also mark row 10.
    for (int row = r.getY() / 32; row <= (r.getBottom() - 1) / 32; ++row)
        for (int column = r.getX() / 32; column <= (r.getRight() - 1) / 32; ++column)
            cells[static_cast<std::size_t> (row * 80 + column)] = 1;
}

// Row runs of set cells as 32-px-high rectangles.
inline std::vector<juce::Rectangle<int>> runsOf (const std::vector<uint8_t>& cells)
{
    std::vector<juce::Rectangle<int>> out;
    for (int row = 0; row < 45; ++row)
        for (int c = 0; c < 80;)
        {
            if (! cells[static_cast<std::size_t> (row * 80 + c)])
            {
                ++c;
                continue;
            }
            // A run ends with its row, so marked cells below one another stay separate rectangles.
            const int first = c;
            while (c < 80 && cells[static_cast<std::size_t> (row * 80 + c)])
                ++c;
            out.push_back ({ 32 * first, 32 * row, 32 * (c - first), 32 });
        }
    return out;
}

} // namespace gstk::test

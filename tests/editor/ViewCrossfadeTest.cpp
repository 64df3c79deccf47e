// The crossfade's pixel work on small fixtures: the byte blend, the strip sliding up from its cut,
// and the sprites that fade out and hide behind the amp.
#include "editor/ViewCrossfade.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace gstk
{
namespace
{

using Bytes = std::array<uint8_t, 4>; // in memory order: blue, green, red, alpha

juce::Image filled (int w, int h, Bytes bytes)
{
    // The software image type keeps the pixels in ordinary memory. The false leaves them
    // uncleared, which is fine because the loops below write every one.
    juce::Image image (juce::Image::ARGB, w, h, false, juce::SoftwareImageType());
    juce::Image::BitmapData d (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            std::copy (bytes.begin(), bytes.end(), d.getPixelPointer (x, y));
    return image;
}

void put (juce::Image& image, int x, int y, Bytes bytes)
{
    // Opened for reading and writing so that the pixels around the one being set keep their
    // values.
    juce::Image::BitmapData d (image, juce::Image::BitmapData::readWrite);
    std::copy (bytes.begin(), bytes.end(), d.getPixelPointer (x, y));
}

Bytes at (const juce::Image& image, int x, int y)
{
    const juce::Image::BitmapData d (image, juce::Image::BitmapData::readOnly);
    const auto* p = d.getPixelPointer (x, y);
    return { p[0], p[1], p[2], p[3] };
}

TEST (ViewCrossfade, BlendsEveryByteWithRoundingBothWays)
{
    // Rising and falling bytes side by side: a logical shift or unsigned difference breaks the
    // falling ones.
    const Bytes from { 10, 201, 0, 255 }, to { 201, 10, 255, 0 };
    struct Case { double weight; Bytes expected; };
    // At weight 0.5 both 10 to 201 and 201 to 10 give 105.5, rounded to 106, and 127.5 becomes
    // 128. At 0.25 the sums are 57.75, 153.25, 63.75 and 191.25, which round to 58, 153, 64 and
    // 191.
    for (const auto& c : { Case { 0.0, from }, Case { 1.0, to }, Case { 0.5, { 106, 106, 128, 128 } },
                           Case { 0.25, { 58, 153, 64, 191 } } })
    {
        const auto a = filled (3, 2, from), b = filled (3, 2, to);
        // Filled with bytes that match none of the expected results, so a pixel the blend skipped
        // would show.
        auto out = filled (3, 2, { 1, 2, 3, 4 });
        blendViewImages (a, b, c.weight, out);
        EXPECT_EQ (at (out, 0, 0), c.expected) << c.weight;
        EXPECT_EQ (at (out, 2, 1), c.expected) << c.weight;
    }
}

TEST (ViewCrossfade, WeightIsASmoothstepOfTheClampedProgress)
{
    struct Case { double progress, weight; };
    // The curve is 3p² - 2p³: at 0.25 that is 0.1875 - 0.03125 = 0.15625. Progress outside 0 to 1
    // is clamped first.
    for (const auto& c : { Case { -0.5, 0.0 }, Case { 0.0, 0.0 }, Case { 0.25, 0.15625 }, Case { 0.5, 0.5 },
                           Case { 1.0, 1.0 }, Case { 1.7, 1.0 } })
        EXPECT_DOUBLE_EQ (crossfadeWeight (c.progress), c.weight) << c.progress;
}

TEST (ViewCrossfade, StripSlidesUpFromTheCutAtRow688)
{
    struct Case { double weight; int top; };
    // The top rises by 110 rows over the full weight: 688 - 110 * 0.5 = 633.
    for (const auto& c : { Case { 0.0, 688 }, Case { 0.5, 633 }, Case { 1.0, 578 } })
        EXPECT_EQ (stripSlideTop (c.weight), c.top) << c.weight;

    // Strip rows carry their row number, opaque; one translucent pixel and one that would
    // overflow without the clamp.
    auto strip = filled (1052, 127, { 0, 0, 0, 255 });
    for (int y = 0; y < 127; ++y)
        for (int x = 0; x < 1052; ++x)
            put (strip, x, y, { static_cast<uint8_t> (y), 7, 0, 255 });
    // The strip is drawn from column 114 and, at full weight, row 578, so this pixel lands at
    // (119, 581) and the next one at (120, 581).
    put (strip, 5, 3, { 64, 64, 64, 128 });
    put (strip, 6, 3, { 255, 255, 255, 0 });
    const Bytes sky { 200, 100, 50, 255 };

    auto out = filled (1280, 720, sky);
    drawStripSlide (out, strip, 0.0);
    for (int y : { 577, 687, 688, 719 })
        EXPECT_EQ (at (out, 640, y), sky) << "at h 0 nothing is drawn, row " << y;

    drawStripSlide (out, strip, 1.0);
    EXPECT_EQ (at (out, 640, 577), sky);
    EXPECT_EQ (at (out, 114, 578), (Bytes { 0, 7, 0, 255 })) << "strip row 0 at 578";
    // Of the strip's 127 rows, 110 fit between 578 and the cut at 688, so the last 17 are not
    // drawn. Its 1052 columns end at 1165.
    EXPECT_EQ (at (out, 1165, 687), (Bytes { 109, 7, 0, 255 })) << "last drawn row is strip row 109";
    EXPECT_EQ (at (out, 640, 688), sky) << "cut at 688";
    EXPECT_EQ (at (out, 113, 600), sky);
    EXPECT_EQ (at (out, 1166, 600), sky);
    // 64 + 200 * 127 / 255 = 163.6, 64 + 100 * 127 / 255 = 113.8, 64 + 50 * 127 / 255 = 88.9
    EXPECT_EQ (at (out, 119, 581), (Bytes { 164, 114, 89, 255 }));
    // With alpha 0 the whole background is added to the colour: 255 + 200 would wrap around in a
    // byte, and the clamp holds it at 255.
    EXPECT_EQ (at (out, 120, 581), (Bytes { 255, 255, 255, 255 }));
}

TEST (ViewCrossfade, SpritesFadeOutAndHideBehindTheAmpWhileItShows)
{
    // Canvas (22, 40) is face, everything else sky; blend pixel (11, 20) reads it.
    std::vector<uint8_t> mask (2560u * 1440u, 0);
    // The mask is stored row by row, 2560 to a row, at twice the image's resolution, so the index
    // is y * 2560 + x.
    mask[40u * 2560u + 22u] = 255;
    // An alpha of 250, not 255, shows whether the overlay leaves the destination's alpha alone,
    // which each result expects.
    const Bytes dst { 100, 100, 100, 250 };
    SpriteImage sprite { { 10, 20, 4, 2 }, filled (4, 2, { 200, 200, 200, 200 }) };

    struct Case { double weight, progress; bool alpha; uint8_t sky, face; const char* name; };
    // Strength is 1 - progress, and on the face it is also multiplied by the weight. In full, 200
    // + 100 * 55 / 255 = 221.6 gives 222; at half strength, 100 + 100 * 155 / 255 = 160.8 gives
    // 161. Added light does not dim what is below: 100 + 200 is held at 255 in the sky, and half
    // of it makes 200 on the face.
    for (const auto& c : { Case { 0.0, 0.0, true, 222, 100, "amp view: hidden behind the face" },
                           Case { 1.0, 0.5, true, 161, 161, "spectrum weight 1: the face no longer hides" },
                           Case { 0.5, 0.0, false, 255, 200, "added light, half hidden" },
                           Case { 0.0, 1.0, true, 100, 100, "faded out" } })
    {
        auto out = filled (1280, 720, dst);
        overlaySpriteOnto (out, sprite, &mask, c.weight, c.progress, c.alpha);
        EXPECT_EQ (at (out, 10, 20), (Bytes { c.sky, c.sky, c.sky, 250 })) << c.name;
        EXPECT_EQ (at (out, 11, 20), (Bytes { c.face, c.face, c.face, 250 })) << c.name;
        // The sprite covers columns 10 to 13 and rows 20 and 21, so this point and the next are
        // the first ones past its right and lower edges.
        EXPECT_EQ (at (out, 14, 20), dst) << c.name;
        EXPECT_EQ (at (out, 10, 22), dst) << c.name;
    }

    // Cut at the image's edge.
    auto out = filled (1280, 720, dst);
    // Only the upper left 2 by 2 pixels of this sprite fit in the image; the rest must be skipped
    // and not written past the end.
    overlaySpriteOnto (out, { { 1278, 718, 4, 4 }, filled (4, 4, { 200, 200, 200, 255 }) }, &mask, 1.0, 0.0, true);
    EXPECT_EQ (at (out, 1279, 719), (Bytes { 200, 200, 200, 250 }));
    EXPECT_EQ (at (out, 1277, 719), dst);
}

} // namespace
} // namespace gstk

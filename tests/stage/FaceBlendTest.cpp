/*
 * Runs the pixel blends on small ARGB images and the dirty cell marking on plain rectangles,
 * comparing exact integers. Each blend case fills its images with raw premultiplied 0xAARRGGBB
 * values, blends, and reads raw pixels back, so one step of rounding shows as a failure. clipBlit
 * is checked first by itself and then through a blend that hangs over a corner. The cell tests
 * turn the marked bytes into a list of indices and compare it with a block computed from column
 * and row ranges.
 */
#include "stage/DirtyCells.h"
#include "stage/FaceBlend.h"
#include "tests/stage/FaceImageTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{

using gstk::test::filledImage;
using gstk::test::pixelAt;
using gstk::test::setPixel;

constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// The values go in and come out as stored bits with no conversion, so source and destination must
// already be premultiplied.
uint32_t overOnePixel (uint32_t source, uint32_t destination)
{
    auto to = filledImage (1, 1, destination);
    gstk::face::overBlend (to, filledImage (1, 1, source), { 0, 0, 1, 1 }, {});
    return pixelAt (to, 0, 0);
}

// The destination is rebuilt for each call, so sums from one case can't carry into the next.
uint32_t addOnePixel (uint32_t source, uint32_t destination, float level)
{
    auto to = filledImage (1, 1, destination);
    gstk::face::addBlend (to, filledImage (1, 1, source), { 0, 0, 1, 1 }, {}, level);
    return pixelAt (to, 0, 0);
}

TEST (FaceBlend, OverIsPremultipliedSourceOver)
{
    // First row: the source alpha 128 leaves 127 / 255 of the destination, so 128 becomes 63.75,
    // rounded to 64 (0x40). Red is 64 + 64 = 0x80, green and blue stay 0x40, and alpha is 128 +
    // 127 = 255.
    struct Case { uint32_t source; uint32_t destination; uint32_t result; };
    const Case cases[] {
        { 0x80400000, 0xff808080, 0xff804040 },
        { 0x00000000, 0xff808080, 0xff808080 },  // fully transparent: skipped
        { 0xff102030, 0xff808080, 0xff102030 },  // opaque: replaces
        { 0x80400000, 0x00000000, 0x80400000 },
        { 0xffffffff, 0x00000000, 0xffffffff },
    };
    for (const auto& c : cases)
        EXPECT_EQ (overOnePixel (c.source, c.destination), c.result) << std::hex << c.source << " on " << c.destination;
}

TEST (FaceBlend, AddUnpremultipliesScalesAndSaturates)
{
    // The source colour is divided by its alpha before the level scales it, so alpha does not dim
    // what is added. At level 3 the red 127 becomes 254 (0xfe) because the level stops at 2;
    // without the clamp it would saturate to 0xff. A NaN or negative level adds nothing.
    struct Case { uint32_t source; uint32_t destination; float level; uint32_t result; };
    const Case cases[] {
        { 0x80400000, 0xff000000, 1.0f, 0xff7f0000 },   // 64 x 255 div 128 = 127
        { 0x80400000, 0xff000000, 0.5f, 0xff400000 },   // trunc (63.5 + 0.5)
        { 0x80400000, 0xff000000, 3.0f, 0xfffe0000 },   // level clamped to 2
        { 0x80400000, 0xff000000, nan, 0xff000000 },
        { 0x80400000, 0xff000000, -1.0f, 0xff000000 },
        { 0x00400000, 0xff000000, 1.0f, 0xff000000 },   // alpha 0: the colour counts black
        { 0xff000000, 0xff102030, 1.0f, 0xff102030 },   // no colour: skipped
        { 0x80400000, 0xffc00000, 1.0f, 0xffff0000 },   // saturates at 255
        { 0xff102030, 0x40010203, 1.0f, 0x40112233 },   // destination alpha kept
    };
    for (const auto& c : cases)
        EXPECT_EQ (addOnePixel (c.source, c.destination, c.level), c.result)
            << std::hex << c.source << " on " << c.destination << " level " << c.level;
}

TEST (FaceBlend, CopyReplacesEveryByte)
{
    // The source is fully transparent, which overBlend would skip; a copy has to write the zeros.
    // The left pixel is outside the target and shows that the copy stays within its rectangle.
    auto to = filledImage (2, 1, 0xff808080);
    gstk::face::copyBlend (to, filledImage (1, 1, 0x00000000), { 0, 0, 1, 1 }, { 1, 0 });
    EXPECT_EQ (pixelAt (to, 0, 0), 0xff808080u);
    EXPECT_EQ (pixelAt (to, 1, 0), 0x00000000u);
}

TEST (FaceBlend, ClipBlitKeepsBothSidesInsideTheirImages)
{
    // The two sizes differ so that a clip against the wrong image gives a different rectangle.
    const juce::Image destination (juce::Image::ARGB, 10, 10, true);
    const juce::Image source (juce::Image::ARGB, 8, 8, true);

    // The first two fields go in; the rest is the return value and what the two arguments hold
    // afterwards. When nothing is left to draw, both come back as zero.
    struct Case
    {
        juce::Rectangle<int> sourceRect;
        juce::Point<int> point;
        bool drawn;
        juce::Rectangle<int> clippedRect;
        juce::Point<int> clippedPoint;
    };
    // Take the row with both at once: the 8x8 source image cuts { 4, 4, 8, 8 } to 4x4. The
    // destination row -1 then moves the source top to 5 and the height to 3, with the point at y
    // 0. From x 7 a 10 wide destination has room for 3 columns, giving { 4, 5, 3, 3 } at { 7, 0 }.
    const Case cases[] {
        { { 0, 0, 8, 8 }, { 1, 1 }, true, { 0, 0, 8, 8 }, { 1, 1 } },
        { { 0, 0, 8, 8 }, { -3, -2 }, true, { 3, 2, 5, 6 }, { 0, 0 } },     // negative origin
        { { 0, 0, 8, 8 }, { 6, 7 }, true, { 0, 0, 4, 3 }, { 6, 7 } },       // runs over the right and bottom
        { { -2, 1, 4, 20 }, { 0, 0 }, true, { 0, 1, 2, 7 }, { 2, 0 } },     // source rectangle outside its image
        { { 4, 4, 8, 8 }, { 7, -1 }, true, { 4, 5, 3, 3 }, { 7, 0 } },      // both at once
        { { 0, 0, 8, 8 }, { 10, 0 }, false, {}, {} },
        { { 0, 0, 8, 8 }, { -8, 0 }, false, {}, {} },
        { { 8, 0, 4, 4 }, { 0, 0 }, false, {}, {} },
        { { 0, 0, 0, 5 }, { 1, 1 }, false, {}, {} },
    };
    for (const auto& c : cases)
    {
        // clipBlit rewrites both arguments, so it gets copies and the case keeps the input for the
        // failure messages.
        auto rect = c.sourceRect;
        auto point = c.point;
        EXPECT_EQ (gstk::face::clipBlit (destination, source, rect, point), c.drawn) << c.sourceRect.toString() << " at " << c.point.toString();
        EXPECT_EQ (rect, c.clippedRect) << c.sourceRect.toString() << " at " << c.point.toString();
        EXPECT_EQ (point, c.clippedPoint) << c.sourceRect.toString() << " at " << c.point.toString();
    }
}

TEST (FaceBlend, BlendsDrawOnlyTheClippedPixels)
{
    // A 3x3 source placed half over the top left corner: only its bottom right 2x2 lands.
    auto to = filledImage (4, 4, 0xff000000);
    auto from = filledImage (3, 3, 0xff0a0000);
    // One odd pixel in the source corner shows which part was taken: with the offset of -1 it must
    // land at 1, 1. A blend that trimmed the size but not the source origin would put 0x0a there.
    setPixel (from, 2, 2, 0xff140000);
    gstk::face::addBlend (to, from, { 0, 0, 3, 3 }, { -1, -1 }, 1.0f);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            const uint32_t expected = x == 1 && y == 1 ? 0xff140000 : x < 2 && y < 2 ? 0xff0a0000 : 0xff000000;
            EXPECT_EQ (pixelAt (to, x, y), expected) << x << ", " << y;
        }
}

TEST (FaceBlend, NonArgbDestinationIsLeftAloneAndOtherSourcesAreConverted)
{
    // A non-ARGB destination makes all three blends return without writing, so the pixel must
    // equal its value from before them.
    juce::Image rgb (juce::Image::RGB, 2, 2, true);
    rgb.setPixelAt (0, 0, juce::Colour (0xff204060));
    const auto before = rgb.getPixelAt (0, 0);
    gstk::face::copyBlend (rgb, filledImage (2, 2, 0xffffffff), { 0, 0, 2, 2 }, {});
    gstk::face::overBlend (rgb, filledImage (2, 2, 0xffffffff), { 0, 0, 2, 2 }, {});
    gstk::face::addBlend (rgb, filledImage (2, 2, 0xffffffff), { 0, 0, 2, 2 }, {}, 1.0f);
    EXPECT_EQ (rgb.getPixelAt (0, 0), before);

    // As a source the same RGB image is accepted: its pixels arrive as ARGB with alpha 255.
    auto to = filledImage (1, 1, 0xff000000);
    gstk::face::copyBlend (to, rgb, { 0, 0, 1, 1 }, {});
    EXPECT_EQ (pixelAt (to, 0, 0), 0xff204060u);

    // A null source draws nothing, so the pixel still holds the colour of the copy above.
    gstk::face::copyBlend (to, juce::Image(), { 0, 0, 1, 1 }, {});
    EXPECT_EQ (pixelAt (to, 0, 0), 0xff204060u);
}

//==============================================================================
std::vector<int> markedIndices (const std::vector<uint8_t>& cells)
{
    // Indices come out in ascending order, the same order cellBlock builds, so the two vectors can
    // be compared directly.
    std::vector<int> marked;
    for (size_t i = 0; i < cells.size(); ++i)
        if (cells[i] != 0)
            marked.push_back (static_cast<int> (i));
    return marked;
}

// Both ranges include their ends, and a row holds 80 cells. cellBlock (47, 50, 38, 42) runs from
// 38 x 80 + 47 = 3087 to 42 x 80 + 50 = 3410, 20 cells in all.
std::vector<int> cellBlock (int c0, int c1, int r0, int r1)
{
    std::vector<int> cells;
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c)
            cells.push_back (r * 80 + c);
    return cells;
}

TEST (DirtyCells, MarkCellsSetsEveryTouchedCell)
{
    // A cell is 32 pixels square, 80 x 45 over the 2560 x 1440 canvas. In the first row the last
    // pixel line is 1247 + 98 - 1 = 1344 = 42 x 32, so a single line is enough to mark cell row
    // 42.
    struct Case { juce::Rectangle<int> rect; std::vector<int> cells; juce::Rectangle<int> clipped; };
    const Case cases[] {
        { { 1506, 1247, 98, 98 }, cellBlock (47, 50, 38, 42), { 1506, 1247, 98, 98 } },
        { { -10, -10, 20, 20 }, { 0 }, { 0, 0, 10, 10 } },
        { { 31, 31, 2, 2 }, { 0, 1, 80, 81 }, { 31, 31, 2, 2 } },
        { { 2550, 1430, 100, 100 }, { 3599 }, { 2550, 1430, 10, 10 } },
        { { 0, 0, 2560, 1440 }, cellBlock (0, 79, 0, 44), { 0, 0, 2560, 1440 } },
        { { 3000, 0, 10, 10 }, {}, {} },
        { { 5, 5, 0, 10 }, {}, {} },
    };
    for (const auto& c : cases)
    {
        std::vector<uint8_t> cells;
        // markCells trims the rectangle to the canvas in place, so it works on a copy.
        auto rect = c.rect;
        gstk::face::markCells (cells, rect);
        EXPECT_EQ (cells.size(), 3600u);
        EXPECT_EQ (markedIndices (cells), c.cells) << c.rect.toString();
        // For a rectangle that misses the canvas just its emptiness counts; where the empty result
        // lies is left open.
        if (! c.clipped.isEmpty())
        {
            EXPECT_EQ (rect, c.clipped) << c.rect.toString();
        }
        else
        {
            EXPECT_TRUE (rect.isEmpty()) << c.rect.toString();
        }
    }

    // A short vector keeps its marks and grows with zeros.
    std::vector<uint8_t> cells { 0, 1, 0 };
    // An empty rectangle marks nothing, which leaves the growth to 3600 cells as the one effect to
    // see.
    juce::Rectangle<int> none;
    gstk::face::markCells (cells, none);
    EXPECT_EQ (markedIndices (cells), std::vector<int> { 1 });
    EXPECT_EQ (cells.size(), 3600u);
}

TEST (DirtyCells, HalfResolutionRoundsOutward)
{
    // The near edges round down and the far edges round up, so no touched pixel is lost. For { 3,
    // 5, 4, 4 }, x runs 3 to 7 and becomes 1 to 4, and y runs 5 to 9 and becomes 2 to 5. The
    // negative case tells rounding down from truncation: -3 must give -2, not -1.
    struct Case { juce::Rectangle<int> full; juce::Rectangle<int> half; };
    const Case cases[] { { { 3, 5, 4, 4 }, { 1, 2, 3, 3 } }, { { 2, 4, 4, 4 }, { 1, 2, 2, 2 } },
                         { { 0, 0, 2560, 1440 }, { 0, 0, 1280, 720 } }, { { 1, 1, 1, 1 }, { 0, 0, 1, 1 } },
                         { { -1, -3, 2, 2 }, { -1, -2, 2, 2 } } };
    for (const auto& c : cases)
        EXPECT_EQ (gstk::face::halvedOutward (c.full), c.half) << c.full.toString();
}

} // namespace

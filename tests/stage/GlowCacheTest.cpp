/*
 * Checks that re-shading the tube glow from a cache gives the same pixels as blending the layers,
 * and that it reports the cells it changed. The first tests fill a cache by hand for a single
 * pixel, so the arithmetic can be followed exactly. The later ones render real faces twice or
 * more: one frame leaves a cache behind, and the next uses it if only flicker, blue levels or
 * knobs have moved. A change of heat makes the renderer take the ordinary path for a frame.
 */
#include "stage/FaceBlend.h"
#include "stage/FaceRenderer.h"
#include "tests/stage/FaceImageTestSupport.h"
#include "tests/stage/FaceRenderChecks.h"
#include "tests/stage/FacePackFixture.h"

#include <gtest/gtest.h>

namespace
{

using namespace gstk::face;
using gstk::test::filledImage;
using gstk::test::markedCells;
using gstk::test::pixelAt;

// A renderer whose cache holds one hand-filled pixel over a 1x1 face image.
FaceRenderer onePixelCache (uint32_t base, std::array<uint16_t, 3> heatLeft, std::array<uint8_t, 3> blueLeft,
                            std::array<uint8_t, 3> blueRight)
{
    FaceRenderer renderer;
    renderer.faceImage = filledImage (1, 1, base);
    auto& cache = renderer.glowCache;
    cache.valid = true;
    // The arrays run in parallel: entry 0 of each belongs to the pixel at offset 0. The heat and
    // blue arrays hold three values a pixel, in the order red, green, blue.
    cache.offsets = { 0 };
    cache.baseColours = { base };
    cache.heatLeft.assign (heatLeft.begin(), heatLeft.end());
    // With no heat on the right, flickerRight has no effect on the pixel.
    cache.heatRight = { 0, 0, 0 };
    cache.blueLeft.assign (blueLeft.begin(), blueLeft.end());
    cache.blueRight.assign (blueRight.begin(), blueRight.end());
    cache.pixelCells = { 81 };
    return renderer;
}

TEST (GlowCacheShading, ReshadeAddsLikeTheAdditiveBlend)
{
    // Red 127 of heat (2032 in 1/16 steps) over a base of red 16.
    struct Case { float flicker; uint32_t result; };
    // Flicker 1 gives 16 + 127 = 143 (0x8f). At 1.1 the heat is 139.7, rounded to 140, which makes
    // 156 (0x9c). 3 is cut to 2, and 16 + 254 = 270 saturates at 255.
    for (const Case c : { Case { 1.0f, 0xff8f0000 }, { 1.1f, 0xff9c0000 }, { 0.0f, 0xff100000 }, { 3.0f, 0xffff0000 } })
    {
        auto renderer = onePixelCache (0xff100000, { 2032, 0, 0 }, { 0, 0, 0 }, { 0, 0, 0 });
        FaceState state;
        state.flickerLeft = c.flicker;
        renderer.reshadeGlow (state);
        EXPECT_EQ (pixelAt (renderer.faceImage, 0, 0), c.result) << "flicker " << c.flicker;

        auto added = filledImage (1, 1, 0xff100000);
        // The same light through the ordinary blend. The two must agree, or the picture would jump
        // when the renderer changes from one path to the other.
        addBlend (added, filledImage (1, 1, 0xff7f0000), { 0, 0, 1, 1 }, {}, c.flicker);
        EXPECT_EQ (pixelAt (added, 0, 0), c.result) << "flicker " << c.flicker;

        // At flicker 0 the pixel already holds its base colour, so nothing changes and cell 81 is
        // not marked.
        EXPECT_EQ (markedCells (renderer.glowCache.reshadeCells), c.flicker == 0.0f ? std::vector<int> {} : std::vector<int> { 81 });
    }
}

TEST (GlowCacheShading, BlueFollowsItsLevelAndSingleEndedHasNoRightBlue)
{
    auto renderer = onePixelCache (0xff000000, { 0, 0, 0 }, { 0, 0, 100 }, { 0, 200, 0 });
    FaceState state;
    state.blueLeft = 0.5f;
    state.blueRight = 1.0f;
    renderer.reshadeGlow (state);
    EXPECT_EQ (pixelAt (renderer.faceImage, 0, 0), 0xff00c832u);  // green 200, blue trunc (100 x 0.5 + 0.5)

    state.singleEnded = 1;
    // Green falls back to 0 because shading starts again from baseColours, not from the pixel the
    // last call left.
    renderer.reshadeGlow (state);
    EXPECT_EQ (pixelAt (renderer.faceImage, 0, 0), 0xff000032u);

    // Nothing is written into an image the cache was not built on.
    renderer.faceImage = {};
    // The call before this one marked cell 81, so an empty result also shows that old marks are
    // cleared when nothing is drawn.
    renderer.reshadeGlow (state);
    EXPECT_TRUE (markedCells (renderer.glowCache.reshadeCells).empty());
}

class GlowCacheTest : public gstk::test::FacePackTest
{
};

// States made here differ in flicker alone, so they share one static key and a cache built for one
// serves the next.
FaceState flickering (float left, float right = 1.0f)
{
    FaceState s;
    s.flickerLeft = left;
    s.flickerRight = right;
    s.blueLeft = 0.6f;
    s.blueRight = 0.4f;
    return s;
}

TEST_F (GlowCacheTest, ColdFaceHasNoCacheAndTakesTheOrdinaryPath)
{
    FaceState cold;
    cold.powerOn = 0;
    cold.heatFull = 0.0f;
    FaceRenderer renderer;
    renderer.render (cold);
    cold.volume = 7.0f;
    renderer.render (cold);
    EXPECT_FALSE (renderer.glowUsed);
    EXPECT_FALSE (renderer.glowCache.valid);
    // The face is recorded even though the cache is not valid, so check valid, not faceKey, before
    // using the contents.
    EXPECT_EQ (renderer.glowCache.faceKey, 2);
}

TEST_F (GlowCacheTest, FlickerReportsExactlyTheCellsThatChanged)
{
    for (const int scale : { 2, 1 })
    {
        // The number of canvas pixels that one image pixel covers: 2 at half resolution, 1 at
        // full.
        const int s = scale == 1 ? 2 : 1;
        FaceRenderer renderer;
        renderer.setHalfResolution (scale);
        renderer.render (flickering (1.0f));

        // The last two steps give the same levels. On the left 0.98 x 4096 = 4014.08, and the
        // extra 1e-6 adds only 0.004, so both round to 4014; the right side stays at 4178 in the
        // same way.
        for (const float flicker : { 1.03f, 0.98f, 0.98f + 1e-6f })
        {
            const auto before = renderer.faceImage.createCopy();
            renderer.render (flickering (flicker, 2.0f - flicker));
            ASSERT_TRUE (renderer.glowUsed);
            const auto changed = gstk::test::changedCells (before, renderer.faceImage, s);

            // The knob rectangle is redrawn with the full stack and always reported; every other
            // cell is reported exactly when one of its pixels changed.
            std::vector<uint8_t> knobCells;
            auto knobs = renderer.glowCache.knobRect;
            markCells (knobCells, knobs);
            ASSERT_FALSE (knobs.isEmpty());
            for (size_t i = 0; i < changed.size(); ++i)
            {
                if (knobCells[i] != 0)
                {
                    EXPECT_NE (renderer.dirtyCells[i], 0) << "cell " << i;
                }
                else
                {
                    EXPECT_EQ (renderer.dirtyCells[i], changed[i]) << "cell " << i << " flicker " << flicker;
                }
            }
            // Re-shaded cells and knob cells together must make up the whole report, with no other
            // cell marked.
            auto expected = renderer.glowCache.reshadeCells;
            markCells (expected, knobs);
            EXPECT_EQ (renderer.dirtyCells, expected);
        }
        // The last step rounds to the same levels: nothing re-shaded.
        EXPECT_TRUE (markedCells (renderer.glowCache.reshadeCells).empty());
    }
}

TEST_F (GlowCacheTest, HeatChangeRebuildsAndKnobTurnKeepsTheCache)
{
    FaceRenderer renderer;
    renderer.render (flickering (1.0f));
    renderer.render (flickering (1.01f));
    ASSERT_TRUE (renderer.glowUsed);
    // The key still equals that of flicker 1.0 after a frame at 1.01, since flicker is not part of
    // it.
    EXPECT_EQ (renderer.glowCache.key, glowStaticKey (flickering (1.0f)));
    ASSERT_FALSE (renderer.glowCache.offsets.empty());
    ASSERT_FALSE (renderer.glowCache.knobRect.isEmpty());

    auto knob = flickering (1.02f);
    knob.depth = 9.0f;
    const auto* offsets = renderer.glowCache.offsets.data();
    renderer.render (knob);
    EXPECT_TRUE (renderer.glowUsed);
    EXPECT_EQ (renderer.glowCache.offsets.data(), offsets);  // not rebuilt
    auto depthRow = juce::Rectangle<int> (1490, 1060, 160, 158);
    for (const int cell : gstk::test::cellsOf (depthRow))
        EXPECT_NE (renderer.dirtyCells[static_cast<size_t> (cell)], 0) << cell;

    auto warmer = flickering (1.02f);
    warmer.depth = 9.0f;
    warmer.heatFull = 0.9f;
    renderer.render (warmer);
    EXPECT_FALSE (renderer.glowUsed);  // the static key moved: ordinary path
    // Only the flicker moves now, so the cache for the new heat can be used.
    warmer.flickerLeft = 1.03f;
    renderer.render (warmer);
    EXPECT_TRUE (renderer.glowUsed);
    EXPECT_EQ (renderer.glowCache.key, glowStaticKey (warmer));
}

TEST_F (GlowCacheTest, SourceSmallerThanItsRowIsReadOnlyWhereItReaches)
{
    FaceRenderer renderer;
    const auto state = flickering (1.0f);
    renderer.render (state);
    // Layers of 3 x 2 and 1 x 1 pixels replace the real ones. The build has to stop at each
    // source's own edge, or it would read past the end of its rows.
    renderer.storeImage (2, "heat_full_l.webp", filledImage (3, 2, 0xff400000));
    renderer.storeImage (2, "blue_l.webp", filledImage (1, 1, 0xff000040));
    renderer.buildGlowCache (state, 2);
    ASSERT_TRUE (renderer.glowCache.valid);
    renderer.reshadeGlow (flickering (1.05f));
    // Three heat values for each cached pixel, also where a source did not reach.
    EXPECT_EQ (renderer.glowCache.offsets.size() * 3, renderer.glowCache.heatLeft.size());
}

} // namespace

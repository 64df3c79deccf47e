/*
 * Checks the face renderer's incremental drawing against drawing the same state from scratch.
 * render() compares the new state with the last one, redraws what differs and reports it in
 * dirtyRect and dirtyCells; clearing hasLastState forces a full redraw, which serves as the
 * reference. Changes in the tubes' glow may take a separate path through glowCache, flagged by
 * glowUsed, where small rounding differences are allowed. The cells are 32 canvas pixels square,
 * 80 by 45 at either resolution.
 */
#include "stage/FaceImage.h"
#include "stage/FacePack.h"
#include "stage/FaceRenderer.h"
#include "stage/SplitMix64.h"
#include "tests/stage/FaceImageTestSupport.h"
#include "tests/stage/FaceRenderChecks.h"
#include "tests/stage/FacePackFixture.h"

#include <gtest/gtest.h>

namespace
{

using namespace gstk::face;
using gstk::test::cellsOf;
using gstk::test::changedCells;
using gstk::test::markedCells;
using gstk::test::pixelAt;

class FaceRendererTest : public gstk::test::FacePackTest
{
};

// Without heat or power a change goes down the ordinary path, so results can be compared exactly.
FaceState coldAndOff()
{
    FaceState s;
    s.powerOn = 0;
    s.heatFull = 0.0f;
    return s;
}

// A state with blue glow, from which a small change in flicker or a knob takes the glow path.
FaceState glowing()
{
    FaceState s;
    s.blueLeft = 0.7f;
    s.blueRight = 0.5f;
    return s;
}

// A renderer that draws every state from scratch.
juce::Image wholeRedraw (FaceRenderer& renderer, const FaceState& state)
{
    // With no last state to compare against, render() draws everything. The copy below is needed
    // because copies of a juce::Image share pixels, and the next render would otherwise alter the
    // result.
    renderer.hasLastState = false;
    return renderer.render (state).createCopy();
}

TEST_F (FaceRendererTest, FirstRenderMarksEveryCellAndAnEqualOneNone)
{
    FaceRenderer renderer;
    const auto& image = renderer.render (FaceState {});
    EXPECT_EQ (image.getWidth(), 2560);
    EXPECT_EQ (image.getHeight(), 1440);
    EXPECT_EQ (image.getFormat(), juce::Image::ARGB);
    EXPECT_EQ (renderer.dirtyRect, canvasBounds());
    // 2560 / 32 = 80 columns times 1440 / 32 = 45 rows.
    EXPECT_EQ (markedCells (renderer.dirtyCells).size(), 3600u);
    EXPECT_TRUE (renderer.hasLastState);

    // The marks describe the latest render alone, so an equal state must clear those of the first.
    renderer.render (FaceState {});
    EXPECT_TRUE (renderer.dirtyRect.isEmpty());
    EXPECT_TRUE (markedCells (renderer.dirtyCells).empty());
}

// Changing tubes with no lift frame set gives the renderer no smaller area to redraw.
TEST_F (FaceRendererTest, TubeChangeWithoutATurnRedrawsTheWholeFace)
{
    FaceRenderer renderer;
    renderer.render (FaceState {});
    FaceState other;
    other.tube = 0;
    other.singleEnded = 1;
    const auto image = renderer.render (other).createCopy();
    EXPECT_EQ (renderer.dirtyRect, canvasBounds());
    EXPECT_EQ (markedCells (renderer.dirtyCells).size(), 3600u);
    EXPECT_EQ (renderer.currentFace, 1);

    // A second renderer has no images left from the first face, so stale ones would show up as a
    // difference.
    FaceRenderer fresh;
    EXPECT_EQ (gstk::test::pixelsBeyond (image, wholeRedraw (fresh, other), nullptr), 0);
}

TEST_F (FaceRendererTest, KnobTurnRedrawsOnlyTheKnob)
{
    FaceRenderer renderer;
    renderer.render (coldAndOff());
    // Taken as a copy because the next render draws into faceImage itself.
    const auto before = renderer.faceImage.createCopy();

    auto turned = coldAndOff();
    turned.presence = 6.0f;
    renderer.render (turned);
    EXPECT_FALSE (renderer.glowUsed);
    EXPECT_EQ (renderer.dirtyRect, juce::Rectangle<int> (1704, 1060, 162, 158));
    // The knob's rectangle covers x 1704..1865 and y 1060..1217; divided by 32 that is columns 53
    // to 58 and rows 33 to 38.
    std::vector<int> expected;
    for (int r = 33; r <= 38; ++r)
        for (int c = 53; c <= 58; ++c)
            expected.push_back (r * 80 + c);
    EXPECT_EQ (markedCells (renderer.dirtyCells), expected);

    // Only the knob's own pixels changed, and the result is a whole redraw's.
    const auto changed = markedCells (changedCells (before, renderer.faceImage, 1));
    // Guards the loop below against passing on an unchanged face.
    EXPECT_FALSE (changed.empty());
    for (const int cell : changed)
        EXPECT_TRUE (std::find (expected.begin(), expected.end(), cell) != expected.end()) << cell;
    FaceRenderer fresh;
    EXPECT_EQ (gstk::test::pixelsBeyond (renderer.faceImage, wholeRedraw (fresh, turned), nullptr), 0);
}

TEST_F (FaceRendererTest, KnobTurnWithGlowingHeatersAlsoReshades)
{
    FaceRenderer renderer;
    renderer.render (glowing());
    auto turned = glowing();
    turned.presence = 6.0f;
    // The flicker moves together with the knob, so one render has both glow and knob work to do.
    turned.flickerLeft = 1.02f;
    renderer.render (turned);
    ASSERT_TRUE (renderer.glowUsed);

    // The expected marks are the union of three areas: the cells reshaded for the glow, the knob's
    // own rectangle and the rectangle the glow cache recorded for knobs.
    auto expected = renderer.glowCache.reshadeCells;
    auto knob = juce::Rectangle<int> (1704, 1060, 162, 158);
    markCells (expected, knob);
    auto knobRect = renderer.glowCache.knobRect;
    ASSERT_FALSE (knobRect.isEmpty());
    markCells (expected, knobRect);
    EXPECT_EQ (markedCells (renderer.dirtyCells), markedCells (expected));
    EXPECT_FALSE (markedCells (renderer.glowCache.reshadeCells).empty());
}

// The allowed area is in canvas units, so at half resolution it is halved outward: rounding inward
// would exclude edge pixels that are rightly drawn.
TEST_F (FaceRendererTest, TubeLiftDrawsOnlyInsideTheLiftedTubesArea)
{
    for (const int scale : { 2, 1 })
    {
        FaceRenderer renderer;
        renderer.setHalfResolution (scale);
        renderer.render (coldAndOff());
        const auto before = renderer.faceImage.createCopy();
        auto lifted = coldAndOff();
        lifted.liftFrame = 5;
        renderer.render (lifted);

        const auto own = liftOwnRect (faceKeyOf (lifted));
        ASSERT_FALSE (own.isEmpty());
        const auto area = scale == 1 ? halvedOutward (own) : own;
        int changed = 0;
        const juce::Image::BitmapData a (before, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData b (renderer.faceImage, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x)
                if (std::memcmp (a.getPixelPointer (x, y), b.getPixelPointer (x, y), 4) != 0)
                {
                    ++changed;
                    EXPECT_TRUE (area.contains (x, y)) << x << ", " << y << " at scale " << scale;
                }
        // The lift must show at all, or the area check proves nothing.
        EXPECT_GT (changed, 0);
    }
}

// Compares the drawn knob with the sheet decoded separately here, so the frame choice and the cell
// position are tested without using the renderer's own cached copy.
TEST_F (FaceRendererTest, KnobShowsTheChosenSheetCell)
{
    for (const int scale : { 2, 1 })
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (loadFaceFile (0, "knob_presence.webp", bytes));
        auto sheet = decodeFaceImage (0, "knob_presence.webp", bytes.getData(), bytes.getSize());
        if (scale == 1)
            sheet = halveImage (sheet);
        ASSERT_TRUE (sheet.isValid());

        const int s = scale == 1 ? 2 : 1;
        // The layout row gives the size of one cell and its place on the canvas, not the size of
        // the sheet.
        const auto row = rowRect (findLayoutItem (faceLayouts[0], "knob_presence.webp"));
        const int w = row.getWidth() / s, h = row.getHeight() / s;

        FaceRenderer renderer;
        renderer.setHalfResolution (scale);
        // Both ends of the range, a frame off the first row and column (9) and the start of a
        // later row (64).
        for (const int frame : { 0, 9, 64, 127 })
        {
            FaceState state;
            // The inverse of knobFrame over 128 frames on a 0 to 10 scale: frame 64 is about 5.04.
            // The assertion below confirms the round trip.
            state.presence = static_cast<float> (frame) * 10.0f / 127.0f;
            ASSERT_EQ (knobFrame (state.presence), frame);
            const auto& face = renderer.render (state);

            int opaque = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                {
                    // Eight cells to a row: frame 9 is column 1, row 1.
                    const uint32_t p = pixelAt (sheet, w * (frame % 8) + x, h * (frame / 8) + y);
                    // Pixels that are not fully opaque are blended with the face beneath, so they
                    // cannot equal the sheet.
                    if ((p >> 24) != 255)
                        continue;
                    ++opaque;
                    ASSERT_EQ (pixelAt (face, row.getX() / s + x, row.getY() / s + y), p)
                        << "frame " << frame << " at " << x << ", " << y << " scale " << scale;
                }
            // A sheet that is mostly transparent would leave next to nothing compared.
            EXPECT_GT (opaque, w * h / 10) << "frame " << frame;
        }
    }
}

// A random walk over face states, mostly flicker and blue (the glow path) with knob turns,
// switches, heat changes, lifts and swaps between. After every render the face must be what a
// whole redraw gives, and every changed pixel must lie in a marked cell.
TEST_F (FaceRendererTest, IncrementalRenderMatchesAWholeRedraw)
{
    for (const int scale : { 1, 2 })
    {
        const int s = scale == 1 ? 2 : 1;
        // A fixed seed per scale makes a failing step repeat on the next run.
        gstk::SplitMix64 rng { 0x5eed0000u + static_cast<uint64_t> (scale) };
        // renderer carries its state from step to step, while reference is made to start over at
        // each one.
        FaceRenderer renderer, reference;
        renderer.setHalfResolution (scale);
        reference.setHalfResolution (scale);

        FaceState state = glowing();  // what persists: knobs, switches, heat, sizes, the face
        int glowFrames = 0, ordinaryFrames = 0;
        for (int step = 0; step < 80; ++step)
        {
            // One draw picks at most one lasting change: 15% a knob, 5% the triode switch, 5%
            // heat, 3% power, 3% transformer sizes and 2% the face. The remaining two thirds
            // change just flicker and blue.
            const double r = rng.next();
            // Blue goes with heated tubes. This reads the heat before the step may change it, so
            // blue follows a heat change one step later.
            const bool warm = state.heatGlimmer > 0.0f || state.heatHalf > 0.0f || state.heatFull > 0.0f;
            state.flickerLeft = static_cast<float> (rng.uniform (0.95, 1.05));
            state.flickerRight = static_cast<float> (rng.uniform (0.95, 1.05));
            state.blueLeft = warm ? static_cast<float> (rng.uniform (0.0, 1.0)) : 0.0f;
            state.blueRight = warm ? static_cast<float> (rng.uniform (0.0, 1.0)) : 0.0f;
            if (r < 0.15)
                (rng.next() < 0.5 ? state.tight : state.volume) = static_cast<float> (rng.uniform (0.0, 10.0));
            else if (r < 0.2)
                state.triode = static_cast<uint8_t> (1 - state.triode);
            else if (r < 0.25)
            {
                // Glimmer, half and full heat: full, two mixtures and cold. The index below needs
                // next() to stay under 1.
                const float heats[][3] { { 0.0f, 0.0f, 1.0f }, { 0.3f, 0.7f, 0.0f }, { 0.0f, 0.4f, 0.6f }, { 0.0f, 0.0f, 0.0f } };
                const auto& h = heats[static_cast<size_t> (rng.next() * 4)];
                state.heatGlimmer = h[0];
                state.heatHalf = h[1];
                state.heatFull = h[2];
            }
            else if (r < 0.28)
                state.powerOn = static_cast<uint8_t> (1 - state.powerOn);
            else if (r < 0.31)
            {
                state.supplySize = static_cast<int32_t> (rng.next() * 4);
                state.ironSize = static_cast<int32_t> (rng.next() * 4);
            }
            else if (r < 0.33)
            {
                state.tube = static_cast<int32_t> (rng.next() * 4);
                state.singleEnded = static_cast<uint8_t> (rng.next() < 0.5 ? 1 : 0);
            }

            // Lifts, swaps and dimmed transformers last one frame.
            auto shown = state;
            // A second draw picks the passing effects: 12% lift the tube, 8% lift a transformer (a
            // quarter of these the tube as well) and 4% dim one. They go into shown, so the next
            // step starts from state without them and the renderer must also undo them.
            const double t = rng.next();
            if (t < 0.12)
                shown.liftFrame = static_cast<int32_t> (rng.next() * 11);
            else if (t < 0.2)
            {
                (rng.next() < 0.5 ? shown.supplyLiftFrame : shown.ironLiftFrame) = static_cast<int32_t> (rng.next() * 11);
                shown.supplyLever = static_cast<int32_t> (rng.next() * 4);
                shown.ironLever = static_cast<int32_t> (rng.next() * 4);
                if (t < 0.14)
                    shown.liftFrame = static_cast<int32_t> (rng.next() * 11);
            }
            else if (t < 0.24)
                (rng.next() < 0.5 ? shown.supplyGlow : shown.ironGlow) = 0.5f;

            // Copied before rendering, which changes the same pixels. The first step has no image
            // yet and skips the cell check.
            const auto before = renderer.faceImage.isValid() ? renderer.faceImage.createCopy() : juce::Image();
            const auto& face = renderer.render (shown);
            const auto expected = wholeRedraw (reference, shown);

            SCOPED_TRACE ("step " + std::to_string (step) + " scale " + std::to_string (scale));
            if (renderer.glowUsed)
            {
                ++glowFrames;
                // Each glow layer over a pixel allows one level of difference per colour channel,
                // so a pixel under two layers may be off by 2, one under none by 0. Alpha must
                // match exactly.
                const auto coverage = gstk::test::glowCoverage (shown, face.getWidth(), face.getHeight(), s);
                ASSERT_EQ (gstk::test::pixelsBeyond (face, expected, &coverage), 0);
            }
            else
            {
                ++ordinaryFrames;
                ASSERT_EQ (gstk::test::pixelsBeyond (face, expected, nullptr), 0);
            }

            if (before.isValid())
            {
                // Cells are counted in canvas units, so s scales half-resolution pixels up first.
                // An unmarked changed cell would stay stale on screen; extra marks are allowed.
                const auto changed = changedCells (before, face, s);
                for (size_t i = 0; i < changed.size(); ++i)
                    ASSERT_TRUE (changed[i] == 0 || renderer.dirtyCells[i] != 0) << "cell " << i;
            }
        }
        // The walk has to reach both paths often enough for the comparison to count.
        EXPECT_GT (glowFrames, 15);
        EXPECT_GT (ordinaryFrames, 15);
    }
}

TEST_F (FaceRendererTest, HalfResolutionDropsEverything)
{
    FaceRenderer renderer;
    renderer.render (glowing());
    // The second state differs in flicker alone, which makes the renderer fill the glow cache that
    // the switch must then drop.
    renderer.render ([] { auto s = glowing(); s.flickerLeft = 1.01f; return s; }());
    ASSERT_TRUE (renderer.glowCache.valid);

    renderer.setHalfResolution (1);
    EXPECT_TRUE (renderer.halfResolution);
    EXPECT_FALSE (renderer.faceImage.isValid());
    EXPECT_FALSE (renderer.hasLastState);
    EXPECT_FALSE (renderer.glowCache.valid);
    EXPECT_EQ (renderer.glowCache.faceKey, -1);
    EXPECT_TRUE (renderer.sharedImages.empty());
    EXPECT_TRUE (renderer.currentImages.empty());

    const auto& image = renderer.render (glowing());
    EXPECT_EQ (image.getWidth(), 1280);
    EXPECT_EQ (image.getHeight(), 720);
    // Still 3600, because cells are measured on the canvas and not in image pixels.
    EXPECT_EQ (markedCells (renderer.dirtyCells).size(), 3600u);

    // The same scale again changes nothing.
    renderer.setHalfResolution (1);
    // A repeated scale must not cost a full redraw, so the image just drawn is kept.
    EXPECT_TRUE (renderer.faceImage.isValid());
}

// The same layer is drawn into two targets. The RGB one must stay at its cleared black; the ARGB
// one must gain a pixel at the centre, which shows the layer does draw there.
TEST_F (FaceRendererTest, DrawLayerLeavesANonArgbTargetAlone)
{
    FaceRenderer renderer;
    juce::Image rgb (juce::Image::RGB, 2560, 1440, true);
    const Layer cold { kindValue (LayerKind::cold), static_cast<uint8_t> (Blend::copy), 0, 1.0f, 0 };
    auto clip = canvasBounds();
    renderer.drawLayer (rgb, cold, 2, clip, {});
    EXPECT_EQ (rgb.getPixelAt (1280, 720), juce::Colour (0xff000000));

    juce::Image argb (juce::Image::ARGB, 2560, 1440, true);
    renderer.drawLayer (argb, cold, 2, clip, {});
    EXPECT_NE (pixelAt (argb, 1280, 720), 0u);
}

} // namespace

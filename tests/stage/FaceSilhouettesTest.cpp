#include "stage/DirtyCells.h"
#include "stage/FaceImage.h"
#include "stage/FaceLayerRows.h"
#include "stage/FacePack.h"
#include "stage/FaceRenderer.h"
#include "stage/FaceSilhouettes.h"
#include "stage/SplitMix64.h"
#include "stage/TurnKey.h"
#include "tests/stage/FaceImageTestSupport.h"
#include "tests/stage/FacePackFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

using namespace gstk::face;
using gstk::test::filledImage;

class FaceSilhouettesTest : public gstk::test::FacePackTest
{
};

using Mask = std::vector<uint8_t>;

Mask filledMask (uint8_t value)
{
    return Mask (static_cast<size_t> (canvasWidth) * canvasHeight, value);
}

uint8_t at (const Mask& mask, int x, int y)
{
    return mask[static_cast<size_t> (y) * canvasWidth + static_cast<size_t> (x)];
}

// A renderer whose silhouette cache for face 0 holds the given images instead of the pack's.
void holdSilhouette (FaceRenderer& renderer, const std::string& name, juce::Image image)
{
    renderer.silhouetteFace = 0;
    renderer.silhouettes.insert_or_assign (name, std::move (image));
}

// The mask a fresh build over the whole canvas gives.
Mask wholeMask (const TurnKey& key)
{
    FaceRenderer fresh;
    Mask mask;
    auto all = canvasBounds();
    fresh.buildSilhouetteMask (mask, key, all);
    return mask;
}

std::vector<std::string> namesFor (const TurnKey& key)
{
    FaceRenderer renderer;
    std::vector<std::string> names;
    renderer.silhouetteNames = &names;
    Mask mask;
    juce::Rectangle<int> nothing;
    renderer.buildSilhouetteMask (mask, key, nothing);
    renderer.silhouetteNames = nullptr;
    EXPECT_TRUE (renderer.silhouettes.empty());
    return names;
}

bool holds (const std::vector<std::string>& names, std::string_view name)
{
    return std::find (names.begin(), names.end(), name) != names.end();
}

size_t countPrefix (const std::vector<std::string>& names, std::string_view prefix)
{
    return static_cast<size_t> (std::count_if (names.begin(), names.end(), [&] (const std::string& n) { return n.rfind (prefix, 0) == 0; }));
}

TEST (TurnKeys, ClampSizesAndLiftFrames)
{
    EXPECT_EQ (makeTurnKey (3, 5, -2, 12, -7, 10), (TurnKey { 3, 3, 0, 10, -1, 10 }));
    EXPECT_EQ (makeTurnKey (0, 1, 2, -1, 0, 9), (TurnKey { 0, 1, 2, -1, 0, 9 }));
    // The initial key equals no clamped key.
    EXPECT_NE (TurnKey {}, makeTurnKey (-1, -1, -1, -2, -2, -2));
}

TEST (SilhouetteRects, LiftAreaAndTransformerBounds)
{
    EXPECT_EQ (liftSilhouetteRect (0), juce::Rectangle<int> (950, 408, 768, 558));
    EXPECT_TRUE (liftSilhouetteRect (8).isEmpty());

    for (const int part : { 0, 1 })
    {
        const auto bounds = silhouetteBounds (0, part);
        ASSERT_FALSE (bounds.isEmpty());
        const std::string p = part == 0 ? "supply" : "iron";
        for (const std::string& name : std::vector<std::string> { "sil_" + p + "_S.webp", "sil_pit_" + p + ".webp", "xsil_" + p + "_XL_f06.webp" })
        {
            const auto row = rowRect (findLayoutItem (faceLayouts[1], name));
            ASSERT_FALSE (row.isEmpty()) << name;
            EXPECT_TRUE (bounds.contains (row)) << name;
        }
        EXPECT_FALSE (bounds.contains (liftSilhouetteRect (0).getCentre()));
    }
    EXPECT_TRUE (silhouetteBounds (8, 0).isEmpty());
    EXPECT_TRUE (silhouetteBounds (-1, 0).isEmpty());
    EXPECT_TRUE (silhouetteBounds (0, 2).isEmpty());

    // Rows without an area (frames the pack lacks) add nothing; no match gives nothing.
    EXPECT_EQ (layoutBoundsByPrefix (0, { "xsil_supply_M_f07" }), juce::Rectangle<int>());
    EXPECT_EQ (layoutBoundsByPrefix (0, { "cold." }), juce::Rectangle<int> (0, 0, 2560, 1440));
    EXPECT_TRUE (layoutBoundsByPrefix (0, { "nothing" }).isEmpty());
}

TEST (SilhouetteCanvasDraw, CopyAndOverOfTheRedChannel)
{
    const auto row = rowRect (findLayoutItem (faceLayouts[1], "silhouette.webp"));
    ASSERT_EQ (row, juce::Rectangle<int> (252, 430, 2056, 948));
    const int x = row.getX() + 10, y = row.getY() + 10;

    struct Case { uint32_t source; bool over; uint8_t below; uint8_t result; };
    const Case cases[] {
        { 0xff640000, false, 7, 100 },     // copy writes red
        { 0x80640000, false, 7, 100 },     // ... whatever the alpha
        { 0x80640000, true, 200, 200 },    // over: (200 x 127 + 127) / 255 + 100
        { 0x00000000, true, 255, 255 },    // a transparent source leaves the mask
        { 0xffff0000, true, 255, 255 },    // opaque red 255 gives 255
        { 0xff000000, true, 255, 0 },      // opaque black clears
        { 0x80ff0000, true, 255, 255 },    // never beyond 255
    };
    for (const auto& c : cases)
    {
        FaceRenderer renderer;
        holdSilhouette (renderer, "silhouette.webp", filledImage (row.getWidth(), row.getHeight(), c.source));
        auto mask = filledMask (c.below);
        SilhouetteCanvas canvas { mask, 0, canvasBounds(), renderer };
        EXPECT_TRUE (canvas.draw ("silhouette.webp", "silhouette.webp", 0, c.over));
        EXPECT_EQ (at (mask, x, y), c.result) << std::hex << c.source;
        EXPECT_EQ (at (mask, row.getX() - 1, y), c.below);
        EXPECT_EQ (at (mask, x, row.getBottom()), c.below);
    }
}

TEST (SilhouetteCanvasDraw, FramesClipsAndTheImagesEdges)
{
    const auto row = rowRect (findLayoutItem (faceLayouts[1], "sil_lift.webp"));
    ASSERT_FALSE (row.isEmpty());
    const int w = row.getWidth();

    // Ten frames side by side, frame k red 20k + 1; the sheet ends 10 columns into frame 9 and
    // 5 rows short of the row.
    auto sheet = filledImage (9 * w + 10, row.getHeight() - 5, 0);
    for (int k = 0; k < 10; ++k)
        for (int yy = 0; yy < sheet.getHeight(); ++yy)
            for (int xx = k * w; xx < std::min ((k + 1) * w, sheet.getWidth()); ++xx)
                gstk::test::setPixel (sheet, xx, yy, 0xff000000u | (static_cast<uint32_t> (20 * k + 1) << 16));

    FaceRenderer renderer;
    holdSilhouette (renderer, "sil_lift.webp", sheet);
    for (const int column : { 0, 3, 8 })
    {
        auto mask = filledMask (0);
        SilhouetteCanvas canvas { mask, 0, canvasBounds(), renderer };
        ASSERT_TRUE (canvas.draw ("sil_lift.webp", "sil_lift.webp", column, false));
        EXPECT_EQ (at (mask, row.getX(), row.getY()), 20 * column + 1);
        EXPECT_EQ (at (mask, row.getRight() - 1, row.getBottom() - 6), 20 * column + 1);
        EXPECT_EQ (at (mask, row.getRight() - 1, row.getBottom() - 5), 0) << "below the image's bottom";
    }

    // The last frame is cut where the image ends.
    auto mask = filledMask (0);
    SilhouetteCanvas canvas { mask, 0, canvasBounds(), renderer };
    ASSERT_TRUE (canvas.draw ("sil_lift.webp", "sil_lift.webp", 9, false));
    EXPECT_EQ (at (mask, row.getX() + 9, row.getY()), 181);
    EXPECT_EQ (at (mask, row.getX() + 10, row.getY()), 0);
    // A frame beyond the image draws nothing and is no failure.
    EXPECT_TRUE (canvas.draw ("sil_lift.webp", "sil_lift.webp", 10, false));

    // The clip limits the drawing.
    mask = filledMask (0);
    SilhouetteCanvas clipped { mask, 0, { row.getX() + 5, row.getY() + 5, 2, 2 }, renderer };
    ASSERT_TRUE (clipped.draw ("sil_lift.webp", "sil_lift.webp", 0, false));
    EXPECT_EQ (std::count (mask.begin(), mask.end(), uint8_t { 1 }), 4);

    // No row, a row without area, or no image: false.
    EXPECT_FALSE (canvas.draw ("sil_lift.webp", "nothing", 0, false));
    EXPECT_FALSE (canvas.draw ("xsil_supply_M_f09.webp", "xsil_supply_M_f09.webp", 0, false));
    renderer.silhouettes.insert_or_assign ("silhouette.webp", juce::Image());
    EXPECT_FALSE (canvas.draw ("silhouette.webp", "silhouette.webp", 0, false));
}

TEST_F (FaceSilhouettesTest, TheMaskWalkLooksUpWhatTheStateShows)
{
    // At rest with supply M: the face silhouette and the iron size only.
    auto names = namesFor (makeTurnKey (0, 1, 3, -1, -1, -1));
    EXPECT_EQ (names, (std::vector<std::string> { "silhouette.webp", "sil_iron_XL.webp" }));

    names = namesFor (makeTurnKey (0, 0, 1, 4, -1, -1));
    EXPECT_TRUE (holds (names, "sil_lift.webp"));
    EXPECT_TRUE (holds (names, "sil_supply_S.webp"));
    EXPECT_EQ (countPrefix (names, "sil_iron"), 0u);

    // Swap frames of the supply transformer.
    struct Case { int frame; bool pit; const char* swap; };
    for (const Case c : { Case { 10, true, nullptr }, { 7, true, nullptr }, { 3, true, "xsil_supply_S_f03.webp" } })
    {
        names = namesFor (makeTurnKey (0, 0, 1, -1, c.frame, -1));
        SCOPED_TRACE (c.frame);
        EXPECT_EQ (holds (names, "sil_pit_supply.webp"), c.pit);
        EXPECT_EQ (countPrefix (names, "xsil_"), c.swap != nullptr ? 1u : 0u);
        if (c.swap != nullptr)
        {
            EXPECT_TRUE (holds (names, c.swap));
        }
        EXPECT_EQ (countPrefix (names, "sil_supply_"), 0u);
        EXPECT_FALSE (holds (names, "sil_lift.webp"));
    }
}

TEST_F (FaceSilhouettesTest, LiftFramesDrawTheirColumnAndTheEmptyBase)
{
    // Away from both transformers' silhouettes the lift area shows the sheet's column.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (loadFaceFile (1, "sil_lift.webp", bytes));
    const auto sheet = decodeFaceImage (1, "sil_lift.webp", bytes.getData(), bytes.getSize());
    ASSERT_TRUE (sheet.isValid());
    const auto row = rowRect (findLayoutItem (faceLayouts[1], "sil_lift.webp"));
    const auto transformers = silhouetteBounds (0, 0).getUnion (silhouetteBounds (0, 1));

    const auto lifted = wholeMask (makeTurnKey (0, 0, 0, 9, -1, -1));
    int compared = 0, covered = 0;
    for (int y = row.getY(); y < row.getBottom(); y += 3)
        for (int x = row.getX(); x < row.getRight(); x += 3)
            if (! transformers.contains (x, y))
            {
                const auto red = static_cast<uint8_t> (gstk::test::pixelAt (sheet, 9 * row.getWidth() + x - row.getX(), y - row.getY()) >> 16);
                ASSERT_EQ (at (lifted, x, y), red) << x << ", " << y;
                ++compared;
                covered += red == 255 ? 1 : 0;
            }
    EXPECT_GT (compared, 500);
    EXPECT_GT (covered, 0);

    // The tube out: the empty base, which differs from the full silhouette in the lift area.
    const auto rest = wholeMask (makeTurnKey (0, 0, 0, -1, -1, -1));
    const auto out = wholeMask (makeTurnKey (0, 0, 0, 10, -1, -1));
    EXPECT_NE (out, rest);
    EXPECT_NE (out, lifted);

    // Without an empty base the full silhouette stands in, and good files still load.
    {
        gstk::test::MissingPackFile missing (folder, 1, "silhouette_empty.webp");
        ASSERT_TRUE (missing.moved);
        EXPECT_EQ (wholeMask (makeTurnKey (0, 0, 0, 10, -1, -1)), rest);
    }
}

TEST_F (FaceSilhouettesTest, OnlyTheLiftFrameChangedKeepsTheRestOfTheMask)
{
    FaceRenderer renderer;
    auto before = renderer.silhouetteMask (0, 0, 2, -1, -1, -1);
    ASSERT_EQ (before.size(), static_cast<size_t> (canvasWidth) * canvasHeight);
    // Poison everything outside the lift area: an update by area must leave it.
    auto& bytes = renderer.silhouetteMaskBytes;
    const auto lift = liftSilhouetteRect (0);
    for (int y = 0; y < canvasHeight; ++y)
        for (int x = 0; x < canvasWidth; ++x)
            if (! lift.contains (x, y))
                bytes[static_cast<size_t> (y) * canvasWidth + static_cast<size_t> (x)] = 77;
    const auto& after = renderer.silhouetteMask (0, 0, 2, 5, -1, -1);
    EXPECT_EQ (renderer.maskKey, makeTurnKey (0, 0, 2, 5, -1, -1));
    for (int y = 0; y < canvasHeight; y += 7)
        for (int x = 0; x < canvasWidth; x += 7)
        {
            if (! lift.contains (x, y))
            {
                ASSERT_EQ (at (after, x, y), 77) << x << ", " << y;
            }
        }
    const auto whole = wholeMask (makeTurnKey (0, 0, 2, 5, -1, -1));
    for (int y = lift.getY(); y < lift.getBottom(); ++y)
        for (int x = lift.getX(); x < lift.getRight(); ++x)
            ASSERT_EQ (at (after, x, y), at (whole, x, y)) << x << ", " << y;

    // The same key again returns the mask untouched.
    EXPECT_EQ (&renderer.silhouetteMask (0, 0, 2, 5, -1, -1), &renderer.silhouetteMaskBytes);
    EXPECT_EQ (at (renderer.silhouetteMaskBytes, 0, 0), 77);
}

// A random walk over mask keys: lift frames -1..10, sizes, swap frames of either transformer and
// now and then another face. Every update by area must give what a whole build gives.
TEST_F (FaceSilhouettesTest, IncrementalMaskMatchesAWholeBuild)
{
    gstk::SplitMix64 rng { 0x51140e77u };
    FaceRenderer renderer;
    int face = 0, supply = 1, iron = 3, lift = -1, supplyLift = -1, ironLift = -1;
    auto pick = [&] (int lo, int hi) { return lo + static_cast<int> (rng.next() * (hi - lo + 1)); };
    for (int step = 0; step < 60; ++step)
    {
        const double r = rng.next();
        if (r < 0.4)
            lift = pick (-1, 10);
        else if (r < 0.55)
            supply = pick (0, 3);
        else if (r < 0.7)
            iron = pick (0, 3);
        else if (r < 0.8)
            supplyLift = pick (-1, 10);
        else if (r < 0.9)
            ironLift = pick (-1, 10);
        else
            face = pick (0, 7);

        SCOPED_TRACE ("step " + std::to_string (step));
        const auto& mask = renderer.silhouetteMask (face, supply, iron, lift, supplyLift, ironLift);
        ASSERT_TRUE (mask == wholeMask (makeTurnKey (face, supply, iron, lift, supplyLift, ironLift)));
    }
}

} // namespace

/*
 * Checks how the glow images are darkened where a lifted transformer leaves a pit, and how long
 * the images made for a swap are kept. pittedImage() builds darkened copies and stores them under
 * one key, the pit combination plus four times the face, so a different key replaces the whole
 * set. The swap tests drive render() and then silhouetteMask(), in that order, since the second
 * call is what releases the swap's images.
 */
#include "stage/DirtyCells.h"
#include "stage/FaceRenderer.h"
#include "tests/stage/FaceImageTestSupport.h"
#include "tests/stage/FacePackFixture.h"

#include <gtest/gtest.h>

namespace
{

using namespace gstk::face;
using gstk::test::filledImage;
using gstk::test::pixelAt;
using gstk::test::setPixel;

class FacePitsTest : public gstk::test::FacePackTest
{
};

// substr stops at the end of a short name, so a name shorter than the prefix compares unequal and
// is not counted.
size_t countPrefix (const FaceRenderer::ImageMap& map, std::string_view prefix)
{
    size_t n = 0;
    for (const auto& entry : map)
        n += std::string_view (entry.first).substr (0, prefix.size()) == prefix ? 1u : 0u;
    return n;
}

// Runs without the pack fixture, since it puts its own flat images into the renderer's cache.
TEST (PittedImages, DarkenTheGlowUnderThePitByItsAlpha)
{
    // 6L6_pp: "heat_full_l.webp" at (975, 532, 330, 572) overlaps "pit_supply.webp" at
    // (478, 428, 556, 524) in canvas x 975..1033; the pit is half opaque left of canvas x 1010.
    for (const int s : { 1, 2 })
    {
        FaceRenderer renderer;
        // The fields are set directly because no render happens here that would choose the face.
        renderer.halfResolution = s == 2;
        renderer.currentFace = 0;
        renderer.currentImages["heat_full_l.webp"] = filledImage (330 / s, 572 / s, 0xffc8c8c8);
        auto pit = filledImage (556 / s, 524 / s, 0);
        // The pit is black with two alphas. Its column x lies at canvas x * s + 478, so the edge
        // at 1010 falls at column 532 in full resolution and 266 in half.
        for (int y = 0; y < pit.getHeight(); ++y)
            for (int x = 0; x < pit.getWidth(); ++x)
                setPixel (pit, x, y, x * s + 478 < 1010 ? 0x80000000 : 0xff000000);
        renderer.currentImages["pit_supply.webp"] = pit;

        // Combination 1 is the supply pit alone, 0 no pit and 3 both.
        const auto& pitted = renderer.pittedImage (0, "heat_full_l.webp", 1);
        ASSERT_TRUE (pitted.isValid());
        // Canvas to image pixels: (990, 600) is (15, 68) at full resolution and (7, 34) at half.
        auto local = [s] (int cx, int cy) { return juce::Point<int> ((cx - 975) / s, (cy - 532) / s); };
        struct Case { int x, y; uint32_t pixel; };
        for (const Case c : { Case { 990, 600, 0xff646464 },    // under alpha 128: 200 -> 100
                              Case { 1020, 600, 0xff000000 },   // under alpha 255: 0, alpha kept
                              Case { 1100, 600, 0xffc8c8c8 },   // beside the pit
                              Case { 990, 1000, 0xffc8c8c8 } }) // below the pit
        {
            const auto p = local (c.x, c.y);
            EXPECT_EQ (pixelAt (pitted, p.x, p.y), c.pixel) << c.x << ", " << c.y << " at 1/" << s;
        }
        // The cached image keeps its pixels; the iron pit lies elsewhere.
        EXPECT_EQ (pixelAt (renderer.currentImages["heat_full_l.webp"], 15 / s, 68 / s), 0xffc8c8c8u);
        // 1 + 4 * 0 for face 0.
        EXPECT_EQ (renderer.pittedKey, 1);
        EXPECT_EQ (pixelAt (renderer.pittedImage (0, "heat_full_l.webp", 0), 15 / s, 68 / s), 0xffc8c8c8u);
    }
}

TEST_F (FacePitsTest, OneFaceAndPitCombinationAtATime)
{
    FaceRenderer renderer;
    // Holding this image keeps its pixels alive after the renderer drops them, so a rebuilt image
    // cannot land at the same address and the pointer comparisons below mean something.
    const auto first = renderer.pittedImage (2, "heat_full_l.webp", 1);
    // 1 + 4 * 2; the next keys are 3 + 4 * 2 = 11 and 3 + 4 * 4 = 19.
    EXPECT_EQ (renderer.pittedKey, 9);
    EXPECT_EQ (renderer.pittedImage (2, "heat_full_l.webp", 1).getPixelData(), first.getPixelData());

    // Another pit combination or face rebuilds.
    renderer.pittedImage (2, "heat_full_l.webp", 3);
    EXPECT_EQ (renderer.pittedKey, 11);
    // The old combination's entry is gone, not kept beside the new one.
    EXPECT_EQ (renderer.pittedImages.size(), 1u);
    EXPECT_NE (renderer.pittedImages.begin()->second.getPixelData(), first.getPixelData());
    renderer.pittedImage (4, "heat_full_l.webp", 3);
    EXPECT_EQ (renderer.pittedKey, 19);
}

TEST_F (FacePitsTest, OnlyTheTubeFacesGlowLayersArePitted)
{
    FaceRenderer renderer;
    FaceState swap;
    // Heaters, blue glow and both lifts are on at once, so both pits are open and both kinds of
    // glow layer are drawn.
    swap.heatHalf = 0.5f;
    swap.blueLeft = swap.blueRight = 0.4f;
    swap.supplyLiftFrame = 4;
    swap.ironLiftFrame = 2;
    renderer.render (swap);
    // Without this the loop below could pass over an empty map.
    ASSERT_FALSE (renderer.pittedImages.empty());
    for (const auto& entry : renderer.pittedImages)
    {
        const std::string_view name = entry.first;
        EXPECT_TRUE (name.rfind ("heat_", 0) == 0 || name.rfind ("blue_", 0) == 0) << name;
    }
    EXPECT_EQ (renderer.pittedKey, 3 + 4 * faceKeyOf (swap));
}

// A supply swap from frame 0 to 10 and back to rest, with the mask updated after every render as
// the editor does.
TEST_F (FacePitsTest, SwapImagesLiveUntilTheSwapIsOverAndTheMaskFollowed)
{
    FaceRenderer renderer;
    FaceState state;
    auto show = [&renderer] (const FaceState& s)
    {
        renderer.render (s);
        renderer.silhouetteMask (faceKeyOf (s), s.supplySize, s.ironSize, s.liftFrame, s.supplyLiftFrame, s.ironLiftFrame);
    };
    // Everything a swap loads or builds, counted over the three maps; at rest the sum must be 0.
    auto swapImages = [&renderer]
    {
        return countPrefix (renderer.currentImages, "xlift_") + countPrefix (renderer.currentImages, "pit_")
             + countPrefix (renderer.currentImages, "lever_") + countPrefix (renderer.silhouettes, "xsil_")
             + countPrefix (renderer.silhouettes, "sil_pit_") + renderer.pittedImages.size();
    };

    show (state);
    EXPECT_EQ (swapImages(), 0u);
    // The second pass shows that images dropped after the first swap come back for the next.
    for (int pass = 0; pass < 2; ++pass)
    {
        SCOPED_TRACE (pass);
        for (int frame = 0; frame <= 10; ++frame)
        {
            state.supplyLiftFrame = frame;
            show (state);
        }
        EXPECT_GT (countPrefix (renderer.currentImages, "xlift_"), 0u);
        // Just the supply is lifted, so there is one pit and one pit silhouette.
        EXPECT_EQ (countPrefix (renderer.currentImages, "pit_"), 1u);
        EXPECT_GT (countPrefix (renderer.currentImages, "lever_"), 0u);
        EXPECT_GT (countPrefix (renderer.silhouettes, "xsil_"), 0u);
        EXPECT_EQ (countPrefix (renderer.silhouettes, "sil_pit_"), 1u);
        EXPECT_FALSE (renderer.pittedImages.empty());

        // Back at rest: the frame's render keeps them (the mask still shows the swap) ...
        state.supplyLiftFrame = -1;
        renderer.render (state);
        EXPECT_GT (swapImages(), 0u);
        // ... and the mask update that follows drops them all.
        renderer.silhouetteMask (faceKeyOf (state), state.supplySize, state.ironSize, -1, -1, -1);
        EXPECT_EQ (swapImages(), 0u);
        // With the swap over, the flag and the key are back at their resting values, while the
        // plain silhouette stays cached.
        EXPECT_FALSE (renderer.swapFramesUsed);
        EXPECT_EQ (renderer.pittedKey, -1);
        EXPECT_GT (renderer.silhouettes.count ("silhouette.webp"), 0u);
    }
}

TEST_F (FacePitsTest, AResolutionSwitchKeepsTheMaskAndDropsThePits)
{
    FaceRenderer renderer;
    FaceState swap;
    swap.ironLiftFrame = 3;
    renderer.render (swap);
    // The last three arguments are the tube, supply and iron lift frames, -1 meaning not lifted.
    const auto mask = renderer.silhouetteMask (faceKeyOf (swap), swap.supplySize, swap.ironSize, -1, -1, 3);
    const auto key = renderer.maskKey;
    const auto silhouettes = renderer.silhouettes.size();
    ASSERT_FALSE (renderer.pittedImages.empty());

    // Scale 1 is half resolution and 2 is full. The darkened glow images have the old pixel size
    // and must go; the mask and its silhouettes stay.
    renderer.setHalfResolution (1);
    EXPECT_EQ (renderer.silhouetteMaskBytes, mask);
    EXPECT_EQ (renderer.maskKey, key);
    EXPECT_EQ (renderer.silhouettes.size(), silhouettes);
    EXPECT_TRUE (renderer.pittedImages.empty());
    EXPECT_EQ (renderer.pittedKey, -1);
    // The same state at half resolution asks for no new mask.
    EXPECT_EQ (renderer.silhouetteMask (faceKeyOf (swap), swap.supplySize, swap.ironSize, -1, -1, 3), mask);
}

} // namespace

/*
 * Checks how FaceRenderer keeps its loaded images and what a missing file does to a drawn face.
 * The renderer has one map for the current face and one for a single other face; the tests fill
 * them through its methods and then look straight into them. Files are taken out of the pack for
 * the length of a scope, which makes loads fail on purpose. Face keys in renderer calls are one
 * below the pack's face numbers where the two meet: key 2 reads the files of face 3.
 */
#include "stage/FacePack.h"
#include "stage/FaceRenderer.h"
#include "tests/stage/FaceImageTestSupport.h"
#include "tests/stage/FaceRenderChecks.h"
#include "tests/stage/FacePackFixture.h"

#include <gtest/gtest.h>

namespace
{

using namespace gstk::face;

class FaceImageCachesTest : public gstk::test::FacePackTest
{
};

TEST_F (FaceImageCachesTest, AFailedLoadIsCachedAsNullAndNotRetried)
{
    FaceRenderer renderer;
    {
        // The file is away until this object goes out of scope. The checks after the block depend
        // on it being back by then.
        gstk::test::MissingPackFile missing (folder, 3, "blue_l.webp");
        ASSERT_TRUE (missing.moved);
        EXPECT_FALSE (renderer.currentImage (2, "blue_l.webp").isValid());
        EXPECT_EQ (renderer.currentImages.count ("blue_l.webp"), 1u);
    }
    // The file is readable again, so a null image here can only come from the cached entry.
    EXPECT_FALSE (renderer.currentImage (2, "blue_l.webp").isValid());

    // A new renderer has no cached failure and loads the file, which proves that it really is
    // back.
    FaceRenderer fresh;
    EXPECT_TRUE (fresh.currentImage (2, "blue_l.webp").isValid());

    // Names the manifest does not list are cached as null as well.
    EXPECT_FALSE (renderer.currentImage (2, "nothing.webp").isValid());
    EXPECT_EQ (renderer.currentImages.count ("nothing.webp"), 1u);
}

TEST_F (FaceImageCachesTest, LoadImageHalvesAtHalfResolution)
{
    FaceRenderer renderer;
    const auto full = renderer.loadImage (3, "cold.webp");
    // The same renderer loads the same name again and must return the smaller size, so loadImage
    // may not answer with the image it gave before.
    renderer.halfResolution = true;
    const auto half = renderer.loadImage (3, "cold.webp");
    ASSERT_TRUE (full.isValid());
    EXPECT_EQ (full.getWidth(), 2560);
    EXPECT_EQ (half.getWidth(), 1280);
    EXPECT_EQ (half.getHeight(), 720);
    EXPECT_FALSE (renderer.loadImage (3, "nothing.webp").isValid());
}

TEST_F (FaceImageCachesTest, CurrentOtherAndStoredMaps)
{
    FaceRenderer renderer;
    // juce::Image compares by shared pixel data, not by content, so the equality checks below show
    // that a map holds this very image.
    const juce::Image a (juce::Image::ARGB, 1, 1, true), b (juce::Image::ARGB, 2, 2, true), c (juce::Image::ARGB, 3, 3, true);

    // storeImage picks its map by comparing the key with the current face, so the current face has
    // to be set first.
    renderer.makeCurrent (2);
    renderer.storeImage (2, "own.webp", a);
    EXPECT_EQ (renderer.currentImages.at ("own.webp"), a);
    EXPECT_EQ (renderer.otherFace, -1);

    renderer.storeImage (5, "next.webp", b);
    EXPECT_EQ (renderer.otherFace, 5);
    EXPECT_EQ (renderer.otherImages.at ("next.webp"), b);

    // A third key replaces the other face.
    renderer.storeImage (6, "third.webp", c);
    EXPECT_EQ (renderer.otherFace, 6);
    EXPECT_EQ (renderer.otherImages.size(), 1u);
    EXPECT_EQ (renderer.otherImages.count ("third.webp"), 1u);

    // Making the other face current takes its images over.
    renderer.makeCurrent (6);
    EXPECT_EQ (renderer.currentFace, 6);
    EXPECT_EQ (renderer.currentImages.size(), 1u);
    EXPECT_EQ (renderer.currentImages.at ("third.webp"), c);
    EXPECT_TRUE (renderer.otherImages.empty());
    EXPECT_EQ (renderer.otherFace, -1);

    // Any other face starts empty.
    renderer.makeCurrent (1);
    EXPECT_TRUE (renderer.currentImages.empty());
    // Repeating the call for the face that is already current keeps it current.
    renderer.makeCurrent (1);
    EXPECT_EQ (renderer.currentFace, 1);

    // turnImage fills the other face, or the current one for the current key.
    EXPECT_TRUE (renderer.turnImage (0, "cold.webp").isValid());
    EXPECT_EQ (renderer.otherFace, 0);
    EXPECT_EQ (renderer.otherImages.count ("cold.webp"), 1u);
    EXPECT_TRUE (renderer.turnImage (1, "cold.webp").isValid());
    EXPECT_EQ (renderer.currentImages.count ("cold.webp"), 1u);

    // Clearing drops the images and the key together; a key left behind would claim a face with no
    // images.
    renderer.clearOtherFace();
    EXPECT_TRUE (renderer.otherImages.empty());
    EXPECT_EQ (renderer.otherFace, -1);
}

TEST_F (FaceImageCachesTest, EvictCurrentErasesByPrefix)
{
    FaceRenderer renderer;
    renderer.makeCurrent (2);
    // The last two names are near misses: "lift_f00.webp" has the text of a prefix without its
    // leading x, and "xl" is shorter than either prefix.
    for (const char* name : { "xlift_supply_S_f00.webp", "xsil_iron_M_f03.webp", "cold.webp", "lift_f00.webp", "xl" })
        renderer.storeImage (2, name, juce::Image (juce::Image::ARGB, 1, 1, true));
    renderer.evictCurrent ({ "xlift_", "xsil_" });
    std::vector<std::string> left;
    for (const auto& [name, image] : renderer.currentImages)
        left.push_back (name);
    EXPECT_EQ (left, (std::vector<std::string> { "cold.webp", "lift_f00.webp", "xl" }));
}

TEST_F (FaceImageCachesTest, MissingLayerFileLeavesThatLayerOut)
{
    // The output transformer's XL size layer of the default face, gone from the installed copy:
    // the face is drawn as if that layer were not in the stack.
    FaceState state;
    state.powerOn = 0;
    state.heatFull = 0.0f;

    FaceRenderer renderer;
    {
        gstk::test::MissingPackFile missing (folder, 3, "size_iron_XL.webp");
        ASSERT_TRUE (missing.moved);
        renderer.render (state);
    }
    // at() throws when the name is absent, so this also requires that the render cached the failed
    // load as a null entry.
    EXPECT_FALSE (renderer.currentImages.at ("size_iron_XL.webp").isValid());

    // The same stack without that layer, drawn by hand.
    FaceRenderer reference;
    // The reference starts as a transparent canvas of full size and gets the layers in the order
    // buildLayers returns them.
    juce::Image expected (juce::Image::ARGB, 2560, 1440, true);
    for (const auto& layer : buildLayers (state))
    {
        if (isKind (layer, LayerKind::sizeIron))
            continue;
        auto clip = canvasBounds();
        reference.drawLayer (expected, layer, 2, clip, {});
    }
    // No pixel may differ: the missing layer must not disturb those above or below it.
    EXPECT_EQ (gstk::test::pixelsBeyond (renderer.faceImage, expected, nullptr), 0);
    // The file is listed in the manifest, so its absence marks the pack as damaged even though the
    // face was drawn.
    EXPECT_EQ (facePackStatus(), FacePackStatus::Damaged);
}

} // namespace

/*
 * Renders single ships from a temporary copy of the face pack and checks how sprite, glow and
 * engine plumes come together in one image. Each test builds its view by hand, and render loads
 * the pictures it needs and keeps them, with the nozzles, in the ShipSprite. Some tests empty the
 * nozzles between two renders to see the sprite without plumes. Mode 1 works at half the canvas
 * resolution and mode 2 at full. The pack is shared by the whole test program, so a test that
 * damages a file has to put it back.
 */
#include "stage/ShipSprite.h"
#include "stage/FacePack.h"
#include "tests/stage/PackHome.h"
#include "tests/stage/PixelBytes.h"

#include <gtest/gtest.h>

#include <fstream>

namespace
{

using gstk::ShipFleet;
using gstk::ShipSprite;
using gstk::test::pixelAt;

class ShipSprites : public testing::Test
{
protected:
    // The first call installs the pack; later calls return the same folder.
    void SetUp() override { gstk::test::packFolder(); }

    // A pass of the given ship, standing at (x, y) full-resolution canvas pixels.
    static ShipFleet::PassView viewOf (int type, int variant, bool leftToRight, int size, float x, float y)
    {
        ShipFleet::PassView view;
        view.visible = true;
        view.pass.type = type;
        view.pass.variant = variant;
        view.pass.leftToRight = leftToRight;
        view.pass.size = size;
        view.pass.large = size == 200 || size == 400;
        // A fixed seed lets the tests foretell the seeds of the single plumes.
        view.pass.plumeSeed = 77;
        view.x = x;
        view.y = y;
        view.brightness = 1.0f;
        return view;
    }

    // Overwrites a pack file with bytes of the same size (so the manifest check passes) and gives
    // back the original bytes.
    static std::string corrupt (const std::string& relative)
    {
        const auto path = gstk::test::packFolder() / relative;
        std::ifstream in (path, std::ios::binary);
        std::string original ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
        // The temporary stream closes at the end of the statement, so the bytes are written before
        // the next render reads the file.
        std::ofstream (path, std::ios::binary | std::ios::trunc) << std::string (original.size(), 'x');
        return original;
    }

    // Takes the bytes that corrupt returned; without this call, later tests would find the damaged
    // file.
    static void restore (const std::string& relative, const std::string& bytes)
    {
        std::ofstream (gstk::test::packFolder() / relative, std::ios::binary | std::ios::trunc) << bytes;
    }
};

TEST_F (ShipSprites, NozzlesLeaveOutNearDuplicates)
{
    const auto ks31 = gstk::nozzlesFor ("ks31_r_400");
    ASSERT_EQ (ks31.size(), 2u);
    EXPECT_EQ (ks31[0].name, "nozzle_ks31_r_400_0");
    EXPECT_EQ (ks31[1].name, "nozzle_ks31_r_400_1");

    for (int type = 0; type < 3; ++type)
        for (int variant = 0; variant < gstk::shipTypes[static_cast<std::size_t> (type)].count; ++variant)
            for (const bool right : { true, false })
                for (const int size : gstk::shipSizes)
                {
                    const auto stem = gstk::spriteStem (type, variant, right, size);
                    // Type 2 in variant 0 has four nozzles in both directions and at each size;
                    // the other ships have two.
                    EXPECT_EQ (gstk::nozzlesFor (stem).size(), type == 2 && variant == 0 ? 4u : 2u) << stem;
                }
    // An unknown stem gives an empty list, not an error.
    EXPECT_TRUE (gstk::nozzlesFor ("ks31_r_401").empty());
}

TEST_F (ShipSprites, MainEnginePlumesReachAboutTwoHundredTwentyPixels)
{
    const auto view = viewOf (0, 0, true, 400, 500.0f, 300.0f);
    const auto plumes = gstk::makePlumes (view, gstk::nozzlesFor ("ks31_r_400"), 500.0f, 300.0f, 1, 2.0);
    ASSERT_EQ (plumes.size(), 2u);
    // The flicker at the same seed and time is divided out to get at the steady length.
    const auto flicker = gstk::plumeFlicker (plumes[0].seed, 2.0).first;
    EXPECT_NEAR (plumes[0].geometry().length / flicker, 220.0f, 0.5f);
    EXPECT_LT (plumes[1].geometry().length / gstk::plumeFlicker (plumes[1].seed, 2.0).first, 200.0f);
    // Each nozzle takes the pass seed times 31 plus its index, here 2387 and 2388, so the flames
    // of one ship do not flicker in step.
    EXPECT_EQ (plumes[0].seed, 77u * 31u);
    EXPECT_EQ (plumes[1].seed, 77u * 31u + 1u);
    EXPECT_FLOAT_EQ (plumes[0].x, 508.5f);
    EXPECT_FLOAT_EQ (plumes[0].y, 345.5f);

    // A divisor of 2 halves the nozzle's offset, radius and size: the offset of 8.5 becomes 4.25,
    // which added to 250 gives 254.25.
    const auto half = gstk::makePlumes (view, gstk::nozzlesFor ("ks31_r_400"), 250.0f, 150.0f, 2, 2.0);
    EXPECT_FLOAT_EQ (half[0].x, 254.25f);
    EXPECT_FLOAT_EQ (half[0].radius, 5.5f);
    EXPECT_FLOAT_EQ (half[0].size, 200.0f);
}

TEST_F (ShipSprites, RenderPlacesTheSpriteWithItsPlumes)
{
    for (const int mode : { 2, 1 })
    {
        // Canvas pixels for one pixel of the result.
        const int k = mode == 1 ? 2 : 1;
        ShipSprite sprite;
        const auto view = viewOf (0, 0, true, 400, 1000.0f, 400.0f);
        const auto* result = sprite.render (view, view.pass.start + 1.0, mode, 1180);
        ASSERT_NE (result, nullptr);
        ASSERT_TRUE (result->image.isValid()) << mode;
        EXPECT_EQ (sprite.stem, "ks31_r_400");
        EXPECT_EQ (sprite.sprite.getWidth(), 408 / k);
        EXPECT_EQ (sprite.nozzles.size(), 2u);
        // The image is cut to the bounds, so its pixel (0, 0) lies at the bounds' top left corner
        // on the canvas.
        EXPECT_EQ (result->image.getBounds(), result->bounds.withZeroOrigin());
        // The sprite's box plus the plumes trailing to the left.
        EXPECT_LT (result->bounds.getX(), (1000 - 150) / k);
        EXPECT_GE (result->bounds.getRight(), (1000 + 408) / k);
        EXPECT_LE (result->bounds.getY(), 400 / k);

        // The body has to bring fully opaque pixels and its edges partly transparent ones.
        bool opaque = false, partial = false;
        for (int y = 0; y < result->image.getHeight(); ++y)
            for (int x = 0; x < result->image.getWidth(); ++x)
            {
                const int a = pixelAt (result->image, x, y).a;
                opaque = opaque || a == 255;
                partial = partial || (a > 0 && a < 255);
            }
        EXPECT_TRUE (opaque && partial) << mode;
        EXPECT_EQ (pixelAt (result->image, 0, 0).a, 0) << "plume light only, no body";
    }
}

TEST_F (ShipSprites, TheSpriteIsResampledAtItsSubPixelPlace)
{
    for (const int mode : { 2, 1 })
    {
        // The fractional position forces real blending between neighbouring sprite pixels.
        const auto view = viewOf (1, 0, false, 200, 901.3f, 317.6f);
        ShipSprite sprite;
        sprite.render (view, 1.0, mode, 1180);
        // The first render has loaded the pictures and nozzles. The second is for the same ship
        // and must not load the nozzles again, or the plumes would be back.
        sprite.nozzles.clear(); // the sprite and its glow alone
        const auto* result = sprite.render (view, 1.0, mode, 1180);
        ASSERT_TRUE (result->image.isValid());
        ASSERT_TRUE (sprite.glow.isValid());

        const float k = mode == 1 ? 2.0f : 1.0f, x = view.x / k, y = view.y / k;
        const float b = view.brightness;
        for (int j = result->bounds.getY(); j < result->bounds.getBottom(); ++j)
            for (int i = result->bounds.getX(); i < result->bounds.getRight(); ++i)
            {
                // The sample point is the pixel's offset from the ship: with x = 901.3, pixel 902
                // reads at 0.7, which is 0.3 of sprite column 0 and 0.7 of column 1.
                const auto sp = gstk::sampleBilinear (sprite.sprite, static_cast<float> (i) - x, static_cast<float> (j) - y);
                const auto gl = gstk::sampleBilinear (sprite.glow, static_cast<float> (i) - x, static_cast<float> (j) - y);
                gstk::test::Rgba expected;
                if (sp[3] > 0 || gl[0] + gl[1] + gl[2] > 0)
                {
                    const auto channel = [&] (int c) {
                        // The sprite is dimmed to 0.9 and the glow added on top, over an empty
                        // background: 200 with a glow of 30 at brightness 1 gives 210.
                        const float v = 0.0f * (1.0f - sp[3] / 255.0f) + sp[static_cast<std::size_t> (c)] * 0.9f * b
                                        + gl[static_cast<std::size_t> (c)] * b + 0.5f;
                        return static_cast<int> (std::min (std::floor (v), 255.0f));
                    };
                    // Alpha comes from the sprite alone; neither glow nor brightness changes it.
                    expected = { channel (0), channel (1), channel (2), static_cast<int> (std::min (std::floor (sp[3] + 0.5f), 255.0f)) };
                }
                ASSERT_EQ (pixelAt (result->image, i - result->bounds.getX(), j - result->bounds.getY()), expected)
                    << mode << ": " << i << ", " << j;
            }
    }
}

TEST_F (ShipSprites, RenderKeepsOutOfTheHeaderAndTheFace)
{
    struct Case
    {
        const char* name;
        int mode, skyLimit;
        float y;
        int top, bottom; // expected cut, or −1 where the ship shows whole
        bool drawn;
    };
    // The header ends at 100 canvas pixels, or 50 at half resolution. The sky limit is halved and
    // rounded down, so 1157 becomes 578. At y = -400 the ship is wholly above the sky and nothing
    // is drawn.
    const Case cases[] { { "into the header band", 2, 1180, 80.0f, 100, -1, true },
                         { "into the header band, half", 1, 1180, 80.0f, 50, -1, true },
                         { "above the sky", 2, 1180, -400.0f, 0, 0, false },
                         { "below the strip view's sky", 2, 1157, 1130.0f, -1, 1157, true },
                         { "below the strip view's sky, half", 1, 1157, 1130.0f, -1, 578, true },
                         { "below the amp view's sky", 1, 1180, 1130.0f, -1, 590, true } };
    for (const auto& c : cases)
    {
        ShipSprite sprite;
        const auto view = viewOf (0, 0, true, 400, 1000.0f, c.y);
        const auto* result = sprite.render (view, 1.0, c.mode, c.skyLimit);
        EXPECT_EQ (result->image.isValid(), c.drawn) << c.name;
        EXPECT_EQ (result->bounds.isEmpty(), ! c.drawn) << c.name;
        if (c.drawn && c.top >= 0)
        {
            EXPECT_EQ (result->bounds.getY(), c.top) << c.name;
        }
        if (c.drawn && c.bottom >= 0)
        {
            EXPECT_EQ (result->bounds.getBottom(), c.bottom) << c.name;
        }
    }

    ShipSprite sprite;
    auto hidden = viewOf (0, 0, true, 400, 1000.0f, 400.0f);
    hidden.visible = false;
    // A hidden ship still returns a result, only with a null image.
    EXPECT_TRUE (sprite.render (hidden, 1.0, 2, 1180)->image.isNull());
}

TEST_F (ShipSprites, ADamagedSpriteIsNotDrawnAndIsTriedAgain)
{
    const std::string file = "ships/ks207_black_r_200.webp";
    const auto view = viewOf (1, 0, true, 200, 800.0f, 300.0f);
    const auto original = corrupt (file);
    ShipSprite sprite;
    const auto* broken = sprite.render (view, 1.0, 2, 1180);
    EXPECT_TRUE (broken->image.isNull());
    EXPECT_TRUE (broken->bounds.isEmpty());
    // The failed picture is not kept, which is what lets the next render try the file again.
    EXPECT_TRUE (sprite.sprite.isNull());

    restore (file, original);
    EXPECT_TRUE (sprite.render (view, 1.1, 2, 1180)->image.isValid()) << "the next render loads it again";
    EXPECT_EQ (gstk::face::facePackStatus(), gstk::face::FacePackStatus::Ok) << "a bad picture is no damaged pack";
}

TEST_F (ShipSprites, AMissingGlowIsDrawnWithout)
{
    const std::string file = "ships/ks207_r_110_glow.webp";
    const auto view = viewOf (1, 0, true, 110, 800.0f, 300.0f);
    ShipSprite withGlow;
    // The reference picture has to be rendered before the glow file is damaged.
    const auto glowing = withGlow.render (view, 1.0, 2, 1180)->image;
    ASSERT_TRUE (withGlow.glow.isValid());

    const auto original = corrupt (file);
    ShipSprite sprite;
    const auto* plain = sprite.render (view, 1.0, 2, 1180);
    // Restored ahead of the assertions, because a failing ASSERT leaves the test at once and the
    // file would stay damaged.
    restore (file, original);
    EXPECT_TRUE (sprite.glow.isNull());
    ASSERT_TRUE (plain->image.isValid());
    // The bounds do not depend on whether the glow could be loaded, which also lets the two images
    // be compared pixel by pixel.
    EXPECT_EQ (plain->bounds, withGlow.result.bounds);
    EXPECT_NE (gstk::test::firstDifference (plain->image, glowing), juce::Point<int> (-1, -1)) << "the glow adds light";
}

TEST_F (ShipSprites, OnlyTheAluminiumShipHidesItsPlumes)
{
    for (int type = 0; type < 3; ++type)
        for (int variant = 0; variant < gstk::shipTypes[static_cast<std::size_t> (type)].count; ++variant)
            for (const bool right : { true, false })
            {
                const auto view = viewOf (type, variant, right, 400, 1000.0f, 400.0f);
                ShipSprite sprite;
                // Copies of a juce::Image share their pixels, so the comparison needs the next
                // render to draw into a new image.
                const auto withPlumes = sprite.render (view, 1.0, 2, 1180)->image;
                // Copied because the second render replaces the result and its smaller bounds.
                const auto bounds = sprite.result.bounds;
                ASSERT_TRUE (withPlumes.isValid());
                sprite.nozzles.clear();
                const auto bare = sprite.render (view, 1.0, 2, 1180)->image;

                // Compare the sprite's opaque pixels (the bare render is the sprite's box only).
                const auto spriteBox = sprite.result.bounds.getIntersection (bounds);
                // Counts opaque body pixels that the plumes change; none means the plumes lie
                // behind the ship.
                int covered = 0;
                for (int y = spriteBox.getY(); y < spriteBox.getBottom(); ++y)
                    for (int x = spriteBox.getX(); x < spriteBox.getRight(); ++x)
                    {
                        // The two images have different origins, so each is addressed relative to
                        // its own bounds.
                        const auto b = pixelAt (bare, x - sprite.result.bounds.getX(), y - sprite.result.bounds.getY());
                        // A partly transparent pixel would let even a plume behind the ship show
                        // through, so it proves nothing here.
                        if (b.a != 255)
                            continue;
                        covered += ! (pixelAt (withPlumes, x - bounds.getX(), y - bounds.getY()) == b);
                    }
                const bool behind = type == 2 && variant == 0;
                EXPECT_EQ (covered == 0, behind) << gstk::spriteStem (type, variant, right, 400) << " " << covered;
            }
}

} // namespace

/*
 * Checks the backdrop with the real files of the face pack instead of a synthetic sky. The frames
 * start with an empty sky, so render has to load and build it. One test compares the built sky
 * with the bare sky image at both resolutions; the other overwrites the sky file, renders,
 * restores it and renders again with the same backdrop. The second test changes a file in the pack
 * folder, so it has to put the original bytes back.
 */
#include "stage/Backdrop.h"
#include "stage/BackdropSky.h"
#include "stage/FaceImage.h"
#include "stage/FacePack.h"
#include "tests/stage/BackdropFixture.h"
#include "tests/stage/PackHome.h"

#include <gtest/gtest.h>

#include <fstream>

namespace
{

// A file that can't be loaded gives a null image, so callers check isValid() before they read
// pixels.
juce::Image packImage (std::string_view name)
{
    juce::MemoryBlock bytes;
    if (! gstk::face::loadFaceFile (0, name, bytes))
        return {};
    return gstk::face::decodeFaceImage (0, name, bytes.getData(), bytes.getSize());
}

class BackdropOnThePack : public testing::Test
{
protected:
    void SetUp() override { gstk::test::packFolder(); }
};

TEST_F (BackdropOnThePack, TheSkyIsBuiltWithItsPlanetAtBothResolutions)
{
    const auto skyImage = packImage ("sky_a.webp");
    ASSERT_TRUE (skyImage.isValid());
    const auto bare = gstk::skyPixels (skyImage, 2560, 1440);
    const auto* row = gstk::face::findLayoutItem (gstk::face::faceLayouts[0], "planet_cover.webp");
    ASSERT_NE (row, nullptr);
    const auto cover = packImage ("planet_cover.webp");
    ASSERT_TRUE (cover.isValid());

    for (const int s : { 1, 2 })
    {
        const gstk::test::BackdropFrame frame (s);
        auto backdrop = frame.backdrop (false);
        EXPECT_EQ (backdrop.render (frame.request).size(), 1u);
        ASSERT_EQ (backdrop.sky.size(), static_cast<std::size_t> (frame.width() * frame.height() * 3)) << s;
        EXPECT_TRUE (backdrop.skyLayerActive);

        // Where the cover is full the sky shows the planet; far from it the bare sky.
        int planet = 0, differ = 0;
        // Sampling each ninth pixel both ways is enough for the counts below and keeps the loop
        // short.
        for (int v = 0; v < row->h; v += 9)
            for (int u = 0; u < row->w; u += 9)
            {
                if (gstk::test::pixelAt (cover, u, v).r != 255)
                    continue;
                ++planet;
                const int x = (row->x + u) / s, y = (row->y + v) / s;
                const auto i = static_cast<std::size_t> (y * frame.width() + x) * 3;
                // The bare sky is always full size, so the scaled position is multiplied back.
                // With s = 2, canvas column 1001 becomes 500 in the frame and 1000 here.
                const auto j = static_cast<std::size_t> (((y * s) * 2560 + x * s)) * 3;
                // A point counts once if its red or blue byte differs from the bare sky.
                differ += backdrop.sky[i] != bare[j] || backdrop.sky[i + 2] != bare[j + 2];
            }
        EXPECT_GT (planet, 100);
        // Just over half must differ, because a planet pixel may happen to match the sky behind
        // it.
        EXPECT_GT (differ, planet / 2) << s;
        const auto far = static_cast<std::size_t> ((100 / s) * frame.width() + 2400 / s) * 3;
        EXPECT_NEAR (backdrop.sky[far], bare[static_cast<std::size_t> (100 * 2560 + 2400) * 3], 1) << s;

        // The tiles are opaque sky where the face is transparent.
        EXPECT_EQ (gstk::test::pixelAt (backdrop.toImage(), 2400 / s, 100 / s).a, 255);
    }
}

TEST_F (BackdropOnThePack, ADamagedSkyLeavesTheFaceAloneUntilItCanBeRead)
{
    const auto path = gstk::test::packFolder() / "shared" / "sky_a.webp";
    std::string original;
    {
        std::ifstream in (path, std::ios::binary);
        original.assign ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
    }
    // The length stays the same and only the content becomes unreadable. The temporary stream
    // closes at the end of the statement, so the bytes are on file before the render.
    std::ofstream (path, std::ios::binary | std::ios::trunc) << std::string (original.size(), '#');

    gstk::test::BackdropFrame frame (2);
    const auto ship = gstk::test::solidSprite ({ 100, 150, 50, 20 }, { 250, 250, 250, 255 });
    frame.request.upperShip = &ship;
    auto backdrop = frame.backdrop (false);
    backdrop.render (frame.request);
    EXPECT_TRUE (backdrop.sky.empty());
    EXPECT_EQ (gstk::test::pixelAt (backdrop.toImage(), 110, 155), (gstk::test::Rgba { 0, 0, 0, 255 }))
        << "no sky: the ship is not laid either";

    // The checks above don't end the test when they fail, so the pack file is restored in that
    // case too.
    std::ofstream (path, std::ios::binary | std::ios::trunc) << original;
    const std::vector<juce::Rectangle<int>> everything { { 0, 0, 2560, 1440 } };
    EXPECT_EQ (backdrop.render (frame.request), everything) << "the sky arrives: everything is composed again";
    EXPECT_FALSE (backdrop.sky.empty());
    EXPECT_EQ (gstk::test::pixelAt (backdrop.toImage(), 110, 155), (gstk::test::Rgba { 250, 250, 250, 255 }));
}

} // namespace

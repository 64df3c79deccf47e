#include "stage/Backdrop.h"
#include "stage/BackdropSky.h"
#include "stage/CellMasks.h"
#include "stage/FaceSilhouettes.h"
#include "tests/stage/BackdropFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <random>

namespace
{

using gstk::test::BackdropFrame;
using gstk::test::pixelAt;
using gstk::test::Rgba;
using gstk::test::setPixel;

juce::Image filled (int w, int h, Rgba colour)
{
    juce::Image image (juce::Image::ARGB, w, h, false, juce::SoftwareImageType());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            setPixel (image, x, y, colour);
    return image;
}

TEST (SkyLayers, TheSkyIsTakenAtFiftyFivePercent)
{
    auto image = filled (3, 2, { 200, 255, 0, 255 });
    setPixel (image, 2, 1, { 1, 2, 3, 255 });
    const auto sky = gstk::skyPixels (image, 3, 2);
    ASSERT_EQ (sky.size(), 18u);
    EXPECT_EQ (sky[0], 110);
    EXPECT_EQ (sky[1], 140);
    EXPECT_EQ (sky[2], 0);
    EXPECT_EQ (sky[15], 1); // 0.55 rounds up
    EXPECT_EQ (sky[16], 1);
    EXPECT_EQ (sky[17], 2);
    EXPECT_TRUE (gstk::skyPixels (image, 4, 2).empty()) << "a picture smaller than the canvas gives no sky";
}

TEST (SkyLayers, ThePlanetIsLaidOnlyInsideAllFourImages)
{
    auto sky = filled (8, 6, { 100, 100, 100, 255 });
    auto cover = filled (4, 3, { 255, 0, 0, 255 });
    setPixel (cover, 1, 0, { 0, 0, 0, 255 });
    setPixel (cover, 2, 0, { 128, 0, 0, 255 });
    const auto skybg = filled (5, 3, { 20, 40, 60, 255 });
    const auto light = filled (4, 2, { 50, 0, 250, 255 }); // one row short
    gstk::layPlanet (sky, cover, skybg, light, { 2, 1, 5, 4 });

    EXPECT_EQ (pixelAt (sky, 2, 1), (Rgba { 40, 40, 160, 255 })) << "planet plus light";
    EXPECT_EQ (pixelAt (sky, 3, 1), (Rgba { 120, 100, 200, 255 })) << "sky plus light";
    // a = 128/255: 20a + 100(1 − a) + 20 = 79.84...
    EXPECT_EQ (pixelAt (sky, 4, 1), (Rgba { 80, 70, 180, 255 }));
    EXPECT_EQ (pixelAt (sky, 5, 2), (Rgba { 40, 40, 160, 255 }));
    EXPECT_EQ (pixelAt (sky, 6, 1), (Rgba { 100, 100, 100, 255 })) << "beyond the cover and the light";
    EXPECT_EQ (pixelAt (sky, 2, 3), (Rgba { 100, 100, 100, 255 })) << "below the light";
    EXPECT_EQ (pixelAt (sky, 1, 1), (Rgba { 100, 100, 100, 255 })) << "left of the row";
}

TEST (SkyLayers, PanelCellsAreTheColouredOnesWidenedByAPixel)
{
    juce::Image panel (juce::Image::ARGB, 1280, 590, true, juce::SoftwareImageType());
    setPixel (panel, 16, 0, { 255, 0, 0, 0 });
    setPixel (panel, 703, 589, { 0, 0, 1, 255 });
    setPixel (panel, 900, 300, { 0, 0, 0, 255 }); // black light: nothing
    auto cells = gstk::face::opaqueCellsHalf (panel);
    ASSERT_EQ (cells.size(), 80u * 37u);
    std::vector<uint8_t> expected (80 * 37, 0);
    expected[0] = expected[1] = 1;                      // x 16 lies in columns −1..16 and 15..32
    expected[36 * 80 + 43] = expected[36 * 80 + 44] = 1; // x 703 in cells 43 and 44, row 1178 in the last cell row
    EXPECT_EQ (cells, expected);

    const juce::Image small (juce::Image::ARGB, 1279, 590, true);
    const auto none = gstk::face::opaqueCellsHalf (small);
    EXPECT_EQ (std::count (none.begin(), none.end(), 1), 0);
}

TEST (SkyLayers, PanelEdgeWeight)
{
    const std::pair<int, int> cases[] { { 0, 256 }, { 1171, 256 }, { 1172, 227 }, { 1179, 28 }, { 1180, 0 }, { 1300, -3413 } };
    for (const auto& [row, weight] : cases)
        EXPECT_EQ (gstk::panelEdgeWeight (row), weight) << row;
}

TEST (SkyLayers, VisibilityFadesTowardsTheSkyBottom)
{
    BackdropFrame frame (1);
    std::fill (frame.mask.begin(), frame.mask.end(), uint8_t { 0 });
    auto backdrop = frame.backdrop();
    backdrop.render (frame.request);
    const auto at = [&] (int x, int y) { return backdrop.skyVisibility[static_cast<std::size_t> (y * 2560 + x)]; };
    EXPECT_EQ (at (5, 1099), 255);
    EXPECT_EQ (at (5, 1139), 129);
    EXPECT_EQ (at (5, 1179), 2);
    EXPECT_EQ (backdrop.skyVisibility.size(), 2560u * 1180u);

    // Without a horizon fade the visibility is exactly what the mask leaves.
    std::mt19937 random (3);
    for (auto& m : frame.mask)
        m = static_cast<uint8_t> (random());
    frame.request.skyBottom = 1440;
    backdrop.render (frame.request);
    ASSERT_EQ (backdrop.skyVisibility.size(), frame.mask.size());
    for (std::size_t i = 0; i < frame.mask.size(); i += 997)
        ASSERT_EQ (backdrop.skyVisibility[i], 255 - frame.mask[i]) << i;
}

TEST (SkyLayers, SkyLightIsTheSkyScaledByItsVisibility)
{
    for (const int s : { 1, 2 })
    {
        BackdropFrame frame (s);
        std::mt19937 random (9);
        for (auto& m : frame.mask)
            m = static_cast<uint8_t> (random());
        auto backdrop = frame.backdrop();
        for (auto& v : backdrop.sky)
            v = static_cast<uint8_t> (random());
        backdrop.render (frame.request);
        const int w = frame.width();
        for (int y = 0; y < 1000 / s; y += 7)
            for (int x = 0; x < w; x += 3)
            {
                const auto i = static_cast<std::size_t> (y * w + x);
                const int a = backdrop.skyVisibility[i];
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ (backdrop.skyLight[i * 4 + static_cast<std::size_t> (c)], (backdrop.sky[i * 3 + static_cast<std::size_t> (c)] * a + 127) / 255)
                        << s << ": " << x << ", " << y;
            }
    }
}

TEST (SkyLayers, AFullyCoveringFaceShowsNoSkyStarShipOrGlow)
{
    BackdropFrame frame (1);
    std::fill (frame.mask.begin(), frame.mask.end(), uint8_t { 255 });
    juce::Image spectrum = filled (1280, 590, { 200, 200, 200, 255 });
    const auto star = gstk::test::solidSprite ({ 400, 400, 50, 50 }, { 200, 200, 200, 0 });
    const auto ship = gstk::test::solidSprite ({ 420, 410, 50, 50 }, { 200, 100, 0, 255 });
    frame.request.spectrum = &spectrum;
    frame.request.star = &star;
    frame.request.upperShip = &ship;
    auto backdrop = frame.backdrop();
    backdrop.render (frame.request);
    for (const auto& [x, y] : { std::pair { 425, 415 }, std::pair { 401, 401 }, std::pair { 1000, 200 } })
    {
        const auto* light = &backdrop.skyLight[static_cast<std::size_t> (y * 2560 + x) * 4];
        EXPECT_EQ (light[0] + light[1] + light[2], 0) << x << ", " << y;
        EXPECT_EQ (pixelAt (backdrop.toImage(), x, y), (Rgba { 0, 0, 0, 255 })) << "the transparent face over nothing";
    }
}

TEST (SkyLayers, AStarAddsItsLightScaledByTheVisibility)
{
    BackdropFrame frame (1);
    std::fill (frame.mask.begin(), frame.mask.begin() + 1000 * 2560, uint8_t { 127 }); // visibility 128
    const auto star = gstk::test::solidSprite ({ 400, 400, 8, 8 }, { 200, 100, 1, 0 });
    frame.request.star = &star;
    auto backdrop = frame.backdrop (true, 0, 0, 0);
    backdrop.render (frame.request);
    const auto* light = &backdrop.skyLight[static_cast<std::size_t> (403 * 2560 + 403) * 4];
    EXPECT_EQ (light[0], 100);
    EXPECT_EQ (light[1], 50);
    EXPECT_EQ (light[2], 1);
    EXPECT_EQ (light[3], 0) << "no ship here";
    EXPECT_EQ (pixelAt (backdrop.toImage(), 403, 403), (Rgba { 100, 50, 1, 255 }));
}

TEST (SkyLayers, ShipsCoverTheSkyLowerFirstScaledByTheVisibility)
{
    BackdropFrame frame (1);
    std::fill (frame.mask.begin(), frame.mask.begin() + 1000 * 2560, uint8_t { 127 }); // visibility 128
    const auto lower = gstk::test::solidSprite ({ 500, 300, 40, 10 }, { 200, 0, 0, 255 });
    const auto upper = gstk::test::solidSprite ({ 520, 300, 40, 10 }, { 80, 0, 0, 128 });
    frame.request.lowerShip = &lower;
    frame.request.upperShip = &upper;
    auto backdrop = frame.backdrop (true, 100, 0, 0);
    backdrop.render (frame.request);
    const auto red = [&] (int x) { return backdrop.skyLight[static_cast<std::size_t> (305 * 2560 + x) * 4]; };
    const auto flag = [&] (int x) { return backdrop.skyLight[static_cast<std::size_t> (305 * 2560 + x) * 4 + 3]; };
    EXPECT_EQ (red (490), 50) << "the sky alone";
    EXPECT_EQ (flag (490), 0);
    EXPECT_EQ (red (510), 125) << "the opaque lower ship";
    EXPECT_EQ (red (530), 134) << "the upper ship over the lower one";
    EXPECT_EQ (red (550), 77) << "the upper ship over the sky";
    EXPECT_EQ (flag (510), 1);
    EXPECT_EQ (flag (550), 1);
}

// The sky-light layer written out pixel by pixel: sky, glow under the ships, grid, star, lower and
// upper ship. Random pictures, ships that overlap each other, a star and an odd move, so that
// every layer meets rows and spans that start and end at odd columns.
struct LayerOracle
{
    const gstk::Backdrop& b;
    const std::vector<uint8_t>& fullMask;
    const juce::Image &spectrum, &grid;
    const gstk::SpriteImage &star, &lower, &upper;

    int mask (int x, int y) const
    {
        if (! b.halfResolution)
            return fullMask[static_cast<std::size_t> (y * 2560 + x)];
        const auto at = [&] (int u, int v) { return fullMask[static_cast<std::size_t> (v * 2560 + u)]; };
        return (at (2 * x, 2 * y) + at (2 * x + 1, 2 * y) + at (2 * x, 2 * y + 1) + at (2 * x + 1, 2 * y + 1) + 2) >> 2;
    }

    std::array<int, 4> at (int x, int y) const
    {
        const int s = b.halfResolution ? 2 : 1, yF = y * s;
        const int W = gstk::panelEdgeWeight (yF), L = W * b.spectrumLevel / 256;
        const int h = 255 - mask (x, y);
        const int a = b.skyVisibility[static_cast<std::size_t> (y * b.width + x)];
        const auto inside = [&] (const gstk::SpriteImage& sprite) { return sprite.bounds.contains (x, y); };
        int c[3] = { 0, 0, 0 };
        int flag = 0;
        if (a > 0)
        {
            for (int ch = 0; ch < 3; ++ch)
                c[ch] = (b.sky[static_cast<std::size_t> (y * b.width + x) * 3 + static_cast<std::size_t> (ch)] * a + 127) / 255;
            flag = inside (upper) || inside (lower) ? 1 : 0;
        }
        if (flag == 1 && h > 0 && yF < 1180 && W > 0 && L > 0)
        {
            const auto colour = [&] (int ch) {
                if (s == 2)
                    return channelOf (pixelAt (spectrum, x, y), ch);
                const int r0 = y / 2, r1 = y % 2 == 1 ? std::min (r0 + 1, 589) : std::max (r0 - 1, 0);
                const auto V = [&] (int col) {
                    return 3 * channelOf (pixelAt (spectrum, col, r0), ch) + channelOf (pixelAt (spectrum, col, r1), ch);
                };
                const int c0 = x / 2, n = x % 2 == 1 ? std::min (c0 + 1, 1279) : std::max (c0 - 1, 0);
                return (3 * V (c0) + V (n) + 8) >> 4;
            };
            for (int ch = 0; ch < 3; ++ch)
                c[ch] += (colour (ch) * h * L + 32640) / 65280;
        }
        const auto g = pixelAt (grid, (x * s) / 2, yF / 2);
        if (yF < 1180 && W > 0 && h > 0 && g.a > 0)
            for (int ch = 0; ch < 3; ++ch)
                c[ch] += (channelOf (g, ch) * h * W + 32640) / 65280;
        if (a > 0)
        {
            if (inside (star))
                for (int ch = 0; ch < 3; ++ch)
                    c[ch] += (channelOf (spritePixel (star, x, y), ch) * a + 127) / 255;
            for (const auto* ship : { &lower, &upper })
                if (inside (*ship))
                {
                    const auto p = spritePixel (*ship, x, y);
                    const int covered = (p.a * a + 127) / 255;
                    for (int ch = 0; ch < 3; ++ch)
                        c[ch] = (channelOf (p, ch) * a + 127) / 255 + (std::min (c[ch], 255) * (255 - covered) + 127) / 255;
                }
        }
        return { std::min (c[0], 255), std::min (c[1], 255), std::min (c[2], 255), flag };
    }

    static int channelOf (const Rgba& p, int ch) { return ch == 0 ? p.r : ch == 1 ? p.g : p.b; }
    static Rgba spritePixel (const gstk::SpriteImage& sprite, int x, int y)
    {
        return pixelAt (sprite.image, x - sprite.bounds.getX(), y - sprite.bounds.getY());
    }
};

TEST (SkyLayers, TheSkyLightLayerFollowsItsFormulaPixelByPixel)
{
    for (const int s : { 1, 2 })
    {
        BackdropFrame frame (s);
        std::mt19937 random (21);
        std::uniform_int_distribution<int> byte (0, 255);
        for (std::size_t i = 0; i < 1000 * 2560; ++i)
        {
            const int roll = byte (random);
            frame.mask[i] = static_cast<uint8_t> (roll < 60 ? 0 : roll < 80 ? 255 : byte (random));
        }
        juce::Image spectrum (juce::Image::ARGB, 1280, 590, true, juce::SoftwareImageType());
        juce::Image grid (juce::Image::ARGB, 1280, 590, true, juce::SoftwareImageType());
        juce::Image::BitmapData panel (spectrum, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < 590; ++y)
            for (int x = 0; x < 1280; ++x)
                if ((x / 7 + y / 5) % 3 != 0) // black patches between the coloured ones
                    for (int k = 0; k < 4; ++k)
                        panel.getPixelPointer (x, y)[k] = static_cast<uint8_t> (byte (random));
        for (int y = 0; y < 590; ++y)
            for (int x = y % 5; x < 1280; x += 9)
                setPixel (grid, x, y, { byte (random) / 2, byte (random) / 2, byte (random) / 2, 1 + byte (random) / 2 });

        const auto randomSprite = [&] (juce::Rectangle<int> r) {
            gstk::SpriteImage sprite { r, juce::Image (juce::Image::ARGB, r.getWidth(), r.getHeight(), true, juce::SoftwareImageType()) };
            gstk::test::fillRandom (sprite.image, random);
            return sprite;
        };
        auto upper = randomSprite ({ 611 / s, 203 / s, 121 / s, 41 / s });
        auto lower = randomSprite ({ 655 / s, 219 / s, 103 / s, 33 / s });
        auto star = randomSprite ({ 701 / s, 190 / s, 37 / s, 29 / s });
        frame.request.spectrum = &spectrum;
        frame.request.grid = &grid;
        frame.request.spectrumFade = 0.7f;
        frame.request.upperShip = &upper;
        frame.request.lowerShip = &lower;
        frame.request.star = &star;

        auto backdrop = frame.backdrop();
        for (auto& v : backdrop.sky)
            v = static_cast<uint8_t> (byte (random));
        const LayerOracle oracle { backdrop, frame.mask, spectrum, grid, star, lower, upper };
        const auto check = [&] (const char* when) {
            for (int y = 160 / s; y < 300 / s; ++y)
                for (int x = 560 / s; x < 800 / s; ++x)
                {
                    const auto* light = &backdrop.skyLight[static_cast<std::size_t> (y * backdrop.width + x) * 4];
                    const std::array<int, 4> stored { light[0], light[1], light[2], light[3] };
                    ASSERT_EQ (stored, oracle.at (x, y)) << when << " at " << s << ": " << x << ", " << y;
                }
        };
        backdrop.render (frame.request);
        check ("first render");
        upper.bounds.translate (3, 1);
        lower.bounds.translate (-1, 2);
        star.bounds.translate (5, -3);
        backdrop.render (frame.request);
        check ("after a move");
    }
}

} // namespace

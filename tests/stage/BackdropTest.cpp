/*
 * Tests how the backdrop composes sky, face, sprites and spectrum into tiles, and which canvas
 * rectangles each render reports as redrawn. The usual pattern is to render once, change the
 * request or the state, render again, and compare both the returned rectangles and the pixels.
 * Where a redraw is partial, a fresh backdrop given the same final request serves as the
 * reference, so stale pixels show up as a difference. Most cases run at s = 1 and s = 2; reported
 * rectangles are in full canvas coordinates at both, while tiles and sprites use the frame's own
 * pixels.
 */
#include "stage/Backdrop.h"
#include "stage/CellMasks.h"
#include "stage/FaceSilhouettes.h"
#include "tests/stage/BackdropFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

using gstk::Backdrop;
using gstk::test::BackdropFrame;
using gstk::test::firstDifference;
using gstk::test::pixelAt;
using Rects = std::vector<juce::Rectangle<int>>;

const juce::Rectangle<int> wholeCanvas { 0, 0, 2560, 1440 };
// What firstDifference returns for two equal images.
const juce::Point<int> noDifference { -1, -1 };

TEST (Backdrop, FirstRenderComposesEverythingInSixtyFourTiles)
{
    struct Case
    {
        int s;
        juce::Rectangle<int> area9, imageArea9, imageArea0, imageArea63;
    };
    // The tiles form an 8 by 8 grid of 320 by 180 pixels, so tile 9 is the second of the second
    // row. Each image adds a margin of 8 pixels, cut off at the canvas edge: tile 9 is 336 wide,
    // but tile 0 is 328. At half resolution all of this halves, the margin to 4.
    const Case cases[] {
        { 1, { 320, 180, 320, 180 }, { 312, 172, 336, 196 }, { 0, 0, 328, 188 }, { 2232, 1252, 328, 188 } },
        { 2, { 160, 90, 160, 90 }, { 156, 86, 168, 98 }, { 0, 0, 164, 94 }, { 1116, 626, 164, 94 } },
    };
    for (const auto& c : cases)
    {
        const BackdropFrame frame (c.s);
        auto backdrop = frame.backdrop (false);
        EXPECT_TRUE (backdrop.toImage().isNull()) << "no tiles yet";
        EXPECT_EQ (backdrop.render (frame.request), Rects { wholeCanvas });
        ASSERT_EQ (backdrop.tiles.size(), 64u);
        EXPECT_EQ (backdrop.tiles[9].area, c.area9);
        EXPECT_EQ (backdrop.tiles[9].imageArea, c.imageArea9);
        EXPECT_EQ (backdrop.tiles[0].imageArea, c.imageArea0);
        EXPECT_EQ (backdrop.tiles[63].imageArea, c.imageArea63);
        EXPECT_EQ (backdrop.tiles[9].image.getBounds(), c.imageArea9.withZeroOrigin());
        EXPECT_FALSE (backdrop.fullRedraw);
        EXPECT_EQ (backdrop.render (frame.request), Rects {}) << "nothing changed";
    }
}

TEST (Backdrop, UnusableRequestsAreRefusedAndTheNextGoodOneComposesAll)
{
    for (const int s : { 1, 2 })
    {
        // The other frame supplies a valid ARGB face whose size is wrong for this backdrop.
        const BackdropFrame frame (s), other (s == 1 ? 2 : 1);
        const juce::Image nullImage;
        const auto rgbFace = frame.face.convertedToFormat (juce::Image::RGB);
        // One byte short of the canvas, to test the exact size limit.
        const std::vector<uint8_t> shortMask (2560 * 1440 - 1, 0);
        struct Case
        {
            const char* name;
            const juce::Image* face;
            const std::vector<uint8_t>* mask;
        };
        const Case cases[] { { "no face", nullptr, &frame.mask },
                             { "a null face image", &nullImage, &frame.mask },
                             { "no mask", &frame.face, nullptr },
                             { "a short mask", &frame.face, &shortMask },
                             { "a face of the other resolution", &other.face, &frame.mask },
                             { "a face that is not ARGB", &rgbFace, &frame.mask } };
        for (const auto& c : cases)
        {
            auto request = frame.request;
            request.face = c.face;
            request.faceMask = c.mask;

            // A refused first request must leave the backdrop as if it had not been rendered: no
            // tiles, and the full redraw still due for the next good request.
            auto fresh = frame.backdrop();
            EXPECT_EQ (fresh.render (request), Rects {}) << c.name;
            EXPECT_TRUE (fresh.fullRedraw) << c.name;
            EXPECT_TRUE (fresh.tiles.empty()) << c.name;
            EXPECT_EQ (fresh.render (frame.request), Rects { wholeCanvas }) << c.name;

            auto running = frame.backdrop();
            running.render (frame.request);
            const auto before = running.toImage();
            // With tiles already drawn, a redraw is forced so that a bad request has something to
            // lose. It must neither use up the flag nor touch the pixels.
            running.fullRedraw = true;
            EXPECT_EQ (running.render (request), Rects {}) << c.name;
            EXPECT_TRUE (running.fullRedraw) << c.name << ": the pending redraw waits";
            EXPECT_EQ (firstDifference (running.toImage(), before), noDifference) << c.name;
        }
    }
}

TEST (Backdrop, EveryTilePixelIsOpaque)
{
    for (const int s : { 1, 2 })
    {
        for (const bool withSky : { true, false })
        {
            const BackdropFrame frame (s);
            auto backdrop = frame.backdrop (withSky);
            backdrop.render (frame.request);
            for (const auto& tile : backdrop.tiles)
            {
                // This BitmapData constructor takes a non-const image; the cast is only for that,
                // as the access is read-only.
                const juce::Image::BitmapData data (const_cast<juce::Image&> (tile.image), juce::Image::BitmapData::readOnly);
                // The loop covers the whole tile image, margin included, not just the tile's own
                // area.
                for (int y = 0; y < tile.image.getHeight(); ++y)
                    for (int x = 0; x < tile.image.getWidth(); ++x)
                        ASSERT_EQ (data.getPixelPointer (x, y)[3], 255) << s << withSky << tile.imageArea.toString();
            }
            const auto image = backdrop.toImage();
            // The face below the sky as it is; a sky pixel without a sky is black.
            EXPECT_EQ (pixelAt (image, 10, 1200 / s), (gstk::test::Rgba { 90, 80, 70, 255 }));
            const auto top = pixelAt (image, 10, 300 / s);
            const gstk::test::Rgba expectedTop = withSky ? gstk::test::Rgba { 40, 60, 120, 255 } : gstk::test::Rgba { 0, 0, 0, 255 };
            EXPECT_EQ (top, expectedTop);
        }
    }
}

TEST (Backdrop, AFaceChangeRedrawsOnlyItsCellsAndTheAddedOnes)
{
    struct Case
    {
        const char* name;
        juce::Rectangle<int> changed;
        // Changes the one request field that tells the backdrop which silhouette has moved; the
        // mask is edited separately below.
        void (*change) (Backdrop::Request&);
    };
    const Case cases[] {
        { "a tube lift frame", gstk::face::liftSilhouetteRect (0), [] (Backdrop::Request& r) { r.liftFrame = 4; } },
        // Odd top and height: at half resolution the last row is kept only by rounding outward.
        { "a supply size", gstk::face::silhouetteBounds (0, 0), [] (Backdrop::Request& r) { r.supplySize = 3; } },
        { "an iron swap frame", gstk::face::silhouetteBounds (0, 1), [] (Backdrop::Request& r) { r.ironSwapFrame = 2; } },
    };
    for (const auto& c : cases)
    {
        ASSERT_FALSE (c.changed.isEmpty()) << c.name;
        for (const int s : { 1, 2 })
        {
            BackdropFrame frame (s);
            auto backdrop = frame.backdrop();
            backdrop.render (frame.request);

            // The new state uncovers sky over the whole rectangle, to its last row and column.
            const auto r = c.changed.getIntersection (wholeCanvas);
            // Values run from 0 to 199, so no pixel in the rectangle stays fully covered. The edit
            // is made in place, and the request already points to this mask.
            for (int y = r.getY(); y < r.getBottom(); ++y)
                for (int x = r.getX(); x < r.getRight(); ++x)
                    frame.mask[static_cast<std::size_t> (y * 2560 + x)] = static_cast<uint8_t> ((x + y) % 200);
            c.change (frame.request);

            std::vector<uint8_t> added (3600, 0);
            // The first cell, the last cell and one in row 41, column 7, so both ends of the cell
            // list are covered as well as the lower canvas.
            added[0] = added[3599] = added[41 * 80 + 7] = 1;
            backdrop.addDirtyCells (added);
            // The render must report the union of the added cells and those the silhouette
            // touches, and nothing more.
            std::vector<uint8_t> expected = added;
            gstk::test::markCells (expected, r);
            EXPECT_EQ (backdrop.render (frame.request), gstk::test::runsOf (expected)) << c.name << " " << s;
            EXPECT_FALSE (backdrop.fullRedraw);

            // Built from the changed mask in one go, this shows what the partial update should
            // have arrived at, in its intermediate sky data as well as in its pixels.
            auto fresh = frame.backdrop();
            fresh.render (frame.request);
            EXPECT_EQ (backdrop.skyVisibility, fresh.skyVisibility) << c.name << " " << s;
            EXPECT_EQ (backdrop.skyLight, fresh.skyLight) << c.name << " " << s;
            EXPECT_EQ (firstDifference (backdrop.toImage(), fresh.toImage()), noDifference) << c.name << " " << s;
        }
    }
}

TEST (Backdrop, SpritesAreRedrawnWhenTheyMoveOrTheClockRuns)
{
    for (const int s : { 1, 2 })
    {
        const BackdropFrame frame (s);
        auto backdrop = frame.backdrop();
        // Sprite bounds are in the frame's pixels, so they shrink with s, while the expected cells
        // below use canvas coordinates.
        const auto ship = gstk::test::solidSprite ({ 100 / s, 300 / s, 64 / s, 20 / s }, { 200, 100, 50, 255 });
        auto request = frame.request;
        request.upperShip = &ship;
        backdrop.render (request);

        std::vector<uint8_t> cells;
        // Columns 100 to 163 touch cells 3 to 5 and rows 300 to 319 touch cell row 9, which gives
        // the single run { 96, 288, 96, 32 }.
        gstk::test::markCells (cells, { 100, 300, 64, 20 });
        const auto shipRuns = gstk::test::runsOf (cells);

        request.spritesUnchanged = true;
        EXPECT_EQ (backdrop.render (request), Rects {}) << "a still ship on a still clock";
        request.spritesUnchanged = false;
        EXPECT_EQ (backdrop.render (request), shipRuns) << "the clock ran: the ship is drawn anew";
        EXPECT_EQ (pixelAt (backdrop.toImage(), 110 / s, 305 / s), (gstk::test::Rgba { 200, 100, 50, 255 }));

        // The backdrop has to remember where the ship was drawn, since the request no longer says.
        // Once that place is cleared, the next render has nothing to do although spritesUnchanged
        // is still false.
        request.upperShip = nullptr;
        EXPECT_EQ (backdrop.render (request), shipRuns) << "a ship that left is cleared once";
        EXPECT_EQ (backdrop.render (request), Rects {});
        EXPECT_EQ (pixelAt (backdrop.toImage(), 110 / s, 305 / s), (gstk::test::Rgba { 40, 60, 120, 255 }));
    }
}

TEST (Backdrop, SpectrumFadeBecomesALevel)
{
    struct Case
    {
        float fade;
        int32_t level;
    };
    // The level is the fade times 256, held within 0 to 256: 0.5 gives 128 and 1.7 gives 256.
    // Infinity is treated like NaN and gives 0, not the upper limit.
    const Case cases[] { { 0.5f, 128 }, { std::numeric_limits<float>::quiet_NaN(), 0 }, { 1.7f, 256 },
                         { -0.2f, 0 }, { std::numeric_limits<float>::infinity(), 0 }, { 1.0f, 256 } };
    const BackdropFrame frame (2);
    for (const auto& c : cases)
    {
        auto backdrop = frame.backdrop();
        auto request = frame.request;
        request.spectrumFade = c.fade;
        backdrop.render (request);
        EXPECT_EQ (backdrop.spectrumLevel, c.level) << c.fade;
    }
}

// A spectrum panel, its grid, a star and two ships over a sky with a soft face edge.
struct RichFrame
{
    BackdropFrame frame;
    // The spectrum and grid keep this size at both resolutions; s scales just the face and the
    // sprites.
    juce::Image spectrum { juce::Image::ARGB, 1280, 590, true, juce::SoftwareImageType() };
    juce::Image grid { juce::Image::ARGB, 1280, 590, true, juce::SoftwareImageType() };
    gstk::SpriteImage upper, lower, star;

    // The same seed gives the same frame. The request ends up pointing at members of this object,
    // so use it in place and don't copy it.
    explicit RichFrame (int s, uint32_t seed = 1) : frame (s)
    {
        std::mt19937 random (seed);
        gstk::test::fillRandom (frame.face, random);
        std::uniform_int_distribution<int> byte (0, 255);
        // Steps of 1 to 3 leave some bytes at their old value, 0 above row 1000 and 255 below.
        // About one visited byte in six becomes 255 outright, so full, empty and partial coverage
        // lie side by side.
        for (std::size_t i = 0; i < frame.mask.size(); i += 1 + static_cast<std::size_t> (byte (random) % 3))
            frame.mask[i] = static_cast<uint8_t> (byte (random) < 40 ? 255 : byte (random));
        gstk::test::fillRandom (spectrum, random);
        for (int y = 0; y < 590; y += 37)
            for (int x = 0; x < 1280; ++x)
                gstk::test::setPixel (grid, x, y, { 30, 40, 50, 60 });
        // The ships overlap on purpose, in canvas columns 650 to 719 and rows 220 to 239, and the
        // upper one is translucent. The star has colour with alpha 0, which in premultiplied terms
        // is light that covers nothing.
        upper = gstk::test::solidSprite ({ 600 / s, 200 / s, 120 / s, 40 / s }, { 100, 120, 140, 200 });
        lower = gstk::test::solidSprite ({ 650 / s, 220 / s, 101 / s, 30 / s }, { 10, 220, 30, 255 });
        star = gstk::test::solidSprite ({ 1201 / s, 333 / s, 35 / s, 27 / s }, { 150, 170, 190, 0 });
        frame.request.spectrum = &spectrum;
        frame.request.grid = &grid;
        frame.request.upperShip = &upper;
        frame.request.lowerShip = &lower;
        frame.request.star = &star;
    }

    Backdrop backdrop (bool vectorRows = true) const
    {
        auto b = frame.backdrop (true, 30, 50, 110);
        // The fixed seed gives each backdrop of the same scale an identical sky, so two of them
        // can be compared pixel by pixel.
        std::mt19937 random (7);
        std::uniform_int_distribution<int> byte (0, 255);
        for (auto& v : b.sky)
            v = static_cast<uint8_t> (byte (random));
        b.useVectorRows = vectorRows;
        return b;
    }
};

TEST (Backdrop, AFadeChangeLeavesNoStaleGlowUnderAShip)
{
    for (const int s : { 1, 2 })
    {
        RichFrame rich (s);
        // This backdrop lives through the fade change and carries over light computed for the old
        // fade; the fresh one below has seen only the new value.
        auto running = rich.backdrop();
        running.render (rich.frame.request);
        rich.frame.request.spectrumFade = 0.3f;
        running.render (rich.frame.request);

        auto fresh = rich.backdrop();
        fresh.render (rich.frame.request);
        EXPECT_EQ (running.skyLight, fresh.skyLight) << s;
        EXPECT_EQ (firstDifference (running.toImage(), fresh.toImage()), noDifference) << s;
    }
}

TEST (Backdrop, ABandedRedrawTakesTenRenders)
{
    for (const int s : { 1, 2 })
    {
        RichFrame rich (s);
        auto banded = rich.backdrop();
        banded.render (rich.frame.request);
        // Ten bands of 144 rows make up the 1440 of the canvas. A band is four and a half cells
        // high, so its edges don't all fall on cell edges.
        banded.bandHeight = 144;
        banded.fullRedraw = true;
        // A value of -1 means that no banded redraw is under way, and the field returns to it
        // after the last band.
        banded.nextBandRow = -1;
        for (int k = 0; k < 10; ++k)
        {
            // The flag has to stay set until the tenth band is done, or the rest of the canvas
            // would be left out.
            ASSERT_TRUE (banded.fullRedraw);
            const Rects band { { 0, 144 * k, 2560, 144 } };
            EXPECT_EQ (banded.render (rich.frame.request), band) << s << " band " << k;
        }
        EXPECT_FALSE (banded.fullRedraw);
        EXPECT_EQ (banded.nextBandRow, -1);

        auto whole = rich.backdrop();
        whole.render (rich.frame.request);
        EXPECT_EQ (firstDifference (banded.toImage(), whole.toImage()), noDifference) << s;
    }
}

TEST (Backdrop, SkyBottomIsClamped)
{
    struct Case
    {
        int32_t asked, taken;
    };
    // The result is held between 1102 and 1440. The odd value 1157 passes unchanged and gives 578
    // rows at half resolution, so the visibility map has 1280 * 578 entries there.
    const Case cases[] { { 1000, 1102 }, { 2000, 1440 }, { 1180, 1180 }, { 1157, 1157 } };
    for (const int s : { 1, 2 })
        for (const auto& c : cases)
        {
            const BackdropFrame frame (s);
            auto backdrop = frame.backdrop();
            auto request = frame.request;
            request.skyBottom = c.asked;
            backdrop.render (request);
            EXPECT_EQ (backdrop.skyBottom, c.taken);
            EXPECT_EQ (backdrop.skyBottomScaled, c.taken / s);
            EXPECT_EQ (backdrop.skyVisibility.size(), static_cast<std::size_t> ((2560 / s) * (c.taken / s)));
        }
}

TEST (Backdrop, VectorRowsEqualScalarRowsBitForBit)
{
    for (const int s : { 1, 2 })
    {
        RichFrame rich (s, 11);
        // Both get the same sky, so the row routine is the one thing that differs between them.
        auto vector = rich.backdrop (true), scalar = rich.backdrop (false);
        vector.render (rich.frame.request);
        scalar.render (rich.frame.request);
        ASSERT_EQ (firstDifference (vector.toImage(), scalar.toImage()), noDifference) << s;

        // Short rows and odd starts: the vector path's tail and the scalar rows of 1 to 3 pixels.
        std::mt19937 random (5);
        gstk::test::fillRandom (rich.frame.face, random);
        rich.frame.request.spectrumFade = 0.61f;
        vector.render (rich.frame.request);
        scalar.render (rich.frame.request);
        for (int w = 1; w <= 9; ++w)
        {
            // The start moves by 13 pixels each time, so even and odd columns alternate: at full
            // resolution 614, 627, 640 and so on. Coordinates are in the frame's pixels, as the
            // tiles are drawn.
            const juce::Rectangle<int> r { 601 / s + 13 * w, 150 / s + w, w, 400 / s };
            vector.composeTiles (rich.frame.face, r, rich.frame.request);
            // Calling composeTiles directly gives exact control over the row width; render works
            // in whole cells and would not produce rows of 1 to 9 pixels.
            scalar.composeTiles (rich.frame.face, r, rich.frame.request);
        }
        EXPECT_EQ (firstDifference (vector.toImage(), scalar.toImage()), noDifference) << s;
    }
}

TEST (Backdrop, PaintDrawsTheTilesOntoTheStage)
{
    // At half resolution a tile pixel is a stage pixel: the painted stage is the picture itself.
    RichFrame rich (2);
    auto backdrop = rich.backdrop();
    backdrop.render (rich.frame.request);
    juce::Image stage (juce::Image::ARGB, 1280, 720, true, juce::SoftwareImageType());
    {
        juce::Graphics g (stage);
        backdrop.paint (g, 1.0);
    }
    EXPECT_EQ (firstDifference (stage, backdrop.toImage()), noDifference);

    // A uniform sky painted at a fractional physical scale meets itself at every tile edge (at
    // 1.25 the tile rows end half-way through a physical pixel).
    for (const double scale : { 1.5, 1.25 })
    {
        for (const int s : { 1, 2 })
        {
            const BackdropFrame frame (s);
            auto flat = frame.backdrop (true, 50, 90, 160);
            flat.render (frame.request);
            // The sky is checked to stage row 490, ten rows short of the face, so that resampling
            // at the face's edge can't colour the result. At 1.25 that is 612 physical rows.
            const int w = static_cast<int> (1280 * scale), skyRows = static_cast<int> (490 * scale);
            juce::Image physical (juce::Image::ARGB, w, static_cast<int> (720 * scale), true, juce::SoftwareImageType());
            {
                juce::Graphics g (physical);
                // The transform does the scaling, and paint is told the same factor separately;
                // the two have to agree.
                g.addTransform (juce::AffineTransform::scale (static_cast<float> (scale)));
                g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
                flat.paint (g, scale);
            }
            const gstk::test::Rgba expected { 50, 90, 160, 255 };
            for (int y = 0; y < skyRows; ++y) // the face begins at stage row 500
                for (int x = 0; x < w - 1; ++x) // the canvas's last column has no neighbour to resample
                    ASSERT_EQ (pixelAt (physical, x, y), expected) << scale << ", " << s << ": seam at " << x << ", " << y;
        }
    }
}

} // namespace

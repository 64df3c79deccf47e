// What the generated pictures show: every path of the face's readers finds pixels to work on.
#include "tests/stage/FacePackTestSupport.h"
#include "tests/support/FacePackHome.h"

#include <gtest/gtest.h>

namespace
{

using gstk::test::loadPackImage;
using gstk::test::rectOf;
using gstk::test::row;

// Fixture that installs the generated pack into a temporary home once for the whole suite. The
// tests only read from it, so they can share it and run in any order.
class PackContents : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The home must exist before the pack is installed into it, and the pack state is reset
        // last, so that the tests start from the installed files.
        home = new gstk::test::TemporaryHome();
        gstk::test::installFacePack (*home);
        gstk::face::detail::resetFacePackState();
    }
    static void TearDownTestSuite()
    {
        // Runs in the reverse order of the set-up: the pack state is reset while the home still
        // exists, and the home is deleted afterwards.
        gstk::face::detail::resetFacePackState();
        delete home;
    }
    static gstk::test::TemporaryHome* home;
};
// Null until SetUpTestSuite runs, so nothing may use it during static initialisation.
gstk::test::TemporaryHome* PackContents::home = nullptr;

// Channels widened to int, so that comparisons and differences need no casts.
struct Pixel
{
    int a, r, g, b;
};

// Reads the memory directly, so the image must be in ARGB format and x, y inside it. PixelARGB
// holds premultiplied colours: a half transparent pure red reads as about 128 in r, not 255.
// Comparing two pixels is therefore a comparison of what is stored, not of unpremultiplied
// colours.
Pixel at (const juce::Image::BitmapData& d, int x, int y)
{
    const auto* p = reinterpret_cast<const juce::PixelARGB*> (d.getPixelPointer (x, y));
    return { p->getAlpha(), p->getRed(), p->getGreen(), p->getBlue() };
}

// Which kinds of alpha an image holds: transparent, partial, opaque.
struct AlphaKinds
{
    bool none = false, partial = false, full = false;
};
AlphaKinds alphaKinds (const juce::Image& image)
{
    // Scans the whole image and collects flags; a single pixel is enough to set one.
    AlphaKinds k;
    const juce::Image::BitmapData d (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const int a = at (d, x, y).a;
            k.none |= a == 0;
            k.full |= a == 255;
            k.partial |= a > 0 && a < 255;
        }
    return k;
}

// True when r lies partly inside area and partly outside. With an area from 0 to 100, a span from
// 90 to 110 crosses the edge, while 10 to 20 and 200 to 210 do not. An r that surrounds the area
// also counts.
bool crossesEdge (juce::Rectangle<int> r, juce::Rectangle<int> area) { return r.intersects (area) && ! area.contains (r); }

TEST_F (PackContents, OverLayersHoldClearPartialAndOpaquePixels)
{
    // One picture for each way of naming an over layer: standing size, moving frame and lever.
    // Blending has separate cases for clear, partial and opaque pixels, so each picture has to
    // offer all three.
    for (const char* name : { "size_supply_XL.webp", "size_iron_L.webp", "xlift_supply_L_f03.webp", "lever_iron_S.webp" })
    {
        const auto k = alphaKinds (loadPackImage (1, name));
        EXPECT_TRUE (k.none && k.partial && k.full) << name;
    }
    const auto k = alphaKinds (loadPackImage (0, "knob_presence.webp"));
    EXPECT_TRUE (k.none && k.partial && k.full);
}

TEST_F (PackContents, AddLayersHoldDarkPartialAndSaturatedPixels)
{
    for (const std::uint64_t faceId : { 1u, 2u })
        for (const char* name : { "heat_full_l.webp", "heat_full.webp", "blue_r.webp", "sizeheat_supply_M.webp" })
        {
            // The faces do not all have the same files, so a name without a manifest row is
            // skipped instead of failing.
            if (gstk::test::manifestRow (faceId, name) == nullptr)
                continue;
            const auto image = loadPackImage (faceId, name);
            const juce::Image::BitmapData d (image, juce::Image::BitmapData::readOnly);
            // Dark looks at the colours alone, whatever the alpha, because adding black changes
            // nothing. Saturated needs full alpha and red or blue at its maximum.
            bool dark = false, partial = false, saturated = false;
            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                {
                    const auto p = at (d, x, y);
                    dark |= p.r == 0 && p.g == 0 && p.b == 0;
                    partial |= p.a > 0 && p.a < 255;
                    saturated |= p.a == 255 && (p.r == 255 || p.b == 255);
                }
            EXPECT_TRUE (dark && partial) << faceId << " " << name;
            // Matches heat_full_l and heat_full. The blue and transformer glows are not required
            // to reach saturation.
            if (std::string_view (name).substr (0, 9) == "heat_full")
            {
                EXPECT_TRUE (saturated) << faceId << " " << name;
            }
        }
}

TEST_F (PackContents, GlowRowsOverlapEachOtherAndTheControls)
{
    // These faces have separate left and right pictures. The rectangles must overlap so that some
    // pixels receive more than one add layer, the case in which sums can reach the limit.
    for (const std::uint64_t faceId : { 1u, 3u, 5u, 7u })
    {
        SCOPED_TRACE (faceId);
        EXPECT_TRUE (rectOf (row (faceId, "heat_full_l.webp")).intersects (rectOf (row (faceId, "heat_full_r.webp"))));
        EXPECT_TRUE (rectOf (row (faceId, "blue_l.webp")).intersects (rectOf (row (faceId, "heat_half_l.webp"))));
        EXPECT_TRUE (rectOf (row (faceId, "blue_r.webp")).intersects (rectOf (row (faceId, "heat_full_r.webp"))));
    }
    // A glow reaches down to a knob or toggle row (they start at y 1032).
    bool meets = false;
    // One overlap in one face is enough. The glow row belongs to the face, while the controls come
    // from pack 0, which holds the shared pictures; faces without a given glow picture are passed
    // over.
    for (std::uint64_t faceId = 1; faceId <= 8; ++faceId)
        for (const char* glow : { "heat_full_l.webp", "heat_full_r.webp", "heat_full.webp" })
            for (const char* control : { "toggle_mode.webp", "knob_tight.webp", "toggle_power.webp" })
                if (gstk::test::manifestRow (faceId, glow) != nullptr)
                    meets |= rectOf (row (faceId, glow)).intersects (rectOf (row (0, control)));
    EXPECT_TRUE (meets);
}

TEST_F (PackContents, PitsAndLiftStripsReachIntoTheLiftArea)
{
    // A manifest row that describes an area and not a picture, hence the name without an
    // extension.
    const auto own = rectOf (row (1, "lift_own"));
    for (const char* part : { "supply", "iron" })
    {
        const std::string p (part);
        EXPECT_TRUE (crossesEdge (rectOf (row (1, "pit_" + p + ".webp")), own)) << part;
        EXPECT_TRUE (crossesEdge (rectOf (row (1, "liftsize_" + p + "_S.webp")), own)) << part;
        // The supply is paired with the left glows and the iron with the right ones, the same
        // sides whose flicker they follow in the layer stack.
        const auto pit = rectOf (row (1, "pit_" + p + ".webp"));
        EXPECT_TRUE (pit.intersects (rectOf (row (1, p == "supply" ? "heat_full_l.webp" : "heat_full_r.webp"))));
        EXPECT_TRUE (pit.intersects (rectOf (row (1, p == "supply" ? "blue_l.webp" : "blue_r.webp"))));
        const auto k = alphaKinds (loadPackImage (1, "pit_" + p + ".webp"));
        EXPECT_TRUE (k.partial && k.full) << part;
        const auto& liftsize = row (1, "liftsize_" + p + "_S.webp");
        // The size of one frame must be even in both directions, so that halving it leaves no
        // remainder.
        EXPECT_EQ (liftsize.w % 2, 0);
        EXPECT_EQ (liftsize.h % 2, 0);
    }
    bool odd = false;
    for (std::size_t i = 0; i < gstk::face::faceLayouts[1].itemCount; ++i)
    {
        const auto& item = gstk::face::faceLayouts[1].items[i];
        // Comparing with != 0 instead of == 1 also catches negative odd positions, whose remainder
        // is -1 in C++. One strip at an odd position is enough to exercise that case.
        odd |= item.name.substr (0, 6) == "xlift_" && (item.x % 2 != 0 || item.y % 2 != 0);
    }
    EXPECT_TRUE (odd);
}

TEST_F (PackContents, EmptySocketSilhouetteDiffersOnlyInTheLiftArea)
{
    for (std::uint64_t faceId = 1; faceId <= 8; ++faceId)
    {
        SCOPED_TRACE (faceId);
        const auto full = loadPackImage (faceId, "silhouette.webp");
        const auto empty = loadPackImage (faceId, "silhouette_empty.webp");
        ASSERT_FALSE (full.isNull() || empty.isNull());
        // Image coordinates start at 0, the manifest rectangles are in face coordinates; adding
        // the origin brings a pixel into the same space as the lift area.
        const auto origin = rectOf (row (faceId, "silhouette.webp")).getPosition();
        // getUnion gives the smallest rectangle around both, so a gap between the two also counts
        // as inside.
        const auto lift = rectOf (row (faceId, "sil_lift.webp")).getUnion (rectOf (row (faceId, "lift_own")));
        const juce::Image::BitmapData a (full, juce::Image::BitmapData::readOnly), b (empty, juce::Image::BitmapData::readOnly);
        // Both masks are read at the same x and y, which requires the empty one to be at least as
        // large as the full one. The red channel stands for the mask value. Inside at least one
        // pixel must differ, outside not a single one may.
        int insideDiffers = 0, outsideDiffers = 0;
        for (int y = 0; y < full.getHeight(); ++y)
            for (int x = 0; x < full.getWidth(); ++x)
                if (at (a, x, y).r != at (b, x, y).r)
                    (lift.contains (origin + juce::Point<int> (x, y)) ? insideDiffers : outsideDiffers)++;
        EXPECT_GT (insideDiffers, 0);
        EXPECT_EQ (outsideDiffers, 0);
    }
}

TEST_F (PackContents, SilhouetteHasWholeCellsOfAmpAndOfSky)
{
    const auto mask = loadPackImage (1, "silhouette.webp");
    const juce::Image::BitmapData d (mask, juce::Image::BitmapData::readOnly);
    int amp = 0, sky = 0;
    // Steps through whole cells of 32 x 32; a narrower remainder at the right or bottom edge is
    // left out.
    for (int cy = 0; cy + 32 <= mask.getHeight(); cy += 32)
        for (int cx = 0; cx + 32 <= mask.getWidth(); cx += 32)
        {
            int low = 255, high = 0;
            for (int y = cy; y < cy + 32; ++y)
                for (int x = cx; x < cx + 32; ++x)
                {
                    low = std::min (low, at (d, x, y).r);
                    high = std::max (high, at (d, x, y).r);
                }
            // A minimum of 255 means that all 1024 pixels are amp, a maximum of 0 that all are
            // sky. A cell on the outline is neither and is not counted.
            amp += low == 255;
            sky += high == 0;
        }
    EXPECT_GT (amp, 0);
    EXPECT_GT (sky, 0);
}

TEST_F (PackContents, FacesShareTheChassisAndDifferInTheirTubes)
{
    const auto a = loadPackImage (1, "cold.webp");
    const auto b = loadPackImage (3, "cold.webp");
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
    int equalCells = 0, differentCells = 0;
    // 2560 x 1440 divides evenly into 80 x 45 = 3600 cells. Both pictures must have at least this
    // size, since at does not check bounds.
    for (int cy = 0; cy < 1440; cy += 32)
        for (int cx = 0; cx < 2560; cx += 32)
        {
            bool differs = false;
            // Stops at the first different pixel, as one is enough to decide the cell.
            for (int y = cy; y < cy + 32 && ! differs; ++y)
                for (int x = cx; x < cx + 32 && ! differs; ++x)
                {
                    const auto p = at (da, x, y), q = at (db, x, y);
                    differs = p.a != q.a || p.r != q.r || p.g != q.g || p.b != q.b;
                }
            (differs ? differentCells : equalCells)++;
        }
    EXPECT_GT (equalCells, 0);
    EXPECT_GT (differentCells, 0);
}

// Whether two frames of a sheet (cells of w x h) differ anywhere.
bool framesDiffer (const juce::Image& sheet, int w, int h, juce::Point<int> first, juce::Point<int> second)
{
    // first and second are column and row of a cell, not pixels: with w = 100, cell { 2, 1 }
    // starts at x = 200 and y = h.
    const juce::Image::BitmapData d (sheet, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const auto p = at (d, first.x * w + x, first.y * h + y), q = at (d, second.x * w + x, second.y * h + y);
            if (p.a != q.a || p.r != q.r || p.g != q.g || p.b != q.b)
                return true;
        }
    return false;
}

TEST_F (PackContents, NeighbouringFramesDiffer)
{
    const auto knob = loadPackImage (0, "knob_tight.webp");
    const auto& k = row (0, "knob_tight.webp");
    // The 128 knob frames lie in rows of eight. Frame 7 is at { 7, 0 } and its neighbour 8 at { 0,
    // 1 }, so the step across a row end is covered too. The last pair is 126 and 127.
    for (int f = 0; f < 127; ++f)
        EXPECT_TRUE (framesDiffer (knob, k.w, k.h, { f % 8, f / 8 }, { (f + 1) % 8, (f + 1) / 8 })) << "knob frame " << f;

    struct Strip
    {
        const char* name;
        int frames;
    };
    // The lift sizes have 11 frames, 0 to 10, because they are still drawn when the lift itself
    // has reached its empty picture. These strips are a single row, so the row index stays 0.
    for (const auto& s : { Strip { "liftsize_supply_XL.webp", 11 }, Strip { "liftsize_iron_L.webp", 11 }, Strip { "sil_lift.webp", 10 } })
    {
        const auto image = loadPackImage (1, s.name);
        const auto& r = row (1, s.name);
        for (int f = 0; f + 1 < s.frames; ++f)
            EXPECT_TRUE (framesDiffer (image, r.w, r.h, { f, 0 }, { f + 1, 0 })) << s.name << " frame " << f;
    }
}

TEST_F (PackContents, SkyIsOpaqueAndThePlanetMaskSpansEveryLevel)
{
    const auto sky = loadPackImage (0, "sky_a.webp");
    const auto k = alphaKinds (sky);
    // Sky is the bottom of the picture, so not one pixel may let anything through.
    EXPECT_TRUE (k.full && ! k.partial && ! k.none);

    const auto cover = loadPackImage (0, "planet_cover.webp");
    const juce::Image::BitmapData d (cover, juce::Image::BitmapData::readOnly);
    // Start values are the wrong way round on purpose: the first pixel replaces both. Red carries
    // the mask value, and it has to reach both ends, 0 and 255.
    int low = 255, high = 0;
    bool opaque = true;
    for (int y = 0; y < cover.getHeight(); ++y)
        for (int x = 0; x < cover.getWidth(); ++x)
        {
            low = std::min (low, at (d, x, y).r);
            high = std::max (high, at (d, x, y).r);
            opaque &= at (d, x, y).a == 255;
        }
    EXPECT_EQ (low, 0);
    EXPECT_EQ (high, 255);
    EXPECT_TRUE (opaque);
}

TEST_F (PackContents, StripControlsChangeWhereTheyCoverTheTranslucentBackground)
{
    const auto background = loadPackImage (10, "strip_cold.webp");
    const juce::Image::BitmapData bg (background, juce::Image::BitmapData::readOnly);
    struct Control
    {
        const char* name;
        int frames;
    };
    // The number is the count of frames lying side by side in the picture; r.w in the manifest row
    // is the width of one of them.
    const Control controls[] { { "knob_tube.webp", 4 }, { "toggle_class.webp", 2 }, { "toggle_mode.webp", 2 },
                               { "slider_supply.webp", 4 }, { "slider_iron.webp", 4 }, { "knob_volume.webp", 2 } };
    for (const auto& c : controls)
    {
        const auto image = loadPackImage (10, c.name);
        const auto& r = row (10, c.name);
        const juce::Image::BitmapData d (image, juce::Image::BitmapData::readOnly);
        for (int f = 0; f + 1 < c.frames; ++f)
        {
            bool found = false;
            for (int y = 0; y < r.h && ! found; ++y)
                for (int x = 0; x < r.w && ! found; ++x)
                {
                    // Frame f starts at f * r.w, so frame 1 of a control 40 wide begins at x = 40.
                    // The same point in the background is found by adding the position of the
                    // control.
                    const auto p = at (d, f * r.w + x, y), q = at (d, (f + 1) * r.w + x, y);
                    // Wants a pixel that is opaque and differently coloured in both frames, above
                    // a background that is not opaque. There a redraw must replace the old frame
                    // completely, and a stale pixel would be visible.
                    found = p.a == 255 && q.a == 255 && (p.r != q.r || p.g != q.g || p.b != q.b)
                            && at (bg, r.x + x, r.y + y).a < 255;
                }
            EXPECT_TRUE (found) << c.name << " frame " << f;
        }
    }
}

TEST_F (PackContents, ShipsFaceBothWaysWithBellsAtTheirNozzles)
{
    const auto& ships = gstk::face::faceLayouts[9];
    for (const char* stem : { "ks31_black_%s_400", "ks207_black_%s_200", "ks100_alu_%s_110", "ks100_alu_p%s_220" })
    {
        // The %s takes the direction, so ks31_black_%s_400 becomes ks31_black_r_400 and
        // ks31_black_l_400. The longest name is far shorter than the 64 bytes.
        char right[64], left[64];
        std::snprintf (right, sizeof (right), stem, "r");
        std::snprintf (left, sizeof (left), stem, "l");
        const auto r = loadPackImage (9, std::string (right) + ".webp");
        const auto l = loadPackImage (9, std::string (left) + ".webp");
        ASSERT_FALSE (r.isNull() || l.isNull()) << right;
        const auto k = alphaKinds (r);
        EXPECT_TRUE (k.none && k.partial && k.full) << right;
        const juce::Image::BitmapData dr (r, juce::Image::BitmapData::readOnly), dl (l, juce::Image::BitmapData::readOnly);
        bool mirrored = true;
        for (int y = 0; y < r.getHeight(); ++y)
            for (int x = 0; x < r.getWidth(); ++x)
            {
                // Column x of the right-facing ship is compared with the column counted from the
                // other end: at a width of 400, 0 goes with 399. Both pictures must have the same
                // size.
                const auto p = at (dr, x, y), q = at (dl, r.getWidth() - 1 - x, y);
                mirrored &= p.a == q.a && p.r == q.r && p.g == q.g && p.b == q.b;
            }
        EXPECT_TRUE (mirrored) << right;
    }
    // An engine bell is drawn at every nozzle, and the glow reaches past the hull.
    for (std::size_t i = 0; i < ships.extraCount; ++i)
    {
        const auto& n = ships.extra[i];
        // Drops the seven leading characters and then everything from the last underscore on,
        // which leaves hull, direction and size, for example ks31_r_400.
        auto stem = std::string (n.name.substr (7));
        stem = stem.substr (0, stem.rfind ('_'));
        const auto underscore = stem.find ('_');
        const std::string prefix = stem.substr (0, underscore);
        // Puts the paint back between hull and direction: ks31_r_400 becomes
        // ks31_black_r_400.webp, and ks100 gets _alu instead. The glow below has no paint in its
        // name.
        const auto sprite = loadPackImage (9, prefix + (prefix == "ks100" ? "_alu" : "_black") + stem.substr (underscore) + ".webp");
        ASSERT_FALSE (sprite.isNull()) << stem;
        // The nozzle position is in pixels of the sprite, so it has to land on a drawn part of the
        // ship.
        EXPECT_GT (sprite.getPixelAt (n.x, n.y).getAlpha(), 0) << n.name;
        const auto glow = loadPackImage (9, stem + "_glow.webp");
        bool pastHull = false;
        // Sprite and glow are read at the same coordinates. A glow pixel brighter than 0.1 where
        // the sprite is fully transparent proves that light falls outside the hull.
        for (int y = 0; y < glow.getHeight() && ! pastHull; ++y)
            for (int x = 0; x < glow.getWidth() && ! pastHull; ++x)
                pastHull = glow.getPixelAt (x, y).getBrightness() > 0.1f && sprite.getPixelAt (x, y).getAlpha() == 0;
        EXPECT_TRUE (pastHull) << stem;
    }
}

} // namespace

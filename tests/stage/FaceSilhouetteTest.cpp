// The silhouette images follow the face: for every state, the mask drawn from them as the
// silhouette builder draws it equals the alpha of the face composed from the layer images.
#include "tests/stage/FacePackTestSupport.h"
#include "tests/support/FacePackHome.h"

#include <gtest/gtest.h>

#include <map>

namespace
{

using gstk::test::row;

// Canvas size in pixels. The byte canvases below hold W * H values row by row, so pixel (x, y)
// sits at index y * W + x.
constexpr int W = 2560, H = 1440;
// Indexed by the size numbers 0..3 of a State. Index 1, "M", is the size that the base pictures
// already show, so no size picture is drawn for it.
const char* const sizes[] { "S", "M", "L", "XL" };

struct State
{
    int supply = 1, iron = 3;
    int lift = -1;
    int supplySwap = -1, ironSwap = -1;
};

// Both faceAlpha and mask build a full canvas through draw, which takes its pictures from image.
// The home and the image cache are static, so one installed pack and one decode per picture serve
// all states.
class Silhouettes : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        home = new gstk::test::TemporaryHome();
        gstk::test::installFacePack (*home);
        gstk::face::detail::resetFacePackState();
    }
    static void TearDownTestSuite()
    {
        // The static map outlives the suite, so the images are released here rather than at
        // program exit.
        images.clear();
        gstk::face::detail::resetFacePackState();
        delete home;
    }

    // The key needs the face id as well, because two faces can have different pictures under one
    // name. The returned reference stays valid while other images are added, since std::map does
    // not move its entries.
    static const juce::Image& image (std::uint64_t faceId, const std::string& name)
    {
        auto& slot = images[{ faceId, name }];
        if (slot.isNull())
            slot = gstk::test::loadPackImage (faceId, name);
        return slot;
    }

    // Draws `column` of an image placed on `rowName`'s rectangle into a canvas of bytes, clipped to
    // `clip`; the byte taken from each pixel is its alpha (face) or red (mask).
    static void draw (std::vector<int>& canvas, std::uint64_t faceId, const std::string& name, const std::string& rowName,
                      int column, bool copy, bool red, juce::Rectangle<int> clip = { 0, 0, W, H })
    {
        // A row without area means that there is no picture for this step; it is skipped before
        // the image is asked for, so it is no failure.
        const auto& r = row (faceId, rowName);
        if (r.w <= 0 || r.h <= 0)
            return;
        const auto& img = image (faceId, name);
        // A failed assertion leaves only draw: the test is marked as failed, but the caller goes
        // on composing without this layer.
        ASSERT_FALSE (img.isNull()) << name;
        const juce::Image::BitmapData d (img, juce::Image::BitmapData::readOnly);
        const auto area = juce::Rectangle<int> (r.x, r.y, r.w, r.h).getIntersection (clip).getIntersection ({ 0, 0, W, H });
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                // Frames lie side by side, each as wide as the row. With a row at x 982 and 596
                // wide, column 9 starts at image x 9 * 596 = 5364. The cast needs an ARGB image.
                const auto* p = reinterpret_cast<const juce::PixelARGB*> (d.getPixelPointer (column * r.w + x - r.x, y - r.y));
                const int a = p->getAlpha(), v = red ? p->getRed() : a;
                auto& m = canvas[(size_t) (y * W + x)];
                // Copy replaces the byte even where the source is empty. Otherwise this is "over"
                // for premultiplied values, with 127 added to round: v 100, a 128 over m 200 gives
                // 100 + (200 * 127 + 127) / 255 = 200.
                m = copy ? v : std::min (255, v + (m * (255 - a) + 127) / 255);
            }
    }

    // Composes back to front: base, transformers, then the lift area. Tracking alpha alone is
    // enough, because the alpha of an "over" blend does not depend on the colours.
    static std::vector<int> faceAlpha (std::uint64_t faceId, const State& s)
    {
        std::vector<int> a ((size_t) W * H, 0);
        draw (a, faceId, "cold.webp", "cold.webp", 0, true, false);
        const std::string parts[] { "supply", "iron" };
        const int size[] { s.supply, s.iron }, swap[] { s.supplySwap, s.ironSwap };
        for (int p = 0; p < 2; ++p)
        {
            if (swap[p] < 0 || swap[p] > 10)
            {
                // The sizes share one rectangle, so the S row places whichever size is drawn.
                if (size[p] != 1)
                    draw (a, faceId, "size_" + parts[p] + "_" + sizes[size[p]] + ".webp", "size_" + parts[p] + "_S.webp", 0, false, false);
                continue;
            }
            // During a swap the order is pit, lifted transformer, lever. At step 10 the
            // transformer is gone and only pit and lever remain.
            draw (a, faceId, "pit_" + parts[p] + ".webp", "pit_" + parts[p] + ".webp", 0, false, false);
            if (swap[p] < 10)
            {
                char name[64];
                std::snprintf (name, sizeof (name), "xlift_%s_%s_f%02d.webp", parts[p].c_str(), sizes[size[p]], swap[p]);
                draw (a, faceId, name, name, 0, false, false);
            }
            draw (a, faceId, "lever_" + parts[p] + "_" + sizes[size[p]] + ".webp", "lever_" + parts[p] + "_S.webp", 0, false, false);
        }
        if (s.lift >= 0 && s.lift <= 10)
        {
            // The lift pictures are copied, not blended, so they wipe whatever was drawn below
            // them. The clip confines that to the lift's own area, which is smaller than the
            // picture's row.
            const auto& own = row (faceId, "lift_own");
            const juce::Rectangle<int> clip (own.x, own.y, own.w, own.h);
            if (s.lift == 10)
                draw (a, 0, "lift_empty.webp", "lift_empty.webp", 0, true, false, clip);
            else
                draw (a, faceId, "lift_f0" + std::to_string (s.lift) + ".webp", "lift_f00..f09.webp", 0, true, false, clip);
            // The copy above also removed the parts of the transformers that reach into the lift
            // area. They are put back from the column that belongs to this lift frame.
            for (int p = 0; p < 2; ++p)
                if (size[p] != 1 && (swap[p] < 0 || swap[p] > 10))
                    draw (a, faceId, "liftsize_" + parts[p] + "_" + sizes[size[p]] + ".webp", "liftsize_" + parts[p] + "_S.webp",
                          std::min (s.lift, 10), false, false, clip);
        }
        return a;
    }

    static std::vector<int> mask (std::uint64_t faceId, const State& s)
    {
        std::vector<int> m ((size_t) W * H, 0);
        if (s.lift >= 10)
            draw (m, faceId, "silhouette_empty.webp", "silhouette_empty.webp", 0, true, true);
        else
            draw (m, faceId, "silhouette.webp", "silhouette.webp", 0, true, true);
        // This copy must come before the transformers, which are blended on top; afterwards it
        // would erase them where they overlap the lift area.
        if (s.lift >= 0 && s.lift <= 9)
            draw (m, faceId, "sil_lift.webp", "sil_lift.webp", s.lift, true, true);
        const std::string parts[] { "supply", "iron" };
        const int size[] { s.supply, s.iron }, swap[] { s.supplySwap, s.ironSwap };
        for (int p = 0; p < 2; ++p)
        {
            if (swap[p] >= 0 && swap[p] <= 10)
            {
                draw (m, faceId, "sil_pit_" + parts[p] + ".webp", "sil_pit_" + parts[p] + ".webp", 0, false, true);
                char name[64];
                std::snprintf (name, sizeof (name), "xsil_%s_%s_f%02d.webp", parts[p].c_str(), sizes[size[p]], swap[p]);
                // The frame is tested first, so no row is looked up for step 10. The picture is
                // copied over the pit drawn just before, so within its rectangle it has to contain
                // the pit's outline too.
                if (swap[p] <= 9 && row (faceId, name).w > 0)
                    draw (m, faceId, name, name, 0, true, true);
            }
            else if (size[p] != 1)
                draw (m, faceId, "sil_" + parts[p] + "_" + sizes[size[p]] + ".webp", "sil_" + parts[p] + "_S.webp", 0, false, true);
        }
        return m;
    }

    static gstk::test::TemporaryHome* home;
    static std::map<std::pair<std::uint64_t, std::string>, juce::Image> images;
};
gstk::test::TemporaryHome* Silhouettes::home = nullptr;
std::map<std::pair<std::uint64_t, std::string>, juce::Image> Silhouettes::images;

TEST_F (Silhouettes, MaskEqualsTheFacesAlphaInEveryState)
{
    const State states[] {
        {},
        { 0, 2 },
        { 3, 0 },
        { 3, 0, 0 },
        { 1, 3, 5 },
        { 0, 2, 9 },
        { 3, 3, 10 },
        { 3, 1, -1, 0 },
        { 3, 1, -1, 6 },
        { 0, 1, -1, 7 },
        { 2, 1, -1, 9 },
        { 1, 1, -1, 10 },
        { 1, 3, -1, -1, 2 },
        { 1, 2, -1, -1, 8 },
        { 1, 0, -1, -1, 10 },
    };
    // Rounding of premultiplied red and of the over blend may leave a step or two.
    constexpr int tolerance = 4;
    for (const std::uint64_t faceId : { 1u, 4u, 5u, 8u })
        for (const auto& s : states)
        {
            SCOPED_TRACE (testing::Message() << "face " << faceId << " sizes " << s.supply << "/" << s.iron << " lift " << s.lift
                                             << " swaps " << s.supplySwap << "/" << s.ironSwap);
            const auto alpha = faceAlpha (faceId, s);
            const auto drawn = mask (faceId, s);
            int worst = 0, where = 0;
            // Only a strictly larger difference replaces the worst, so the first pixel with the
            // largest error is kept. One check per state then reports it, instead of one per
            // pixel.
            for (size_t i = 0; i < alpha.size(); ++i)
                if (std::abs (alpha[i] - drawn[i]) > worst)
                {
                    worst = std::abs (alpha[i] - drawn[i]);
                    where = (int) i;
                }
            EXPECT_LE (worst, tolerance) << "at " << where % W << ", " << where / W << ": face " << alpha[(size_t) where]
                                         << ", mask " << drawn[(size_t) where];
        }
}

} // namespace

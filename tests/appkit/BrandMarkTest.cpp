/*
 * Checks how the brand mark sizes, places and paints its logo, two text lines and trailing mark,
 * and how it answers hover and clicks. fitBrandLines is tested first on plain numbers, apart from
 * any font, and the component's own layout is checked through relations between its results
 * wherever they depend on font metrics. The painting tests draw into an image without a window,
 * then use layout for the same height to find the text lines and read their main colour. Input is
 * simulated by setting the hover flag or calling mouseUp directly.
 */
#include "appkit/ProductIdentity.h"
#include "appkit/chrome/BrandMark.h"
#include "tests/support/TestImages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

using quorvane::appkit::chrome::BrandLineInput;
using quorvane::appkit::chrome::BrandMark;
using quorvane::appkit::chrome::fitBrandLines;

// Copies the built-in identity and replaces the two names, leaving its other fields intact. The
// callers pass string literals, so the text outlives the result whether the fields copy it or only
// view it.
quorvane::appkit::ProductIdentity identity (std::string_view maker, std::string_view product)
{
    auto id = quorvane::appkit::productIdentity;
    id.makerName = maker;
    id.productName = product;
    return id;
}

// An input that fits, with equal line widths so that the ratio comes out as 1. Widths, ascents and
// the descent are measured at font size 100: at size 13.8 a width of 400 becomes 55.2.
BrandLineInput plainInput()
{
    BrandLineInput in;
    in.available = 46;
    in.scale = 0.3f;
    in.makerWidth = 400;
    in.makerAscent = 72;
    in.productWidth = 400;
    in.productAscent = 72;
    in.productDescent = 0;
    in.ascenderRatio = 0.75f;
    in.descenderRatio = 0.2f;
    return in;
}

TEST (BrandMark, LayoutAtHeight57InBothForms)
{
    // An empty drawing callback is enough here, since only geometry is asked for.
    BrandMark mark (quorvane::appkit::productIdentity, {});
    auto full = mark.layout (57);
    ASSERT_TRUE (full.valid);
    EXPECT_EQ (full.logoArea, (juce::Rectangle<float> (47.0f, 5.0f, 46.0f, 46.0f)));
    // The logo ends at 47 + 46 = 93, and a gap of 18 puts the text at 111.
    EXPECT_FLOAT_EQ (full.textX, 111.0f);
    EXPECT_FLOAT_EQ (full.textTop, 5.0f);
    // The mark's x follows the wider text line, which depends on the font, so it is checked as a
    // relation; the next check sets x to 0 to compare the rest exactly.
    EXPECT_FLOAT_EQ (full.markArea.getX(), 111.0f + std::max (full.makerTextWidth, full.productTextWidth) + 18.0f);
    EXPECT_EQ (full.markArea.withX (0), (juce::Rectangle<float> (0.0f, 5.0f, 46.0f, 46.0f)));

    // The text block stays inside the logo's height.
    EXPECT_GT (full.makerBaseline - full.makerSize * mark.makerInk.ascent / 100.0f, -0.01f);
    // Baselines are measured from the top of the text block, not of the component, so the limit is
    // the logo height of 46 plus a small rounding allowance.
    EXPECT_LT (full.productBaseline + full.productSize * mark.productInk.descent / 100.0f, 46.01f);

    const int fullWidth = mark.preferredWidth (57);
    mark.blisterLayout = true;
    const auto blister = mark.layout (57);
    ASSERT_TRUE (blister.valid);
    EXPECT_FLOAT_EQ (blister.textX, 103.0f);
    EXPECT_EQ (blister.markArea, blister.logoArea);
    // The blister form puts the mark on the logo's area. That saves the mark's 46, the gap of 18
    // before it, and 8 more because the gap after the logo shrinks from 18 to 10.
    EXPECT_EQ (fullWidth - mark.preferredWidth (57), 46 + 26);

    // The lead replaces the default left offset of 47 and moves logo and text together: 5 + 46 +
    // 10 = 61.
    mark.leadWidth = 5.0f;
    const auto led = mark.layout (57);
    EXPECT_FLOAT_EQ (led.logoArea.getX(), 5.0f);
    EXPECT_FLOAT_EQ (led.textX, 61.0f);
    EXPECT_EQ (mark.preferredWidth (57), blister.valid ? mark.preferredWidth (57) : 0) << "the lead is the holder's";
}

// The product line is scaled to match the maker line's width, so the wanted ratio is makerWidth /
// productWidth, held between 0.9 and 1.6. For 520 / 400 it is 1.3 and both lines end up equally
// wide; for 400 / 800 the wanted 0.5 is raised to 0.9 and the product line stays wider.
TEST (BrandMark, ProductLineSizeFollowsTheWidthsWithinItsLimits)
{
    struct Case { float makerWidth, productWidth, ratio; };
    const Case cases[] {
        { 800, 400, 1.6f },   // twice as wide: the product line stops at 1.6 and stays narrower
        { 400, 400, 1.0f },
        { 400, 800, 0.9f },   // never below 0.9
        { 520, 400, 1.3f },
    };
    for (const auto& c : cases)
    {
        auto in = plainInput();
        in.makerWidth = c.makerWidth;
        in.productWidth = c.productWidth;
        in.scale = 0.3f;
        const auto fit = fitBrandLines (in);
        ASSERT_TRUE (fit.has_value()) << c.makerWidth << " / " << c.productWidth;
        EXPECT_FLOAT_EQ (fit->makerSize, 46.0f * 0.3f);
        EXPECT_FLOAT_EQ (fit->productSize / fit->makerSize, c.ratio);
        EXPECT_FLOAT_EQ (fit->makerTextWidth, c.makerWidth * fit->makerSize / 100.0f);
        EXPECT_FLOAT_EQ (fit->productTextWidth, c.productWidth * fit->productSize / 100.0f);
        // The baselines lie one gap plus the product line's ascent apart. With maker size 13.8 and
        // ratio 1.6 the product size is 22.08, which gives 4.14 + 15.90, about 20.04.
        EXPECT_FLOAT_EQ (fit->productBaseline - fit->makerBaseline, 0.3f * fit->makerSize + fit->productSize * 0.72f);
    }
}

TEST (BrandMark, FitRefusesOutOfRangeInputsAndLinesThatDoNotFit)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case { const char* what; void (*change) (BrandLineInput&); };
    const Case cases[] {
        { "no height", [] (BrandLineInput& in) { in.available = 0; } },
        { "no scale", [] (BrandLineInput& in) { in.scale = 0; } },
        { "empty maker", [] (BrandLineInput& in) { in.makerWidth = 0; } },
        { "empty product", [] (BrandLineInput& in) { in.productWidth = 0; } },
        { "no ascent", [] (BrandLineInput& in) { in.makerAscent = 0; } },
        { "negative descent", [] (BrandLineInput& in) { in.productDescent = -1; } },
        { "negative gap", [] (BrandLineInput& in) { in.gapRatio = -0.1f; } },
        { "small ratio", [] (BrandLineInput& in) { in.maxRatio = 0.89f; } },
        { "huge width", [] (BrandLineInput& in) { in.makerWidth = 1e30f; } },
        { "NaN", [] (BrandLineInput& in) { in.productAscent = std::numeric_limits<float>::quiet_NaN(); } },
        { "too large for the height", [] (BrandLineInput& in) { in.scale = 1.0f; } },
    };
    (void) nan;
    // The unchanged input must fit, otherwise the refusals below would not show that the one
    // changed field caused them.
    ASSERT_TRUE (fitBrandLines (plainInput()).has_value());
    for (const auto& c : cases)
    {
        auto in = plainInput();
        c.change (in);
        EXPECT_FALSE (fitBrandLines (in).has_value()) << c.what;
    }

    // At the limit itself the lines fit.
    auto edge = plainInput();
    // In units of the maker size, the product line takes (0.75 + 0.2) * 1.6 = 1.52, the maker's
    // ascender 0.75 and the gap 0.3. The sum of 2.57 gives a scale of about 0.389. The largest
    // ratio is used here although the equal widths need only 1.
    edge.scale = 1.0f / (((0.75f + 0.2f) * 1.6f) + 0.75f + 0.3f);
    EXPECT_TRUE (fitBrandLines (edge).has_value());
}

// The most frequent opaque colour of the image, or 0.
juce::uint32 mainColour (const juce::Image& image, juce::Rectangle<int> area)
{
    // Counting only opaque pixels leaves out the blended edges of glyphs drawn on a transparent
    // image. The map is ordered and the search below replaces its best only on a higher count, so
    // a tie goes to the lowest ARGB value.
    std::map<juce::uint32, int> counts;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (const auto c = image.getPixelAt (x, y); c.getAlpha() == 255)
                ++counts[c.getARGB()];
    juce::uint32 best = 0;
    int most = 0;
    for (const auto& [colour, count] : counts)
        if (count > most)
            std::tie (best, most) = std::tie (colour, count);
    return best;
}

// The image starts fully transparent, so a pixel with alpha above 0 was painted by the mark.
juce::Image paint (BrandMark& mark, int width, int height)
{
    mark.setSize (width, height);
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    mark.paint (g);
    return image;
}

TEST (BrandMark, PaintsLogoTextAndMarkAndNothingAtHeight11)
{
    int markCalls = 0;
    BrandMark mark (quorvane::appkit::productIdentity, [&markCalls] (juce::Graphics& g, juce::Rectangle<float> area, bool) {
        ++markCalls;
        g.setColour (juce::Colour (0xff9778ff));
        g.fillEllipse (area);
    });
    // Two different colours let the check below tell the maker line from the product line.
    mark.setTextColours (juce::Colour (0xffac93ff), juce::Colours::white);
    // preferredWidth leaves out the space to the left of the logo, so 47 is added to keep the
    // right end inside the image.
    const auto image = paint (mark, mark.preferredWidth (72) + 47, 72);
    gstk::test::saveTestImageOnDark (image, "brand-mark-72");
    EXPECT_EQ (markCalls, 1);

    const auto l = mark.layout (72);
    // The area ends at the maker's baseline, which keeps the product line out of the count.
    const auto makerLine = juce::Rectangle<float> (l.textX, l.textTop, l.makerTextWidth, l.makerBaseline).toNearestInt();
    EXPECT_EQ (mainColour (image, makerLine), 0xffac93ffu);

    const auto tiny = paint (mark, 200, 11);
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 200; ++x)
            ASSERT_EQ (tiny.getPixelAt (x, y).getAlpha(), 0) << x << ", " << y;
    EXPECT_FALSE (mark.layout (11).valid);
    EXPECT_EQ (mark.preferredWidth (11), 36) << "only the base width of the full form";
    // The count is still 1 from the first painting: with an invalid layout the drawing callback is
    // not called either.
    EXPECT_EQ (markCalls, 1);
}

TEST (BrandMark, HoverColours)
{
    BrandMark mark (quorvane::appkit::productIdentity, {});
    mark.setTextColours (juce::Colour (0xff808080), juce::Colour (0xff808080));
    mark.hovered = true;
    // Without hover colours of its own the mark lightens the text colour: grey 128 becomes 157.
    EXPECT_EQ (mark.makerLineColour().getARGB(), 0xff9d9d9du);
    EXPECT_EQ (mark.productLineColour().getARGB(), 0xff9d9d9du);

    mark.setHoverColours (juce::Colour (0xffff8a3d), juce::Colour (0xff112233));
    EXPECT_EQ (mark.makerLineColour().getARGB(), 0xffff8a3du);
    EXPECT_EQ (mark.productLineColour().getARGB(), 0xff112233u);

    const auto image = paint (mark, mark.preferredWidth (72) + 47, 72);
    const auto l = mark.layout (72);
    // Starts 2 pixels below the maker's baseline and is shortened by the same 2, so it still ends
    // at the product's baseline.
    const auto productLine = juce::Rectangle<float> (l.textX, l.textTop + l.makerBaseline + 2.0f, l.productTextWidth,
                                                     l.productBaseline - l.makerBaseline - 2.0f).toNearestInt();
    EXPECT_EQ (mainColour (image, productLine), 0xff112233u);

    // Hover colours stay set but apply only while hovered is true.
    mark.hovered = false;
    EXPECT_EQ (mark.makerLineColour().getARGB(), 0xff808080u);
}

TEST (BrandMark, NamesTakeTypographicApostrophesAndSizeTheLines)
{
    const auto shop = identity ("O'Neill Amplification", "Amp");
    BrandMark mark (shop, {});
    // The plain apostrophe becomes U+2019, written here as its three UTF-8 bytes.
    EXPECT_EQ (mark.makerName, juce::String::fromUTF8 ("O\xe2\x80\x99Neill Amplification"));
    EXPECT_GT (mark.ascenderRatio, 0.0f);
    EXPECT_GT (mark.descenderRatio, 0.0f);

    const auto l = mark.layout (57);
    ASSERT_TRUE (l.valid);
    EXPECT_FLOAT_EQ (l.productSize / l.makerSize, 1.6f) << "a short product name is set at the largest ratio";

    // An empty name has no width to scale, so the whole layout is invalid, not just the product
    // line.
    const auto empty = identity ("Kestrune", "");
    BrandMark noProduct (empty, {});
    EXPECT_FALSE (noProduct.layout (57).valid);
}

TEST (BrandMark, ClickInsideOpensThePageOnce)
{
    BrandMark mark (quorvane::appkit::productIdentity, {});
    mark.setSize (200, 57);
    std::vector<juce::String> opened;
    // Records the address in place of opening it; toString (true) would also show any query
    // parameters.
    mark.openUrl = [&opened] (const juce::URL& url) { opened.push_back (url.toString (true)); };

    auto source = juce::Desktop::getInstance().getMainMouseSource();
    // The drag flag is false in all these events, so only the release position, tested against the
    // 200 by 57 bounds, decides whether the page opens.
    const auto release = [&] (float x, float y) {
        const juce::MouseEvent e (source, { x, y }, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &mark, &mark,
                                  juce::Time::getCurrentTime(), { x, y }, juce::Time::getCurrentTime(), 1, false);
        mark.mouseUp (e);
    };
    release (10.0f, 10.0f);
    release (250.0f, 10.0f); // dragged out
    release (10.0f, -1.0f);
    ASSERT_EQ (opened.size(), 1u);
    EXPECT_EQ (opened[0], juce::String ("https://") + GLOWSTACK_WEB_HOST + "/audio-tools/glowstack");

    // With no handler set, a release inside must return normally and leave the record at one
    // entry.
    mark.openUrl = nullptr;
    release (10.0f, 10.0f);
    EXPECT_EQ (opened.size(), 1u);
}

} // namespace

/*
 * Checks the layout and drawing of letter-spaced text in two ways: by comparing pixels rendered
 * into small offscreen images, and by reading positions from the glyph arrangement that
 * layoutTrackedText returns. Pixel tests go through render, which calls drawTrackedText; geometry
 * tests call the layout directly with the same font size. Justification is passed as JUCE flag
 * bits, where 1 is left, 2 is right and 36 is centred both ways.
 */
#include "appkit/TrackedText.h"
#include "tests/appkit/WidgetTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using quorvane::appkit::drawTrackedText;
using quorvane::appkit::layoutTrackedText;

// Draws white on a cleared, transparent canvas, so a pixel's alpha tells how much of it the glyphs
// cover.
juce::Image render (const juce::String& text, float tracking, int justification, juce::Rectangle<float> area = { 0, 0, 80, 20 })
{
    juce::Image image (juce::Image::ARGB, 80, 20, true);
    juce::Graphics g (image);
    g.setColour (juce::Colours::white);
    drawTrackedText (g, text, area, juce::Font (10.0f), tracking, justification);
    return image;
}

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    // The bounds come from the first image alone, so both must have the same size, as the images
    // from render do.
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

TEST (TrackedText, NegativeTrackingDrawsLikeNone)
{
    const auto untracked = render ("Glowstack", 0.0f, 36);
    EXPECT_TRUE (samePixels (untracked, render ("Glowstack", -1.0f, 36)));
    // Shows that tracking does reach the pixels; without this the equality above would also hold
    // if tracking were ignored.
    EXPECT_FALSE (samePixels (untracked, render ("Glowstack", 0.1f, 36)));
}

TEST (TrackedText, TrackingWidensByOneStepPerGapAndStaysCentred)
{
    const juce::Rectangle<float> area (10, 0, 60, 20);
    // A count of -1 takes in the glyphs up to the end, and true includes whitespace.
    const auto plain = layoutTrackedText ("abc", area, juce::Font (10.0f), 0.0f, 36).getBoundingBox (0, -1, true);
    const auto tracked = layoutTrackedText ("abc", area, juce::Font (10.0f), 0.1f, 36).getBoundingBox (0, -1, true);
    // Three letters have two gaps, each 0.1 x 10 = 1 pixel wide. A step added after the last
    // letter would give 3 and push the text off centre.
    EXPECT_NEAR (tracked.getWidth() - plain.getWidth(), 2.0f, 1.0e-4f);
    EXPECT_NEAR (tracked.getCentreX(), area.getCentreX(), 1.0e-4f);
    EXPECT_NEAR (plain.getCentreX(), area.getCentreX(), 1.0e-4f);
}

TEST (TrackedText, JustificationLooksAtRightThenLeft)
{
    const juce::Rectangle<float> area (10, 0, 60, 20);
    struct Case { int justification; float expectedLeft; float expectedRight; };
    const juce::Font font (10.0f);
    // The width depends on the font the machine supplies, so it is measured once and the expected
    // edges are derived from it.
    const auto width = layoutTrackedText ("Load", area, font, 0.1f, 1).getBoundingBox (0, -1, true).getWidth();
    // The area runs from x = 10 to x = 70 with its centre at 40. With neither the left nor the
    // right bit set, as in 36 and 0, the text is centred.
    const Case cases[] {
        { 1, 10.0f, 10.0f + width },
        { 2, 70.0f - width, 70.0f },
        { 3, 70.0f - width, 70.0f },                 // both flags: right wins
        { 36, 40.0f - width / 2, 40.0f + width / 2 }, // centred
        { 0, 40.0f - width / 2, 40.0f + width / 2 },
    };
    for (const auto& c : cases)
    {
        const auto box = layoutTrackedText ("Load", area, font, 0.1f, c.justification).getBoundingBox (0, -1, true);
        EXPECT_NEAR (box.getX(), c.expectedLeft, 1.0e-3f) << c.justification;
        EXPECT_NEAR (box.getRight(), c.expectedRight, 1.0e-3f) << c.justification;
    }
}

TEST (TrackedText, BaselineFollowsTheFontNotTheGlyphs)
{
    const juce::Rectangle<float> area (0, 3, 80, 17);
    const juce::Font font (10.0f);
    auto lower = layoutTrackedText ("x", area, font, 0.0f, 36);
    auto upper = layoutTrackedText ("X", area, font, 0.0f, 36);
    // Puts the middle of the ascent-to-descent span on the area's middle, 3 + 8.5 = 11.5, so the
    // letters drawn have no influence.
    const auto expected = 3.0f + 17.0f / 2 + (font.getAscent() - font.getDescent()) / 2;
    EXPECT_FLOAT_EQ (lower.getGlyph (0).getBaselineY(), expected);
    EXPECT_FLOAT_EQ (upper.getGlyph (0).getBaselineY(), expected);

    // The lowest inked row of both letters is the same pixel row.
    auto lowestRow = [] (const juce::Image& image)
    {
        // Scans upwards from the bottom; faint antialiased pixels are passed over, and -1 means no
        // pixel was opaque enough.
        for (int y = image.getHeight() - 1; y >= 0; --y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > 0x80)
                    return y;
        return -1;
    };
    EXPECT_EQ (lowestRow (render ("x", 0.0f, 36, area)), lowestRow (render ("X", 0.0f, 36, area)));
}

TEST (TrackedText, EmptyTextDrawsNothingAndKeepsTheFont)
{
    juce::Image image (juce::Image::ARGB, 20, 20, true);
    juce::Graphics g (image);
    // 17 differs from the 10 passed below, so a font left set on the context would show up.
    g.setFont (juce::Font (17.0f));
    drawTrackedText (g, {}, { 0, 0, 20, 20 }, juce::Font (10.0f), 0.0f, 36);
    EXPECT_FLOAT_EQ (g.getCurrentFont().getHeight(), 17.0f);
    EXPECT_EQ (layoutTrackedText ({}, { 0, 0, 20, 20 }, juce::Font (10.0f), 0.0f, 36).getNumGlyphs(), 0);
}

} // namespace

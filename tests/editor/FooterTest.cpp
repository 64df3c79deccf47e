// The footer bar on its own: its row, what its controls report, and how it draws.
#include "editor/Footer.h"
#include "tests/support/TestImages.h"

#include <gtest/gtest.h>

#include <cmath>

namespace gstk::test
{
namespace
{

// Drives a ui::Footer without a window: layout is read from the bounds of its controls, drawing
// from the pixels of an image in memory, and requests from callbacks that append to vectors.
// Clicks sent with triggerClick arrive as posted messages, so the tests run the message loop for
// 30 ms before looking at the result. The row is laid out when the footer is resized, so a test
// that changes letterboxed afterwards calls resized() itself. Colours of text and outlines are
// judged by inkedIn, which allows for antialiased edges.
void pump() { juce::MessageManager::getInstance()->runDispatchLoopUntil (30); }

// At scale 1 an image pixel has the same coordinates as the component, so a control's bounds can
// serve directly as the area to inspect. What the component leaves unpainted stays transparent.
juce::Image snapshot (juce::Component& c) { return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f); }

// The expected x positions in the tests hold for this width. The constructor already lays the row
// out once, with letterboxed at its default.
struct FooterAt1280
{
    FooterAt1280() { footer.setBounds (0, 0, 1280, 32); }
    ui::Footer footer;
};

TEST (Footer, TheRowEndsAtTheBandOrSixteenPixelsFromTheEdgeWhenLetterboxed)
{
    // Letterboxed, the bypass ends at 1204 + 60 = 1264, 16 short of the edge; otherwise it ends at
    // 1034 + 60 = 1094. In both cases the choice ends 16 before the bypass (974 + 44 = 1018, 1144
    // + 44 = 1188), and its 18 rows sit centred in 32, hence y = 7.
    struct Case { bool letterboxed; juce::Rectangle<int> bypass, choice; };
    for (const auto& c : { Case { false, { 1034, 0, 60, 32 }, { 974, 7, 44, 18 } },
                           Case { true, { 1204, 0, 60, 32 }, { 1144, 7, 44, 18 } } })
    {
        FooterAt1280 f;
        f.footer.letterboxed = c.letterboxed;
        // The bounds do not change here, so the layout has to be rerun by hand for the new flag to
        // count.
        f.footer.resized();
        EXPECT_EQ (f.footer.bypassToggle.getBounds(), c.bypass) << c.letterboxed;
        EXPECT_EQ (f.footer.oversamplingBox.getBounds(), c.choice) << c.letterboxed;

        // Right to left without overlaps: choice, caption, RESPONSE, ANIMATION, with their gaps.
        const auto caption = f.footer.caption->getBounds();
        const auto response = f.footer.responseToggle.getBounds();
        const auto animation = f.footer.animationToggle.getBounds();
        EXPECT_EQ (caption.getRight(), c.choice.getX() - 2);
        EXPECT_EQ (response.getRight(), caption.getX() - 16);
        EXPECT_EQ (animation.getRight(), response.getX() - 16);
        // Widths are rounded up and get 2 pixels to spare, so that a fractional text width is not
        // cut off. A switch needs 13 more for the marker to the left of its text.
        EXPECT_EQ (caption.getWidth(), (int) std::ceil (ui::footerTextWidth ("PREVIEW OVERSAMPLING:")) + 2);
        EXPECT_EQ (response.getWidth(), (int) std::ceil (ui::footerTextWidth ("RESPONSE") + 13.0f) + 2);
        EXPECT_GT (animation.getX(), c.letterboxed ? 16 : 185);
    }
}

TEST (Footer, ANarrowFooterSqueezesTheRowIntoTheRoomLeft)
{
    ui::Footer footer;
    // Set before setBounds, so that the layout which the resize triggers already sees it.
    footer.letterboxed = true;
    footer.setBounds (0, 0, 100, 32);
    // The row is filled from the right: the bypass keeps its 60 pixels and ends at 100 - 16 = 84.
    // The choice would have to end at 24 - 16 = 8, left of the 16 pixel margin, so it collapses to
    // zero width at x = 16 and the controls after it get nothing either.
    EXPECT_EQ (footer.bypassToggle.getBounds(), juce::Rectangle<int> (24, 0, 60, 32));
    EXPECT_EQ (footer.oversamplingBox.getBounds(), juce::Rectangle<int> (16, 7, 0, 18));
    for (auto* c : { (juce::Component*) footer.caption.get(), (juce::Component*) &footer.responseToggle,
                     (juce::Component*) &footer.animationToggle })
        EXPECT_EQ (c->getWidth(), 0);
}

TEST (Footer, TextWidthAddsTheTrackingBetweenGlyphs)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (ui::footerFont(), "RESPONSE", 0.0f, 0.0f);
    const float plain = glyphs.getBoundingBox (0, -1, true).getWidth();
    // Eight glyphs have seven gaps, each 0.12 of the 11 pixel font height, which adds 9.24 pixels.
    // No tracking follows the last glyph, so a single letter keeps its plain width.
    EXPECT_NEAR (ui::footerTextWidth ("RESPONSE"), plain + 7 * 0.12f * 11.0f, 1e-3f);
    juce::GlyphArrangement one;
    one.addLineOfText (ui::footerFont(), "A", 0.0f, 0.0f);
    EXPECT_NEAR (ui::footerTextWidth ("A"), one.getBoundingBox (0, -1, true).getWidth(), 1e-3f);
    EXPECT_EQ (ui::footerTextWidth (""), 0.0f);
}

TEST (Footer, TheChoiceShowsAFactorUnreportedAndReportsAChoiceMade)
{
    FooterAt1280 f;
    std::vector<int> reported;
    f.footer.onOversampling = [&] (int q) { reported.push_back (q); };
    EXPECT_EQ (f.footer.oversamplingBox.getText(), juce::String::fromUTF8 ("\xc3\x97") + "16");

    struct Case { int factor; int expectId; };
    // The cases share one footer, so their order counts: 12 and 0 are not among the factors on
    // offer, and each starts from the id it expects, left there by the 8 and the 32 before it.
    for (const auto& c : { Case { 8, 2 }, Case { 12, 2 }, Case { 32, 4 }, Case { 0, 4 }, Case { 4, 1 } })
    {
        f.footer.setOversampling (c.factor);
        EXPECT_EQ (f.footer.oversamplingBox.getSelectedId(), c.expectId) << c.factor;
        EXPECT_FALSE (f.footer.syncing);
    }
    // A combo box can also notify by a posted message; running the loop first makes the empty list
    // prove that no late report comes either.
    pump();
    EXPECT_TRUE (reported.empty());

    // A choice the user makes is reported with its factor.
    f.footer.oversamplingBox.setSelectedId (4, juce::sendNotificationSync);
    // The loop above left id 1 selected, so both of these are real changes. Synchronous
    // notification runs the callback inside the call, so no pump is needed before reading the
    // list.
    f.footer.oversamplingBox.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (reported, (std::vector<int> { 32, 8 }));
    EXPECT_EQ (f.footer.oversamplingBox.getNumItems(), 4);
    EXPECT_EQ (f.footer.oversamplingBox.getItemText (3), juce::String::fromUTF8 ("\xc3\x97") + "32");
}

TEST (Footer, TheSwitchesAskAndLeaveTheirStateToTheOwner)
{
    FooterAt1280 f;
    ASSERT_TRUE (f.footer.animationToggle.getToggleState());
    ASSERT_FALSE (f.footer.responseToggle.getToggleState());

    // Nobody listening: the click changes nothing.
    f.footer.animationToggle.triggerClick();
    pump();
    EXPECT_TRUE (f.footer.animationToggle.getToggleState());

    std::vector<bool> animation, response;
    f.footer.onAnimation = [&] (bool on) { animation.push_back (on); };
    f.footer.onResponse = [&] (bool on) { response.push_back (on); };
    // The callbacks receive the state asked for, the opposite of the one shown: false for the lit
    // ANIMATION, true for the dark RESPONSE. The toggles keep their old state until their owner
    // sets it.
    f.footer.animationToggle.triggerClick();
    f.footer.responseToggle.triggerClick();
    pump();
    EXPECT_EQ (animation, std::vector<bool> { false });
    EXPECT_EQ (response, std::vector<bool> { true });
    EXPECT_TRUE (f.footer.animationToggle.getToggleState());
    EXPECT_FALSE (f.footer.responseToggle.getToggleState());

    // The bypass toggles itself; its parameter link listens to the state.
    f.footer.bypassToggle.triggerClick();
    pump();
    EXPECT_TRUE (f.footer.bypassToggle.getToggleState());
}

TEST (Footer, ClicksBetweenTheControlsGoThroughToWhatLiesBehind)
{
    juce::Component behind;
    behind.setBounds (0, 0, 1280, 32);
    // getComponentAt finds nothing in an invisible component, so the parent must be visible even
    // though it is never on a desktop.
    behind.setVisible (true);
    ui::Footer footer;
    behind.addAndMakeVisible (footer);
    // With the footer at the parent's origin, bounds taken from its controls are also valid as
    // positions in the parent.
    footer.setBounds (0, 0, 1280, 32);
    EXPECT_EQ (behind.getComponentAt (100, 16), &behind);
    EXPECT_EQ (behind.getComponentAt (footer.bypassToggle.getBounds().getCentre()), &footer.bypassToggle);
    // The choice's text is a label inside the box.
    EXPECT_TRUE (footer.oversamplingBox.isParentOf (behind.getComponentAt (footer.oversamplingBox.getBounds().getCentre())));
    // The caption takes no clicks either.
    EXPECT_EQ (behind.getComponentAt (footer.caption->getBounds().getCentre()), &behind);
}

// Every inked pixel of an area has the colour's RGB (within what premultiplied storage keeps at its
// coverage) and no more than its alpha, and the strongest one comes close to that alpha.
::testing::AssertionResult inkedIn (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour,
                                    int minAlpha = 40)
{
    int strongest = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            const int alpha = p.getAlpha();
            if (alpha < minAlpha)
                continue;
            strongest = std::max (strongest, alpha);
            // The fainter a pixel, the more its RGB suffers from 8-bit premultiplied rounding:
            // alpha 40 allows a difference of 14 per channel, alpha 255 only 4.
            const int tolerance = 2 + 512 / alpha;
            if (std::abs (p.getRed() - colour.getRed()) > tolerance || std::abs (p.getGreen() - colour.getGreen()) > tolerance
                || std::abs (p.getBlue() - colour.getBlue()) > tolerance || alpha > colour.getAlpha() + 1)
                return ::testing::AssertionFailure() << "pixel " << x << "," << y << " is " << p.toDisplayString (true);
        }
    // Rejects an area that is blank or too faint, which the loop alone would pass. For alpha 107
    // (0x6b) the strongest pixel must reach at least 83.
    if (strongest < colour.getAlpha() - 24)
        return ::testing::AssertionFailure() << "strongest alpha " << strongest;
    return ::testing::AssertionSuccess();
}

TEST (Footer, TheLookDrawsDotsRingsAndTextInTheirColours)
{
    // A marker of 0 means that none is drawn, and dot tells a filled marker from a ring. An empty
    // text stands for the bypass, which has no label but still draws something to the right of the
    // marker area.
    struct Case { const char* text; bool on, active; juce::uint32 marker; bool dot; juce::uint32 textColour; };
    const Case cases[] {
        { "", true, false, 0xffff8a3d, true, 0xffff8a3d },
        { "", false, true, 0, false, 0xffd8d8d8 },
        { "", false, false, 0, false, 0x6bffffff },
        { "ANIMATION", true, false, 0xffb9a6ff, true, 0xb3ffffff },
        { "ANIMATION", true, true, 0xffb9a6ff, true, 0xffd8d8d8 },
        { "ANIMATION", false, false, 0x6bffffff, false, 0x6bffffff },
        { "ANIMATION", false, true, 0xffd8d8d8, false, 0xffd8d8d8 },
    };
    ui::Footer::Look look;
    for (const auto& c : cases)
    {
        juce::ToggleButton button (c.text);
        button.setBounds (0, 0, 90, 32);
        button.setToggleState (c.on, juce::dontSendNotification);
        juce::Image image (juce::Image::ARGB, 90, 32, true);
        {
            // The context is closed before the pixels are read, so no drawing can still be
            // pending.
            juce::Graphics g (image);
            look.drawToggleButton (g, button, c.active, false);
        }
        const auto what = juce::String (*c.text == 0 ? "bypass" : c.text) + (c.on ? " on" : " off") + (c.active ? " active" : "");
        const juce::Rectangle<int> markerArea (0, 10, 11, 12);
        if (c.marker == 0)
        {
            EXPECT_EQ (image.getPixelAt (5, 16).getAlpha(), 0) << what;
        }
        else if (c.dot)
        {
            EXPECT_EQ (image.getPixelAt (5, 16).getARGB(), c.marker) << what;
        }
        else
        {
            // A ring: its centre stays clear, its outline takes the colour.
            EXPECT_EQ (image.getPixelAt (5, 16).getAlpha(), 0) << what;
            EXPECT_TRUE (inkedIn (image, markerArea, juce::Colour (c.marker), 40)) << what;
        }
        // The area starts at x = 13, right of the marker, so that a marker of another colour
        // cannot fail the text's check.
        EXPECT_TRUE (inkedIn (image, { 13, 0, 77, 32 }, juce::Colour (c.textColour), 40)) << what;
    }
}

TEST (Footer, ItPaintsABarOnlyWhenLetterboxed)
{
    FooterAt1280 f;
    const auto plain = snapshot (f.footer);
    // x = 100 lies left of the controls, so these two pixels show the footer's own painting alone,
    // in the middle and on its top row.
    EXPECT_EQ (plain.getPixelAt (100, 16).getAlpha(), 0);
    EXPECT_EQ (plain.getPixelAt (100, 0).getAlpha(), 0);
    saveTestImageOnDark (plain, "footer-100");

    // The choice's text and chevron in the dim colour.
    EXPECT_TRUE (inkedIn (plain, f.footer.oversamplingBox.getBounds(), juce::Colour (0x6bffffff), 40));
    // The caption ends next to the choice.
    EXPECT_TRUE (inkedIn (plain, f.footer.caption->getBounds(), juce::Colour (0x6bffffff), 40));

    f.footer.letterboxed = true;
    f.footer.resized();
    const auto boxed = snapshot (f.footer);
    saveTestImage (boxed, "footer-letterboxed");
    EXPECT_EQ (boxed.getPixelAt (100, 16).getARGB(), 0xff0b0b11u);
    // White at alpha 0x1a (26 of 255) over the bar's colour lifts red from 11 to about 36. One
    // level of difference is allowed for the rounding of the blend.
    const auto line = juce::Colour (0xff0b0b11).overlaidWith (juce::Colour (0x1affffff));
    // Both ends and a pixel between them show that the line spans the full width; row 1 being
    // plain bar colour shows that it is one pixel thick.
    for (int x : { 0, 100, 1279 })
    {
        const auto p = boxed.getPixelAt (x, 0);
        EXPECT_NEAR (p.getRed(), line.getRed(), 1) << x;
        EXPECT_NEAR (p.getBlue(), line.getBlue(), 1) << x;
        EXPECT_EQ (boxed.getPixelAt (x, 1).getARGB(), 0xff0b0b11u) << x;
    }
}

} // namespace
} // namespace gstk::test

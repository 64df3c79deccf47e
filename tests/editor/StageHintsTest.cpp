// The hover hints: their texts, where the bubble goes, when it shows and when not.
#include "editor/HintBubble.h"
#include "editor/HintTexts.h"
#include "tests/editor/StageControlsFixture.h"
#include "tests/support/TestImages.h"

#include <gtest/gtest.h>

#include <cmath>

namespace gstk::test
{
namespace
{

// Checks the hint texts against literal tables and the bubble's layout and placement with no
// window, then hovers and clicks in a real one to see when the bubble shows, follows a value and
// goes away. The expected texts hold characters outside ASCII, so they pass through this helper to
// be read as UTF-8 before they are compared. Hovering keeps a hint up while the pointer stays on
// its region, whereas a change keeps it up for a set time, which is tested by replacing the
// editor's clock and calling tick by hand.
juce::String utf8 (const char* s) { return juce::String::fromUTF8 (s); }

TEST (StageHints, EachRegionAndValueHasItsText)
{
    // Region 0 is the supply, 1 the iron and 2 the presence. Only the supply's texts differ
    // between push-pull and single-ended.
    struct Case { int region; bool singleEnded; int supply, iron; float presence; const char* text; };
    // The later rows leave the valid range: supply 9 reads as XL, iron -2 as S and presence 12 as
    // 10.0, while NaN falls back to 5.0. The number is rounded to one decimal, so 7.26 reads as
    // 7.3.
    const Case cases[] {
        { 0, false, 0, 3, 5.0f, "S — 32 µF, small power transformer: a deep sag when pushed, a 100 Hz ripple, slow to come back: bloom" },
        { 0, false, 1, 3, 5.0f, "M — 50 µF, medium power transformer: the reference supply, it sags when pushed" },
        { 0, false, 2, 3, 5.0f, "L — 100 µF, large power transformer: firmer, half M's sag, quicker back" },
        { 0, false, 3, 3, 5.0f, "XL — 220 µF, big power transformer: stiff, it barely sags, punchy" },
        { 0, true, 0, 3, 5.0f, "S — 32 µF, small power transformer: class A sags once it clips, half as deep as push-pull, a 100 Hz ripple" },
        { 0, true, 1, 3, 5.0f, "M — 50 µF, medium power transformer: class A sags once it clips, half as deep as push-pull" },
        { 0, true, 2, 3, 5.0f, "L — 100 µF, large power transformer: class A sags a little once it clips" },
        { 0, true, 3, 3, 5.0f, "XL — 220 µF, big power transformer: class A barely sags" },
        { 1, false, 1, 0, 5.0f, "S — small output transformer: loud lows saturate early, darker" },
        { 1, true, 1, 1, 5.0f, "M — medium output transformer: loud lows thicken, a slightly softer top" },
        { 1, false, 1, 2, 5.0f, "L — large output transformer: the lows saturate only when pushed hard, an open top" },
        { 1, false, 1, 3, 5.0f, "XL — big, nearly ideal output transformer: the cleanest lows, the widest top" },
        { 0, false, 9, 3, 5.0f, "XL — 220 µF, big power transformer: stiff, it barely sags, punchy" },
        { 1, false, 1, -2, 5.0f, "S — small output transformer: loud lows saturate early, darker" },
        { 2, false, 1, 3, 7.26f,
          "Presence 7.3 — the upper mids and highs lifted inside the amp, most at 2–5 kHz: 0 flat, 10 about +9 dB" },
        { 2, false, 1, 3, std::nanf (""),
          "Presence 5.0 — the upper mids and highs lifted inside the amp, most at 2–5 kHz: 0 flat, 10 about +9 dB" },
        { 2, false, 1, 3, 12.0f,
          "Presence 10.0 — the upper mids and highs lifted inside the amp, most at 2–5 kHz: 0 flat, 10 about +9 dB" },
        { 2, false, 1, 3, 0.0f,
          "Presence 0.0 — the upper mids and highs lifted inside the amp, most at 2–5 kHz: 0 flat, 10 about +9 dB" },
    };
    for (const auto& c : cases)
    {
        ProcessorSettings s;
        s.singleEnded = c.singleEnded;
        s.supply = c.supply;
        s.iron = c.iron;
        // The presence value travels in the settings field named contour, and the hint reads it
        // from there.
        s.contour = c.presence;
        EXPECT_EQ (hintText (c.region, s), utf8 (c.text)) << c.region << " " << c.supply << " " << c.iron << " " << c.presence;
    }
    // Region -1 stands for no region, so even default settings give an empty text.
    EXPECT_TRUE (hintText (-1, {}).isEmpty());
}

TEST (StageHints, TheBubbleSitsCentredAboveItsAnchorInsideTheStage)
{
    // The right edge is at 8 + 1264 = 1272 and the bottom edge at 8 + 672 = 680; the clamped
    // positions below come from these.
    const juce::Rectangle<int> area { 8, 8, 1264, 672 };
    ui::HintBubble bubble;
    bubble.show ("XL", { 600, 400, 80, 80 }, area);
    // The text's size plus 18 for the margins, rounded up so that a fraction is not cut off: a
    // text 20.3 wide gives 39.
    const int w = static_cast<int> (std::ceil (bubble.layout.getWidth() + 18.0f));
    const int h = static_cast<int> (std::ceil (bubble.layout.getHeight() + 18.0f));
    EXPECT_TRUE (bubble.isVisible());
    // The anchor's centre is x 640 and its top y 400. The halves are whole-number divisions, so a
    // height of 34 ends at 394 and leaves 6 clear, while 33 starts at 362, ends at 395 and leaves
    // 5.
    EXPECT_EQ (bubble.getBounds(), juce::Rectangle<int> (640 - w / 2, 400 - 2 * (h / 2) - 6, w, h));
    EXPECT_GE (400 - bubble.getBottom(), 5);   // 6 clear; an odd height takes one of them

    struct Case { const char* name; juce::Rectangle<int> anchor; int x, y; };
    const auto longText = utf8 (supplyHintsSingleEnded[0]);
    // Shown once just to learn the size of the wrapped text, which the expected positions in the
    // table need.
    bubble.show (longText, { 0, 0, 40, 40 }, area);
    const int lw = bubble.getWidth(), lh = bubble.getHeight();
    // 330 is the width at which the text wraps, 18 the margins and 1 the rounding up.
    EXPECT_LE (lw, 330 + 18 + 1);
    EXPECT_GT (lh, h);   // wrapped onto more lines
    // Centred on its anchor, the first bubble would stick out at the left and top and the second
    // at the right and top, so they are pushed back to the edges. The last anchor lies below the
    // area: the bubble would end near 704 and is moved up to end at 680.
    for (const auto& c : { Case { "top left", { 0, 0, 40, 40 }, 8, 8 },
                           Case { "top right", { 1250, 20, 30, 30 }, 8 + 1264 - lw, 8 },
                           Case { "middle", { 620, 500, 40, 30 }, 640 - lw / 2, 500 - 2 * (lh / 2) - 6 },
                           Case { "bottom edge", { 620, 710, 40, 10 }, 640 - lw / 2, 8 + 672 - lh } })
    {
        bubble.show (longText, c.anchor, area);
        EXPECT_EQ (bubble.getPosition(), juce::Point<int> (c.x, c.y)) << c.name;
        EXPECT_TRUE (area.contains (bubble.getBounds())) << c.name;
    }
}

TEST (StageHints, TheLayoutStartsAtTheTopAndWrapsAtItsWidth)
{
    const auto layout = ui::makeHintLayout (utf8 (supplyHintsPushPull[0]), 330.0f);
    // A single line would prove nothing about wrapping, and getLine (0) needs a line to exist.
    ASSERT_GT (layout.getNumLines(), 1);
    EXPECT_FLOAT_EQ (layout.getLine (0).getLineBounds().getY(), 0.0f);
    EXPECT_LE (layout.getWidth(), 330.0f);
    const auto one = ui::makeHintLayout ("XL", 330.0f);
    EXPECT_EQ (one.getNumLines(), 1);
    EXPECT_NEAR (one.getHeight(), juce::Font (12.5f).getHeight(), 1.0f);
}

// Regions under the pointer on the amp face (stage units).
TEST (StageHints, OnlyTheTransformersOnTheFaceHaveARegion)
{
    ControlsWindow w;
    auto& e = w.editor;
    struct Case { const char* name; juce::Point<float> at; int region; };
    // The second sky point lies within the supply's rectangle and still has no region, so the
    // rectangle alone does not decide.
    for (const auto& c : { Case { "supply transformer", { 360.0f, 300.0f }, 0 }, Case { "iron transformer", { 918.0f, 280.0f }, 1 },
                           Case { "sky", { 60.0f, 100.0f }, -1 }, Case { "sky inside the supply rectangle", { 250.0f, 180.0f }, -1 },
                           Case { "face outside both", { 150.0f, 300.0f }, -1 }, Case { "off the stage", { -3.0f, 300.0f }, -1 } })
        EXPECT_EQ (e.hintRegionAt (c.at), c.region) << c.name;
    e.view = 1;
    // The same point gave region 0 in the amp view, so only the view can account for the -1.
    EXPECT_EQ (e.hintRegionAt ({ 360.0f, 300.0f }), -1) << "spectrum view";
    e.view = 0;
}

TEST (StageHints, HoveringShowsTheBubbleAndItFollowsTheValue)
{
    ControlsWindow w;
    auto& e = w.editor;
    auto& bubble = *e.hint;

    w.input.move ({ 360.0f, 300.0f });
    ASSERT_TRUE (bubble.isVisible());
    EXPECT_EQ (bubble.text, utf8 (supplyHintsPushPull[1]));
    const auto supplyBubble = bubble.getBounds();
    // The bubble is centred on the lever even though the pointer is over the transformer, at x
    // 360.
    EXPECT_EQ (supplyBubble.getCentreX(), e.supplyLever->getBounds().getCentreX());

    // The class changes under the bubble: the next frame shows the single-ended table.
    w.setFromHost ("class", 1.0f);
    // The host's change reaches the bubble with a later frame and not within the call, so the text
    // is polled.
    ASSERT_TRUE (pollUntil ([&] { return bubble.text == utf8 (supplyHintsSingleEnded[1]); }));

    w.input.move ({ 918.0f, 280.0f });
    EXPECT_EQ (bubble.text, utf8 (ironHints[3]));
    w.input.move ({ 60.0f, 100.0f });
    EXPECT_FALSE (bubble.isVisible());
    // The editor's own record of the shown hint has to be reset along with the bubble's
    // visibility.
    EXPECT_EQ (e.shownHint, -1);

    w.input.move ({ 150.0f, 300.0f });
    EXPECT_FALSE (bubble.isVisible()) << "face outside both transformers";
    w.input.move ({ 890.0f, 570.0f });   // the Presence knob
    EXPECT_TRUE (bubble.isVisible());
    EXPECT_TRUE (bubble.text.startsWith ("Presence 5.0 "));

    // Over the lever while it moves from M to L: the one bubble changes its text in place.
    w.input.move ({ 299.0f + 43.0f, 432.0f });
    // The lever counts as the same region as its transformer, so the hint of region 0 belongs to
    // both.
    EXPECT_EQ (e.hoverRegion, 0);
    w.input.press ({ 299.0f + 62.5f, 432.0f });
    w.input.release ({ 299.0f + 62.5f, 432.0f });
    EXPECT_TRUE (bubble.isVisible());
    // Index 2 is L, and the table is the single-ended one because the class was set to 1 earlier
    // in this test.
    EXPECT_EQ (bubble.text, utf8 (supplyHintsSingleEnded[2]));
    // Counts the bubbles among the stage's children, since a second one could lie unseen under the
    // first.
    int bubbles = 0;
    for (auto* c : e.stage->getChildren())
        bubbles += dynamic_cast<ui::HintBubble*> (c) != nullptr ? 1 : 0;
    EXPECT_EQ (bubbles, 1);

    pump (300);
    const auto shot = screenshot (e);
    saveTestImage (shot, "hint-supply");
    const auto b = bubble.getBounds();
    // Three pixels in from the left edge is still within the margin, so this reads the bubble's
    // dark background and not a letter.
    const auto inside = shot.getPixelAt (b.getX() + 3, b.getCentreY());
    EXPECT_NEAR (inside.getRed(), 17, 15);
    EXPECT_NEAR (inside.getGreen(), 17, 15);
    EXPECT_NEAR (inside.getBlue(), 25, 15);
}

TEST (StageHints, AChangeShowsItsHintForOneAndAHalfSeconds)
{
    ControlsWindow w;
    auto& e = w.editor;
    double now = 100.0;
    // The lambda reads now by reference, so adding to it moves the editor's time on without
    // waiting.
    e.clock = [&now] { return now; };

    // 81.75 is the lever's XL position, so the supply goes from M to XL and the change brings up
    // the hint.
    w.input.click ({ 299.0f + 81.75f, 432.0f });
    w.input.move ({ 60.0f, 100.0f });   // off the lever, onto the sky
    // With no region hovered, the recent change is the only thing keeping the hint up.
    EXPECT_EQ (e.hoverRegion, -1);
    ASSERT_TRUE (e.hint->isVisible());
    EXPECT_EQ (e.hint->text, utf8 (supplyHintsPushPull[3]));

    // At 1.45 seconds the hint still shows and at 1.55 it is gone, so the limit is enclosed
    // without landing on 1.5 itself.
    now += 1.45;
    e.tick();
    EXPECT_TRUE (e.hint->isVisible());
    now += 0.1;
    e.tick();
    EXPECT_FALSE (e.hint->isVisible());
}

TEST (StageHints, NoHintInTheSpectrumView)
{
    ControlsWindow w ({ { "animation", "0" }, { "view", "spectrum" } });
    // In the amp view this point brings up the supply hint.
    w.input.move ({ 360.0f, 300.0f });
    w.input.move ({ 60.0f, 100.0f });
    EXPECT_FALSE (w.editor.hint->isVisible());
}

} // namespace
} // namespace gstk::test

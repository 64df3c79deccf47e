/*
 * Checks the load badge and the breakdown panel it opens. The badge turns its public latency and
 * load fields into text and a colour, and a click either runs onClick or opens a new call-out
 * holding a panel. The panel takes its numbers from the badge through read(), and must keep
 * working after the badge is destroyed. Mouse events are passed straight to mouseUp, so no real
 * pointer is needed.
 */
#include "appkit/CallOut.h"
#include "appkit/PerfBadge.h"
#include "tests/appkit/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
using quorvane::appkit::PerfBadge;

PerfBadge::Config headerConfig()
{
    PerfBadge::Config config;
    config.name = "DSP load";
    config.tooltip = juce::String::fromUTF8 ("DSP latency & load \xe2\x80\x94 click for the per-stage breakdown");
    config.colour = juce::Colour (0xffd8d8d8);
    return config;
}

TEST (PerfBadge, TextAndColourFollowTheLoad)
{
    PerfBadge badge (headerConfig());
    EXPECT_EQ (badge.getTooltip(), headerConfig().tooltip);
    badge.latencySamples = 31;
    struct Case { float load; const char* text; juce::uint32 colour; };
    const Case cases[] {
        { 12.34f, "31 smp  12.3%", 0xff70707a },
        { 49.99f, "31 smp  50.0%", 0xff70707a }, // prints as 50.0 but is below 50
        { 50.0f, "31 smp  50.0%", 0xffe0b020 },
        { 79.99f, "31 smp  80.0%", 0xffe0b020 },
        { 80.0f, "31 smp  80.0%", 0xffe06060 },
        { std::numeric_limits<float>::quiet_NaN(), nullptr, 0xffe06060 },
    };
    for (const auto& c : cases)
    {
        badge.loadPercent = c.load;
        // The NaN row has no expected text. Only its colour is checked: the one for loads of 80
        // and more, not the quiet one.
        if (c.text != nullptr)
        {
            EXPECT_EQ (badge.text(), juce::String (c.text)) << c.load;
        }
        // The colour follows the raw load, not the rounded text: 79.99 prints as 80.0% but keeps
        // the colour of the 50 to 80 band.
        EXPECT_EQ (badge.textColour().getARGB(), c.colour) << c.load;
    }

    badge.latencySamples = 0;
    badge.loadPercent = 3.0f;
    EXPECT_TRUE (badge.text().startsWith ("0 smp  "));
    badge.setSize (90, 20);
    const auto image = gstk::test::snapshot (badge, "perf_badge");
    // Columns are scanned from left to right, so the last hit is the rightmost one; -1 remains if
    // nothing was drawn, and fails the check.
    int rightmost = -1;
    for (int x = 0; x < 90; ++x)
        for (int y = 0; y < 20; ++y)
            if (image.getPixelAt (x, y).getAlpha() > 0x40)
                rightmost = x;
    EXPECT_GE (rightmost, 86); // right-justified
}

TEST (PerfBadge, PanelIsSizedByStagesAndReadsZerosOnceTheBadgeIsGone)
{
    auto badge = std::make_unique<PerfBadge> (headerConfig());
    PerfBadge::Panel bare (*badge);
    EXPECT_EQ (bare.getWidth(), 236);
    EXPECT_EQ (bare.getHeight(), 98);

    auto config = headerConfig();
    config.stages = { { "Tubes", juce::Colour (0xffb9a6ff) }, { "Spectrum", juce::Colour (0xff9778ff) } };
    badge->config = config;
    badge->latencySamples = 31;
    badge->latencyMs = 0.6458f;
    badge->loadPercent = 12.3f;
    badge->stageLoads = { 9.0f }; // shorter than the stage list
    PerfBadge::Panel panel (*badge);
    // Two stages add 40 to the bare height of 98.
    EXPECT_EQ (panel.getHeight(), 138);
    gstk::test::snapshot (panel, "perf_panel");

    auto numbers = panel.read();
    EXPECT_EQ (numbers.latencySamples, 31);
    EXPECT_EQ (numbers.stageLoads.size(), 1u);
    EXPECT_EQ (PerfBadge::Panel::latencyText (31, 0.6458f), juce::String::fromUTF8 ("Latency 31 smp  \xc2\xb7  0.65 ms  (PDC)"));
    EXPECT_EQ (PerfBadge::Panel::latencyText (0, 0.0f), juce::String::fromUTF8 ("Latency 0 smp  \xc2\xb7  0.00 ms  (zero)"));

    // The panel outlives its badge from here on, so read() must notice the loss and return zeros,
    // not the last numbers.
    badge.reset();
    numbers = panel.read();
    EXPECT_EQ (numbers.latencySamples, 0);
    EXPECT_EQ (numbers.latencyMs, 0.0f);
    EXPECT_EQ (numbers.loadPercent, 0.0f);
    EXPECT_TRUE (numbers.stageLoads.empty());
    panel.timerCallback();
    gstk::test::snapshot (panel, "perf_panel_orphan"); // still paints, with zeros
}

TEST (PerfBadge, EachClickOpensANewBreakdownUnlessOnClickIsSet)
{
    juce::Component window;
    window.setSize (600, 300);
    PerfBadge badge (headerConfig());
    badge.setBounds (480, 0, 90, 20);
    window.addAndMakeVisible (badge);
    auto boxes = [&window]
    {
        std::vector<juce::CallOutBox*> found;
        for (auto* child : window.getChildren())
            if (auto* box = dynamic_cast<juce::CallOutBox*> (child))
                found.push_back (box);
        return found;
    };

    badge.mouseUp (gstk::test::mouseEvent (badge, { 5, 5 }));
    badge.mouseUp (gstk::test::mouseEvent (badge, { 6, 5 }));
    badge.mouseUp (gstk::test::mouseEvent (badge, { 95, 5 })); // outside: nothing
    auto open = boxes();
    ASSERT_EQ (open.size(), 2u);
    EXPECT_NE (dynamic_cast<PerfBadge::Panel*> (open[0]->getChildComponent (0)), nullptr);

    int clicks = 0;
    badge.onClick = [&clicks] { ++clicks; };
    // With onClick set, the click is counted and the number of boxes stays at two.
    badge.mouseUp (gstk::test::mouseEvent (badge, { 5, 5 }));
    EXPECT_EQ (clicks, 1);
    EXPECT_EQ (boxes().size(), 2u);

    for (auto* box : open)
        quorvane::appkit::closeCallOut (box);
    // Lets messages posted by closing be handled while the badge and the window still exist.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
}

TEST (PerfBadge, OnlyReleasesInsideRunOnClick)
{
    PerfBadge badge (headerConfig());
    badge.setSize (90, 20);
    int clicks = 0;
    badge.onClick = [&clicks] { ++clicks; };
    // The bounds are half-open: on a badge 90 wide, x = 90 is already outside, while 0, 0 below is
    // inside.
    badge.mouseUp (gstk::test::mouseEvent (badge, { 90, 5 }));
    badge.mouseUp (gstk::test::mouseEvent (badge, { 5, -1 }));
    EXPECT_EQ (clicks, 0);
    badge.mouseUp (gstk::test::mouseEvent (badge, { 0, 0 }));
    EXPECT_EQ (clicks, 1);
}

} // namespace

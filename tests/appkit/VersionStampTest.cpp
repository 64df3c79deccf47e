/*
 * Tests which text a VersionStamp shows, where it paints the update dot, and how it reacts to
 * polling and clicks. The stamp takes over the checker's state when it is built and again in
 * timerCallback, so tests set newerRelease first and then call timerCallback by hand instead of
 * waiting for a timer.
 */
#include "appkit/VersionStamp.h"
#include "tests/appkit/MemoryChecker.h"
#include "tests/appkit/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using quorvane::appkit::UpdateChecker;
using quorvane::appkit::VersionStamp;

using Checker = gstk::test::MemoryChecker;

// Counts calls to resized, which is how a poll that changes the stamp shows up as a new layout of
// its parent.
struct CountingParent : juce::Component
{
    int layouts = 0;
    void resized() override { ++layouts; }
};

// The text is cut at the first hyphen, and a plus is added unless the whole version is three parts
// of at most six digits. So v0.5.5-3-gabc1234-dirty becomes v0.5.5+, and with no number left the
// text is v0.0.0+.
TEST (VersionStamp, ShortTextMarksEveryBuildThatIsNotACleanRelease)
{
    struct Case { const char* version; const char* expected; };
    const Case cases[] {
        { "v0.5.5", "v0.5.5" },
        { "0.5.5", "v0.5.5" },
        { "  V0.5.5 ", "v0.5.5" },
        { "v0.5.5-3-gabc1234-dirty", "v0.5.5+" },
        { "V1.2", "v1.2+" },
        { "v1.2.3.4", "v1.2.3.4+" },
        { "v1.2.3-rc1", "v1.2.3+" },
        { "v1234567.0.0", "v1234567.0.0+" },
        { "v123456.0.0", "v123456.0.0" },
        { "v1..3", "v1..3+" },
        { "", "v0.0.0+" },
        { "-beta", "v0.0.0+" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (VersionStamp::shortVersionText (c.version), juce::String (c.expected)) << c.version;

    Checker checker;
    VersionStamp stamp (checker.checker, "VST3");
    // The two bytes are the UTF-8 form of a middle dot, so the literal has to go through fromUTF8.
    EXPECT_EQ (stamp.longText, juce::String::fromUTF8 ("v0.5.5 \xc2\xb7 VST3"));
    EXPECT_EQ (stamp.getTooltip(), "Version, build stamp and updates");
}

TEST (VersionStamp, LongTextNeedsItsWidthAndThirteenMoreWithTheDot)
{
    Checker checker;
    VersionStamp stamp (checker.checker, "VST3");
    stamp.tracking = 0.06f;
    // Rounded up to the smallest whole width that holds the long text; one pixel less must switch
    // to the short one.
    const auto fits = (int) std::ceil (stamp.textWidth (stamp.longText));
    // Tracking adds 0.06 of the 11-pixel font height, 0.66, per gap between characters. The 13
    // characters here have 12 gaps, so the text grows by 7.92 pixels compared with a stamp left at
    // its default tracking.
    EXPECT_NEAR (stamp.textWidth (stamp.longText) - VersionStamp (checker.checker, "VST3").textWidth (stamp.longText),
                 (float) (stamp.longText.length() - 1) * 0.06f * 11.0f, 1.0e-3f);

    struct Case { bool update; int width; bool longShown; };
    const Case cases[] {
        { false, fits, true }, { false, fits - 1, false },
        { true, fits + 13, true }, { true, fits + 12, false },
    };
    for (const auto& c : cases)
    {
        checker.newerRelease (c.update);
        // Takes over the new update state, which decides whether the 13 extra pixels are needed.
        stamp.timerCallback();
        stamp.setSize (c.width, 20);
        EXPECT_EQ (stamp.visibleText(), c.longShown ? stamp.longText : stamp.shortText) << c.update << " " << c.width;
    }
}

TEST (VersionStamp, DotSitsThreePixelsBeforeTheText)
{
    Checker checker;
    checker.newerRelease (true);
    VersionStamp stamp (checker.checker, "VST3");
    EXPECT_TRUE (stamp.updateAvailable);
    EXPECT_EQ (stamp.getTooltip(), "A newer release is available. Click for version and updates");
    stamp.setSize (120, 21);
    const auto image = gstk::test::snapshot (stamp, "version_stamp_update");
    // The text is right-aligned in the 120-pixel width, so this is its left edge.
    const auto e = 120 - juce::roundToInt (stamp.textWidth (stamp.visibleText()));
    // The dot covers e - 9 up to e - 3 and, in a height of 21, rows 7 to 12.
    EXPECT_EQ (image.getPixelAt (e - 6, 10).getARGB(), 0xffff8a3du); // centre of the 6 x 6 dot at (e - 9, 7)
    EXPECT_EQ (image.getPixelAt (e - 2, 10).getAlpha(), 0);          // the gap before the text
    EXPECT_EQ (image.getPixelAt (e - 11, 10).getAlpha(), 0);

    checker.newerRelease (false);
    stamp.timerCallback();
    // After the poll the dot is gone from the same pixel.
    EXPECT_EQ (gstk::test::snapshot (stamp).getPixelAt (e - 6, 10).getAlpha(), 0);
}

TEST (VersionStamp, PollLaysTheParentOutOncePerChange)
{
    Checker checker;
    CountingParent parent;
    VersionStamp stamp (checker.checker, "CLAP");
    parent.addAndMakeVisible (stamp);
    // Read after the stamp was added, so a layout caused by that is not counted.
    const auto before = parent.layouts;

    struct Step { bool update; int layouts; const char* tooltip; };
    // The layouts column is a running total: repeating a state leaves it unchanged, and each
    // switch in either direction adds one.
    const Step steps[] {
        { false, 0, "Version, build stamp and updates" },
        { true, 1, "A newer release is available. Click for version and updates" },
        { true, 1, "A newer release is available. Click for version and updates" },
        { false, 2, "Version, build stamp and updates" },
        { false, 2, "Version, build stamp and updates" },
    };
    for (const auto& s : steps)
    {
        checker.newerRelease (s.update);
        stamp.timerCallback();
        EXPECT_EQ (parent.layouts - before, s.layouts);
        EXPECT_EQ (stamp.getTooltip(), juce::String (s.tooltip));
    }

    VersionStamp orphan (checker.checker, "CLAP");
    checker.newerRelease (true);
    orphan.timerCallback(); // no parent: nothing to lay out
    EXPECT_TRUE (orphan.updateAvailable);
}

TEST (VersionStamp, OnlyReleasesInsideClick)
{
    Checker checker;
    VersionStamp stamp (checker.checker, "VST3");
    stamp.setSize (80, 20);
    stamp.mouseUp (gstk::test::mouseEvent (stamp, { 5, 5 })); // no callback: nothing happens
    int clicks = 0;
    stamp.onClick = [&clicks] { ++clicks; };
    // One point past each edge. The right and bottom edges, 80 and 20, are already outside, and
    // -0.5 must not be cut to 0 and taken as inside.
    for (const auto p : { juce::Point<float> (-1, 5), juce::Point<float> (80, 5), juce::Point<float> (5, 20), juce::Point<float> (5, -0.5f) })
        stamp.mouseUp (gstk::test::mouseEvent (stamp, p, {}, { 5, 5 }, true));
    EXPECT_EQ (clicks, 0);
    // Half a pixel within both far edges still counts.
    stamp.mouseUp (gstk::test::mouseEvent (stamp, { 79.5f, 19.5f }));
    EXPECT_EQ (clicks, 1);
}

} // namespace

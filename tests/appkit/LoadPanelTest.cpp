/*
 * Drives the load panel by calling its mouse and timer handlers directly and checks its layout,
 * report text and painted pixels. The tests write the statistics by hand, and the panel reads that
 * same object each time it paints or reports, so a value changed after construction shows in the
 * next picture. The statistics must therefore outlive the panel's last read, which the closing
 * test checks by destroying them while a closed call-out still waits to be deleted.
 */
#include "appkit/CallOut.h"
#include "appkit/KitResources.h"
#include "appkit/LoadPanel.h"
#include "tests/appkit/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace
{
using quorvane::appkit::LoadPanel;
using quorvane::appkit::LoadStats;
using gstk::test::snapshot;
using Rect = juce::Rectangle<float>;

// Statistics on the heap, as the processor holds them, with three named stages.
struct Panel
{
    // A separate allocation lets a test destroy the statistics alone, while the config and the
    // panel live on.
    std::unique_ptr<LoadStats> stats = std::make_unique<LoadStats>();

    LoadPanel::Config config()
    {
        LoadPanel::Config c;
        c.title = "Glowstack";
        c.stageNames = { "TUBES", "SPECTRUM", "OTHER" };
        return c;
    }

    void fill()
    {
        stats->stageCount = 3;
        stats->sampleRate = 48000.0;
        stats->blockSize = 512;
        // The total sits in the slot after the last stage, here index 3, and matches the sum of
        // the stages: 12.34 + 3.0 + 1.25 = 16.59, and 19.6 + 4.4 + 2.5 = 26.5.
        const float means[] { 12.34f, 3.0f, 1.25f, 16.59f };
        const float worsts[] { 19.6f, 4.4f, 2.5f, 26.5f };
        for (int i = 0; i < 4; ++i)
        {
            stats->mean[i] = means[i];
            stats->worst[i] = worsts[i];
        }
        stats->overruns = 2;
    }
};

TEST (LoadPanel, SizeAndButtonsFollowTheClampedStageCount)
{
    struct Case { int stages; int height; };
    // The height is 168 plus 24 for each row, with one row per stage and one for the total. Three
    // stages give 168 + 4 x 24 = 264; 12 is clamped to 8, which gives 168 + 9 x 24 = 384; -4 is
    // clamped to 0 and gives 192.
    const Case cases[] { { 3, 264 }, { 0, 192 }, { 12, 384 }, { -4, 192 } };
    for (const auto& c : cases)
    {
        Panel p;
        p.stats->stageCount = c.stages;
        LoadPanel panel (*p.stats, p.config());
        EXPECT_EQ (panel.getWidth(), 340) << c.stages;
        EXPECT_EQ (panel.getHeight(), c.height) << c.stages;
        const auto layout = panel.geometry();
        EXPECT_EQ (layout.rows.size(), (size_t) std::clamp (c.stages, 0, 8) + 1) << c.stages;
        EXPECT_EQ (layout.resetButton, Rect (12, (float) c.height - 32, 90, 26)) << c.stages;
        EXPECT_EQ (layout.copyButton, Rect (238, (float) c.height - 32, 90, 26)) << c.stages;
        snapshot (panel, "load_panel_stages_" + juce::String (c.stages)); // a stage count of 12 reads only 9 rows
    }

    Panel p;
    p.stats->stageCount = 3;
    LoadPanel panel (*p.stats, p.config());
    const auto layout = panel.geometry();
    EXPECT_EQ (layout.heading, Rect (12, 6, 316, 24));
    EXPECT_EQ (layout.graph, Rect (12, 30, 316, 70));
    // Rows begin 8 pixels under the graph, which ends at 100, and follow each other without gaps.
    // The fourth ends at 204, where the overruns line starts; that ends at 230, just above the
    // buttons at 264 - 32 = 232.
    const float rowTops[] { 108, 132, 156, 180 };
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ (layout.rows[i], Rect (12, rowTops[i], 316, 24));
    EXPECT_EQ (layout.overruns, Rect (12, 204, 316, 26));

    panel.setSize (20, 8); // too small: everything clamps at 0 and painting still works
    EXPECT_EQ (panel.geometry().graph.getHeight(), 0.0f);
    snapshot (panel);
}

TEST (LoadPanel, ResetClearsWorstOverrunsAndHistoryOnly)
{
    Panel p;
    p.fill();
    p.stats->historyIndex = 17;
    for (auto& h : p.stats->history)
        h = 40.0f;
    LoadPanel panel (*p.stats, p.config());

    const auto reset = panel.geometry().resetButton;
    // The misses must come before the hit: once a click has cleared the overruns they stay 0, and
    // a later miss could not be told from a reset.
    struct Case { juce::Point<float> at; bool resets; };
    const Case cases[] {
        { { reset.getRight(), reset.getY() }, false },      // right edge is outside
        { { reset.getX(), reset.getBottom() }, false },     // bottom edge is outside
        { { reset.getX() - 0.5f, reset.getCentreY() }, false },
        { { reset.getX(), reset.getY() }, true },           // top-left corner is inside
    };
    for (const auto& c : cases)
    {
        panel.mouseDown (gstk::test::mouseEvent (panel, c.at));
        EXPECT_EQ (p.stats->overruns.load() == 0, c.resets) << c.at.toString();
    }
    // The bound is inclusive because the array has one more entry than maxStages, for the total
    // when all eight stages are in use.
    for (int i = 0; i <= LoadStats::maxStages; ++i)
        EXPECT_EQ (p.stats->worst[i].load(), 0.0f);
    for (const auto& h : p.stats->history)
        EXPECT_EQ (h.load(), 0.0f);
    EXPECT_FLOAT_EQ (p.stats->mean[0].load(), 12.34f);
    EXPECT_EQ (p.stats->historyIndex.load(), 17);
    // RESET must not start the countdown that belongs to the COPY button.
    EXPECT_EQ (panel.copiedTicksLeft(), 0);
    snapshot (panel, "load_panel_after_reset");
}

TEST (LoadPanel, BarsAreHotFromOneFiftyAccentToAHundredAndAbsentAtOneHundredth)
{
    Panel p;
    p.stats->stageCount = 3;
    p.stats->historyIndex = 119; // the oldest point is slot 0, drawn leftmost
    const float values[] { 150.0f, 400.0f, 100.0f, 0.01f, 60.0f };
    // The values land in slots 0, 24, 48, 72 and 96, so every bar under test has empty neighbours.
    for (int i = 0; i < 5; ++i)
        p.stats->history[i * 24] = values[i];
    LoadPanel panel (*p.stats, p.config());
    const auto image = snapshot (panel, "load_panel_bars");
    const auto graph = panel.geometry().graph;
    const auto barWidth = graph.getWidth() / 120.0f;
    // Samples the middle of a bar, away from its blended edges. A bar is 316 / 120 = 2.63 pixels
    // wide, so slot 24 is read at 12 + 24.5 x 2.63, which is pixel 76.
    auto column = [&] (int slot) { return (int) (12.0f + ((float) slot + 0.5f) * barWidth); };
    const auto top = (int) graph.getY(), bottom = (int) graph.getBottom() - 1;
    const auto config = p.config();

    EXPECT_EQ (image.getPixelAt (column (0), top + 1).getARGB(), config.hotColour.getARGB());     // full height
    EXPECT_EQ (image.getPixelAt (column (24), top + 1).getARGB(), config.hotColour.getARGB());    // clamped at full
    // The accent is painted with alpha 0xbf, about three quarters, so the expected colour is its
    // blend with the graph background. At 100 percent the bar is 100 / 150 x 70 = 46.7 pixels high
    // and ends well below the graph's top.
    const auto accent = config.graphColour.overlaidWith (config.accentColour.withAlpha ((juce::uint8) 0xbf));
    EXPECT_TRUE (gstk::test::nearColour (image.getPixelAt (column (48), bottom - 2), accent));
    EXPECT_TRUE (gstk::test::nearColour (image.getPixelAt (column (48), top + 1), config.graphColour)); // two thirds high
    EXPECT_EQ (image.getPixelAt (column (72), bottom).getARGB(), config.graphColour.getARGB());   // 0.01: no bar
    EXPECT_TRUE (gstk::test::nearColour (image.getPixelAt (column (96), bottom - 2), accent));

    // A newest index outside 0..119 still reads the ring oldest first, and never outside it.
    struct Case { int newest; int leftmostSlot; };
    // The oldest point follows the newest in the ring, after the index is wrapped into 0..119. -3
    // wraps to 117, so the oldest is 118; 125 wraps to 5 and gives 6; -121 wraps to 119 and gives
    // 0. The % operator alone would leave negative indices negative.
    for (const auto c : { Case { -3, 118 }, Case { 120 + 5, 6 }, Case { -121, 0 } })
    {
        // With the ring cleared, a hot bar in the leftmost column can only come from the one slot
        // set below.
        for (auto& h : p.stats->history)
            h = 0.0f;
        p.stats->history[c.leftmostSlot] = 200.0f;
        p.stats->historyIndex = c.newest;
        const auto ring = snapshot (panel);
        EXPECT_EQ (ring.getPixelAt (column (0), top + 1).getARGB(), config.hotColour.getARGB()) << c.newest;
    }
}

TEST (LoadPanel, CopyShowsCopiedForTwentyFourTicksAndRestarts)
{
    Panel p;
    p.fill();
    LoadPanel panel (*p.stats, p.config());
    const auto copy = panel.geometry().copyButton.getCentre();
    panel.mouseDown (gstk::test::mouseEvent (panel, copy));
    EXPECT_EQ (panel.copiedTicksLeft(), 24);
    // The ticks are called by hand instead of waiting for the message loop, so 10 of them leave
    // exactly 24 - 10 = 14.
    for (int i = 0; i < 10; ++i)
        panel.timerCallback();
    EXPECT_EQ (panel.copiedTicksLeft(), 14);
    snapshot (panel, "load_panel_copied");
    panel.mouseDown (gstk::test::mouseEvent (panel, copy));
    // A second click starts the count afresh and does not add to the 14 ticks left.
    EXPECT_EQ (panel.copiedTicksLeft(), 24);
    // Six ticks more than needed, to show that the count stops at 0 and does not go negative.
    for (int i = 0; i < 30; ++i)
        panel.timerCallback();
    EXPECT_EQ (panel.copiedTicksLeft(), 0);
    EXPECT_EQ (p.stats->overruns.load(), 2); // COPY changes no statistics
}

TEST (LoadPanel, ReportListsEveryRowWithTheTotalLast)
{
    Panel p;
    p.fill();
    LoadPanel panel (*p.stats, p.config());
    // Means are shown with one decimal and worst values with none. The exact halves go to the even
    // digit: 1.25 becomes 1.2, 2.5 becomes 2 and 26.5 becomes 26.
    EXPECT_EQ (panel.reportText(),
               "Glowstack DSP report  |  48.0 kHz  |  block 512\n"
               "STAGE          MEAN    WORST\n"
               "TUBES         12.3%      20%\n"
               "SPECTRUM       3.0%       4%\n"
               "OTHER          1.2%       2%\n"
               "TOTAL         16.6%      26%\n"
               "OVERRUNS 2\n");

    struct Case { int stages; double rate; std::vector<juce::String> names; const char* expected; };
    // The total is read from the slot at the stage count, not from a fixed place: slot 0 (12.34)
    // with no stages, slot 2 (1.25) with two. A stage without a name keeps its row with a blank
    // label, and a spare name is ignored.
    const Case cases[] {
        { 0, 44100.0, { "TUBES" },
          "Glowstack DSP report  |  44.1 kHz  |  block 512\nSTAGE          MEAN    WORST\n"
          "TOTAL         12.3%      20%\nOVERRUNS 2\n" },
        { 2, 0.0, { "TUBES" },
          "Glowstack DSP report  |  0.0 kHz  |  block 512\nSTAGE          MEAN    WORST\n"
          "TUBES         12.3%      20%\n"
          "               3.0%       4%\n"
          "TOTAL          1.2%       2%\nOVERRUNS 2\n" },
    };
    for (const auto& c : cases)
    {
        p.stats->stageCount = c.stages;
        p.stats->sampleRate = c.rate;
        auto config = p.config();
        config.stageNames = c.names;
        LoadPanel other (*p.stats, std::move (config));
        EXPECT_EQ (other.reportText(), juce::String (c.expected)) << c.stages;
    }

    p.stats->stageCount = 40; // out of range: only the slots that exist are read
    // Cutting the text at OVERRUNS leaves 2 heading lines and 9 rows, eight stages and the total,
    // each closed by one line break.
    EXPECT_EQ (LoadPanel (*p.stats, p.config()).reportText().upToLastOccurrenceOf ("OVERRUNS", false, false)
                   .retainCharacters ("\n").length(), 2 + 9);
}

TEST (LoadPanel, PanelTypefaceIsMadeFromTheEmbeddedFontOrNotAtAll)
{
    const auto bytes = quorvane::appkit::resources::panelFontTtf();
    ASSERT_GT (bytes.size, 0);
    const auto typeface = quorvane::appkit::loadPanelTypeface();
    ASSERT_NE (typeface, nullptr);
    EXPECT_EQ (typeface, quorvane::appkit::loadPanelTypeface()); // once per process
    EXPECT_TRUE (typeface->getName().isNotEmpty());
    EXPECT_EQ (quorvane::appkit::loadPanelFont (13.0f).getTypefacePtr(), typeface);

    // A font whose name table is gone gives JUCE a typeface without a family name: that counts as none.
    juce::MemoryBlock nameless (bytes.data, (size_t) bytes.size);
    auto* table = static_cast<char*> (nameless.getData());
    // An sfnt font file stores its table count as a big-endian 16-bit number at offset 4. The
    // table records follow from offset 12, each 16 bytes long and starting with a four-letter tag.
    const auto tables = (int) juce::ByteOrder::bigEndianShort (table + 4);
    for (int i = 0; i < tables; ++i)
        if (std::memcmp (table + 12 + 16 * i, "name", 4) == 0)
            std::memcpy (table + 12 + 16 * i, "xame", 4);
    // Only the tag was changed, so lengths and offsets still fit and the other tables can be
    // found; the refusal comes from the missing name and not from a broken file.
    EXPECT_EQ (quorvane::appkit::detail::typefaceFromFontFile (nameless.getData(), nameless.getSize()), nullptr);

    const char junk[64] = "not a font file at all";
    EXPECT_EQ (quorvane::appkit::detail::typefaceFromFontFile (junk, sizeof (junk)), nullptr);
    EXPECT_EQ (quorvane::appkit::detail::typefaceFromFontFile (nullptr, 0), nullptr);
}

} // namespace

namespace
{
// Call-out boxes among the children of a top-level component.
int callOutsIn (juce::Component& top)
{
    // Only direct children are counted, which is enough because the call-out is expected right
    // inside the top-level component.
    int count = 0;
    for (auto* child : top.getChildren())
        count += dynamic_cast<juce::CallOutBox*> (child) != nullptr ? 1 : 0;
    return count;
}

TEST (LoadPanel, ClosedCallOutLetsTheStatisticsGoAtOnce)
{
    juce::Component window, anchor;
    window.setSize (600, 400);
    anchor.setBounds (500, 0, 60, 30);
    window.addAndMakeVisible (anchor);

    Panel p;
    p.fill();
    auto panel = std::make_unique<LoadPanel> (*p.stats, p.config());
    // Taken before ownership moves into the call-out. A SafePointer turns null when its component
    // is deleted, so the test can watch the deletion without owning the panel.
    juce::Component::SafePointer<juce::Component> shown (panel.get());
    auto& box = quorvane::appkit::showCallOut (anchor, std::move (panel));
    EXPECT_EQ (callOutsIn (window), 1);

    quorvane::appkit::closeCallOut (&box);
    EXPECT_EQ (callOutsIn (window), 0); // detached at once
    p.stats.reset();                    // the processor goes; the panel must never read it again
    // Turning the loop delivers the postponed deletion, and also gives a timer or repaint left
    // running the chance to touch the destroyed statistics.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (150);
    EXPECT_EQ (shown.getComponent(), nullptr); // deleted by JUCE on a later turn

    // Closing with no box at hand is a valid call and does nothing that this test would notice.
    quorvane::appkit::closeCallOut (nullptr);
}
} // namespace

/*
 * Shows load figures as a history graph, a table with a total row and an overrun count, and offers
 * a reset and a text report. A timer repaints the panel, and each paint reads the current values
 * from the LoadStats, which the panel holds by reference and which must outlive it. Painting and
 * mouse handling both take their rectangles from geometry(), so a click lands on what is drawn.
 * Copying starts a tick count that the timer runs down while the button reads "COPIED".
 */
#include "appkit/LoadPanel.h"

#include "appkit/ChromeFont.h"
#include "appkit/KitResources.h"
#include "appkit/TrackedText.h"

#include <algorithm>
#include <cstdio>

namespace quorvane::appkit
{

namespace
{
// The figures are loaded one by one with no ordering between them, so one frame or report can mix
// values from different updates.
constexpr auto relaxed = std::memory_order_relaxed;
constexpr int historyLength = LoadStats::historyLength;

// Sections stack downwards; each takes its size or what is left.
struct Stack
{
    float y;
    float left;

    // With 10 left, a request for 24 gets 10 and later sections get 0: a low panel squeezes its
    // last sections flat instead of giving them negative heights.
    float take (float size)
    {
        const auto taken = std::min (size, left);
        left -= taken;
        y += taken;
        return taken;
    }
};
} // namespace

namespace detail
{
juce::Typeface::Ptr typefaceFromFontFile (const void* data, size_t size)
{
    // JUCE 7 on Linux dereferences a null face when FreeType cannot open the bytes at all, so
    // anything that does not start like a TrueType or OpenType file stops here.
    if (data == nullptr || size < 12)
        return {};
    // Reads the first four bytes as big-endian whatever the processor's own order; the size test
    // above makes sure that they exist.
    const auto tag = juce::ByteOrder::bigEndianInt (data);
    if (tag != 0x00010000u && tag != 0x4f54544fu /* OTTO */ && tag != 0x74727565u /* true */)
        return {};
    // The qualification is needed: the bare name would find this function again and recurse
    // without end.
    return quorvane::appkit::typefaceFromFontFile (data, size);
}
} // namespace detail

juce::Typeface::Ptr loadPanelTypeface()
{
    static const juce::Typeface::Ptr typeface = []
    {
        const auto bytes = resources::panelFontTtf();
        // A negative size would turn into a huge one in the cast, so it becomes 0 and is refused
        // as too short.
        return detail::typefaceFromFontFile (bytes.data, (size_t) std::max (bytes.size, 0));
    }();
    return typeface;
}

juce::Font loadPanelFont (float height)
{
    if (auto typeface = loadPanelTypeface())
        return juce::Font (typeface).withHeight (height);
    return juce::Font (height);
}

//==============================================================================
LoadPanel::LoadPanel (LoadStats& statistics, Config panelConfig)
    : stats (statistics), config (std::move (panelConfig))
{
    // The height fits the sections of geometry(). Four stages give 288, or 276 inside the margins:
    // heading 24, graph 70, gap 8, five rows 120, overruns 26 and buttons 26 make 274. Change the
    // two together.
    setSize (340, std::max (0, (stageCount() + 8) * 24));
    startTimer (66);
}

LoadPanel::~LoadPanel()
{
    stopTimer();
}

// The clamp bounds the row numbers used to index mean and worst, where the entry right after the
// last stage is the total.
int LoadPanel::stageCount() const noexcept
{
    return std::clamp (stats.stageCount.load (relaxed), 0, LoadStats::maxStages);
}

juce::String LoadPanel::rowLabel (int row) const
{
    if (row == stageCount())
        return config.totalLabel;
    // A stage without a configured name still gets its row, with an empty label.
    return row < (int) config.stageNames.size() ? config.stageNames[(size_t) row] : juce::String();
}

LoadPanel::Geometry LoadPanel::geometry() const
{
    const auto iw = (float) std::max (0, getWidth() - 24);
    const auto ih = (float) std::max (0, getHeight() - 12);
    Geometry geometry;
    Stack stack { 6.0f, ih };

    auto section = [&] (float size)
    {
        // The top is read before take() moves y on, since the order in which arguments are
        // evaluated is not fixed.
        const auto top = stack.y;
        return juce::Rectangle<float> (12.0f, top, iw, stack.take (size));
    };

    geometry.heading = section (24.0f);
    geometry.graph = section (70.0f);
    stack.take (8.0f);
    for (int row = 0; row <= stageCount(); ++row)
        geometry.rows.push_back (section (24.0f));
    geometry.overruns = section (26.0f);

    const auto buttonHeight = std::min (26.0f, ih);
    // The buttons hang from the bottom margin rather than from the stack: at a height of 288 the
    // top is 276 - 26 + 6 = 256, and they end 6 above the edge.
    const auto buttonTop = ih - buttonHeight + 6.0f;
    const auto buttonWidth = std::min (90.0f, iw);
    geometry.resetButton = { 12.0f, buttonTop, buttonWidth, buttonHeight };
    geometry.copyButton = { iw - buttonWidth + 12.0f, buttonTop, buttonWidth, buttonHeight };
    return geometry;
}

void LoadPanel::paint (juce::Graphics& g)
{
    const auto layout = geometry();
    const auto iw = layout.heading.getWidth();
    const auto count = stageCount();

    g.setColour (config.textColour);
    drawTrackedText (g, config.heading, layout.heading, chromeFont (13.0f), 0.12f, juce::Justification::left);
    g.setColour (config.dimColour);
    drawTrackedText (g, config.columnHeading, layout.heading, chromeFont (11.0f), 0.1f, juce::Justification::right);

    // The graph is scaled to 150 %, so the 100 % line sits two thirds up.
    const auto graph = layout.graph;
    const auto gy = graph.getY(), gh = graph.getHeight();
    g.setColour (config.graphColour);
    g.fillRoundedRectangle (graph, 3.0f);
    g.setColour (config.lineColour);
    g.fillRect (juce::Rectangle<float> (12.0f, gy + gh - gh * 0.6666667f, iw, 1.0f));

    const auto barWidth = iw / (float) historyLength;
    const auto newest = stats.historyIndex.load (relaxed);
    for (int i = 0; i < historyLength; ++i)
    {
        // The slot after the newest holds the oldest value, so the bars run from oldest at the
        // left to newest at the right. The second modulo brings a negative index back into range.
        const auto v = stats.history[((newest + 1 + i) % historyLength + historyLength) % historyLength].load (relaxed);
        // Written as a negation so that a NaN is skipped too; a plain "<=" test would let it
        // through.
        if (! (v > 0.01f))
            continue;
        // A value of 75 fills half the graph, 100 just reaches the line, and from 150 on the bar
        // stays at full height.
        const auto bh = gh * std::clamp (v / 150.0f, 0.0f, 1.0f);
        g.setColour (v > 100.0f ? config.hotColour : config.accentColour.withAlpha (0.75f));
        g.fillRect (juce::Rectangle<float> (12.0f + (float) i * barWidth, gy + gh - bh, std::max (barWidth, 1.0f), bh));
    }

    // Names get their width first, then the worst and mean columns, and the bar takes the rest. At
    // a width of 340, iw is 316 and the bar gets 316 - 92 - 52 - 56 - 12 = 104, with a gap of 6 on
    // either side.
    const auto nw = std::min (92.0f, iw);
    const auto ww = std::min (52.0f, iw - nw);
    const auto mw = std::min (56.0f, iw - nw - ww);
    const auto barSpan = std::max (0.0f, iw - nw - ww - mw - 12.0f);
    const auto numbers = loadPanelFont (13.0f);

    for (int row = 0; row <= count; ++row)
    {
        const auto area = layout.rows[(size_t) row];
        const auto total = row == count;
        const auto mean = stats.mean[row].load (relaxed);
        const auto worst = stats.worst[row].load (relaxed);

        g.setColour (total ? config.textColour : config.dimColour);
        drawTrackedText (g, rowLabel (row), { 12.0f, area.getY(), nw, area.getHeight() }, chromeFont (11.0f), 0.1f,
                         juce::Justification::left);

        g.setFont (numbers);
        g.setColour (worst > 100.0f ? config.hotColour : config.faintColour);
        g.drawText (juce::String (juce::roundToInt (worst)) + " %",
                    juce::Rectangle<float> (12.0f + iw - ww, area.getY(), ww, area.getHeight()),
                    juce::Justification::centredRight, true);
        // The mean turns hot above 50, the worst value only above 100.
        g.setColour (mean > 50.0f ? config.hotColour : (total ? config.textColour : config.dimColour));
        g.drawText (juce::String (mean, 1) + " %",
                    juce::Rectangle<float> (12.0f + iw - ww - mw, area.getY(), mw, area.getHeight()),
                    juce::Justification::centredRight, true);

        const juce::Rectangle<float> bar (12.0f + nw + 6.0f, area.getY() + 8.0f, barSpan, std::max (0.0f, area.getHeight() - 16.0f));
        g.setColour (config.trackColour);
        g.fillRoundedRectangle (bar, 2.0f);
        g.setColour (total ? config.accentColour : config.stageColour.withAlpha ((juce::uint8) 0xcc));
        // The bar stops at the full track for a mean above 100, while the number beside it shows
        // the real value.
        g.fillRoundedRectangle (bar.withWidth (std::max (0.0f, bar.getWidth() * std::clamp (mean / 100.0f, 0.0f, 1.0f))), 2.0f);
    }

    const auto overruns = stats.overruns.load (relaxed);
    g.setFont (numbers);
    g.setColour (overruns > 0 ? config.hotColour : config.dimColour);
    g.drawText ("Overruns " + juce::String (overruns), layout.overruns, juce::Justification::centredLeft, true);

    drawButton (g, layout.resetButton, "RESET");
    drawButton (g, layout.copyButton, copiedTicks > 0 ? "COPIED" : "COPY");
}

void LoadPanel::drawButton (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& label) const
{
    const juce::Rectangle<float> box (area.getX() + 1.0f, area.getY() + 1.0f,
                                      std::max (0.0f, area.getWidth() - 2.0f), std::max (0.0f, area.getHeight() - 2.0f));
    g.setColour (config.buttonColour);
    g.fillRoundedRectangle (box, 4.0f);
    g.setColour (config.lineColour);
    g.drawRoundedRectangle (box, 4.0f, 1.0f);
    g.setColour (config.textColour);
    drawTrackedText (g, label, area, chromeFont (11.0f), 0.1f, juce::Justification::centred);
}

void LoadPanel::mouseDown (const juce::MouseEvent& e)
{
    const auto layout = geometry();
    // Left and top edges inside, right and bottom edges outside.
    if (layout.resetButton.contains (e.position))
    {
        stats.reset();
        repaint();
    }
    else if (layout.copyButton.contains (e.position))
    {
        juce::SystemClipboard::copyTextToClipboard (reportText());
        // The label lasts for this many timer ticks; another click starts the count again.
        copiedTicks = copiedTickCount;
        repaint();
    }
}

void LoadPanel::timerCallback()
{
    if (copiedTicks > 0)
        --copiedTicks;
    // Repaints on each tick, because the statistics change without telling the panel. JUCE runs
    // this on the message thread, like paint and mouseDown, so copiedTicks needs no lock.
    repaint();
}

juce::String LoadPanel::reportText() const
{
    juce::String report;
    report << config.title << " DSP report  |  " << juce::String (stats.sampleRate.load (relaxed) / 1000.0, 1)
           << " kHz  |  block " << stats.blockSize.load (relaxed) << "\n";

    char line[160];
    std::snprintf (line, sizeof (line), "%-10s %8s %8s", "STAGE", "MEAN", "WORST");
    report << line << "\n";

    const auto count = stageCount();
    for (int row = 0; row <= count; ++row)
    {
        // Seven places and the percent sign fill the eight places of the headings above, so the
        // columns line up. snprintf cuts a line that exceeds the buffer.
        std::snprintf (line, sizeof (line), "%-10s %7.1f%% %7.0f%%", rowLabel (row).toRawUTF8(),
                       (double) stats.mean[row].load (relaxed), (double) stats.worst[row].load (relaxed));
        report << juce::String::fromUTF8 (line) << "\n";
    }

    report << "OVERRUNS " << stats.overruns.load (relaxed) << "\n";
    return report;
}

} // namespace quorvane::appkit

/*
 * Shows latency and load as a line of text and, on a click without a handler, opens a breakdown
 * panel. The badge holds the numbers as plain public members that its owner fills in. The panel
 * keeps a copy of the configuration but fetches the numbers from the badge at every repaint, which
 * its timer triggers. Its paint method hands out strips from top to bottom, so the order of the
 * drawing calls is the layout.
 */
#include "appkit/PerfBadge.h"

#include "appkit/CallOut.h"
#include "appkit/TrackedText.h"

#include <algorithm>

namespace quorvane::appkit
{

PerfBadge::PerfBadge (Config badgeConfig) : config (std::move (badgeConfig))
{
    // Reads the member, since the constructor's argument has already been moved from.
    setTooltip (config.tooltip);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

juce::Font PerfBadge::badgeFont() const
{
    // A custom typeface is drawn with tracking in paint; without one, the default bold font goes
    // through plain drawText.
    if (typeface != nullptr)
        return juce::Font (typeface).withHeight (11.0f);
    return juce::Font (11.0f, juce::Font::bold);
}

juce::String PerfBadge::text() const
{
    return juce::String (latencySamples) + " smp  " + juce::String (loadPercent, 1) + "%";
}

juce::Colour PerfBadge::textColour() const
{
    // A load that is not a number fails both tests and shows as high.
    if (loadPercent < 50.0f)
        return normalColour;
    // Exactly 50 lands here and exactly 80 falls through to the high colour.
    if (loadPercent < 80.0f)
        return warnColour;
    return highColour;
}

void PerfBadge::paint (juce::Graphics& g)
{
    g.setColour (textColour());
    if (typeface != nullptr)
    {
        drawTrackedText (g, text(), getLocalBounds().toFloat(), badgeFont(), tracking, juce::Justification::right);
        return;
    }
    g.setFont (badgeFont());
    g.drawText (text(), getLocalBounds(), juce::Justification::centredRight, false);
}

void PerfBadge::mouseUp (const juce::MouseEvent& e)
{
    // The release point decides: dragging off the badge before letting go cancels the click. The
    // right and bottom edges count as outside.
    const auto p = e.position;
    if (p.x < 0.0f || p.y < 0.0f || p.x >= (float) getWidth() || p.y >= (float) getHeight())
        return;
    if (onClick)
        onClick();
    else
        showCallOut (*this, std::make_unique<Panel> (*this));
}

//==============================================================================
PerfBadge::Panel::Panel (PerfBadge& owner) : badge (&owner), config (owner.config)
{
    // The height must keep up with the strips taken in paint: 12 above, 66 of fixed strips, 20 per
    // stage, and 20 left below. Three stages give 158.
    setSize (236, std::max (0, 98 + 20 * (int) config.stages.size()));
    startTimer (50);
}

PerfBadge::Panel::~Panel()
{
    stopTimer();
}

PerfBadge::Panel::Numbers PerfBadge::Panel::read() const
{
    Numbers numbers;
    // The safe pointer turns null when the badge is deleted, so a panel that is still open shows
    // zeros instead of reading freed memory.
    if (auto* b = badge.getComponent())
    {
        numbers.latencySamples = b->latencySamples;
        numbers.latencyMs = b->latencyMs;
        numbers.loadPercent = b->loadPercent;
        numbers.stageLoads = b->stageLoads;
    }
    return numbers;
}

juce::String PerfBadge::Panel::latencyText (int samples, float milliseconds)
{
    // The middle dot is given as UTF-8 bytes, so it needs fromUTF8; a plain literal is expected to
    // be ASCII.
    return "Latency " + juce::String (samples) + juce::String::fromUTF8 (" smp  \xc2\xb7  ")
         + juce::String (milliseconds, 2) + " ms" + (samples > 0 ? "  (PDC)" : "  (zero)");
}

void PerfBadge::Panel::timerCallback()
{
    repaint();
}

void PerfBadge::Panel::paint (juce::Graphics& g)
{
    const auto numbers = read();
    const auto cw = std::max (0, getWidth() - 28);
    auto left = std::max (0, getHeight() - 24);
    auto y = 12;
    // Cuts the next strip off the remaining height. In a panel that is too short, later strips
    // shrink to nothing rather than run past the bottom margin.
    auto take = [&] (int size)
    {
        const auto taken = std::min (size, left);
        const juce::Rectangle<int> area (14, y, cw, taken);
        left -= taken;
        y += taken;
        return area;
    };

    g.setColour (config.colour);
    g.setFont (juce::Font (13.0f, juce::Font::bold));
    g.drawText (config.name, take (18), juce::Justification::centredLeft, false);

    g.setColour (juce::Colour (0xff9a9aa4));
    g.setFont (juce::Font (11.0f));
    g.drawText (latencyText (numbers.latencySamples, numbers.latencyMs), take (16), juce::Justification::centredLeft, false);

    // The returned strip is ignored; the call only leaves a gap.
    take (6);
    for (size_t i = 0; i < config.stages.size(); ++i)
    {
        // stageLoads is filled separately from the configured stages and may be shorter; stages
        // without a value show 0.
        const auto value = i < numbers.stageLoads.size() ? numbers.stageLoads[i] : 0.0f;
        drawRow (g, take (20), config.stages[i].name, value, config.stages[i].colour, false);
    }
    take (4);
    drawRow (g, take (22), "Total", numbers.loadPercent, juce::Colour (0xffd0d0d8), true);
}

void PerfBadge::Panel::drawRow (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& name, float value,
                                juce::Colour barColour, bool bold) const
{
    // The name is served first, then the value, and the bar gets the rest. At the panel's own
    // width a row is 208 wide: 60 for the name, 44 for the value and 104 for the bar column, whose
    // bar is 96 after the margins.
    const auto nameWidth = std::min (60, area.getWidth());
    const auto valueWidth = std::min (44, area.getWidth() - nameWidth);
    const auto columnX = area.getX() + nameWidth;
    const auto columnWidth = area.getWidth() - nameWidth - valueWidth;

    g.setFont (juce::Font (11.0f, bold ? juce::Font::bold : juce::Font::plain));
    g.setColour (config.colour);
    g.drawText (name, area.withWidth (nameWidth), juce::Justification::centredLeft, false);
    g.drawText (juce::String (value, 1) + "%", area.withTrimmedLeft (area.getWidth() - valueWidth),
                juce::Justification::centredRight, false);

    const juce::Rectangle<float> bar ((float) (columnX + 4), (float) (area.getY() + (std::max (area.getHeight(), 0) - 6) / 2),
                                      (float) std::max (1, columnWidth - 8), 6.0f);
    g.setColour (juce::Colour (0x33ffffff));
    g.fillRoundedRectangle (bar, 3.0f);
    g.setColour (barColour);
    // Only the bar is clamped: a load of 150 fills it completely while the text still reads
    // 150.0%.
    g.fillRoundedRectangle (bar.withWidth (std::max (0.0f, bar.getWidth() * std::clamp (value / 100.0f, 0.0f, 1.0f))), 3.0f);
}

} // namespace quorvane::appkit

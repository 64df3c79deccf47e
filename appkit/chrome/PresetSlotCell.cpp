/*
 * Shows the current preset and turns clicks on the arrows and the name into callbacks. setModel is
 * the entry point for data: it stores the model, measures the names and lays the cell out again.
 * Two widths come from it: preferredNameWidth, which the header reads to choose nameCap, and
 * nameTextWidth, which layout() limits to that cap. The cell paints the modified dot itself,
 * beside the name item.
 */
#include "appkit/chrome/PresetSlotCell.h"

#include <algorithm>

namespace quorvane::appkit::chrome
{

namespace
{
juce::String fromUtf8 (const std::string& text)
{
    return juce::String::fromUTF8 (text.data(), (int) text.size());
}

// Compares position by position, so the same presets in another order count as a different list.
// Only folder and name matter here.
bool sameFactoryList (const presetmenu::Model& a, const presetmenu::Model& b)
{
    if (a.factory.size() != b.factory.size())
        return false;
    for (size_t i = 0; i < a.factory.size(); ++i)
        if (a.factory[i].folder != b.factory[i].folder || a.factory[i].name != b.factory[i].name)
            return false;
    return true;
}
} // namespace

StepArrow::StepArrow (bool isNext, const ChromeTheme& arrowTheme)
    : juce::Button (isNext ? "Next preset" : "Previous preset"), theme (arrowTheme), next (isNext)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setWantsKeyboardFocus (false);
}

void StepArrow::paintButton (juce::Graphics& g, bool over, bool down)
{
    const auto cx = (float) getWidth() / 2.0f;
    const auto cy = (float) getHeight() / 2.0f;
    // A negative s mirrors the chevron about cx, so one path serves both directions.
    const auto s = next ? 2.6f : -2.6f;
    juce::Path chevron;
    chevron.startNewSubPath (cx - s, cy - 4.5f);
    chevron.lineTo (cx + s, cy);
    chevron.lineTo (cx - s, cy + 4.5f);
    g.setColour (down ? theme.accent : (over ? theme.text : theme.dim));
    g.strokePath (chevron, juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void drawModifiedDot (juce::Graphics& g, float x, float y, const ChromeTheme& theme)
{
    const juce::Font font (12.0f);
    const auto ascent = font.getAscent() / (font.getAscent() + font.getDescent()) * 12.0f;
    g.setColour (theme.warm.withAlpha ((juce::uint8) 0xf2));
    g.fillEllipse (x, y - ascent / 2.0f - 1.0f, 4.0f, 4.0f);
}

PresetSlotCell::PresetSlotCell (const ChromeTheme& cellTheme)
    : theme (cellTheme), previousArrow (false, cellTheme), nextArrow (true, cellTheme)
{
    nameItem.theme = theme;
    nameItem.truncate = true;
    nameItem.setWantsKeyboardFocus (false);

    // The model is read at click time, so a step starts from whatever setModel stored last. An
    // unset callback makes the click do nothing.
    previousArrow.onClick = [this] { if (callbacks.onStep) callbacks.onStep (presetmenu::step (currentModel, -1)); };
    nextArrow.onClick = [this] { if (callbacks.onStep) callbacks.onStep (presetmenu::step (currentModel, 1)); };
    nameItem.onClick = [this] { if (callbacks.onOpenMenu) callbacks.onOpenMenu (nameItem); };

    addAndMakeVisible (previousArrow);
    addAndMakeVisible (nextArrow);
    addAndMakeVisible (nameItem);
}

int PresetSlotCell::measureName (const juce::String& name, const juce::String& prefix) const
{
    // A separate item does the measuring, so nameItem keeps its text and prefix. It needs the same
    // theme and font height, or the widths would not fit the name as drawn.
    FlatItem probe;
    probe.theme = theme;
    probe.fontHeight = nameItem.fontHeight;
    probe.prefix = prefix;
    probe.setButtonText (name);
    return std::max (probe.fullWidth(), 0) + 4;
}

bool PresetSlotCell::setModel (const presetmenu::Model& model)
{
    // This has to be settled before currentModel is overwritten, as it compares the old model with
    // the new one. Measuring each factory name is skipped while the list, prefix and default name
    // stay the same.
    const auto remeasure = ! (measured && sameFactoryList (model, currentModel)
                              && model.prefix == currentModel.prefix && model.defaultName == currentModel.defaultName);
    currentModel = model;

    const auto named = model.kind == (int) presetmenu::PresetKind::Factory || model.kind == (int) presetmenu::PresetKind::User;
    nameItem.prefix = named ? fromUtf8 (model.prefix) : juce::String();
    nameItem.setButtonText (fromUtf8 (model.currentName));
    nameTextWidth = std::max (nameItem.fullWidth(), 0) + 4;

    auto width = preferredNameWidth;
    if (remeasure)
    {
        // The default name is measured without a prefix and the factory names with one. The
        // current name is not included, so a longer user preset name does not widen the slot and
        // may be cut.
        width = measureName (fromUtf8 (model.defaultName), {});
        for (const auto& entry : model.factory)
            width = std::max (width, measureName (fromUtf8 (entry.name), fromUtf8 (model.prefix)));
        measured = true;
    }

    const auto changed = width != preferredNameWidth;
    preferredNameWidth = width;
    layout();
    repaint();
    return changed;
}

void PresetSlotCell::layout()
{
    const auto h = getHeight();
    // With a text width of 80 and a cap of 48 the name spans 40 to 88 and the dot starts at 89.
    // Being 4 wide, it still fits in the cap + 48 = 96 that the header gives the cell.
    const auto nameWidth = std::min (std::max (nameCap, 0), std::max (nameTextWidth, 0));
    previousArrow.setBounds (0, 0, 18, h);
    nextArrow.setBounds (18, 0, 18, h);
    nameItem.setBounds (40, 4, nameWidth, std::max (h - 8, 0));
    dotPosition = nameWidth + 41;
}

void PresetSlotCell::resized()
{
    layout();
}

void PresetSlotCell::paint (juce::Graphics& g)
{
    if (currentModel.modified && nameItem.isVisible())
        drawModifiedDot (g, (float) dotPosition, (float) nameItem.getY() + (float) nameItem.getHeight() / 2.0f, theme);
}

} // namespace quorvane::appkit::chrome

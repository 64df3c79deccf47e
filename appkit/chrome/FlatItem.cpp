/*
 * Measures, shortens and paints one line of text that acts as a button. The measuring methods and
 * the painter share font(), fontHeight and theme.tracking, so a change to one of these alters the
 * widths and the drawing together. fullWidth pays no heed to truncate, which lets an owner ask for
 * the uncut width while paintButton cuts the label to the present one.
 */
#include "appkit/chrome/FlatItem.h"

#include "appkit/TrackedText.h"

#include <algorithm>

namespace quorvane::appkit::chrome
{

FlatItem::FlatItem() : juce::TextButton (juce::String())
{
}

juce::Font FlatItem::font() const
{
    if (theme.typeface != nullptr)
        return juce::Font (theme.typeface).withHeight (fontHeight);
    return juce::Font (fontHeight);
}

float FlatItem::textWidth (const juce::String& line) const
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font(), line, 0.0f, 0.0f);
    // Tracking counts between glyphs only: five glyphs at height 12 with tracking 0.06 add 4 *
    // 0.72 = 2.88. The max keeps an empty line from getting a negative width.
    const auto width = glyphs.getBoundingBox (0, -1, true).getWidth();
    return width + (float) std::max (glyphs.getNumGlyphs() - 1, 0) * fontHeight * theme.tracking;
}

float FlatItem::prefixRoom() const
{
    return prefix.isEmpty() ? 0.0f : textWidth (prefix) + 0.45f * fontHeight;
}

int FlatItem::fullWidth() const
{
    return juce::roundToInt (textWidth (getButtonText()) + prefixRoom());
}

juce::String FlatItem::fittedText (float width) const
{
    const auto available = width - prefixRoom();
    auto label = getButtonText();
    if (textWidth (label) <= available)
        return label;

    // If even the dots are too wide, the label runs out and "..." is returned all the same, so the
    // result can exceed width.
    while (label.isNotEmpty() && textWidth (label + "...") > available)
        label = label.dropLastCharacters (1);
    return label + "...";
}

void FlatItem::paintButton (juce::Graphics& g, bool over, bool)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    // The alpha is replaced, not multiplied: the theme's dim is drawn opaque at rest.
    const auto colour = (over ? theme.text : theme.dim).withAlpha (isEnabled() ? 1.0f : 0.4f);
    const auto label = truncate ? fittedText (w) : getButtonText();
    const auto itemFont = font();

    if (prefix.isEmpty())
    {
        g.setColour (colour);
        drawTrackedText (g, label, { 0.0f, 0.0f, w, h }, itemFont, theme.tracking, juce::Justification::centred);
        return;
    }

    const auto pw = textWidth (prefix);
    const auto lw = textWidth (label);
    const auto gap = 0.45f * fontHeight;
    // Prefix, gap and label are centred as one group; u turns negative when the group is wider
    // than the item.
    const auto u = w / 2.0f - (gap + pw + lw) / 2.0f;
    g.setColour (colour.withAlpha ((juce::uint8) std::min (255, juce::roundToInt ((float) colour.getAlpha() * 0.5f))));
    drawTrackedText (g, prefix, { u, 0.0f, pw + 1.0f, h }, itemFont, theme.tracking, juce::Justification::left);
    g.setColour (colour);
    drawTrackedText (g, label, { u + pw + gap, 0.0f, lw + 1.0f, h }, itemFont, theme.tracking, juce::Justification::left);
}

} // namespace quorvane::appkit::chrome

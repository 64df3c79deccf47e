/*
 * Measures, places and draws the hover hint. show() lays the text out, sizes the bubble from that
 * layout and keeps it for paint(), which only draws, so a new text or size has to go through
 * show(). The 9-unit margin in paint() and the 18 units added in show() belong together and must
 * change together.
 */
#include "editor/HintBubble.h"

#include <cmath>

namespace gstk::ui
{

juce::TextLayout makeHintLayout (const juce::String& text, float maxWidth)
{
    juce::AttributedString s;
    s.setJustification (juce::Justification::left);
    s.setWordWrap (juce::AttributedString::byWord);
    s.append (text, juce::Font (12.5f), juce::Colour (0xffd8d4e8));
    juce::TextLayout layout;
    layout.createLayout (s, maxWidth);
    // Moves all lines up by the first line's offset, so the text starts at 0 and the margins come
    // out even. The size was worked out from the old positions and has to be recalculated.
    if (layout.getNumLines() > 0)
    {
        const float top = layout.getLine (0).getLineBounds().getY();
        if (top != 0.0f)
        {
            for (int i = 0; i < layout.getNumLines(); ++i)
                layout.getLine (i).lineOrigin.y -= top;
            layout.recalculateSize();
        }
    }
    return layout;
}

HintBubble::HintBubble() { setInterceptsMouseClicks (false, false); }

void HintBubble::show (const juce::String& newText, juce::Rectangle<int> anchor, juce::Rectangle<int> area)
{
    text = newText;
    layout = makeHintLayout (text, 330.0f);
    const int w = static_cast<int> (std::ceil (layout.getWidth() + 18.0f));
    const int h = static_cast<int> (std::ceil (layout.getHeight() + 18.0f));
    int x = anchor.getX() + anchor.getWidth() / 2 - w / 2;
    // Whole-number halving: h = 40 puts y 46 above the anchor's top, and h = 41 does too.
    int y = anchor.getY() - 2 * (h / 2) - 6;
    // The max with 0 keeps the upper limit from falling below the lower one. A bubble larger than
    // the area starts at its left or top edge and is cut to its size.
    x = juce::jlimit (area.getX(), area.getX() + std::max (area.getWidth() - w, 0), x);
    y = juce::jlimit (area.getY(), area.getY() + std::max (area.getHeight() - h, 0), y);
    setBounds (x, y, std::min (w, area.getWidth()), std::min (h, area.getHeight()));
    setVisible (true);
    repaint();
}

void HintBubble::paint (juce::Graphics& g)
{
    // The half-unit inset centres the 1-unit outline on pixel middles, which keeps it sharp and
    // inside the component.
    const juce::Rectangle<float> r (0.5f, 0.5f, std::max (static_cast<float> (getWidth()) - 1.0f, 0.0f),
                                    std::max (static_cast<float> (getHeight()) - 1.0f, 0.0f));
    g.setColour (juce::Colour (0xf0111119));
    g.fillRoundedRectangle (r, 6.0f);
    g.setColour (juce::Colour (0x47b9a6ff));
    g.drawRoundedRectangle (r, 6.0f, 1.0f);
    layout.draw (g, juce::Rectangle<float> (9.0f, 9.0f, std::max (static_cast<float> (getWidth()) - 18.0f, 0.0f),
                                            std::max (static_cast<float> (getHeight()) - 18.0f, 0.0f)));
}

} // namespace gstk::ui

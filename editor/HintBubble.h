#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace gstk::ui
{

// The small bubble that explains a transformer lever or the Presence knob. It never takes the
// mouse, so the control under it stays usable.
class HintBubble : public juce::Component
{
public:
    HintBubble();

    // Lays the text out and places the bubble centred above the anchor, 6 units clear of it,
    // kept inside the area.
    void show (const juce::String& text, juce::Rectangle<int> anchor, juce::Rectangle<int> area);
    void paint (juce::Graphics& g) override;

    juce::String text;
    juce::TextLayout layout;
};

// The hint's text in 12.5-unit type, wrapped by word at maxWidth; the layout's size is that of its
// lines, the first starting at the top.
juce::TextLayout makeHintLayout (const juce::String& text, float maxWidth);

} // namespace gstk::ui

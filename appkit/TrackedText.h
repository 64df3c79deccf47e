#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quorvane::appkit
{

// One line of text with extra letter-spacing ("tracking", a fraction of the font height; below 0
// counts as 0), placed in area: right-justified when the flag Justification::right is set, else
// left-justified when Justification::left is, else centred; always vertically centred on the
// font's ascent and descent. Nothing is clipped.
juce::GlyphArrangement layoutTrackedText (const juce::String& text, juce::Rectangle<float> area,
                                          const juce::Font& font, float tracking, int justification);

// Draws layoutTrackedText in the context's current colour and leaves the font selected.
void drawTrackedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                      const juce::Font& font, float tracking, int justification);

} // namespace quorvane::appkit

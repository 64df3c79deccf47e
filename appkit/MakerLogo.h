#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quorvane::appkit
{

// The maker's logo, parsed once from the embedded SVG; null when it does not parse.
const juce::Drawable* makerLogo();

// The logo in one colour: its white, light grey and dark grey parts become the tint at full, 80 %
// and 45 % brightness, the tint's alpha kept. White gives the logo itself. Copies are cached per
// colour for the life of the process. Message thread.
const juce::Drawable* tintedMakerLogo (juce::Colour tint);

// Draws the tinted logo centred in the area scaled about its centre, keeping its proportions.
void drawMakerLogo (juce::Graphics& g, juce::Rectangle<float> area, float scale, juce::Colour tint);

} // namespace quorvane::appkit

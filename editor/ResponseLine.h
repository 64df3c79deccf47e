#pragma once

#include <juce_graphics/juce_graphics.h>

namespace gstk
{

// How the model's frequency response is drawn. The colours carry their alpha already: 0.28 * m
// for the line and 0.12 * m for the previous curve, with m 1 while the power is on and 0.3 while
// it is off. The bands are the response analyser's: logarithmic from 30 Hz to 20 kHz; maxHz is
// where the panel's frequency axis ends, so that the line meets the grid.
struct ResponseStyle
{
    juce::Colour lineColour { 0x47b9a6ff };
    juce::Colour referenceColour { 0x1fb9a6ff };
    float lineWidth = 1.2f;
    float referenceWidth = 1.2f;
    float topDb = 15.0f;
    float bottomDb = -30.0f;
    double maxHz = 20000.0;
};

// The response analyser's bands run from 30 Hz to 20 kHz.
constexpr double responseMinHz = 30.0;
constexpr double responseMaxHz = 20000.0;

// The previous curve (when given) and then the current one, clipped to area widened by 2 pixels at
// the top and the bottom. Nothing for an empty area or fewer than 2 bands.
void drawResponse (juce::Graphics& g, juce::Rectangle<float> area, int bandCount, const float* curve,
                   const float* reference, const ResponseStyle& style);

// One response curve through its bands, with curved joints and round ends. Band i lies at its
// frequency on the axis from 30 Hz to style.maxHz; bands above maxHz are left out.
void drawResponseCurve (juce::Graphics& g, juce::Rectangle<float> plot, int bandCount, const float* values,
                        juce::Colour colour, float width, const ResponseStyle& style);

} // namespace gstk

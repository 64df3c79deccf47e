#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quorvane::appkit
{

// A 40 x 40 unit grid centred on (centreX, centreY): grid point (gx, gy) lies at
// (centreX + (gx - 20) unit, centreY + (gy - 20) unit).
struct GridPlacement
{
    float unit;
    float centreX;
    float centreY;
    juce::Graphics& g;
};

// The kit's round icon, centred at (x, y) with a diameter of size pixels: a dark disc, two rings,
// four chevrons pointing at the centre and an orange dot. Leaves the dot's colour selected.
void drawRoundIcon (juce::Graphics& g, float x, float y, float size);

// Fills an ellipse of w x h units centred on grid point (gx, gy), turned by angle radians
// (clockwise on screen), in the current colour.
void fillGridEllipse (const GridPlacement& grid, float w, float h, float gx, float gy, float angle);

// The paw print of the donation icon on a square.
void fillPawPrint (juce::Graphics& g, juce::Rectangle<float> square);

// Lower-case letters, digits and single inner hyphens of the text: "My Amp 2" gives "myamp2".
juce::String urlSlug (const juce::String& text);

// The base address tagged with where a click comes from: "from" (the name's slug, when not
// empty), "platform" and "format" (the format in lower-case letters and digits, when not empty).
juce::URL taggedUrl (const juce::String& name, const juce::String& base, const juce::String& format);

} // namespace quorvane::appkit

#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace gstk
{

// The shared face layout's row of that name on the stage (half the canvas): x/2, y/2, (w+1)/2,
// (h+1)/2. All zero when the layout has no such row.
juce::Rectangle<int> halfLayoutBounds (const char* rowName);

// Canvas x positions turned into x inside the control laid over the shared layout's row:
// (x - row x) / 2, with a row x of 0 when the row is missing.
std::array<float, 4> leverDetents (const float canvasX[4], const char* rowName);

// A canvas rectangle of the strip face's layout, moved to where the strip sits on the canvas
// (228, 1157), on the stage. Rounds the far edges out as the stage repaints do.
juce::Rectangle<int> halfStripBounds (const char* rowName);

// The same rectangle in canvas pixels, with the strip's offset applied.
juce::Rectangle<int> stripCanvasRect (const char* rowName);

} // namespace gstk

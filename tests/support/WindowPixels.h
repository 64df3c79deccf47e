#pragma once

#include <juce_graphics/juce_graphics.h>

// Xlib's own name for a connection; its header is left to the callers (its macros clash with
// other headers, so they include it last).
typedef struct _XDisplay Display;

namespace gstk::test
{

// What the X server shows of `area` of a window, as an ARGB image with alpha 255, read with
// XGetImage after an XSync on `display` (a connection of its own when null). Null when the read
// fails, for instance when the area runs off the screen.
juce::Image readWindowPixels (Display* display, unsigned long window, juce::Rectangle<int> area);

} // namespace gstk::test

#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quorvane::appkit::chrome
{

// The colours, typeface and letter-spacing every header widget draws with. The owner of the
// product header builds one and hands it to each widget, which keeps its own copy.
struct ChromeTheme
{
    juce::Colour background { 0xff0e1014 }; // bar and blister fill; popup menus use it brightened
    juce::Colour line { 0x12ffffff };       // the 1-pixel line under the bar and round the blister
    juce::Colour accent { 0xff9778ff };     // selected register, pressed arrows, highlighted menu rows
    juce::Colour warm { 0xffff8a3d };       // marked register dot, drag outline, modified dot
    juce::Colour text { 0xffd8d8d8 };       // text and icons under the mouse, hover fills
    juce::Colour dim { 0x99ffffff };        // text and icons at rest, menu section headers
    juce::Colour bright { 0xffffffff };     // the letter of the selected register
    juce::Typeface::Ptr typeface;           // null: each widget's own fallback font
    float tracking = 0.0f;                  // extra advance per glyph, as a fraction of the font height
};

} // namespace quorvane::appkit::chrome

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quorvane::appkit
{

// A button that draws one of ten vector glyphs drawn on a 24 x 24 grid, optionally on a box.
class IconButton : public juce::Button
{
public:
    enum Glyph
    {
        upload = 0,
        download = 1,
        undoArrow = 2,
        redoArrow = 3,
        gear = 4,
        bin = 5,
        save = 6,
        saveAs = 7,
        fullScreen = 8,
        leaveFullScreen = 9
    };

    explicit IconButton (int glyphToDraw);

    // The glyph's paths in grid units: stroked, and filled with the even-odd rule. A number
    // outside 0..9 gives glyph 1.
    static juce::Path strokedPath (int glyph);
    static juce::Path filledPath (int glyph);

    juce::Colour colour { 0xffc0c0c8 };    // glyph and box outline
    juce::Colour boxColour { 0xff1b1b1f }; // box fill
    bool boxed = false;
    int glyph = 0;

protected:
    void paintButton (juce::Graphics& g, bool over, bool down) override;
};

} // namespace quorvane::appkit

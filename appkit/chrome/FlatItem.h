#pragma once

#include "appkit/chrome/ChromeTheme.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace quorvane::appkit::chrome
{

// A flat, clickable text: the label (the button text), optionally after a dimmed prefix, cut
// with "..." to its width when truncate is set.
class FlatItem : public juce::TextButton
{
public:
    FlatItem();

    // The theme's typeface at fontHeight, else the default typeface.
    juce::Font font() const;
    // Width of text in one line in font(), whitespace included, plus the tracking between glyphs.
    float textWidth (const juce::String& line) const;
    // Label and prefix with the gap between them, rounded.
    int fullWidth() const;
    // The label, or as much of it as fits in width followed by "...".
    juce::String fittedText (float width) const;

    ChromeTheme theme;
    float fontHeight = 12.0f;
    bool truncate = false;
    juce::String prefix;

protected:
    void paintButton (juce::Graphics& g, bool over, bool down) override;

private:
    float prefixRoom() const;
};

} // namespace quorvane::appkit::chrome

#pragma once

#include "appkit/chrome/ChromeTheme.h"
#include "appkit/chrome/FlatItem.h"
#include "state/PresetMenu.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace quorvane::appkit::chrome
{

// The previous or next preset chevron.
class StepArrow : public juce::Button
{
public:
    StepArrow (bool isNext, const ChromeTheme& theme);

    ChromeTheme theme;
    bool next = false;

protected:
    void paintButton (juce::Graphics& g, bool over, bool down) override;
};

// The small warm dot after a modified preset's name, centred on the text line through y.
void drawModifiedDot (juce::Graphics& g, float x, float y, const ChromeTheme& theme);

// The header's preset control: previous and next arrows and the current preset's name, with a
// dot while it is modified. It reports clicks; loading presets and the menu are the owner's.
class PresetSlotCell : public juce::Component
{
public:
    struct Callbacks
    {
        std::function<void (juce::Component& anchor)> onOpenMenu;
        std::function<void (const presetmenu::Step&)> onStep;
    };

    explicit PresetSlotCell (const ChromeTheme& theme);

    // Takes a copy of the model. True when preferredNameWidth changed (the header must relayout).
    bool setModel (const presetmenu::Model& model);
    // Places the arrows, the name (at most nameCap wide) and the dot.
    void layout();
    // The width the name item needs for name after prefix, plus 4.
    int measureName (const juce::String& name, const juce::String& prefix) const;

    void resized() override;
    void paint (juce::Graphics& g) override;

    const presetmenu::Model& model() const noexcept { return currentModel; }
    int dotX() const noexcept { return dotPosition; }

    ChromeTheme theme;
    StepArrow previousArrow;
    StepArrow nextArrow;
    FlatItem nameItem;
    Callbacks callbacks;

    int preferredNameWidth = 0; // widest of the default and factory names, plus 4
    int nameTextWidth = 4;      // the current name as drawn, plus 4
    int nameCap = 48;           // set by the product header

private:
    presetmenu::Model currentModel;
    bool measured = false;
    int dotPosition = 0;
};

} // namespace quorvane::appkit::chrome

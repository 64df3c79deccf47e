#pragma once

#include "appkit/UpdateChecker.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace quorvane::appkit
{

// The header's short version text ("v0.5.5 · VST3", or "v0.5.5" where the room is short) with an
// orange dot while a newer release is known. The checker has no listener, so the stamp asks it
// every 500 ms.
class VersionStamp : public juce::Component, public juce::SettableTooltipClient, private juce::Timer
{
public:
    VersionStamp (UpdateChecker& checker, const juce::String& formatName);
    ~VersionStamp() override;

    juce::Font stampFont() const;
    // Width of text in stampFont with the tracking between its glyphs.
    float textWidth (const juce::String& text) const;

    // The long text when it fits the stamp's width, else the short one.
    const juce::String& visibleText() const;

    void paint (juce::Graphics& g) override;
    void mouseUp (const juce::MouseEvent& e) override;
    // The 500 ms poll. Public so that tests can step it.
    void timerCallback() override;

    // "v" + the version's core, with "+" unless the version is exactly three groups of digits.
    static juce::String shortVersionText (const juce::String& version);

    std::function<void()> onClick;
    juce::Typeface::Ptr typeface;
    float tracking = 0.0f;
    UpdateChecker& checker;
    const juce::String shortText;
    const juce::String longText;
    bool updateAvailable = false;
    juce::Colour normalColour { 0x6bffffff };
    juce::Colour hoverColour { 0xffd8d8d8 };
    juce::Colour dotColour { 0xffff8a3d };

private:
    void updateTooltip();
};

} // namespace quorvane::appkit

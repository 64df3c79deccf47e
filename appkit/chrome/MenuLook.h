#pragma once

#include "appkit/chrome/ChromeTheme.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace quorvane::appkit::chrome
{

// The look of the popup menus that open from the product header: colours from the theme, and
// the theme's typeface for items and section headers when it has one.
class MenuLook : public juce::LookAndFeel_V4
{
public:
    explicit MenuLook (const ChromeTheme& theme);

    // The theme's typeface at height with the theme's tracking; the default typeface without one.
    juce::Font font (float height) const;

    juce::Font getPopupMenuFont() override;
    void drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                     const juce::String& sectionName) override;

    // Each of red, green and blue moved a fifth of the way towards white, rounded down.
    static juce::Colour menuBackground (juce::Colour themeBackground);

    juce::Typeface::Ptr typeface;
    float tracking = 0.0f;
};

} // namespace quorvane::appkit::chrome

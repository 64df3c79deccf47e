/*
 * Gives popup menus the colours and type of a theme that is read once, in the constructor. The
 * colours are stored under JUCE's colour ids, where the section header painter looks its own up
 * again with findColour. Item text and section headers both take their font from font(), and both
 * fall back to the LookAndFeel_V2 behaviour when there is no typeface.
 */
#include "appkit/chrome/MenuLook.h"

namespace quorvane::appkit::chrome
{

MenuLook::MenuLook (const ChromeTheme& theme)
    : typeface (theme.typeface), tracking (theme.tracking)
{
    setColour (juce::PopupMenu::backgroundColourId, menuBackground (theme.background));
    setColour (juce::PopupMenu::textColourId, theme.text);
    setColour (juce::PopupMenu::headerTextColourId, theme.dim);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, theme.accent.withAlpha (0.35f));
    setColour (juce::PopupMenu::highlightedTextColourId, juce::Colour (0xffffffff));
}

juce::Colour MenuLook::menuBackground (juce::Colour themeBackground)
{
    // int (255 - (255 - c) * 0.8) in exact integers: in floating point 235 * 0.8 lands a hair
    // above 188 and would give 66 instead of 67.
    auto brighten = [] (juce::uint8 c) { return (juce::uint8) (255 - ((255 - c) * 4 + 4) / 5); };
    // The + 4 rounds the division up and so the channel down: 0 becomes 255 - 1024 / 5 = 51, while
    // 255 stays 255. Alpha is carried over unchanged.
    return juce::Colour (brighten (themeBackground.getRed()), brighten (themeBackground.getGreen()),
                         brighten (themeBackground.getBlue()), themeBackground.getAlpha());
}

juce::Font MenuLook::font (float height) const
{
    if (typeface == nullptr)
        return juce::Font (height);
    return juce::Font (typeface).withHeight (height).withExtraKerningFactor (tracking);
}

juce::Font MenuLook::getPopupMenuFont()
{
    if (typeface == nullptr)
        return juce::LookAndFeel_V2::getPopupMenuFont();
    return font (14.0f);
}

void MenuLook::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                           const juce::String& sectionName)
{
    if (typeface == nullptr)
    {
        juce::LookAndFeel_V2::drawPopupMenuSectionHeader (g, area, sectionName);
        return;
    }

    g.setFont (font (12.0f));
    g.setColour (findColour (juce::PopupMenu::headerTextColourId));
    // The text starts 12 in from the left and ends 4 short of the right edge. Its box is the upper
    // four fifths of the area, 16 of a height of 20.
    g.drawFittedText (sectionName, area.getX() + 12, area.getY(), area.getWidth() - 16,
                      (int) ((float) area.getHeight() * 0.8f), juce::Justification::bottomLeft, 1);
}

} // namespace quorvane::appkit::chrome

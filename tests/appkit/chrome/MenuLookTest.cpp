/*
 * Checks the look and feel that dresses popup menus in a chrome theme: its colours, its font and
 * the place of section headers. The looks are built from a theme, and results are read back
 * through the JUCE calls a menu itself would use. The header test draws into a clear image and
 * measures where the glyphs landed.
 */
#include "appkit/chrome/MenuLook.h"

#include <gtest/gtest.h>

namespace
{
using quorvane::appkit::chrome::ChromeTheme;
using quorvane::appkit::chrome::MenuLook;

TEST (MenuLook, TakesThePopupColoursFromTheTheme)
{
    MenuLook look { ChromeTheme {} };
    struct Case { int id; juce::uint32 expected; };
    const Case cases[] {
        { juce::PopupMenu::backgroundColourId, 0xff3e3f43 },
        { juce::PopupMenu::textColourId, 0xffd8d8d8 },
        { juce::PopupMenu::headerTextColourId, 0x99ffffff },
        { juce::PopupMenu::highlightedBackgroundColourId, 0x599778ff },
        { juce::PopupMenu::highlightedTextColourId, 0xffffffff },
    };
    for (const auto& c : cases)
        EXPECT_EQ (look.findColour (c.id).getARGB(), c.expected) << std::hex << c.id;

    ChromeTheme dark;
    dark.background = juce::Colour (0xff0b0b11);
    // The menu background lies a fifth of the way from the theme's background to white, fractions
    // dropped: 0x0b is 11, plus 0.2 times 244 gives 59.8, stored as 59 or 0x3b.
    EXPECT_EQ (MenuLook (dark).findColour (juce::PopupMenu::backgroundColourId).getARGB(), 0xff3b3b40u);
    dark.background = juce::Colour (0x80000000);
    EXPECT_EQ (MenuLook::menuBackground (dark.background).getARGB(), 0x80333333u); // alpha kept
}

TEST (MenuLook, UsesTheThemeTypefaceWithItsTrackingOrFallsBack)
{
    ChromeTheme theme;
    MenuLook plain (theme);
    // Without a typeface in the theme the JUCE default height stands and no tracking is applied.
    EXPECT_EQ (plain.getPopupMenuFont().getHeight(), juce::LookAndFeel_V2().getPopupMenuFont().getHeight());
    EXPECT_FLOAT_EQ (plain.font (12.0f).getExtraKerningFactor(), 0.0f);

    theme.typeface = juce::Font (20.0f, juce::Font::bold).getTypefacePtr();
    theme.tracking = 0.06f;
    MenuLook typed (theme);
    const auto font = typed.getPopupMenuFont();
    EXPECT_FLOAT_EQ (font.getHeight(), 14.0f);
    // JUCE takes this factor as a share of the font height, so 0.06 at height 14 adds 0.84 pixels
    // per character.
    EXPECT_FLOAT_EQ (font.getExtraKerningFactor(), 0.06f);
    EXPECT_EQ (font.getTypefacePtr(), theme.typeface);
}

TEST (MenuLook, SectionHeaderSitsIndentedOnTheUpperFourFifths)
{
    ChromeTheme theme;
    theme.typeface = juce::Font (20.0f).getTypefacePtr();
    MenuLook look (theme);

    juce::Image image (juce::Image::ARGB, 200, 30, true);
    {
        juce::Graphics g (image);
        look.drawPopupMenuSectionHeader (g, { 0, 0, 200, 30 }, "Factory");
    }
    // These start values lie outside the accepted ranges, so an image without text cannot pass.
    int leftmost = 200, lowest = -1;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 200; ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0x40)
            {
                leftmost = std::min (leftmost, x);
                lowest = std::max (lowest, y);
            }
    EXPECT_GE (leftmost, 12);
    EXPECT_LE (leftmost, 14);
    // Four fifths of 30 rows is 24, so the last row a glyph may touch is 23.
    EXPECT_LT (lowest, 24);
    EXPECT_GE (lowest, 20);
}

} // namespace

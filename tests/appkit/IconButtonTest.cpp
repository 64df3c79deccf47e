/*
 * Paints icon buttons into 30 x 30 images and judges them by single pixels: opacity by state,
 * mirror symmetry, clear margins and the box outline. draw() builds a new button for each image,
 * so no state carries over from one picture to the next.
 */
#include "appkit/IconButton.h"
#include "tests/appkit/WidgetTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using quorvane::appkit::IconButton;
using gstk::test::snapshot;

juce::Image draw (int glyph, juce::Button::ButtonState state = juce::Button::buttonNormal, bool enabled = true,
                  bool boxed = false, const juce::String& name = {})
{
    IconButton button (glyph);
    button.boxed = boxed;
    button.setBounds (0, 0, 30, 30);
    button.setEnabled (enabled);
    button.setState (state);
    return snapshot (button, name);
}

TEST (IconButton, GearAlphaFollowsRestHoverAndDisabled)
{
    struct Case { juce::Button::ButtonState state; bool enabled; juce::uint8 body; juce::uint32 hole; };
    // The body value is the alpha as a byte: 0.82 x 255 gives 209 (0xd1) and 0.35 x 255 gives 89
    // (0x59). The hole is the centre of the gear, where only the background shows: nothing at
    // rest, faint white under the mouse.
    const Case cases[] {
        { juce::Button::buttonNormal, true, 0xd1, 0x00000000 },  // 82 % at rest
        { juce::Button::buttonOver, true, 0xff, 0x1effffff },    // full, over the hover fill
        { juce::Button::buttonNormal, false, 0x59, 0x00000000 }, // 35 % disabled
    };
    for (const auto& c : cases)
    {
        const auto image = draw (IconButton::gear, c.state, c.enabled, false,
                                 "icon_gear_" + juce::String ((int) c.state) + (c.enabled ? "" : "_disabled"));
        EXPECT_EQ (image.getPixelAt (19, 15).getAlpha(), c.body) << (int) c.state << c.enabled;
        EXPECT_EQ (image.getPixelAt (15, 15).getARGB(), c.hole) << (int) c.state << c.enabled;
    }
}

TEST (IconButton, UnknownGlyphDrawsTheDownloadArrowAndUndoMirrorsRedo)
{
    const auto download = draw (1);
    const auto unknown = draw (12);
    const auto undo = draw (2, juce::Button::buttonNormal, true, false, "icon_undo");
    const auto redo = draw (3, juce::Button::buttonNormal, true, false, "icon_redo");
    int inked = 0;
    // Column x of undo is compared with column 29 - x of redo; the tolerance of 3 leaves room for
    // rounding in the antialiased edges.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
        {
            EXPECT_EQ (download.getPixelAt (x, y), unknown.getPixelAt (x, y));
            EXPECT_NEAR (undo.getPixelAt (x, y).getAlpha(), redo.getPixelAt (29 - x, y).getAlpha(), 3) << x << "," << y;
            inked += redo.getPixelAt (x, y).getAlpha() > 0x80 ? 1 : 0;
        }
    // Two blank pictures would also mirror each other, so this demands that something was really
    // drawn.
    EXPECT_GT (inked, 40);
}

TEST (IconButton, GlyphsSitInTheirAreaSixPixelsIn)
{
    for (int glyph = 0; glyph <= 9; ++glyph)
    {
        const auto image = draw (glyph, juce::Button::buttonNormal, true, false, "icon_" + juce::String (glyph));
        // Unboxed at 30 x 30 the grid maps into (6, 6, 18, 18); with 1.5-pixel strokes nothing reaches the edge.
        for (int i = 0; i < 30; ++i)
            for (const auto p : { juce::Point<int> (i, 0), juce::Point<int> (i, 29), juce::Point<int> (0, i), juce::Point<int> (29, i) })
                EXPECT_EQ (image.getPixelAt (p.x, p.y).getAlpha(), 0) << glyph;
    }
    // Full screen brackets have their corners at grid (4, 4), pixel 9; leave full screen ones 4.5 units further in.
    EXPECT_GT (draw (8).getPixelAt (9, 9).getAlpha(), 0x40);
    // Grid 4 landing on pixel 9 means 0.75 pixel a unit (6 + 4 x 0.75). Another 4.5 units put this
    // corner near 12.4, out of reach of pixel 9 for a 1.5-pixel stroke.
    EXPECT_EQ (draw (9).getPixelAt (9, 9).getAlpha(), 0);
}

TEST (IconButton, BoxOutlineFollowsEnabledState)
{
    const auto enabled = draw (4, juce::Button::buttonNormal, true, true, "icon_boxed");
    const auto disabled = draw (4, juce::Button::buttonNormal, false, true);
    // The outline's middle pixel on the left edge: the fill 0xff1b1b1f under the outline colour.
    const auto edge = [] (const juce::Image& image) { return image.getPixelAt (0, 15); };
    // Only the order of brightness is tested, so the outline colours may change as long as the
    // enabled one stays the brighter.
    EXPECT_GT (edge (enabled).getRed(), edge (disabled).getRed());
    EXPECT_EQ (enabled.getPixelAt (3, 3).getARGB(), 0xff1b1b1fu);
}

} // namespace

/*
 * Checks the preset slot: two step arrows, a flat name item that opens the menu, and a dot that
 * marks a modified preset. Tests hand the cell a menu model and read back measured widths, bounds,
 * pixels or the steps it reports. The cell does not change the model on a click; it works out the
 * target step and passes it to its callback, and the shown preset moves only with the next
 * setModel. Text fitting and tracking are tested on a bare name item, since the cell's layout
 * builds on those widths.
 */
#include "appkit/chrome/PresetSlotCell.h"
#include "tests/appkit/WidgetTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace quorvane::appkit::chrome;
namespace presetmenu = quorvane::appkit::presetmenu;
using gstk::test::snapshot;

// Builds three factory presets, the first in folder 0 and the other two in folder 1. factoryIndex
// must be 0 to 2, because it also picks the current name.
presetmenu::Model factoryModel (int factoryIndex, bool modified = false)
{
    presetmenu::Model model;
    model.folders = { "Clean", "Crunch" };
    model.factory = { { 0, "Glass" }, { 1, "Crunchy Rhythm" }, { 1, "Edge" } };
    model.kind = (int) presetmenu::PresetKind::Factory;
    model.factoryIndex = factoryIndex;
    model.currentName = model.factory[(size_t) factoryIndex].name;
    model.modified = modified;
    return model;
}

struct Slot
{
    // Steps are collected in click order. The menu callback keeps only the anchor's address, which
    // is enough to tell which component was passed.
    PresetSlotCell cell { ChromeTheme {} };
    std::vector<presetmenu::Step> steps;
    juce::Component* menuAnchor = nullptr;

    Slot()
    {
        cell.setBounds (0, 0, 300, 34);
        cell.callbacks.onStep = [this] (const presetmenu::Step& s) { steps.push_back (s); };
        cell.callbacks.onOpenMenu = [this] (juce::Component& anchor) { menuAnchor = &anchor; };
    }
};

// Two widths are kept apart: preferredNameWidth reserves room for the default and factory names,
// while nameTextWidth measures the name now shown. In these cases setModel returns true when the
// reservation is made anew and false when it stands, so a caller can tell whether to lay out
// again.
TEST (PresetSlotCell, SetModelMeasuresDefaultAndFactoryNamesOnce)
{
    Slot s;
    EXPECT_EQ (s.cell.preferredNameWidth, 0);
    EXPECT_TRUE (s.cell.setModel (factoryModel (0)));
    const auto widest = s.cell.measureName ("Crunchy Rhythm", {});
    EXPECT_EQ (s.cell.preferredNameWidth, widest);
    EXPECT_EQ (s.cell.nameTextWidth, s.cell.measureName ("Glass", {}));

    // Moving between factory presets never changes the reserved width.
    EXPECT_FALSE (s.cell.setModel (factoryModel (1)));
    EXPECT_FALSE (s.cell.setModel (factoryModel (2, true)));
    EXPECT_EQ (s.cell.preferredNameWidth, widest);

    // A user name is not measured for the reservation, however wide.
    auto user = factoryModel (0);
    // Only the kind decides that the user name is shown; factoryIndex still says 0 in this model.
    user.kind = (int) presetmenu::PresetKind::User;
    user.currentName = "A user preset with a very long name indeed";
    user.user = { user.currentName };
    EXPECT_FALSE (s.cell.setModel (user));
    EXPECT_GT (s.cell.nameTextWidth, widest);

    // A longer default name or a prefix makes the names measured again.
    auto renamed = factoryModel (0);
    renamed.defaultName = "The factory default settings";
    EXPECT_TRUE (s.cell.setModel (renamed));
    // The default name is measured without a prefix, while the factory names below are measured
    // with theirs.
    EXPECT_EQ (s.cell.preferredNameWidth, s.cell.measureName ("The factory default settings", {}));
    auto prefixed = factoryModel (0);
    prefixed.prefix = "Factory";
    EXPECT_TRUE (s.cell.setModel (prefixed));
    EXPECT_EQ (s.cell.preferredNameWidth, s.cell.measureName ("Crunchy Rhythm", "Factory"));
    EXPECT_EQ (s.cell.nameItem.prefix, "Factory");

    // The prefix stays set in the model, so the empty one on the name item comes from the kind
    // alone.
    auto none = prefixed;
    none.kind = (int) presetmenu::PresetKind::None;
    s.cell.setModel (none);
    EXPECT_TRUE (s.cell.nameItem.prefix.isEmpty()); // a prefix only before factory and user names
}

TEST (PresetSlotCell, FittedTextCutsWithDotsToTheWidth)
{
    FlatItem item;
    item.setButtonText ("Crunchy");
    struct Case { float width; const char* expected; };
    // Each width is the exact measure of the expected text, so a text that just fits must be kept
    // whole. Below the width of "C..." the three dots come back even if they are wider than the
    // room, which covers tiny and negative widths.
    const Case cases[] {
        { item.textWidth ("Crunchy"), "Crunchy" },
        { item.textWidth ("Crun..."), "Crun..." },
        { item.textWidth ("C..."), "C..." },
        { item.textWidth ("C...") - 0.5f, "..." }, // not even one letter fits
        { 1.0f, "..." },
        { -5.0f, "..." },
    };
    for (const auto& c : cases)
        EXPECT_EQ (item.fittedText (c.width), juce::String (c.expected)) << c.width;

    item.prefix = "User";
    // A prefix takes its own width plus a gap of 0.45 font heights from the room before the name
    // is cut.
    const auto room = item.textWidth ("User") + 0.45f * item.fontHeight;
    // The extra 0.01 absorbs float rounding, since the prefix room is added here and taken off
    // again in fittedText.
    EXPECT_EQ (item.fittedText (room + item.textWidth ("Crunchy") + 0.01f), "Crunchy");
    EXPECT_EQ (item.fittedText (room + item.textWidth ("Cru...") + 0.01f), "Cru...");
    EXPECT_EQ (item.fullWidth(), juce::roundToInt (room + item.textWidth ("Crunchy")));
}

TEST (PresetSlotCell, TrackingWidensTenLettersBySixPointFourEight)
{
    FlatItem item;
    item.theme.typeface = juce::Font (12.0f).getTypefacePtr();
    const auto plain = item.textWidth ("Tenletters");
    item.theme.tracking = 0.06f;
    EXPECT_NEAR (item.textWidth ("Tenletters") - plain, 6.48f, 1.0e-3f);
    // The sign carries through the measure: 0.06 adds 6.48 to the ten letters and -0.06 takes the
    // same amount away.
    item.theme.tracking = -0.06f; // measured unclamped, unlike the drawing
    EXPECT_NEAR (item.textWidth ("Tenletters") - plain, -6.48f, 1.0e-3f);
}

TEST (PresetSlotCell, LaysOutArrowsNameAndDotFromTheCap)
{
    Slot s;
    auto model = factoryModel (1, true);
    s.cell.setModel (model);
    // The name has to be wider than the default cap of 48, or the cut below would not be tested.
    ASSERT_GT (s.cell.nameTextWidth, 48);
    EXPECT_EQ (s.cell.previousArrow.getBounds(), juce::Rectangle<int> (0, 0, 18, 34));
    EXPECT_EQ (s.cell.nextArrow.getBounds(), juce::Rectangle<int> (18, 0, 18, 34));
    EXPECT_EQ (s.cell.nameItem.getBounds(), juce::Rectangle<int> (40, 4, 48, 26)); // cut at the cap of 48
    // The name starts at 40, four pixels after the arrows, and the dot one pixel after the name:
    // 40 + 48 + 1 is 89.
    EXPECT_EQ (s.cell.dotX(), 48 + 41);

    s.cell.nameCap = 200;
    // nameCap is a plain field, so a change takes effect only after layout(); setModel below moves
    // the dot without such a call.
    s.cell.layout();
    EXPECT_EQ (s.cell.nameItem.getWidth(), s.cell.nameTextWidth);
    const auto wideDot = s.cell.dotX();
    EXPECT_EQ (wideDot, s.cell.nameTextWidth + 41);

    s.cell.setModel (factoryModel (2, true)); // a short name moves the dot left
    EXPECT_LT (s.cell.dotX(), wideDot);

    // The dot is drawn exactly while modified and while the name is shown.
    juce::Font font (12.0f);
    // The dot's centre is 2 pixels in from dotX and half a font ascent, less one pixel, above the
    // row's middle at 17.
    const auto dotCentre = juce::Point<int> (s.cell.dotX() + 2, juce::roundToInt (17.0f - font.getAscent() / 2.0f + 1.0f));
    EXPECT_GT (snapshot (s.cell, "preset_slot_modified").getPixelAt (dotCentre.x, dotCentre.y).getAlpha(), 0xe0);
    // The model is still modified here, so the dot vanishes only because the name is hidden.
    s.cell.nameItem.setVisible (false);
    EXPECT_EQ (snapshot (s.cell).getPixelAt (dotCentre.x, dotCentre.y).getAlpha(), 0);
    s.cell.nameItem.setVisible (true);
    s.cell.setModel (factoryModel (2, false));
    EXPECT_EQ (snapshot (s.cell).getPixelAt (dotCentre.x, dotCentre.y).getAlpha(), 0);
}

TEST (PresetSlotCell, ArrowsStepWithWrapAndTheNameOpensTheMenu)
{
    Slot s;
    s.cell.setModel (factoryModel (2));
    gstk::test::click (s.cell.nextArrow, { 5, 5 });
    gstk::test::click (s.cell.previousArrow, { 5, 5 });
    // Order: Default, Glass (Clean), Crunchy Rhythm, Edge (Crunch); after Edge comes Default again.
    ASSERT_EQ (s.steps.size(), 2u);
    // Both steps start from Edge at index 2: next wraps to the default, which has no index, and
    // previous goes to index 1. Had the first click moved the cell itself, the second would have
    // led back to Edge.
    EXPECT_EQ (s.steps[0], (presetmenu::Step { 1, -1 }));
    EXPECT_EQ (s.steps[1], (presetmenu::Step { 2, 1 }));

    presetmenu::Model atDefault = factoryModel (0);
    // factoryIndex stays 0 in this model, so stepping has to go by the kind: from the default, not
    // from Glass.
    atDefault.kind = (int) presetmenu::PresetKind::Default;
    s.cell.setModel (atDefault);
    gstk::test::click (s.cell.previousArrow, { 5, 5 });
    EXPECT_EQ (s.steps[2], (presetmenu::Step { 2, 2 })); // back past the start to the last preset

    gstk::test::click (s.cell.nameItem, { 5, 5 });
    EXPECT_EQ (s.menuAnchor, &s.cell.nameItem);

    s.cell.callbacks = {};
    gstk::test::click (s.cell.nextArrow, { 5, 5 }); // empty callbacks ignore the click
    EXPECT_EQ (s.steps.size(), 3u);
}

TEST (PresetSlotCell, DisabledNameDrawsAtFortyPercentAndArrowsKeepTheirColour)
{
    Slot s;
    s.cell.setModel (factoryModel (0));
    // Takes the highest alpha in an area, because glyph and arrow edges are smoothed and a single
    // pixel could land on a faint one. The right and bottom edges are excluded.
    auto strongest = [] (const juce::Image& image, juce::Rectangle<int> area)
    {
        int alpha = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                alpha = std::max (alpha, (int) image.getPixelAt (x, y).getAlpha());
        return alpha;
    };
    const auto enabled = snapshot (s.cell, "preset_slot");
    s.cell.setEnabled (false);
    const auto disabled = snapshot (s.cell, "preset_slot_disabled");
    EXPECT_EQ (strongest (enabled, s.cell.nameItem.getBounds()), 0xff); // the dim colour drawn opaque
    // 0x66 is 102, which is 40 percent of 255.
    EXPECT_EQ (strongest (disabled, s.cell.nameItem.getBounds()), 0x66);
    EXPECT_EQ (strongest (disabled, s.cell.nextArrow.getBounds()), strongest (enabled, s.cell.nextArrow.getBounds()));
}

} // namespace

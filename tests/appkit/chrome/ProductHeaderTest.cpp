/*
 * Tests the whole product header: a bar 34 pixels high with a brand tab reaching to 50, a centred
 * group of compare cell and preset slot, and up to four owner-supplied slots at the right. The
 * header dresses its parts with an adjusted theme, then lays out the row again when its size, a
 * slot or a slot's visibility changes. Slot components belong to the caller, so much of the
 * checking is about lifetimes: header, slots, blister and underline may go in different orders.
 * Positions are compared with sums written out from margins, gaps and insets.
 */
#include "appkit/chrome/ProductHeader.h"
#include "tests/appkit/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using namespace quorvane::appkit::chrome;
using gstk::test::snapshot;
using Rect = juce::Rectangle<int>;

// The height of 50 leaves room for the tab, which hangs below the 34 pixel bar.
std::unique_ptr<ProductHeader> makeHeader (int width, bool wide = false)
{
    ProductHeader::Metrics metrics;
    metrics.wideBlister = wide;
    auto header = std::make_unique<ProductHeader> (nullptr, ChromeTheme {}, metrics);
    header->setBounds (0, 0, width, 50);
    return header;
}

// The left edge and width of the compare cell and preset slot group.
int groupLeft (ProductHeader& header) { return header.compareCell.getX(); }
// The preset slot comes last in the group, so its right edge closes the span that begins at the
// compare cell.
int groupRight (ProductHeader& header) { return header.presetSlot.getRight(); }

TEST (ProductHeader, AdjustsTheThemeAndDressesTheBrandMark)
{
    auto header = makeHeader (1280);
    // The theme passed in is a default one; the header supplies the typeface and tracking, and the
    // two lines after these show that its children receive the adjusted theme.
    EXPECT_NE (header->theme.typeface, nullptr);
    EXPECT_FLOAT_EQ (header->theme.tracking, 0.06f);
    EXPECT_EQ (header->compareCell.theme.typeface, header->theme.typeface);
    EXPECT_FLOAT_EQ (header->presetSlot.nameItem.theme.tracking, 0.06f);

    auto& mark = header->brandMark;
    EXPECT_EQ (mark.makerColour.getARGB(), 0xffac93ffu);
    EXPECT_EQ (mark.productColour.getARGB(), 0xffffffffu);
    EXPECT_EQ (mark.makerHoverColour, juce::Colour (0xffac93ff));
    EXPECT_EQ (mark.productHoverColour, juce::Colour (0xffff8a3d));
    EXPECT_EQ (mark.logoTint.getARGB(), 0xffffffffu);
    EXPECT_TRUE (mark.blisterLayout);
    EXPECT_EQ (header->blister.getContent(), &mark);
    EXPECT_EQ (mark.getParentComponent(), &header->blister);
    // The last child is drawn in front in JUCE, so the underline stays over the other parts.
    EXPECT_EQ (header->getChildComponent (header->getNumChildComponents() - 1), &header->underline);
}

TEST (ProductHeader, BlisterSetsTheMarksLeadWidthWhileItHoldsIt)
{
    for (const bool wide : { false, true })
    {
        auto header = makeHeader (1280, wide);
        auto& mark = header->brandMark;
        EXPECT_EQ (mark.getBounds(), Rect (0, 0, header->blister.getWidth(), 50)) << wide;
        const auto layout = mark.layout (mark.getHeight());
        ASSERT_TRUE (layout.valid);
        // The logo sits 5 pixels in, and a left shoulder of 42 pixels moves it to 47.
        EXPECT_EQ (layout.logoArea, juce::Rectangle<float> (wide ? 47.0f : 5.0f, 5.0f, 39.0f, 39.0f)) << wide;
        // The tab is the mark's own width plus 42 for each shoulder, so 84 with both, and 10 more.
        EXPECT_EQ (header->blister.getWidth(), mark.preferredWidth (50) + (wide ? 84 : 42) + 10) << wide;

        // The blister does not own the mark: taking it out drops the parent link and the lead
        // width, and putting it back sets both again.
        header->blister.setContent (nullptr);
        EXPECT_FALSE (mark.leadWidth.has_value());
        EXPECT_EQ (mark.getParentComponent(), nullptr);
        header->blister.setContent (&mark);
        EXPECT_EQ (mark.leadWidth, wide ? 47.0f : 5.0f);
    }
}

TEST (ProductHeader, PaintsTheBarAndTheTabAndLetsClicksBelowPass)
{
    auto header = makeHeader (1280);
    const auto image = snapshot (*header, "product_header");
    snapshot (*header, "product_header_left", { 0, 0, 360, 50 });
    const auto background = header->theme.background.getARGB();
    const auto tab = header->blister.getBounds();

    EXPECT_EQ (image.getPixelAt (700, 10).getARGB(), background);                // bar
    // 38 pixels before the tab's end is 4 pixels into the 42 pixel right shoulder, where the
    // outline is still low enough to cover row 44.
    EXPECT_EQ (image.getPixelAt (tab.getRight() - 38, 44).getARGB(), background); // tab, beside the mark
    for (const int y : { 36, 40, 49 })
        EXPECT_EQ (image.getPixelAt (700, y).getAlpha(), 0) << y;                 // below the bar
    EXPECT_EQ (image.getPixelAt (tab.getRight() + 2, 40).getAlpha(), 0);

    EXPECT_TRUE (header->hitTest (700, 33));
    // Row 33 is the bar's last and 34 the first below it. Outside the tab, a click there must
    // reach whatever lies beneath the header.
    EXPECT_FALSE (header->hitTest (700, 34));
    EXPECT_TRUE (header->hitTest (tab.getX() + 10, 45));
    EXPECT_FALSE (header->hitTest (tab.getRight() + 1, 45));

    // Without a left shoulder the tab reaches the left edge; with one, the corner below the bar is clear.
    EXPECT_EQ (image.getPixelAt (1, 36).getAlpha(), 0xff);
    EXPECT_EQ (snapshot (*makeHeader (1280, true), "product_header_wide").getPixelAt (1, 36).getAlpha(), 0);
}

TEST (ProductHeader, CentresTheGroupAndSlidesLeftWhenNarrow)
{
    // These are declared before the header, so it is destroyed first, while both slot components
    // still exist.
    juce::Component stamp, badge;
    auto header = makeHeader (1280);
    const auto blisterWidth = header->blister.getWidth();

    // No slots: the group sits centred between the blister and 8 pixels before the right edge.
    const auto free = 1280 - 8 - blisterWidth;
    const auto group = groupRight (*header) - groupLeft (*header);
    EXPECT_EQ (groupLeft (*header), blisterWidth + (free - group) / 2);
    // The slot needs 48 pixels beside the name: 40 before it for the arrows and a gap, and 8 after
    // it for the dot.
    EXPECT_EQ (header->presetSlot.getWidth(), header->presetSlot.nameCap + 48);

    header->setSlot (0, &stamp, 60);
    header->setSlot (1, &badge, 90);
    // From the right: 8 margin, 90 for the badge, 6 gap, 60 for the stamp, then 2 inset, which
    // gives 1118. The inset on both sides leaves 56 of the 60 pixels.
    EXPECT_EQ (stamp.getBounds(), Rect (1280 - 8 - 90 - 6 - 60 + 2, 4, 56, 26));
    EXPECT_EQ (badge.getBounds(), Rect (1280 - 8 - 90 + 2, 4, 86, 26));
    // Taking 2 off undoes the stamp's inset, so the 8 pixels of clearance count from the edge of
    // its slot.
    EXPECT_LE (groupRight (*header), stamp.getX() - 2 - 8);

    // Hiding a slot re-lays the row at once.
    const auto withBadge = groupLeft (*header);
    badge.setVisible (false);
    EXPECT_GT (groupLeft (*header), withBadge);
    // The hidden badge gives up its gap as well as its width, so the stamp moves to the right
    // margin.
    EXPECT_EQ (stamp.getBounds(), Rect (1280 - 8 - 60 + 2, 4, 56, 26));
    badge.setVisible (true);
    EXPECT_EQ (groupLeft (*header), withBadge);

    // Too narrow: the name keeps 48 pixels, the blister goes off the left edge, the slots stay anchored.
    header->setSize (300, 50);
    // 48 is the floor for the name cap; past that point the row gives way on the left.
    EXPECT_EQ (header->presetSlot.nameCap, 48);
    EXPECT_EQ (header->presetSlot.getWidth(), 96);
    EXPECT_LT (header->blister.getX(), 0);
    EXPECT_EQ (badge.getRight(), 300 - 8 - 2);
    snapshot (*header, "product_header_narrow");

    // Dressed as the editor shows it, for looking at.
    quorvane::appkit::presetmenu::Model model;
    model.folders = { "Crunch" };
    model.factory = { { 0, "Crunchy Rhythm" } };
    model.kind = 2;
    model.factoryIndex = 0;
    model.currentName = "Crunchy Rhythm";
    model.modified = true;
    header->presetSlot.setModel (model);
    CompareCell::State registers;
    registers.current = 1;
    registers.holds[0] = registers.holds[1] = true;
    registers.canUndo = true;
    header->compareCell.setState (registers);
    header->setSize (1280, 50);
    snapshot (*header, "product_header_dressed", { 300, 0, 700, 50 });
}

TEST (ProductHeader, SlotsChangeOnlyThroughValidIndicesAndForgetDeletedComponents)
{
    auto header = makeHeader (1280);
    juce::Component a, b;
    // A negative width is stored as 0, yet the component is still adopted and made visible.
    header->setSlot (0, &a, -10);
    EXPECT_EQ (header->slot (0).width, 0);
    EXPECT_EQ (a.getParentComponent(), header.get());
    EXPECT_TRUE (a.isVisible());
    // Adding a slot must not put the new child in front of the underline.
    EXPECT_EQ (header->getChildComponent (header->getNumChildComponents() - 1), &header->underline);

    // Valid slots are 0 to 3; for other indices the call must not even adopt the component.
    for (const int outside : { -1, 4, 17 })
        header->setSlot (outside, &b, 50);
    EXPECT_EQ (b.getParentComponent(), nullptr);

    header->setSlot (0, &b, 40); // replaces a
    EXPECT_EQ (a.getParentComponent(), nullptr);
    EXPECT_EQ (header->slot (0).component, &b);

    {
        auto doomed = std::make_unique<juce::Component>();
        header->setSlot (2, doomed.get(), 30);
    }
    // The header notices the deletion by itself and clears its pointer, with no setSlot call from
    // the owner.
    EXPECT_EQ (header->slot (2).component, nullptr);
    a.setVisible (false); // no longer listened to: nothing happens
}

TEST (ProductHeader, OwnersMayDeleteSlotsFirstAndTheLineBeforeTheBlister)
{
    // Components that die before the header, as an owner's members declared after it do.
    auto header = makeHeader (1280);
    auto stamp = std::make_unique<juce::Component>();
    auto badge = std::make_unique<juce::Component>();
    // Slots 0 and 3 are the first and last valid ones, with empty slots between them.
    header->setSlot (0, stamp.get(), 60);
    header->setSlot (3, badge.get(), 60);
    stamp.reset();
    badge.reset();
    header.reset();

    // An underline deleted before its blister no longer hears from it.
    ChromeTheme theme;
    auto blister = std::make_unique<BrandBlister> (HeaderMetrics {}, theme);
    // The underline takes the blister's address and listens to it, so the blister has to exist
    // first.
    auto underline = std::make_unique<ChromeUnderline> (blister.get(), HeaderMetrics {}, theme);
    underline.reset();
    blister->setBounds (0, 0, 120, 50); // would notify a deleted listener
    // And one that outlives its blister draws nothing.
    underline = std::make_unique<ChromeUnderline> (blister.get(), HeaderMetrics {}, theme);
    underline->setSize (200, 50);
    blister.reset();
    const auto image = snapshot (*underline);
    // Row 34 lies just under the bar and x 150 is past the old 120 pixel tab, a place where only
    // the line could leave a mark.
    EXPECT_EQ (image.getPixelAt (150, 34).getAlpha(), 0);
}

} // namespace

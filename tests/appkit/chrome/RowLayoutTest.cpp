/*
 * Checks the arithmetic beneath the header: how a row places its left, centre and right groups,
 * and which points make up the tab's outline. Rows are laid out on plain components and compared
 * with exact rectangles, so a change in gaps, insets or clearances shows up as numbers. The right
 * group is placed first from the row's end, and what remains decides where the centre group goes
 * and what layoutRow returns.
 */
#include "appkit/chrome/BlisterOutline.h"
#include "appkit/chrome/RowLayout.h"

#include <gtest/gtest.h>

namespace
{
using namespace quorvane::appkit::chrome;
using Rect = juce::Rectangle<int>;

// A header-like row: a tall left item, two centre cells and two right slots.
struct Row
{
    juce::Component left, centreA, centreB, rightA, rightB;

    // The row points at this struct's components, so the Row must outlive it. Group 2 is the left,
    // 0 the centre and 1 the right.
    RowLayout layout (int leftClearance = 0)
    {
        RowLayout row;
        row.items = {
            { &left, 2, 100, 0, false, 50, 0, 0 },
            { &centreA, 0, 160 },
            { &centreB, 0, 148 },
            { &rightA, 1, 60, 6, true, 0, 2, 4 },
            { &rightB, 1, 30, 6, true, 0, 2, 4 },
        };
        row.minGap = 14;
        row.maxGap = 40;
        row.rightClearance = 8;
        row.leftClearance = leftClearance;
        return row;
    }
};

TEST (RowLayout, PlacesEachGroupAndReturnsWhereTheRightGroupBegins)
{
    // A rectangle the layout would not produce here, so an item that keeps it was plainly skipped.
    const Rect untouched (1, 1, 1, 1);
    struct Case
    {
        const char* name;
        int rowWidth;
        bool withRight, showRightB;
        int centreFloor, leftClearance;
        Rect centreA, centreB, rightA, rightB;
        int result;
    };
    // In "base" the right group takes 30 + 6 + 60 + 6 from 992, leaving 890. The centre group is
    // 160 + 40 + 148 = 348 wide, and half of the spare room between 100 and 890 puts it at 100 +
    // 221 = 321. In "narrow" it ends 8 before 398, so it starts at 390 - 308 = 82, even below the
    // floor of 100.
    const Case cases[] {
        { "base", 992, true, true, 100, 0, { 321, 0, 160, 34 }, { 521, 0, 148, 34 }, { 898, 4, 56, 26 }, { 964, 4, 26, 26 }, 890 },
        { "no right items", 992, false, true, 100, 0, { 372, 0, 160, 34 }, { 572, 0, 148, 34 }, untouched, untouched, 992 },
        { "hidden right item", 992, true, false, 100, 0, { 339, 0, 160, 34 }, { 539, 0, 148, 34 }, { 934, 4, 56, 26 }, untouched, 926 },
        // Too narrow: no gap, and the group keeps its clearance from the right group.
        { "narrow", 500, true, true, 100, 0, { 82, 0, 160, 34 }, { 242, 0, 148, 34 }, { 406, 4, 56, 26 }, { 472, 4, 26, 26 }, 398 },
        // The left clearance wins over half the free space when the floor lies inside it.
        { "left clearance", 992, true, true, 0, 300, { 400, 0, 160, 34 }, { 600, 0, 148, 34 }, { 898, 4, 56, 26 }, { 964, 4, 26, 26 }, 890 },
    };

    for (const auto& c : cases)
    {
        Row row;
        for (auto* component : { &row.left, &row.centreA, &row.centreB, &row.rightA, &row.rightB })
        {
            component->setBounds (untouched);
            // JUCE components start out hidden, so without this the right items, which skip when
            // hidden, would not be placed.
            component->setVisible (true);
        }
        row.rightB.setVisible (c.showRightB);
        auto layout = row.layout (c.leftClearance);
        if (! c.withRight)
            layout.items.resize (3);

        EXPECT_EQ (layoutRow (layout, { 0, 0, c.rowWidth, 34 }, 34, c.centreFloor), c.result) << c.name;
        EXPECT_EQ (row.left.getBounds(), Rect (0, 0, 100, 50)) << c.name;
        EXPECT_EQ (row.centreA.getBounds(), c.centreA) << c.name;
        EXPECT_EQ (row.centreB.getBounds(), c.centreB) << c.name;
        EXPECT_EQ (row.rightA.getBounds(), c.rightA) << c.name;
        EXPECT_EQ (row.rightB.getBounds(), c.rightB) << c.name;
    }
}

TEST (RowLayout, NullItemsAndHiddenItemsWithoutTheFlagFollowTheRules)
{
    juce::Component shown, hidden;
    hidden.setVisible (false);
    RowLayout row;
    row.items = { { nullptr, 1, 50, 6 }, { &hidden, 1, 40, 6 }, { &shown, 0, 100 } };
    // The hidden item does not ask to be skipped, so it takes its place; the null one is ignored.
    EXPECT_EQ (layoutRow (row, { 0, 0, 300, 30 }, 30, 0), 254);
    // Width 40 from the right end gives 260, and the 6 pixel gap lowers the result to 254. The
    // null item takes neither width nor gap. The centre item then sits at (254 - 100) / 2 = 77.
    EXPECT_EQ (hidden.getBounds(), Rect (260, 0, 40, 30));
    EXPECT_EQ (shown.getBounds(), Rect (77, 0, 100, 30));
}

TEST (BlisterOutline, AppendsThirtyThreePointsOrSixtyThreeWithTheLeftShoulder)
{
    for (const bool shoulder : { false, true })
    {
        juce::Path path;
        path.startNewSubPath (0.0f, 34.0f);
        blisterOutline (path, 0.0f, 120.0f, 34.0f, 49.0f, shoulder);

        std::vector<juce::Point<float>> points;
        // The starting point is a new sub-path and not a line, so only points added by
        // blisterOutline are counted.
        for (juce::Path::Iterator it (path); it.next();)
            if (it.elementType == juce::Path::Iterator::lineTo)
                points.push_back ({ it.x1, it.y1 });

        // A shoulder is 31 points and the end adds one. The left side is either a second shoulder,
        // 31 + 31 + 1 = 63, or a single drop to the base, 1 + 31 + 1 = 33.
        ASSERT_EQ (points.size(), shoulder ? 63u : 33u);
        EXPECT_EQ (points.back(), juce::Point<float> (120.0f, 34.0f));
        // The right shoulder starts at the base, 42 before the end, and is halfway up at its middle.
        const auto base = shoulder ? 31u : 1u;
        EXPECT_EQ (points[base], juce::Point<float> (78.0f, 49.0f));
        // Point 15 is the middle of 31, and halfway between 34 and 49 is 41.5.
        EXPECT_NEAR (points[base + 15].y, 41.5f, 1.0e-4f);
        if (shoulder)
        {
            EXPECT_EQ (points.front(), juce::Point<float> (12.0f, 34.0f));
            EXPECT_EQ (points[30], juce::Point<float> (42.0f, 49.0f));
        }
        else
        {
            EXPECT_EQ (points.front(), juce::Point<float> (0.0f, 49.0f));
        }
    }
}

} // namespace

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace quorvane::appkit::chrome
{

// One component of a header row.
struct RowItem
{
    juce::Component* component = nullptr; // null items are skipped
    int side = 0;                         // 0 centre group, 1 right group, 2 left group
    int width = 0;                        // including the insets
    int gap = 0;                          // left items: space before; right items: space to their left
    bool onlyIfVisible = false;           // skip while the component is hidden
    int height = 0;                       // including the insets; 0 or less: the row height
    int insetX = 0;
    int insetY = 0;
};

struct RowLayout
{
    std::vector<RowItem> items;
    int minGap = 0;
    int maxGap = 0;
    int edgePadding = 0;
    int rightClearance = 0;
    int leftClearance = 0;
};

// Places the right group from the row's right edge leftwards, the left group from its left edge,
// and centres the centre group in the space between them, no further left than centreFloor.
// Returns the x where the right group begins: the row's right edge less every right item and its
// gap (the row's right edge when there is none).
int layoutRow (const RowLayout& layout, juce::Rectangle<int> row, int rowHeight, int centreFloor);

} // namespace quorvane::appkit::chrome

/*
 * Places a row's items in three passes: side 1 inwards from the right edge, side 2 from the left
 * edge, and side 0 as a group in the space between. The first two passes move right and left,
 * which bound the free space for the third. Items that are absent, or hidden with onlyIfVisible
 * set, take no room.
 */
#include "appkit/chrome/RowLayout.h"

#include <algorithm>

namespace quorvane::appkit::chrome
{

namespace
{
bool isPresent (const RowItem& item)
{
    return item.component != nullptr && (! item.onlyIfVisible || item.component->isVisible());
}

void place (const RowItem& item, int x, int top, int rowHeight)
{
    const auto h = item.height > 0 ? item.height : rowHeight;
    item.component->setBounds (x + item.insetX, top + item.insetY,
                               std::max (item.width - 2 * item.insetX, 0),
                               std::max (h - 2 * item.insetY, 0));
}
} // namespace

int layoutRow (const RowLayout& layout, juce::Rectangle<int> row, int rowHeight, int centreFloor)
{
    auto left = row.getX();
    auto right = row.getRight();
    const auto top = row.getY();

    bool anyRight = false;
    // Walking backwards puts the last side 1 item outermost, so list order reads left to right on
    // screen.
    for (auto it = layout.items.rbegin(); it != layout.items.rend(); ++it)
    {
        if (it->side != 1 || ! isPresent (*it))
            continue;
        right -= it->width;
        place (*it, right, top, rowHeight);
        right -= it->gap;
        anyRight = true;
    }

    for (const auto& item : layout.items)
    {
        if (item.side != 2 || ! isPresent (item))
            continue;
        left += item.gap;
        place (item, left, top, rowHeight);
        left += item.width;
    }

    int n = 0, sum = 0;
    for (const auto& item : layout.items)
        if (item.side == 0 && isPresent (item))
        {
            ++n;
            sum += item.width;
        }
    if (n == 0)
        return right;

    // At least 1, so a single item does not divide by zero below. For two items of sum 256, gaps
    // of 14 to 40, a right clearance of 8 and no other padding, a free width of 400 gives gap 40
    // and one of 278 gives 270 - 256 = 14.
    const auto gaps = std::max (n - 1, 1);
    const auto freeWidth = right - left;
    auto target = sum + gaps * layout.minGap;
    if (freeWidth - 2 * layout.edgePadding >= target)
        target = std::min (sum + gaps * layout.maxGap, freeWidth - 2 * layout.edgePadding);

    auto gap = (std::min (target, freeWidth - layout.rightClearance - layout.leftClearance) - sum) / gaps;
    if (n < 2 || gap <= 0)
        gap = 0;

    const auto groupWidth = sum + gaps * gap;
    const auto half = (freeWidth - groupWidth) / 2;
    auto start = centreFloor < left + layout.leftClearance
                     ? left + (layout.leftClearance < half ? half : layout.leftClearance)
                     : std::max (centreFloor, left + half);
    // This limit comes last and wins over centreFloor: in a tight row the group moves left, over
    // the side 2 items if need be, before it touches those on the right.
    if (anyRight)
        start = std::min (start, right - layout.rightClearance - groupWidth);

    auto x = start;
    for (const auto& item : layout.items)
    {
        if (item.side != 0 || ! isPresent (item))
            continue;
        place (item, x, top, rowHeight);
        x += item.width + gap;
    }
    return right;
}

} // namespace quorvane::appkit::chrome

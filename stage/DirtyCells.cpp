/*
 * Maps full-resolution rectangles onto the dirty grid and onto half-resolution coordinates,
 * rounding both outward so that no touched pixel is left out.
 */
#include "stage/DirtyCells.h"

#include <algorithm>

namespace gstk::face
{

void markCells (std::vector<uint8_t>& cells, juce::Rectangle<int>& rect)
{
    if (cells.size() < static_cast<size_t> (cellCount))
        cells.resize (static_cast<size_t> (cellCount), 0);

    rect = rect.getIntersection (canvasBounds());
    if (rect.getWidth() <= 0 || rect.getHeight() <= 0)
        return;

    // Right and bottom edges are exclusive, hence the minus one: x from 32 to 64 marks column 1
    // alone.
    const int c0 = rect.getX() / cellSize, c1 = (rect.getRight() - 1) / cellSize;
    const int r0 = rect.getY() / cellSize, r1 = (rect.getBottom() - 1) / cellSize;
    for (int r = r0; r <= r1; ++r)
        std::fill (cells.begin() + r * cellColumns + c0, cells.begin() + r * cellColumns + c1 + 1, uint8_t { 1 });
}

juce::Rectangle<int> halvedOutward (juce::Rectangle<int> rect) noexcept
{
    if (rect.isEmpty())
        return rect;
    // Shifts round toward minus infinity, so the left and top edges also round outward.
    const int x0 = rect.getX() >> 1, y0 = rect.getY() >> 1;
    // Adding one before the shift rounds up: a span from 3 to 5 becomes 1 to 3.
    const int x1 = (rect.getRight() + 1) >> 1, y1 = (rect.getBottom() + 1) >> 1;
    return { x0, y0, x1 - x0, y1 - y0 };
}

} // namespace gstk::face

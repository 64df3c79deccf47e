/*
 * Works out which 16-pixel cells of the panel must be redrawn, by comparing two rendered images.
 * changedPanelCells() marks the cells that differ, and skyCellsToRedraw() keeps those that are
 * also visible, in a list sized for the whole stage. Both use one byte per cell, row by row.
 */
#include "editor/PanelCells.h"

#include "editor/SpectrumPanel.h"
#include "stage/CellMasks.h"

#include <algorithm>
#include <cstring>

namespace gstk
{

namespace
{

constexpr int cellSize = 16;
constexpr int rowBytes = panelWidth * 4;

bool coversPanel (const juce::Image& image) noexcept
{
    return image.isValid() && image.getWidth() >= panelWidth && image.getHeight() >= panelHeight;
}

// Panel row y touches the cell rows of canvas rows 2y - 1 .. 2y + 2.
void markColumn (std::vector<std::uint8_t>& cells, int column, int y)
{
    // Row 15 touches canvas rows 29 to 32 and so marks cell rows 0 and 1. The limits keep the
    // first and last panel rows inside the grid.
    const int firstRow = std::max ((2 * y - 1) / 32, 0);
    const int lastRow = std::min ((2 * y + 2) / 32, panelCellRows - 1);
    for (int row = firstRow; row <= lastRow; ++row)
        cells[static_cast<std::size_t> (row * panelCellColumns + column)] = 1;
}

// The columns of pixels 16c - 1 .. 16c + 16 of cell column c, clipped to the panel.
int windowStart (int column) noexcept { return std::max (cellSize * column - 1, 0); }
int windowEnd (int column) noexcept { return std::min (cellSize * column + cellSize, panelWidth - 1); }

} // namespace

std::vector<std::uint8_t> changedPanelCells (const juce::Image& front, const juce::Image& back)
{
    // The byte comparison needs two ARGB images that cover the panel. Otherwise the front image's
    // opaque cells are returned instead of a difference.
    if (! coversPanel (front) || ! coversPanel (back) || front.getFormat() != back.getFormat()
        || front.getFormat() != juce::Image::ARGB)
        return face::opaqueCellsHalf (front);

    std::vector<std::uint8_t> cells (panelCellCount, 0);
    const juce::Image::BitmapData a (front, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData b (back, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < panelHeight; ++y)
    {
        const auto* rowA = a.getLinePointer (y);
        const auto* rowB = b.getLinePointer (y);
        // Skips equal rows with a single comparison.
        if (std::memcmp (rowA, rowB, rowBytes) == 0)
            continue;

        for (int column = 0; column < panelCellColumns; ++column)
        {
            // Windows overlap their neighbours: column 1 compares pixels 15 to 32, so a change at
            // pixel 16 marks columns 0 and 1.
            const int start = windowStart (column) * 4;
            const int length = (windowEnd (column) + 1) * 4 - start;
            if (std::memcmp (rowA + start, rowB + start, static_cast<std::size_t> (length)) != 0)
                markColumn (cells, column, y);
        }
    }
    return cells;
}

std::vector<std::uint8_t> skyCellsToRedraw (const std::vector<std::uint8_t>& changed,
                                            const std::vector<std::uint8_t>& visibleCells)
{
    std::vector<std::uint8_t> cells (stageCellCount, 0);
    // The shortest list sets the limit; cells beyond it stay 0. Panel cell i is written to stage
    // cell i, with no offset.
    const auto count = std::min ({ changed.size(), visibleCells.size(), static_cast<std::size_t> (panelCellCount) });
    for (std::size_t i = 0; i < count; ++i)
        cells[i] = changed[i] != 0 && visibleCells[i] != 0 ? 1 : 0;
    return cells;
}

} // namespace gstk

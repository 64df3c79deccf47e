#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <vector>

namespace gstk
{

// The sky's cells seen from the panel: 80 x 37 cells of 16 x 16 panel pixels (32 x 32 canvas
// pixels), row after row, over the 1180 canvas rows of the sky. A cell is marked with a one-pixel
// margin around it, which catches antialiasing that bleeds into the neighbouring cell.
constexpr int panelCellColumns = 80;
constexpr int panelCellRows = 37;
constexpr int panelCellCount = panelCellColumns * panelCellRows;

// The backdrop's grid covers the whole canvas: 80 x 45 cells.
constexpr int stageCellCount = 80 * 45;

// The cells in which front and back differ. Without a back image of the panel's size (the first
// render) the cells in which front has a pixel whose colour is not black (alpha ignored).
std::vector<std::uint8_t> changedPanelCells (const juce::Image& front, const juce::Image& back);

// The backdrop cells to redraw: the changed panel cells where visibleCells says the sky shows
// through. 3600 entries; the rows below the sky stay 0.
std::vector<std::uint8_t> skyCellsToRedraw (const std::vector<std::uint8_t>& changed,
                                            const std::vector<std::uint8_t>& visibleCells);

} // namespace gstk

#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <vector>

namespace gstk::face
{

// The stage canvas at full resolution and its grid of 32-pixel dirty cells (index row x 80 +
// column), used at both resolutions.
inline constexpr int canvasWidth = 2560;
inline constexpr int canvasHeight = 1440;
inline constexpr int cellSize = 32;
inline constexpr int cellColumns = canvasWidth / cellSize;
inline constexpr int cellRows = canvasHeight / cellSize;
inline constexpr int cellCount = cellColumns * cellRows;

inline juce::Rectangle<int> canvasBounds() noexcept { return { 0, 0, canvasWidth, canvasHeight }; }

// Marks every cell the rectangle touches. The cells grow to their full count first (new cells
// 0); the rectangle is clipped to the canvas in place.
void markCells (std::vector<uint8_t>& cells, juce::Rectangle<int>& rect);

// A full-resolution rectangle at half resolution, rounded outward to whole half pixels.
juce::Rectangle<int> halvedOutward (juce::Rectangle<int> rect) noexcept;

} // namespace gstk::face

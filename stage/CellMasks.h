#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <vector>

namespace gstk::face
{

// The sky's grid of 32-pixel cells over the canvas rows 0..1179: 80 columns by 37 rows.
inline constexpr int skyCellRows = 37;
inline constexpr int skyCellCount = 80 * skyCellRows;

// 1 for every sky cell where the silhouette mask lets the sky show (a byte below 255), 0 where
// the amp covers it wholly. A mask shorter than the canvas gives all 0.
std::vector<uint8_t> opaqueCells (const std::vector<uint8_t>& mask);

// 1 for every sky cell near a pixel of a half-resolution panel image that is not black (a pixel
// widens to its neighbours, so a cell also covers what bleeds in at its edges). An image smaller
// than 1280x590 gives all 0.
std::vector<uint8_t> opaqueCellsHalf (const juce::Image& image);

} // namespace gstk::face

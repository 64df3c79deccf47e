#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace gstk::face
{

// The union of the rectangles of every row of a tube face's layout (face key 0..7) whose name
// begins with one of the prefixes and whose size is positive; empty when none.
juce::Rectangle<int> layoutBoundsByPrefix (int32_t faceKey, std::initializer_list<std::string_view> prefixes);

// Where the sky mask can change during a tube lift: the rows "sil_lift.webp" and "lift_own".
juce::Rectangle<int> liftSilhouetteRect (int32_t faceKey);

// Where the sky mask can change while a transformer (part 0 supply, 1 iron) swaps its size.
juce::Rectangle<int> silhouetteBounds (int32_t faceKey, int32_t part);

// The 80 x 37 sky cells in which a half-resolution panel image (at least 1280 x 590) holds a
// coloured pixel, widened by one image pixel each way; all 0 for a smaller image.
std::vector<uint8_t> opaqueCellsHalf (const juce::Image& image);

} // namespace gstk::face

#pragma once

// Decoding and halving face-pack images. No state: the decoding worker calls these too.

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <string_view>

namespace gstk::face
{

// A premultiplied ARGB image from WebP bytes, or a null image for anything that is not a still
// WebP of 1..16383 pixels a side (or when memory runs out). Never throws.
juce::Image decodeWebp (const void* data, std::size_t size);

// decodeWebp for a file of the pack: the header is read first, and an image larger than its
// layout row times the frame grid its readers use gives a null image without decoding, so no
// file can make a reader allocate more than the pack's own pictures need.
juce::Image decodeFaceImage (std::uint64_t faceId, std::string_view name, const void* data, std::size_t size);

// The frame grid (columns, rows) of a pack image and the layout row it is measured by; false for
// a name without a row.
struct FaceImageGrid
{
    int columns = 1;
    int rows = 1;
    std::string_view rowName;
};
bool faceImageGrid (std::uint64_t faceId, std::string_view name, FaceImageGrid& grid);

// A 2x2 box reduction (an odd last row or column is dropped) as ARGB, or a null image when the
// result would be empty or memory runs out. Never throws.
juce::Image halveImage (const juce::Image& image);

} // namespace gstk::face

#pragma once

#include "stage/DirtyCells.h"
#include "stage/FaceLayerRows.h"
#include "stage/FaceLayers.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace gstk::test
{

// The indices of the marked cells.
inline std::vector<int> markedCells (const std::vector<uint8_t>& cells)
{
    std::vector<int> marked;
    for (size_t i = 0; i < cells.size(); ++i)
        if (cells[i] != 0)
            marked.push_back (static_cast<int> (i));
    return marked;
}

// The cells of a full-resolution canvas rectangle.
inline std::vector<int> cellsOf (juce::Rectangle<int> rect)
{
    std::vector<uint8_t> cells;
    face::markCells (cells, rect);
    return markedCells (cells);
}

// The cells (full-resolution units) holding a pixel that differs between two images of the same
// size; s = 2 for half-resolution images.
inline std::vector<uint8_t> changedCells (const juce::Image& before, const juce::Image& after, int s)
{
    std::vector<uint8_t> cells (static_cast<size_t> (face::cellCount), 0);
    const juce::Image::BitmapData a (before, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData b (after, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (std::memcmp (a.getPixelPointer (x, y), b.getPixelPointer (x, y), 4) != 0)
                cells[static_cast<size_t> ((y * s) / face::cellSize * face::cellColumns + (x * s) / face::cellSize)] = 1;
    return cells;
}

// How many glow layers of a state cover each pixel of the face image.
inline std::vector<uint8_t> glowCoverage (const face::FaceState& state, int width, int height, int s)
{
    std::vector<uint8_t> coverage (static_cast<size_t> (width) * static_cast<size_t> (height), 0);
    const auto key = face::faceKeyOf (state);
    for (const auto& layer : face::buildLayers (state))
    {
        if (! face::isGlowKind (layer.kind))
            continue;
        const auto row = face::rowRect (face::layerRect (layer.kind, key));
        const auto r = juce::Rectangle<int> (row.getX() / s, row.getY() / s, row.getWidth() / s, row.getHeight() / s)
                           .getIntersection ({ 0, 0, width, height });
        for (int y = r.getY(); y < r.getBottom(); ++y)
            for (int x = r.getX(); x < r.getRight(); ++x)
                ++coverage[static_cast<size_t> (y) * static_cast<size_t> (width) + static_cast<size_t> (x)];
    }
    return coverage;
}

// The number of pixels whose channels differ by more than the tolerance (0, or per pixel from
// a coverage map); alpha must match exactly.
inline int pixelsBeyond (const juce::Image& a, const juce::Image& b, const std::vector<uint8_t>* tolerance)
{
    const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData pb (b, juce::Image::BitmapData::readOnly);
    int count = 0;
    for (int y = 0; y < pa.height; ++y)
        for (int x = 0; x < pa.width; ++x)
        {
            const uint8_t* p = pa.getPixelPointer (x, y);
            const uint8_t* q = pb.getPixelPointer (x, y);
            const int allowed = tolerance != nullptr ? (*tolerance)[static_cast<size_t> (y) * static_cast<size_t> (pa.width) + static_cast<size_t> (x)] : 0;
            bool off = p[3] != q[3];
            for (int c = 0; c < 3; ++c)
                off = off || std::abs (p[c] - q[c]) > allowed;
            count += off ? 1 : 0;
        }
    return count;
}

} // namespace gstk::test

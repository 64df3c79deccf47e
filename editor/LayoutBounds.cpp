/*
 * Converts rows of the face layouts from canvas pixels to stage units, which are half as large.
 * Shared rows are halved directly; strip rows are first moved by the strip's place on the canvas.
 * A missing row gives an empty rectangle.
 */
#include "editor/LayoutBounds.h"

#include "stage/FacePack.h"

namespace gstk
{

namespace
{

const face::LayoutItem* sharedRow (const char* name)
{
    return face::findLayoutItem (face::faceLayouts[face::sharedFaceId], name);
}

constexpr int stripX = 228, stripY = 1157;

} // namespace

juce::Rectangle<int> halfLayoutBounds (const char* rowName)
{
    const auto* row = sharedRow (rowName);
    if (row == nullptr)
        return {};
    // Sizes round up: w = 9 gives 5.
    return { row->x / 2, row->y / 2, (row->w + 1) / 2, (row->h + 1) / 2 };
}

std::array<float, 4> leverDetents (const float canvasX[4], const char* rowName)
{
    const auto* row = sharedRow (rowName);
    const float x0 = row != nullptr ? static_cast<float> (row->x) : 0.0f;
    std::array<float, 4> d {};
    for (size_t i = 0; i < 4; ++i)
        d[i] = (canvasX[i] - x0) / 2.0f;
    return d;
}

juce::Rectangle<int> stripCanvasRect (const char* rowName)
{
    const auto* row = face::findLayoutItem (face::faceLayouts[face::stripFaceId], rowName);
    if (row == nullptr)
        return {};
    return { row->x + stripX, row->y + stripY, row->w, row->h };
}

juce::Rectangle<int> halfStripBounds (const char* rowName)
{
    const auto c = stripCanvasRect (rowName);
    const int x = c.getX() / 2, y = c.getY() / 2;
    // Halves the edges, not the width: canvas 229 to 239 becomes 114 to 120, while halving the
    // width of 10 would stop at 119, short of the edge.
    return { x, y, (c.getRight() + 1) / 2 - x, (c.getBottom() + 1) / 2 - y };
}

} // namespace gstk

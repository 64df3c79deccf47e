#pragma once

#include "stage/FaceLayers.h"
#include "stage/FacePackRows.h"

#include <juce_graphics/juce_graphics.h>

namespace gstk::face
{

// The layout of a tube face by its face key, or null outside 0..7.
const FaceLayout* tubeFaceLayout (int32_t faceKey) noexcept;

// The layout row of a kind's default name: in the shared layout for shared kinds, else in the
// layout of the tube face; null when absent. Sized kinds read their S row, which every size
// shares.
const LayoutItem* layerRect (uint8_t kind, int32_t faceKey) noexcept;

// The row of one layer: a transformer-lift frame has a row of its own, every other kind takes
// layerRect.
const LayoutItem* layerItem (const Layer& layer, int32_t faceKey) noexcept;

// The rectangle of a row (empty for none).
inline juce::Rectangle<int> rowRect (const LayoutItem* row) noexcept
{
    return row != nullptr ? juce::Rectangle<int> { row->x, row->y, row->w, row->h } : juce::Rectangle<int> {};
}

// The area of the lifted tube; lift layers never draw outside it. Empty when the face has none.
juce::Rectangle<int> liftOwnRect (int32_t faceKey) noexcept;

// The canvas area that differs between two states: the rows of every layer that is missing from
// one stack or differs in any field, the whole canvas when the face changes, nothing when equal.
juce::Rectangle<int> dirtyRectBetween (const FaceState& a, const FaceState& b) noexcept;

} // namespace gstk::face

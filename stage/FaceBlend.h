#pragma once

#include <juce_graphics/juce_graphics.h>

namespace gstk::face
{

// The per-pixel blends of the face, in 8-bit integer arithmetic on premultiplied ARGB images.
// Each takes a source rectangle and the destination point of its top left corner, clips both
// with clipBlit and draws nothing into a destination that is not ARGB or from a null source.

// Clips a blit to both images: the source rectangle to the source, then the destination
// rectangle to the destination, moving the other side along. An empty result becomes a zero
// rectangle and point; true when something is left to draw.
bool clipBlit (const juce::Image& destination, const juce::Image& source,
               juce::Rectangle<int>& sourceRect, juce::Point<int>& destinationPoint) noexcept;

// Replaces the destination pixels.
void copyBlend (juce::Image& destination, const juce::Image& source,
                juce::Rectangle<int> sourceRect, juce::Point<int> destinationPoint);

// Adds the unpremultiplied source colour times level (clamped to 0..2, non-finite gives 0) to
// the destination colour, saturating; the destination alpha stays.
void addBlend (juce::Image& destination, const juce::Image& source,
               juce::Rectangle<int> sourceRect, juce::Point<int> destinationPoint, float level);

// Premultiplied source-over; fully transparent source pixels are skipped.
void overBlend (juce::Image& destination, const juce::Image& source,
                juce::Rectangle<int> sourceRect, juce::Point<int> destinationPoint);

// A channel unpremultiplied from `alpha`: as is at 255, black at 0, else
// min (255, channel x 255 div alpha). Looked up in a table of all 65536 pairs.
const uint8_t* unpremultiplyTable() noexcept;

inline uint32_t unpremultiplied (uint32_t channel, uint32_t alpha) noexcept
{
    return unpremultiplyTable()[(alpha & 0xffu) << 8 | (channel & 0xffu)];
}

} // namespace gstk::face

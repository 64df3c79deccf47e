#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <vector>

namespace gstk
{

// The backdrop's sky bytes (R, G, B at 55 % brightness) from the top-left width x height pixels of
// a sky picture; empty when the picture is smaller.
std::vector<uint8_t> skyPixels (const juce::Image& skyImage, int width, int height);

// Lays the planet into a full-resolution ARGB sky picture over the layout row's rectangle: the
// cover's red channel blends towards skybg, light is added at 40 %. Only where the row lies inside
// the sky and all three planet images.
void layPlanet (juce::Image& skyImage, const juce::Image& cover, const juce::Image& skybg, const juce::Image& light,
                juce::Rectangle<int> row);

} // namespace gstk

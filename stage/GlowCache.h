#pragma once

#include "stage/DirtyCells.h"
#include "stage/FaceState.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <vector>

namespace gstk::face
{

// The part of a face state that the glow cache is built for: everything but the knobs, the
// triode switch, the flicker and blue levels and the levers at rest, which change without a
// rebuild (the cache re-shades the glow, the renderer redraws the rest).
FaceState glowStaticKey (const FaceState& state) noexcept;

// Blue glow goes with heater glow (the blue level is proportional to the heat), so the cache
// holds the blue layers only while some heater glows; a state that shows blue without heat is
// drawn on the ordinary path.
bool glowCacheHoldsBlue (const FaceState& state) noexcept;
bool glowCacheCovers (const FaceState& state) noexcept;

// A glow level as a fixed-point factor: 4096 = 1.0, clamped to 0..2; non-finite gives 0.
int glowLevel (float x) noexcept;

// For every face pixel that a heater, transformer or blue glow layer touches: the colour of
// everything below the glow and the glow it takes from each of four sources, so a frame with new
// flicker and blue levels re-shades those pixels instead of recomposing the layers. The
// per-pixel vectors run in parallel (entry j of offsets with entries 3j..3j+2 of the weights).
struct GlowCache
{
    bool valid = false;
    FaceState key;                       // static key of the state it was built for
    int32_t faceKey = -1;
    std::vector<uint32_t> offsets;       // byte offset of each pixel in the face image's bitmap
    std::vector<uint32_t> baseColours;   // premultiplied ARGB of the static base
    std::vector<uint16_t> heatLeft, heatRight;  // R, G, B in 1/16 colour steps
    std::vector<uint8_t> blueLeft, blueRight;   // R, G, B
    juce::Rectangle<int> knobRect;       // full-resolution canvas; never cached, always redrawn
    std::vector<uint16_t> pixelCells;    // dirty-cell index of each pixel
    std::vector<uint8_t> reshadeCells = std::vector<uint8_t> (static_cast<size_t> (cellCount), 0);
};

} // namespace gstk::face

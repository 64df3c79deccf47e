#pragma once

#include "stage/TubeStageModel.h"

#include <cstdint>

namespace gstk::face
{

// One picture of the amp face: the tube face on stage, the knobs and switches, the glow levels
// and the positions of the tube and transformer lifts. Equal states draw the same face.
struct FaceState
{
    int32_t tube = 1;           // 0 6L6, 1 EL34, 2 EL84, 3 KT88
    uint8_t singleEnded = 0;
    uint8_t triode = 0;
    uint8_t powerOn = 1;
    float tight = 0.0f, depth = 5.0f, presence = 5.0f, volume = 5.0f;  // knob values 0..10
    int32_t supplySize = 1, ironSize = 3;                              // 0..3 = S, M, L, XL
    float heatGlimmer = 0.0f, heatHalf = 0.0f, heatFull = 1.0f;        // heater glow 0..1
    float flickerLeft = 1.0f, flickerRight = 1.0f;
    int32_t liftFrame = -1;     // tube lift frame, -1 none, else 0..10
    float blueLeft = 0.0f, blueRight = 0.0f;
    int32_t supplyLiftFrame = -1, ironLiftFrame = -1;
    int32_t supplyLever = 1, ironLever = 3;  // the size the lever shows during a swap
    float supplyGlow = 1.0f, ironGlow = 1.0f;

    // Every field compared; floats with ==, so a NaN level always counts as a change.
    bool operator== (const FaceState& other) const noexcept;
    bool operator!= (const FaceState& other) const noexcept { return ! (*this == other); }
};

// The tube face the state shows, 0..7.
inline int32_t faceKeyOf (const FaceState& state) noexcept
{
    return stageFaceKey (state.tube, state.singleEnded != 0);
}

} // namespace gstk::face

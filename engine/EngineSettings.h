#pragma once

namespace gstk
{

// One block's settings for the power-stage engine and the voicing. Filled by the processor from its
// parameter snapshot and by the response analyser for each render; passed by const reference.
struct EngineSettings
{
    int tube = 1;                 // 0 6L6, 1 EL34, 2 EL84, 3 KT88; read through clampedIndex
    bool singleEnded = false;     // one tube instead of a push-pull pair
    bool triode = false;          // else pentode
    float volume = 5.0f;          // knob 0..10
    float contour = 5.0f;         // knob 0..10, the presence control
    float depth = 5.0f;           // knob 0..10
    float tight = 5.0f;           // knob 0..10
    int supply = 1;               // power-supply size 0..3 (S, M, L, XL)
    int iron = 3;                 // output-transformer size 0..3 (S, M, L, XL)
    float evenHarmonics = 0.0f;   // 0..1
    float blocking = 0.0f;        // 0..1
    bool powerOn = true;          // false: the output is the dry signal
    int oversamplingSlot = 0;     // 0 = 16x, 1 = 4x, 2 = 8x, 3 = 32x; read through modelSlot
};

// Tube, supply and iron are clamped to 0..3 wherever they are read.
int clampedIndex (int value) noexcept;

// The model that runs for a slot value: anything outside 0..3 counts as 0 (16x).
int modelSlot (int oversamplingSlot) noexcept;

} // namespace gstk

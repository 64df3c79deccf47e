#pragma once

#include "stage/SplitMix64.h"

#include <array>
#include <cstdint>

namespace gstk
{

// The flicker of one heater: three slow sines around 1 plus, every 5 to 20 seconds, a short
// raised-cosine dip. A plain value: the same seed gives the same flicker on every run.
struct HeaterFlicker
{
    SplitMix64 rng;
    std::array<double, 3> frequency {};  // Hz
    std::array<double, 3> phase {};      // radians
    std::array<double, 3> amplitude {};  // the three sum to the total depth
    double nextDip = 0.0;                // start of the next dip, on the flicker clock
    double dipDepth = 0.0;

    static constexpr double dipLength = 0.15;  // seconds

    // Draws the sines and the first dip from a fresh stream: twelve draws in a fixed order.
    void seed (uint64_t seedValue) noexcept;

    // The factor at flicker time x (seconds). Moves on to later dips as x passes them; a
    // non-finite x gives 1 and draws nothing.
    float sample (double x) noexcept;
};

} // namespace gstk

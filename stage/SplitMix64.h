#pragma once

#include <cstdint>

namespace gstk
{

// The SplitMix64 generator: one 64-bit state, a fixed increment per draw and a three-step mix.
// Small, fast and fully determined by its seed, so every animation that draws from it replays the
// same way from the same seed.
struct SplitMix64
{
    uint64_t state = 0;

    // The next mixed 64-bit value.
    uint64_t nextBits() noexcept
    {
        state += 0x9e3779b97f4a7c15ull;
        uint64_t z = state;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }

    // One draw in [0, 1): the top 53 bits of the mixed value.
    double next() noexcept { return static_cast<double> (nextBits() >> 11) * 0x1.0p-53; }

    // One draw in [a, b).
    double uniform (double a, double b) noexcept { return a + (b - a) * next(); }
};

} // namespace gstk

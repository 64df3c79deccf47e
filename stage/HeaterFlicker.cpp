/*
 * Turns a seeded random stream into a heater's flicker factor. seed sets up the sines and the
 * first dip; sample draws later dips from the same stream as time passes them, so calls need
 * rising times.
 */
#include "stage/HeaterFlicker.h"

#include <cmath>

namespace gstk
{

namespace
{
constexpr double twoPi = 6.283185307179586;
}

void HeaterFlicker::seed (uint64_t seedValue) noexcept
{
    rng.state = seedValue;
    nextDip = 0.0;
    dipDepth = 0.0;

    const double depth = rng.uniform (0.04, 0.05);
    for (size_t i = 0; i < 3; ++i)
    {
        frequency[i] = rng.uniform (0.3, 1.5);
        phase[i] = rng.uniform (0.0, twoPi);
        amplitude[i] = rng.uniform (0.5, 1.0);
    }

    // Makes the amplitudes sum to depth, so the sines stay within 0.05 of 1.
    const double scale = depth / (amplitude[0] + amplitude[1] + amplitude[2]);
    for (auto& a : amplitude)
        a *= scale;

    nextDip = rng.uniform (5.0, 20.0);
    dipDepth = rng.uniform (0.08, 0.10);
}

float HeaterFlicker::sample (double x) noexcept
{
    // An infinite time would never get past its dips.
    if (! std::isfinite (x))
        return 1.0f;

    double s = 0.0;
    for (size_t i = 0; i < 3; ++i)
        s += std::sin (frequency[i] * twoPi * x + phase[i]) * amplitude[i];

    // Steps over each missed dip, so the draws don't depend on how often this is called.
    while (nextDip + dipLength <= x)
    {
        nextDip += rng.uniform (5.0, 20.0);
        dipDepth = rng.uniform (0.08, 0.10);
    }

    double dip = 0.0;
    if (x >= nextDip)
        dip = -dipDepth * 0.5 * (1.0 - std::cos (twoPi * (x - nextDip) / dipLength));

    return static_cast<float> (1.0 + s + dip);
}

} // namespace gstk

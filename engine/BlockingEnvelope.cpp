/*
 * Turns attack and release times into one-pole smoothing coefficients for the oversampled rate.
 * prepare has to run before configure, which reads the stored rate and skips the exponential for a
 * time that has not changed.
 */
#include "engine/BlockingEnvelope.h"

#include <algorithm>
#include <cmath>

namespace gstk
{

namespace
{
    float timeOrDefault (float milliseconds, float fallback) noexcept
    {
        return std::isfinite (milliseconds) ? std::clamp (milliseconds, 0.01f, 10000.0f) : fallback;
    }

    // Written as "not above 0" so that a NaN rate gives the instant coefficient too.
    float smoothingCoefficient (float milliseconds, double rate) noexcept
    {
        if (! (rate > 0.0))
            return 1.0f;

        // At 192000 Hz, 4 ms is 768 samples, so the coefficient is 1 - exp(-1/768), about 0.0013.
        return static_cast<float> (1.0 - std::exp (-1.0 / (rate * 0.001 * static_cast<double> (milliseconds))));
    }
}

void BlockingEnvelope::prepare (double oversampledRate) noexcept
{
    rate = std::isfinite (oversampledRate) && oversampledRate > 0.0 ? oversampledRate : 0.0;
    amount = 0.0f;
    // Valid times are at least 0.01, so -1 matches none and the next configure recomputes both
    // coefficients at the new rate.
    attackMs = -1.0f;
    releaseMs = -1.0f;
}

void BlockingEnvelope::configure (float newAmount, float newAttackMs, float newReleaseMs) noexcept
{
    amount = std::isfinite (newAmount) ? std::clamp (newAmount, 0.0f, 100.0f) : 0.0f;

    const float attack = timeOrDefault (newAttackMs, 4.0f);
    const float release = timeOrDefault (newReleaseMs, 19.0f);

    if (attack != attackMs)
    {
        attackCoefficient = smoothingCoefficient (attack, rate);
        attackMs = attack;
    }

    if (release != releaseMs)
    {
        releaseCoefficient = smoothingCoefficient (release, rate);
        releaseMs = release;
    }
}

} // namespace gstk

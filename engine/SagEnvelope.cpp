/*
 * Sets up the sag follower: configure turns times into per-sample coefficients using the rate
 * prepare stored, so a new rate needs configure again.
 */
#include "engine/SagEnvelope.h"

namespace gstk
{

namespace
{
    // A time that is NaN counts as the shortest, 0.1 ms, so the coefficient stays usable.
    float smoothingCoefficient (float milliseconds, double rate) noexcept
    {
        // fmax returns the other operand for a NaN. Example: 10 ms at 48000 Hz gives 1 -
        // exp(-1/480), about 0.0021.
        const double seconds = std::fmax (0.001 * static_cast<double> (milliseconds), 1e-4);
        return static_cast<float> (1.0 - std::exp (-1.0 / (seconds * rate)));
    }

    float clampedOrZero (float x, float hi) noexcept
    {
        // std::clamp would hand a NaN back, hence the test first.
        return std::isnan (x) ? 0.0f : std::clamp (x, 0.0f, hi);
    }
}

void SagEnvelope::prepare (double hostRate) noexcept
{
    rate = hostRate > 0.0 ? hostRate : 48000.0;
    envelope = 0.0f;
}

void SagEnvelope::configure (float newAmount, float attackMs, float releaseMs, float newDepth) noexcept
{
    amount = clampedOrZero (newAmount, 1.0f);
    depth = clampedOrZero (newDepth, 0.9f);
    attackCoefficient = smoothingCoefficient (attackMs, rate);
    releaseCoefficient = smoothingCoefficient (releaseMs, rate);
}

} // namespace gstk

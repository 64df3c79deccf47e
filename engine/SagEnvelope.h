#pragma once

#include <algorithm>
#include <cmath>

namespace gstk
{

// The power supply's sag, followed at the host rate: an attack/release envelope of the compressed
// input peak e / (e + 1), read as a fraction of the supply voltage lost.
struct SagEnvelope
{
    double rate = 48000.0;  // host rate
    float envelope = 0.0f;
    float attackCoefficient = 0.0f;
    float releaseCoefficient = 0.0f;
    float amount = 0.0f;    // 0..1
    float depth = 0.0f;     // 0..0.9

    // A host rate that is not positive (or NaN) counts as 48000. The envelope starts at 0.
    void prepare (double hostRate) noexcept;

    void configure (float newAmount, float attackMs, float releaseMs, float newDepth) noexcept;

    // The sag of the current sample, read before the envelope moves on.
    float sag() const noexcept { return std::min (1.0f, envelope) * depth * amount; }

    // Moves the envelope toward the compressed peak of this sample's input.
    void follow (float peak) noexcept
    {
        const float target = peak / (peak + 1.0f);
        envelope += (target - envelope) * (target > envelope ? attackCoefficient : releaseCoefficient);
    }

    void reset() noexcept { envelope = 0.0f; }

    // Keeps a bad or denormal-small envelope from sticking.
    void flush() noexcept
    {
        if (! std::isfinite (envelope) || static_cast<double> (std::abs (envelope)) < 1e-30)
            envelope = 0.0f;
    }
};

} // namespace gstk

#pragma once

namespace gstk
{

// Settings of the blocking envelope at the oversampled rate. The envelope value itself belongs to
// the model; this holds its amount and the attack and release coefficients, recomputed only when a
// time changes.
struct BlockingEnvelope
{
    double rate = 0.0;               // oversampled rate; 0 when not finite or not positive
    float amount = 0.0f;             // 0..100
    float attackCoefficient = 1.0f;
    float releaseCoefficient = 1.0f;
    float attackMs = -1.0f;          // the times the coefficients were made for; -1 forces a computation
    float releaseMs = -1.0f;

    void prepare (double oversampledRate) noexcept;

    void configure (float newAmount, float newAttackMs, float newReleaseMs) noexcept;
};

} // namespace gstk

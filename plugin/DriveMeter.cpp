/*
 * Turns the peaks of the incoming audio into three glow values between 0 and 1 for display. For
 * each sample, process takes the largest positive and negative swing over the channels, scales
 * them and feeds three envelopes that rise fast and fall slowly. The envelopes carry over between
 * blocks, and the glow values are stored once at the end of a block. Call prepare first: until
 * then both coefficients are 1 and the envelopes jump straight to their targets.
 */
#include "plugin/DriveMeter.h"

#include <algorithm>
#include <cmath>

namespace gstk
{

namespace
{

// Saturates softly: an envelope of 0.11 gives tanh (1), about 0.76, and 0.22 gives about 0.96.
float glowOf (float envelope) noexcept
{
    return std::tanh (std::max (0.0f, envelope) / 0.11f);
}

// Moves the envelope one sample's fraction of the remaining distance, so with coefficients up to 1
// it never overshoots the target.
void follow (float& envelope, float target, float attack, float release) noexcept
{
    envelope += (target - envelope) * (target > envelope ? attack : release);
}

} // namespace

void DriveMeter::prepare (double sampleRate) noexcept
{
    const double rate = sampleRate > 0.0 && std::isfinite (sampleRate) ? sampleRate : 48000.0;
    // At 48000 Hz this is 1 - exp (-1 / 960), about 0.00104 per sample.
    attack = static_cast<float> (1.0 - std::exp (-1.0 / (0.02 * rate)));
    release = static_cast<float> (1.0 - std::exp (-1.0 / (0.45 * rate)));
    clear();
}

void DriveMeter::clear() noexcept
{
    positiveEnvelope = 0.0f;
    negativeEnvelope = 0.0f;
    peakEnvelope = 0.0f;
    clearGlow();
}

void DriveMeter::clearGlow() noexcept
{
    positiveGlow.store (0.0f, std::memory_order_relaxed);
    negativeGlow.store (0.0f, std::memory_order_relaxed);
    peakGlow.store (0.0f, std::memory_order_relaxed);
}

void DriveMeter::process (const float* const* channels, int numChannels, int numSamples, float gain) noexcept
{
    if (channels == nullptr || numChannels <= 0 || numSamples <= 0)
        return;

    const float g = std::isfinite (gain) ? std::min (std::abs (gain), 1000.0f) : 0.0f;

    for (int i = 0; i < numSamples; ++i)
    {
        float positive = 0.0f;
        float negative = 0.0f;
        for (int c = 0; c < numChannels; ++c)
        {
            if (channels[c] == nullptr)
                continue;
            // A NaN or infinite sample would otherwise stick in the envelopes for good.
            const float x = std::isfinite (channels[c][i]) ? channels[c][i] : 0.0f;
            positive = std::max (positive, x);
            negative = std::max (negative, -x);
        }

        // A huge finite sample times the gain can overflow to infinity; the cap keeps the
        // envelopes finite.
        const float targetPositive = std::min (1000.0f, positive * g);
        const float targetNegative = std::min (1000.0f, negative * g);
        const float targetPeak = std::max (targetPositive, targetNegative);
        follow (positiveEnvelope, targetPositive, attack, release);
        follow (negativeEnvelope, targetNegative, attack, release);
        follow (peakEnvelope, targetPeak, attack, release);
    }

    positiveGlow.store (glowOf (positiveEnvelope), std::memory_order_relaxed);
    negativeGlow.store (glowOf (negativeEnvelope), std::memory_order_relaxed);
    peakGlow.store (glowOf (peakEnvelope), std::memory_order_relaxed);
}

} // namespace gstk

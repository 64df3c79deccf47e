#pragma once

#include <atomic>

namespace gstk
{

// How hard the power stage is driven, as three glow values between 0 and 1 for the tubes' glow.
// The audio thread writes everything; the editor reads the glow values and zeroes them before it
// switches the meter on, so those three are relaxed atomics.
struct DriveMeter
{
    float attack = 1.0f;            // envelope coefficient while the target is above the envelope
    float release = 1.0f;           // envelope coefficient while the target is at or below it
    float positiveEnvelope = 0.0f;  // positive half-wave level
    float negativeEnvelope = 0.0f;  // negative half-wave level
    float peakEnvelope = 0.0f;      // the larger of the two
    std::atomic<float> positiveGlow { 0.0f };
    std::atomic<float> negativeGlow { 0.0f };
    std::atomic<float> peakGlow { 0.0f };

    // 20 ms attack and 450 ms release at the given rate (48000 when it is not usable), and clear().
    void prepare (double sampleRate) noexcept;

    // Envelopes and glow values back to 0.
    void clear() noexcept;

    // The editor's zeroing before it switches the meter on.
    void clearGlow() noexcept;

    // Follows the channels' half-wave levels scaled by gain (|gain| up to 1000; not finite counts
    // as 0). Samples that are not finite count as 0. Audio thread; no allocation.
    void process (const float* const* channels, int numChannels, int numSamples, float gain) noexcept;
};

} // namespace gstk

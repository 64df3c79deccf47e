#pragma once

#include "engine/FloatLanes.h"

#include <vector>

namespace gstk
{

// I0, the modified Bessel function of the first kind of order zero, from its power series.
double besselI0 (double x) noexcept;

// Raises audio to `factor` times the host rate and brings the processed audio back down. Both ways
// use one linear-phase low-pass FIR, a Kaiser-windowed sinc: polyphase on the way up, decimating on
// the way down. Up then down is a pure delay of tapsPerPhase - 1 host samples for every factor.
//
// Every inner product runs in four float lanes (lane = tap index mod 4, each lane adding its
// products from the newest sample on) combined as (l0 + l1) + (l2 + l3), so the output bits do not
// depend on how many samples a call carries.
class Oversampler
{
public:
    static constexpr int minFactor = 2;
    static constexpr int maxFactor = 64;
    static constexpr int minTaps = 4;
    static constexpr int maxTaps = 1024;
    static constexpr int maxChannels = 16;

    // Designs the filter and sizes the histories (silent). Returns false and changes nothing when
    // the factor lies outside 2..64 or the taps outside 4..1024; the channel count is clamped to
    // 1..16. Allocates.
    // blockLength sizes the lines so that stageUpsample takes blocks of up to that many samples.
    bool prepare (int factor, int channelCount, int tapsPerPhase, int blockLength = 0);

    // Back to silence; the filter stays.
    void reset() noexcept;

    // Silences one channel's histories; an index outside the prepared channels is ignored.
    void clearChannel (int channel) noexcept;

    // Each output channel receives numSamples * factor samples. Only the first
    // min(channelCount, prepared channels) channels are read and written. Buffers must not overlap.
    void upsample (const float* const* input, int channelCount, int numSamples, float* const* output) noexcept;

    // Each input channel holds numSamples * factor samples; each output channel receives numSamples.
    void downsample (const float* const* input, int channelCount, int numSamples, float* const* output) noexcept;

    // Upsampling inside a caller's own loop: puts the block in the histories as upsample would and
    // gives each channel's first window; the window of sample j starts j samples later and holds
    // upsampleTaps() samples. The caller must then produce, for every sample j and phase p,
    // upsampleOutputs (its windows, upsampleBranch (p), upsampleTaps(), factor in every lane). False,
    // changing nothing, for more samples than the lines take or more channels than prepared.
    bool stageUpsample (const float* const* input, int channelCount, int numSamples, const float** windows) noexcept;
    int upsampleTaps() const noexcept { return paddedTaps; }

    // One phase's outputs for two windows, in lanes 0 and 1 (and again in 2 and 3), with the very
    // operations upsample performs, so the bits are the same.
    static lanes::Lanes upsampleOutputs (const float* windowA, const float* windowB, const float* branch, int taps,
                                         lanes::Lanes gain) noexcept
    {
        lanes::Lanes a = lanes::zero(), b = lanes::zero();
        for (int i = taps - 4; i >= 0; i -= 4)
        {
            const lanes::Lanes h = lanes::load (branch + i);
            a = lanes::add (a, lanes::mul (lanes::load (windowA + i), h));
            b = lanes::add (b, lanes::mul (lanes::load (windowB + i), h));
        }
        return lanes::mul (lanes::sum4 (a, b, a, b), gain);
    }
    const float* upsampleBranch (int phase) const noexcept { return reversedPhases.data() + phase * paddedTaps; }

    // Host samples by which up then down delays the signal; 0 when not prepared.
    int latency() const noexcept;

    int getFactor() const noexcept       { return factor; }
    int getTapsPerPhase() const noexcept { return tapsPerPhase; }
    int getNumChannels() const noexcept  { return channels; }

    // The low-pass prototype: getTotalTaps() coefficients, then zeros up to a multiple of 4.
    const std::vector<float>& getPrototype() const noexcept { return prototype; }
    int getTotalTaps() const noexcept { return totalTaps; }

private:
    void designFilter();
    void upsampleChannel (int channel, const float* input, int numSamples, float* output) noexcept;
    void downsampleChannel (int channel, const float* input, int numSamples, float* output) noexcept;

    int factor = 0;
    int tapsPerPhase = 0;
    int totalTaps = 0;
    int channels = 0;
    int paddedTaps = 0;    // tapsPerPhase rounded up to a multiple of 4
    int paddedTotal = 0;   // totalTaps rounded up to a multiple of 4

    std::vector<float> prototype;            // paddedTotal entries
    std::vector<float> reversedPrototype;    // entry i = prototype[paddedTotal - 1 - i]
    std::vector<float> reversedPhases;       // branch p at p * paddedTaps; entry p * paddedTaps + paddedTaps - 1 - j = h[p + j * factor]

    // Each channel's history is a line in time order (oldest first) of `length + span` samples. Its
    // write position moves up; the `length` samples before it are the newest, so every inner
    // product reads one contiguous run and a whole block of outputs can be computed together. When
    // the line is full the newest `length` samples move back to its start.
    int upSpan = 0;        // host samples a line takes before it moves back
    int downSpan = 0;      // oversampled samples, a multiple of factor
    int upStride = 0;      // paddedTaps + upSpan
    int downStride = 0;    // paddedTotal + downSpan
    std::vector<float> upHistory;      // channels * upStride
    std::vector<float> downHistory;    // channels * downStride
    std::vector<int> upPos;            // next write position per channel, paddedTaps when silent
    std::vector<int> downPos;          // paddedTotal when silent
};

} // namespace gstk

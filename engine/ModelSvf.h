#pragma once

#include <cassert>

namespace gstk
{

// A bell of the trapezoidal state-variable form, the model's mid section. It computes in double and
// keeps its two integrator states per channel in float. A new design takes effect at the next
// sample and keeps the states, so it can change once per sub-block without a ramp.
class ModelSvf
{
public:
    static constexpr int maxChannels = 16;

    // Sets the host rate and the channel count (clamped to 1..16) and clears every state.
    void prepare (double hostRate, int numChannels) noexcept;

    // Frequency in Hz (1 .. 0.49 x rate), Q (at least 0.001), gain in dB (-60..60).
    void design (double frequency, double q, double gainDb) noexcept;

    float processSample (int channel, float input) noexcept
    {
        assert (channel >= 0 && channel < maxChannels);

        const double x = input;
        const double s1 = ic1eq[channel];
        const double s2 = ic2eq[channel];
        const double t = x - s2;
        const double band = a1 * s1 + a2 * t;
        const double low = s2 + a2 * s1 + a3 * t;
        ic1eq[channel] = static_cast<float> (2.0 * band - s1);
        ic2eq[channel] = static_cast<float> (2.0 * low - s2);
        return static_cast<float> (m0 * x + m1 * band + m2 * low);
    }

    // Zeroes states that went bad or denormal-small, for the prepared channels.
    void flushDenormals() noexcept;

    void clear() noexcept;
    void clearChannel (int channel) noexcept;

    double rate = 0.0;  // host rate
    int channels = 2;
    double a1 = 0.0, a2 = 0.0, a3 = 0.0;
    double m0 = 1.0, m1 = 0.0, m2 = 0.0;
    float ic1eq[maxChannels] {};
    float ic2eq[maxChannels] {};
};

} // namespace gstk

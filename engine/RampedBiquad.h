#pragma once

#include "engine/BiquadDesign.h"

#include <cassert>

namespace gstk
{

// A biquad for two channels (transposed direct form II, double states) whose coefficients glide
// linearly from one design to the next over 16 host samples, so a filter redesigned every sub-block
// never jumps.
class RampedBiquad
{
public:
    static constexpr int channels = 2;
    static constexpr int rampLength = 16;

    // With snapToDesign the filter runs the design at once. Otherwise the glide starts from the
    // previous target (where the last glide ended) and reaches the design after rampLength steps.
    void setTarget (const BiquadDesign& design, bool snapToDesign) noexcept;

    // Once per host sample, before the channels' samples.
    void stepCoefficients() noexcept
    {
        current.b0 += step.b0;
        current.b1 += step.b1;
        current.b2 += step.b2;
        current.a1 += step.a1;
        current.a2 += step.a2;
    }

    float processSample (int channel, float input) noexcept
    {
        assert (channel >= 0 && channel < channels);

        const double x = input;
        const double y = current.b0 * x + s1[channel];
        s1[channel] = current.b1 * x - current.a1 * y + s2[channel];
        s2[channel] = current.b2 * x - current.a2 * y;
        return static_cast<float> (y);
    }

    // Ends a glide on the target (the design has not changed).
    void hold() noexcept;

    // Silences the states (the filter turned off, or a channel was dropped); coefficients stay.
    void clear() noexcept;
    void clearChannel (int channel) noexcept;

    // Silences the states and ends any glide on the target (model reset).
    void snap() noexcept;

    // Zeroes states that went bad or denormal-small.
    void flush() noexcept;

    const BiquadDesign& currentCoefficients() const noexcept { return current; }
    const BiquadDesign& coefficientSteps() const noexcept { return step; }
    const BiquadDesign& targetCoefficients() const noexcept { return target; }

private:
    BiquadDesign current;
    BiquadDesign step { 0.0, 0.0, 0.0, 0.0, 0.0 };
    BiquadDesign target;
    double s1[channels] {};
    double s2[channels] {};
};

} // namespace gstk

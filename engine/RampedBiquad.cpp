/*
 * Control side of a two-channel biquad: it sets up coefficient glides, ends them and cleans the
 * states. The steps computed here are added by stepCoefficients, which keeps no count, so the
 * caller must retarget or hold after rampLength steps or the coefficients run on past the target.
 */
#include "engine/RampedBiquad.h"

#include <cmath>

namespace gstk
{

namespace
{
    constexpr BiquadDesign noSteps { 0.0, 0.0, 0.0, 0.0, 0.0 };
    constexpr double stepFraction = 1.0 / RampedBiquad::rampLength;  // exact: a power of two
}

void RampedBiquad::setTarget (const BiquadDesign& design, bool snapToDesign) noexcept
{
    if (snapToDesign)
    {
        current = target = design;
        step = noSteps;
        return;
    }

    // Starting from the exact old target drops the rounding of the sixteen additions; called in
    // mid-glide, it jumps there first.
    current = target;
    step.b0 = (design.b0 - target.b0) * stepFraction;
    step.b1 = (design.b1 - target.b1) * stepFraction;
    step.b2 = (design.b2 - target.b2) * stepFraction;
    step.a1 = (design.a1 - target.a1) * stepFraction;
    step.a2 = (design.a2 - target.a2) * stepFraction;
    target = design;
}

void RampedBiquad::hold() noexcept
{
    current = target;
    step = noSteps;
}

void RampedBiquad::clear() noexcept
{
    for (int c = 0; c < channels; ++c)
        clearChannel (c);
}

void RampedBiquad::clearChannel (int channel) noexcept
{
    if (channel >= 0 && channel < channels)
        s1[channel] = s2[channel] = 0.0;
}

void RampedBiquad::snap() noexcept
{
    clear();
    hold();
}

void RampedBiquad::flush() noexcept
{
    for (int c = 0; c < channels; ++c)
    {
        if (! std::isfinite (s1[c]) || ! std::isfinite (s2[c]))
        {
            // Both are zeroed together because s1 takes in s2 at each sample.
            s1[c] = s2[c] = 0.0;
            continue;
        }

        if (std::abs (s1[c]) < 1e-30)
            s1[c] = 0.0;

        if (std::abs (s2[c]) < 1e-30)
            s2[c] = 0.0;
    }
}

} // namespace gstk

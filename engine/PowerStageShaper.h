#pragma once

#include <cmath>

namespace gstk
{

// The power stage's saturating curve: a soft clipper x / (1 + |x|) with slope 1 at 0 that approaches
// +-1, plus an optional rectified copy of the clipped magnitude that tilts the curve and adds even
// harmonics (and an offset the model's offset blocker removes).
struct PowerStageShaper
{
    float evenHarmonics = 0.0f;  // -1..1
    bool evenOn = false;         // |evenHarmonics| > 0

    void setEvenHarmonics (float amount) noexcept
    {
        evenHarmonics = amount;
        evenOn = std::abs (amount) > 0.0f;
    }

    float shape (float x) const noexcept
    {
        const float magnitude = std::abs (x);
        const float clipped = magnitude / (magnitude + 1.0f);
        float y = std::copysign (clipped, x);

        if (evenOn)
            y += evenHarmonics * clipped;

        return y;
    }
};

} // namespace gstk

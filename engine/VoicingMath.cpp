/*
 * Turns knob positions into bounded numbers and evaluates the curves and filter responses of the
 * voicing. Interpolation finds the knob interval, takes a slope at both of its nodes and blends
 * values and slopes with a cubic. The functions keep no state, so calls may come in any order.
 */
#include "engine/VoicingMath.h"

#include "engine/VoicingTables.h"

#include <algorithm>
#include <cmath>

namespace gstk
{

double sanitizeKnob (double x) noexcept
{
    return std::isfinite (x) ? std::clamp (x, 0.0, 10.0) : 5.0;
}

float knobFraction (double x) noexcept
{
    return std::isfinite (x) ? static_cast<float> (std::clamp (x, 0.0, 10.0) / 10.0) : 0.0f;
}

float sanitize (float x, float fallback, float lo, float hi) noexcept
{
    return std::isfinite (x) ? std::clamp (x, lo, hi) : fallback;
}

double shapedCurve (double x, double slope, double top) noexcept
{
    if (x <= 0.5)
        return slope * x;

    // With slope 6 and top 10, x = 0.75 gives 1 + 1.5 + 3 = 5.5, and x = 1 gives 4 + 3 + 3 = 10.
    const double past = x - 0.5;
    return (top - slope) * 4.0 * past * past + slope * past + slope / 2.0;
}

namespace
{
    const auto& grid = voicing::knobGrid;

    double width (int interval) noexcept { return grid[interval + 1] - grid[interval]; }

    double secant (const std::array<double, 7>& y, int interval) noexcept
    {
        return (y[interval + 1] - y[interval]) / width (interval);
    }

    // The end-node rule: a three-point estimate, kept from overshooting. Interval 0 is the one at
    // the end, interval 1 its neighbour.
    double endSlope (double h0, double h1, double d0, double d1) noexcept
    {
        const double m = ((2.0 * h0 + h1) * d0 - h0 * d1) / (h0 + h1);

        // A slope against the end interval's own direction would make the curve turn inside it, so
        // it becomes flat.
        if (m * d0 <= 0.0)
            return 0.0;

        if (d0 * d1 < 0.0 && std::abs (m) > 3.0 * std::abs (d0))
            return 3.0 * d0;

        return m;
    }
}

double curveSlope (const std::array<double, 7>& y, int node) noexcept
{
    if (node <= 0)
        return endSlope (width (0), width (1), secant (y, 0), secant (y, 1));

    if (node >= 6)
        return endSlope (width (5), width (4), secant (y, 5), secant (y, 4));

    const double before = secant (y, node - 1);
    const double after = secant (y, node);

    // A peak, dip or level stretch gets slope 0, which stops overshoot and keeps zero secants out
    // of the division below.
    if (before * after <= 0.0)
        return 0.0;

    const double w1 = 2.0 * width (node) + width (node - 1);
    const double w2 = width (node) + 2.0 * width (node - 1);
    return (w1 + w2) / (w1 / before + w2 / after);
}

double interpolateCurve (double x, const std::array<double, 7>& y) noexcept
{
    x = std::clamp (x, 0.0, 10.0);

    // k stops at 5, so x = 10 uses the last interval with u = 1 and yields y[6].
    int k = 0;
    while (k < 5 && x >= grid[k + 1])
        ++k;

    const double h = width (k);
    const double u = (x - grid[k]) / h;
    const double u2 = u * u;
    const double u3 = u2 * u;

    return (2.0 * u3 - 3.0 * u2 + 1.0) * y[k]
         + (u3 - 2.0 * u2 + u) * h * curveSlope (y, k)
         + (-2.0 * u3 + 3.0 * u2) * y[k + 1]
         + (u3 - u2) * h * curveSlope (y, k + 1);
}

double shelfMagnitude (double f, double corner, double gainDb, double q) noexcept
{
    // A cut is the reciprocal of the equal boost, so +6 dB and -6 dB cancel exactly. Corner and q
    // are divisors and must not be zero.
    if (gainDb < 0.0)
        return 1.0 / shelfMagnitude (f, corner, -gainDb, q);

    const double a = std::pow (10.0, gainDb / 20.0);
    const double w = f / corner;
    const double lifted = std::sqrt (a) * w / q;
    const double plain = w / q;
    return std::sqrt ((lifted * lifted + (a - w * w) * (a - w * w))
                      / (plain * plain + (1.0 - w * w) * (1.0 - w * w)));
}

double peakMagnitude (double f, double centre, double gainDb, double q) noexcept
{
    if (gainDb < 0.0)
        return 1.0 / peakMagnitude (f, centre, -gainDb, q);

    // At the centre w is 1, the bracketed terms vanish and the ratio is g.
    const double g = std::pow (10.0, gainDb / 20.0);
    const double w = f / centre;
    return std::sqrt ((g * g * w * w / (q * q) + (1.0 - w * w) * (1.0 - w * w))
                      / (w * w / (q * q) + (1.0 - w * w) * (1.0 - w * w)));
}

} // namespace gstk

#include "engine/ModelSvf.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace gstk
{

namespace
{
    constexpr double pi = 3.14159265358979323846;
}

void ModelSvf::prepare (double hostRate, int numChannels) noexcept
{
    rate = hostRate;
    channels = std::clamp (numChannels, 1, maxChannels);
    clear();
}

void ModelSvf::design (double frequency, double q, double gainDb) noexcept
{
    // Without a usable rate there is no bell to design: pass the signal through.
    if (! (rate > 0.0 && std::isfinite (rate)))
    {
        a1 = 1.0;
        a2 = a3 = 0.0;
        m0 = 1.0;
        m1 = m2 = 0.0;
        return;
    }

    // NaN arguments fall to the neutral or lowest value (fmax picks the number over a NaN), so a bad
    // slot cannot poison the coefficients.
    const double gain = std::isnan (gainDb) ? 0.0 : std::clamp (gainDb, -60.0, 60.0);
    const double a = std::pow (10.0, gain / 40.0);
    const double quality = std::fmax (q, 0.001);
    const double fc = std::min (0.49 * rate, std::fmax (frequency, 1.0));
    const double g = std::tan (pi * fc / rate);

    const double k = 1.0 / (a * quality);
    m0 = 1.0;
    m1 = (a * a - 1.0) * k;
    m2 = 0.0;

    a1 = 1.0 / (1.0 + g * (g + k));
    a2 = g * a1;
    a3 = g * a2;
}

void ModelSvf::flushDenormals() noexcept
{
    for (int c = 0; c < channels; ++c)
    {
        if (! std::isfinite (ic1eq[c]) || ! std::isfinite (ic2eq[c]))
        {
            ic1eq[c] = ic2eq[c] = 0.0f;
            continue;
        }

        if (static_cast<double> (std::abs (ic1eq[c])) < 1e-15)
            ic1eq[c] = 0.0f;

        if (static_cast<double> (std::abs (ic2eq[c])) < 1e-15)
            ic2eq[c] = 0.0f;
    }
}

void ModelSvf::clear() noexcept
{
    std::fill (std::begin (ic1eq), std::end (ic1eq), 0.0f);
    std::fill (std::begin (ic2eq), std::end (ic2eq), 0.0f);
}

void ModelSvf::clearChannel (int channel) noexcept
{
    if (channel >= 0 && channel < maxChannels)
        ic1eq[channel] = ic2eq[channel] = 0.0f;
}

} // namespace gstk

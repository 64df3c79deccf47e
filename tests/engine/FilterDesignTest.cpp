/*
 * Checks the filter designs by their response instead of by stored coefficients. Each design's
 * transfer function is evaluated at chosen frequencies and compared with the gain it promises at
 * its centre, at 0 Hz or at Nyquist, and cuts are multiplied by the matching boosts to show that
 * they cancel. The last test covers rationalRange, which finds the smallest and largest value of a
 * ratio of two quadratics over an interval.
 */
#include "engine/FilterDesign.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace
{

constexpr double pi = 3.141592653589793;

// Evaluates the transfer function on the unit circle, with a0 taken as 1. At 0 Hz z is 1, so the
// gain is the sum of the b's over 1 + a1 + a2; at Nyquist z is -1 and the middle terms change
// sign.
double magnitudeAt (const gstk::BiquadDesign& d, double f, double fs)
{
    const auto z = std::polar (1.0, -2.0 * pi * f / fs);   // z^-1
    const auto num = d.b0 + d.b1 * z + d.b2 * z * z;
    const auto den = 1.0 + d.a1 * z + d.a2 * z * z;
    return std::abs (num / den);
}

double dbAt (const gstk::BiquadDesign& d, double f, double fs)
{
    return 20.0 * std::log10 (magnitudeAt (d, f, fs));
}

// The two bounds on a1 and a2 hold exactly when both poles lie inside the unit circle. A NaN in
// either one fails its comparison, so only the b's need a separate finite test.
bool isStable (const gstk::BiquadDesign& d)
{
    return std::isfinite (d.b0) && std::isfinite (d.b1) && std::isfinite (d.b2)
        && std::abs (d.a2) < 1.0 && std::abs (d.a1) < 1.0 + d.a2;
}

struct Place { double f, fs, q; };
const Place places[] { { 30.0, 48000.0, 0.70710678 }, { 100.0, 44100.0, 1.25 }, { 1000.0, 48000.0, 0.5 },
                       { 3600.0, 44100.0, 0.23 }, { 9000.0, 48000.0, 2.0 }, { 19000.0, 44100.0, 6.0 },
                       { 500.0, 96000.0, 0.2 } };

TEST (MatchedPeak, UnityGainPassesThrough)
{
    for (const auto& p : places)
    {
        const auto d = gstk::matchedPeak (p.f, p.fs, p.q, 1.0);
        // At gain 1 the numerator must equal the denominator, so that zeros cancel poles whatever
        // the frequency and Q.
        EXPECT_NEAR (d.b0, 1.0, 1e-9) << p.f << " Hz";
        EXPECT_NEAR (d.b1, d.a1, 1e-9) << p.f << " Hz";
        EXPECT_NEAR (d.b2, d.a2, 1e-9) << p.f << " Hz";
    }
}

TEST (MatchedPeak, HalfGainIsTheExactInverseOfDoubleGain)
{
    for (const auto& p : places)
    {
        const auto cut = gstk::matchedPeak (p.f, p.fs, p.q, 0.5);
        const auto boost = gstk::matchedPeak (p.f, p.fs, p.q, 2.0);
        ASSERT_TRUE (isStable (cut)) << p.f << " Hz";
        EXPECT_NEAR (dbAt (boost, p.f, p.fs), 20.0 * std::log10 (2.0), 0.5) << p.f << " Hz";
        // The steps are a ratio of 1.25 from 10 Hz up to Nyquist, so the whole curve is compared
        // and not just the centre.
        for (double f = 10.0; f < 0.5 * p.fs; f *= 1.25)
            EXPECT_NEAR (magnitudeAt (cut, f, p.fs) * magnitudeAt (boost, f, p.fs), 1.0, 1e-9)
                << p.f << " Hz design at " << f << " Hz";
    }
}

TEST (MatchedLowShelf, GainKAtZeroHertzAndOneAtNyquist)
{
    const double gains[] { 1.0 / 125.0, 0.25, 0.5, 0.9, 1.1, 2.0, 4.0, 15.8 };
    for (const auto& p : places)
        for (const double k : gains)
        {
            const auto d = gstk::matchedLowShelf (p.f, p.fs, k, p.q);
            ASSERT_TRUE (isStable (d)) << p.f << " Hz, K " << k;
            // Dividing by K makes the tolerance relative; an absolute 1e-6 would be far looser for
            // K = 1/125 than for 15.8.
            EXPECT_NEAR (magnitudeAt (d, 0.0, p.fs) / k, 1.0, 1e-6) << p.f << " Hz, K " << k;
            EXPECT_NEAR (magnitudeAt (d, 0.5 * p.fs, p.fs), 1.0, 1e-6) << p.f << " Hz, K " << k;
        }
}

TEST (FirstOrderLowShelf, GainKAtZeroHertzAndTheMatchedGainAtNyquist)
{
    const double gains[] { 0.01, 0.5, 2.0, 10.0, 100.0 };
    for (const auto& p : places)
        for (const double k : gains)
        {
            const auto d = gstk::firstOrderLowShelf (p.f, p.fs, k);
            const double fc = std::min (0.495 * p.fs, p.f);
            // e is the squared ratio of Nyquist to the corner, and the expected value is the
            // analog shelf's gain at that ratio. For 1000 Hz at 48000 Hz, e is 24 * 24 = 576, and
            // K = 2 gives sqrt(578 * 2 / 1153), about 1.0013, so the gain has not quite come back
            // to 1 at Nyquist.
            const double e = (p.fs / (2.0 * fc)) * (p.fs / (2.0 * fc));
            ASSERT_TRUE (isStable (d)) << p.f << " Hz, K " << k;
            EXPECT_NEAR (magnitudeAt (d, 0.0, p.fs) / k, 1.0, 1e-9) << p.f << " Hz, K " << k;
            EXPECT_NEAR (magnitudeAt (d, 0.5 * p.fs, p.fs), std::sqrt ((e + k) * k / (e * k + 1.0)), 1e-9)
                << p.f << " Hz, K " << k;
        }
}

// The tight control's deepest cut: 40 log10(325 / 30) dB below 325 Hz, designed at f * sqrt(K) as
// the input section does. The inverse of the boost puts its corner where the analog cut has it.
TEST (MatchedLowShelf, DeepestTightCutLiesWhereTheInversePathPutsIt)
{
    // This is about -41.4 dB, which makes K equal to (30 / 325) squared, about 0.0085. Its root is
    // 30 / 325, so the design frequency 325 * sqrt(K) comes out at 30 Hz. The curve is then 3 dB
    // short of the full cut at 30 Hz and 3 dB down at 325 Hz.
    const double gainDb = -40.0 * std::log10 (325.0 / 30.0);
    const double k = std::pow (10.0, gainDb / 20.0);
    for (const double fs : { 44100.0, 48000.0 })
    {
        const auto cut = gstk::matchedLowShelf (325.0 * std::sqrt (k), fs, k, 0.70710678);
        ASSERT_TRUE (isStable (cut)) << fs;
        EXPECT_NEAR (dbAt (cut, 30.0, fs), -38.4, 0.05) << fs;
        EXPECT_NEAR (dbAt (cut, 325.0, fs), -3.0, 0.05) << fs;

        const auto boost = gstk::matchedLowShelf (325.0 * std::sqrt (k), fs, 1.0 / k, 0.70710678);
        for (double f = 10.0; f < 0.5 * fs; f *= 1.5)
            EXPECT_NEAR (magnitudeAt (cut, f, fs) * magnitudeAt (boost, f, fs), 1.0, 1e-9) << fs << " at " << f;
    }
}

TEST (ApproxLowShelf, StaysStableAndFiniteAcrossGainsAndFrequencies)
{
    for (const double fs : { 44100.0, 48000.0, 192000.0 })
        for (double f = 10.0; f <= 0.45 * fs; f *= 1.7)
            for (double k = 1.0 / 256.0; k <= 256.0; k *= 2.0)
            {
                const auto d = gstk::approxLowShelf (f, fs, k);
                ASSERT_TRUE (isStable (d)) << f << " Hz at " << fs << ", K " << k;
                // A finite gain at 0 Hz also shows that 1 + a1 + a2 has not collapsed to zero, the
                // risk for corners far below the rate.
                EXPECT_TRUE (std::isfinite (magnitudeAt (d, 0.0, fs)));
            }

    const auto unity = gstk::approxLowShelf (200.0, 48000.0, 1.0);   // the near-unity branch
    EXPECT_TRUE (isStable (unity));
    EXPECT_NEAR (magnitudeAt (unity, 0.0, 48000.0), 1.0, 1e-3);
}

TEST (RationalRange, FindsExtremaAtEndsAtInfinityAndInside)
{
    const double q = 0.70710678;
    const double shape = 1.0 / (q * q) - 2.0;
    // The arguments are the numerator's coefficients, the denominator's, then the two ends. With
    // this q, shape is almost 0, so the ratio is close to (x² + 16) / (x² + 1): 16 at x = 0,
    // falling towards 1 at infinity.
    const auto shelf = gstk::rationalRange (1.0, shape * 4.0, 16.0, 1.0, shape, 1.0, 0.0, HUGE_VAL);
    EXPECT_NEAR (shelf.minimum, 1.0, 1e-6);
    EXPECT_NEAR (shelf.maximum, 16.0, 1e-6);

    // (x² + 1) / 1 over [-1, 2]: minimum 1 inside at 0, maximum 5 at the upper end.
    const auto inside = gstk::rationalRange (1.0, 0.0, 1.0, 0.0, 0.0, 1.0, -1.0, 2.0);
    EXPECT_DOUBLE_EQ (inside.minimum, 1.0);
    EXPECT_DOUBLE_EQ (inside.maximum, 5.0);

    const auto empty = gstk::rationalRange (1.0, 0.0, 1.0, 0.0, 0.0, 1.0, NAN, 2.0);
    EXPECT_EQ (empty.minimum, 1e300);   // an empty range: nothing was included
    EXPECT_EQ (empty.maximum, -1e300);
}

} // namespace

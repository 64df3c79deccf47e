/*
 * Tests the state variable bell filter through its public coefficients and states and through the
 * samples it returns. The order is prepare for rate and channel count, design for the
 * coefficients, then processSample per channel. Design leaves the two states of a channel alone,
 * while flushDenormals and clearChannel change states and leave the design in force.
 */
#include "engine/ModelSvf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{

constexpr double pi = 3.14159265358979323846;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

gstk::ModelSvf preparedBell (double rate)
{
    gstk::ModelSvf bell;
    bell.prepare (rate, 2);
    return bell;
}

// Amplitude of the filter's steady-state answer to a unit sine, measured over whole periods.
double gainAt (gstk::ModelSvf& bell, double frequency, double rate)
{
    const int settle = static_cast<int> (rate);
    // A tenth of a second holds whole periods for a probe that is a multiple of 10 Hz: at 48000 Hz
    // it is 4800 samples, 5 periods of 50 Hz or 100 of 1000 Hz. A broken period would leak into
    // both sums.
    const int measure = static_cast<int> (rate / 10.0);
    double sine = 0.0, cosine = 0.0;

    for (int n = 0; n < settle + measure; ++n)
    {
        const double phase = 2.0 * pi * frequency * n / rate;
        const double y = bell.processSample (0, static_cast<float> (std::sin (phase)));

        if (n >= settle)
        {
            // Correlating with sine and cosine catches the output whatever its phase shift. Over N
            // samples of amplitude A the two sums have a hypotenuse of A * N / 2, hence the factor
            // 2 / N in the result.
            sine += y * std::sin (phase);
            cosine += y * std::cos (phase);
        }
    }

    return 2.0 * std::hypot (sine, cosine) / measure;
}

TEST (ModelSvf, ZeroDecibelBellPassesTheSignalThroughBitForBit)
{
    auto bell = preparedBell (48000.0);
    bell.design (800.0, 0.7, 0.0);
    // With these weights the output is the input plus two zero terms, which is why the samples
    // below can be compared exactly.
    EXPECT_EQ (bell.m0, 1.0);
    EXPECT_EQ (bell.m1, 0.0);
    EXPECT_EQ (bell.m2, 0.0);

    for (int n = 0; n < 2000; ++n)
    {
        const float x = static_cast<float> (std::sin (0.37 * n) * 0.8 + ((n * 7919) % 13) * 0.01);
        ASSERT_EQ (bell.processSample (1, x), x) << "sample " << n;
    }
}

TEST (ModelSvf, BellGivesItsGainAtTheCentreAndNoneFarAway)
{
    // Pre-warped trapezoidal integrators put the full gain exactly at the centre.
    struct Case { double gainDb; double frequency; double q; double probe; double expected; double tolerance; };
    // Expected values are linear: 12 dB is 10^(12 / 20) = 10^0.6, about 3.98. The last case probes
    // two decades below its centre, where the gain must be back at 1.
    const Case cases[] {
        { 12.0, 1000.0, 0.7, 1000.0, std::pow (10.0, 0.6), 1e-3 },
        { -12.0, 1000.0, 0.7, 1000.0, std::pow (10.0, -0.6), 1e-4 },
        { 6.0, 3000.0, 2.0, 3000.0, std::pow (10.0, 0.3), 1e-3 },
        { 12.0, 5000.0, 4.0, 50.0, 1.0, 2e-3 },
    };

    for (const auto& c : cases)
    {
        auto bell = preparedBell (48000.0);
        bell.design (c.frequency, c.q, c.gainDb);
        EXPECT_NEAR (gainAt (bell, c.probe, 48000.0), c.expected, c.tolerance)
            << c.gainDb << " dB at " << c.frequency << " Hz, probed at " << c.probe;
    }
}

TEST (ModelSvf, DesignKeepsFrequencyQAndGainInRange)
{
    struct Case { double frequency, q, gainDb; double sameFrequency, sameQ, sameGainDb; };
    // Each row pairs a request with the in-range design it must equal. NaN lands on the lower
    // limit for frequency and Q, but on 0 dB for gain, since the lower limit there would be a 60
    // dB cut.
    const Case cases[] {
        { 30000.0, 0.7, 6.0, 23520.0, 0.7, 6.0 },   // 0.49 x 48000
        { 0.0, 0.7, 6.0, 1.0, 0.7, 6.0 },
        { 500.0, 0.0, 6.0, 500.0, 0.001, 6.0 },
        { 500.0, 0.7, 80.0, 500.0, 0.7, 60.0 },
        { 500.0, 0.7, -90.0, 500.0, 0.7, -60.0 },
        { nan, 0.7, 6.0, 1.0, 0.7, 6.0 },           // NaN slots must not poison the coefficients
        { 500.0, nan, 6.0, 500.0, 0.001, 6.0 },
        { 500.0, 0.7, nan, 500.0, 0.7, 0.0 },
    };

    for (const auto& c : cases)
    {
        auto asked = preparedBell (48000.0);
        auto expected = preparedBell (48000.0);
        asked.design (c.frequency, c.q, c.gainDb);
        expected.design (c.sameFrequency, c.sameQ, c.sameGainDb);

        EXPECT_EQ (asked.a1, expected.a1) << c.frequency << " Hz, Q " << c.q << ", " << c.gainDb << " dB";
        EXPECT_EQ (asked.a2, expected.a2);
        EXPECT_EQ (asked.a3, expected.a3);
        EXPECT_EQ (asked.m1, expected.m1);
    }
}

TEST (ModelSvf, UnusableRateDesignsAPassThrough)
{
    for (const double rate : { 0.0, -48000.0, nan })
    {
        auto bell = preparedBell (rate);
        bell.design (1000.0, 0.7, 12.0);

        // Several samples in a row also show that nothing held from an earlier one reaches the
        // output.
        for (const float x : { 0.5f, -0.25f, 1.0f })
            EXPECT_EQ (bell.processSample (0, x), x) << "rate " << rate;
    }
}

TEST (ModelSvf, NewDesignKeepsTheStates)
{
    auto bell = preparedBell (48000.0);
    bell.design (1000.0, 0.7, 12.0);

    for (int n = 0; n < 100; ++n)
        bell.processSample (0, n % 2 == 0 ? 0.5f : -0.5f);

    const float ic1 = bell.ic1eq[0];
    const float ic2 = bell.ic2eq[0];
    // Were this state zero, a design that cleared the states would pass unnoticed.
    ASSERT_NE (ic1, 0.0f);

    // Frequency, Q and gain all move here. The states carry the sound in progress, so clearing
    // them on a new design would break the waveform each time a control moves.
    bell.design (2000.0, 1.0, -6.0);
    EXPECT_EQ (bell.ic1eq[0], ic1);
    EXPECT_EQ (bell.ic2eq[0], ic2);
}

TEST (ModelSvf, FlushClearsBadStatesAndDenormalsOfPreparedChannelsOnly)
{
    gstk::ModelSvf bell;
    bell.prepare (48000.0, 3);
    bell.ic1eq[0] = std::numeric_limits<float>::quiet_NaN();
    bell.ic2eq[0] = 0.5f;                           // goes with its NaN partner
    // Neither value is a true float denormal, which starts below about 1e-38. The flush works by a
    // threshold that lies between these two, and it judges small states one by one: the partner at
    // 1e-14 stays.
    bell.ic1eq[1] = 1e-16f;
    bell.ic2eq[1] = 1e-14f;
    bell.ic1eq[2] = 0.25f;
    bell.ic2eq[2] = std::numeric_limits<float>::infinity();
    // The arrays have room past the prepared count, and the flush must stop at that count, so this
    // NaN has to survive.
    bell.ic1eq[3] = std::numeric_limits<float>::quiet_NaN();  // beyond the prepared channels

    bell.flushDenormals();

    EXPECT_EQ (bell.ic1eq[0], 0.0f);
    EXPECT_EQ (bell.ic2eq[0], 0.0f);
    EXPECT_EQ (bell.ic1eq[1], 0.0f);
    EXPECT_EQ (bell.ic2eq[1], 1e-14f);
    EXPECT_EQ (bell.ic1eq[2], 0.0f);
    EXPECT_EQ (bell.ic2eq[2], 0.0f);
    EXPECT_TRUE (std::isnan (bell.ic1eq[3]));
}

TEST (ModelSvf, RecoversFromANaNInputAfterTheFlush)
{
    auto bell = preparedBell (48000.0);
    bell.design (1000.0, 0.7, 12.0);
    // A good sample first leaves the filter with history, so the match with a fresh filter below
    // needs both states back at exactly zero and the design unchanged.
    bell.processSample (0, 0.5f);
    bell.processSample (0, std::numeric_limits<float>::quiet_NaN());
    bell.flushDenormals();

    auto fresh = preparedBell (48000.0);
    fresh.design (1000.0, 0.7, 12.0);

    for (int n = 0; n < 64; ++n)
    {
        const float x = static_cast<float> (std::sin (0.1 * n));
        ASSERT_EQ (bell.processSample (0, x), fresh.processSample (0, x)) << "sample " << n;
    }
}

TEST (ModelSvf, ClearChannelSilencesOnlyThatChannel)
{
    auto bell = preparedBell (48000.0);
    bell.design (1000.0, 0.7, 12.0);
    bell.processSample (0, 0.5f);
    bell.processSample (1, 0.5f);

    bell.clearChannel (1);
    bell.clearChannel (16);  // out of range: nothing

    EXPECT_EQ (bell.ic1eq[1], 0.0f);
    EXPECT_EQ (bell.ic2eq[1], 0.0f);
    // Both channels were fed the same sample, so a state left in channel 0 shows that the clear
    // did not spread.
    EXPECT_NE (bell.ic1eq[0], 0.0f);
}

} // namespace

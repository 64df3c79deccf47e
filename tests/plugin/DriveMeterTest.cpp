/*
 * Feeds short sample buffers to a level meter and checks its three envelopes (positive, negative,
 * peak) and the glow published for each. A block goes through process, which finds the largest
 * positive and the largest negated sample across the channels, scales them by the gain and moves
 * the envelopes towards these targets. Before prepare is called the envelopes land on their
 * targets in one step, so many tests here compare exact values without waiting for a time
 * constant. prepare derives the attack and release steps from the sample rate and clears the
 * meter.
 */
#include "plugin/DriveMeter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{

// Inside this namespace the name hides the C library's function nan, so a call to that function
// needs std:: in front.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

// Feeds count samples of value x on one channel.
void feed (gstk::DriveMeter& meter, float x, int count, float gain = 1.0f)
{
    std::vector<float> samples (static_cast<size_t> (count), x);
    const float* channels[] { samples.data() };
    meter.process (channels, 1, count, gain);
}

float glowOf (float envelope)
{
    // Negative envelopes give 0, and an envelope of 0.11 gives tanh (1), about 0.76. The result is
    // compared with EXPECT_EQ, so it must stay the same float arithmetic as the meter's.
    return std::tanh (std::max (0.0f, envelope) / 0.11f);
}

void expectGlowFollowsEnvelopes (const gstk::DriveMeter& meter)
{
    EXPECT_EQ (meter.positiveGlow.load(), glowOf (meter.positiveEnvelope));
    EXPECT_EQ (meter.negativeGlow.load(), glowOf (meter.negativeEnvelope));
    EXPECT_EQ (meter.peakGlow.load(), glowOf (meter.peakEnvelope));
}

TEST (DriveMeter, AttackAndReleaseReachOneTimeConstantAtTwentyAndFourHundredFiftyMilliseconds)
{
    // One time constant covers 1 - 1/e of the way, about 0.632.
    const double oneStep = 1.0 - std::exp (-1.0);
    struct Case { double rate; int attackSamples; int releaseSamples; };
    // The counts are 20 ms and 450 ms of samples: 44100 * 0.02 = 882 and 44100 * 0.45 = 19845.
    const Case cases[] { { 44100.0, 882, 19845 }, { 48000.0, 960, 21600 }, { 96000.0, 1920, 43200 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        gstk::DriveMeter meter;
        meter.prepare (c.rate);

        // Float accumulation over up to 43200 steps: a few parts in 1e4.
        feed (meter, -1.0f, c.attackSamples);
        EXPECT_NEAR (meter.negativeEnvelope, oneStep, 1e-3);
        EXPECT_NEAR (meter.peakEnvelope, oneStep, 1e-3);
        EXPECT_EQ (meter.positiveEnvelope, 0.0f);
        expectGlowFollowsEnvelopes (meter);

        // Negative and peak envelope saw the same input, so one start value serves both; about
        // 0.632 falls to 0.632 * 0.368 = 0.23.
        const float start = meter.peakEnvelope;
        feed (meter, 0.0f, c.releaseSamples);
        EXPECT_NEAR (meter.peakEnvelope, start * std::exp (-1.0), 1e-3);
        EXPECT_NEAR (meter.negativeEnvelope, start * std::exp (-1.0), 1e-3);
        expectGlowFollowsEnvelopes (meter);
    }
}

TEST (DriveMeter, PrepareFallsBackToFortyEightKilohertzAndClears)
{
    gstk::DriveMeter reference;
    reference.prepare (48000.0);

    for (double rate : { 0.0, -44100.0, std::nan (""), static_cast<double> (inf) })
    {
        SCOPED_TRACE (rate);
        gstk::DriveMeter meter;
        // The unprepared meter jumps to 0.5, which gives prepare something to clear.
        feed (meter, 0.5f, 1);
        ASSERT_GT (meter.peakGlow.load(), 0.0f);

        meter.prepare (rate);
        EXPECT_EQ (meter.attack, reference.attack);
        EXPECT_EQ (meter.release, reference.release);
        EXPECT_EQ (meter.peakEnvelope, 0.0f);
        EXPECT_EQ (meter.positiveGlow.load(), 0.0f);
        EXPECT_EQ (meter.peakGlow.load(), 0.0f);
    }
}

TEST (DriveMeter, UnpreparedMeterJumpsToItsTargets)
{
    gstk::DriveMeter meter;
    const float left[] { 0.02f, -0.01f };
    const float right[] { -0.03f, 0.04f };
    const float* channels[] { left, right };

    // One sample at gain 2: left's 0.02 becomes 0.04, right's -0.03 becomes 0.06 on the negative
    // side, and the peak is the larger of the two.
    meter.process (channels, 2, 1, 2.0f);
    EXPECT_EQ (meter.positiveEnvelope, 0.04f);
    EXPECT_EQ (meter.negativeEnvelope, 0.06f);
    EXPECT_EQ (meter.peakEnvelope, 0.06f);
    expectGlowFollowsEnvelopes (meter);

    // The second sample: the largest positive is right's 0.04, the largest negated left's 0.01.
    meter.process (channels, 2, 2, 2.0f);
    EXPECT_EQ (meter.positiveEnvelope, 0.08f);
    EXPECT_EQ (meter.negativeEnvelope, 0.02f);
    EXPECT_EQ (meter.peakEnvelope, 0.08f);
}

TEST (DriveMeter, GainAndSampleLimits)
{
    struct Case { const char* name; float sample; float gain; float expectedTarget; };
    const Case cases[] {
        { "gain above 1000 counts as 1000", 0.5f, 2000.0f, 500.0f },
        { "negative gain counts by its size", 0.5f, -4.0f, 2.0f },
        { "NaN gain makes the target 0", 0.5f, nan, 0.0f },
        { "infinite gain makes the target 0", 0.5f, inf, 0.0f },
        { "the target stops at 1000", 10.0f, 1000.0f, 1000.0f },
        { "a NaN sample counts as 0", nan, 1.0f, 0.0f },
        { "an infinite sample counts as 0", inf, 1.0f, 0.0f },
        { "a negative infinite sample counts as 0", -inf, 1.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        gstk::DriveMeter meter;  // coefficients 1: the envelope is the target
        // Leaves 0.25 in the envelope, so an expected 0 has to come from the second call and not
        // from the initial state.
        feed (meter, 0.25f, 1);
        feed (meter, c.sample, 1, c.gain);
        EXPECT_EQ (meter.positiveEnvelope, c.expectedTarget);
        EXPECT_EQ (meter.peakEnvelope, c.expectedTarget);
        EXPECT_EQ (meter.negativeEnvelope, 0.0f);
        EXPECT_FALSE (std::isnan (meter.peakGlow.load()));
        expectGlowFollowsEnvelopes (meter);
    }
}

TEST (DriveMeter, NaNGainDecaysWithRelease)
{
    gstk::DriveMeter meter;
    meter.prepare (48000.0);
    // One second is 50 attack time constants, so the envelope starts close to 1.
    feed (meter, 1.0f, 48000);
    const float start = meter.peakEnvelope;

    feed (meter, 1.0f, 1, nan);
    EXPECT_FLOAT_EQ (meter.peakEnvelope, start - start * meter.release);
}

TEST (DriveMeter, NonFiniteSampleInOneChannelLeavesTheOtherChannelHeard)
{
    gstk::DriveMeter meter;
    const float left[] { nan };
    const float right[] { -0.5f };
    const float* channels[] { left, right };
    meter.process (channels, 2, 1, 1.0f);
    EXPECT_EQ (meter.positiveEnvelope, 0.0f);
    EXPECT_EQ (meter.negativeEnvelope, 0.5f);
    EXPECT_EQ (meter.peakEnvelope, 0.5f);
}

TEST (DriveMeter, EmptyCallsChangeNothing)
{
    gstk::DriveMeter meter;
    feed (meter, 0.3f, 1);
    const float samples[] { 0.9f };
    const float* channels[] { samples };

    // A call that took an empty block as silence would drop this unprepared meter to 0 at once, so
    // the 0.3 still there afterwards shows an early return.
    meter.process (nullptr, 1, 1, 1.0f);
    meter.process (channels, 0, 1, 1.0f);
    meter.process (channels, 1, 0, 1.0f);
    meter.process (channels, -1, -1, 1.0f);
    EXPECT_EQ (meter.positiveEnvelope, 0.3f);
    EXPECT_EQ (meter.positiveGlow.load(), glowOf (0.3f));
}

TEST (DriveMeter, ClearGlowLeavesTheEnvelopes)
{
    gstk::DriveMeter meter;
    feed (meter, 0.3f, 1);
    meter.clearGlow();
    EXPECT_EQ (meter.peakGlow.load(), 0.0f);
    EXPECT_EQ (meter.peakEnvelope, 0.3f);

    meter.clear();
    EXPECT_EQ (meter.peakEnvelope, 0.0f);
    EXPECT_EQ (meter.positiveEnvelope, 0.0f);
    EXPECT_EQ (meter.negativeEnvelope, 0.0f);
}

} // namespace

/*
 * Checks the supply-sag follower by writing and reading its fields directly, so each stage can be
 * tested without running audio. prepare fixes the sample rate and clears the envelope, configure
 * turns the amount, times and depth into limited values and per-step coefficients, follow moves
 * the envelope one step per peak, and sag() reads the result. prepare comes before configure here
 * because the coefficients are worked out from the stored rate.
 */
#include "engine/SagEnvelope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

constexpr float nan = std::numeric_limits<float>::quiet_NaN();

TEST (SagEnvelope, RateThatIsNotPositiveCountsAs48000)
{
    struct Case { double hostRate; double rate; };
    const Case cases[] { { 44100.0, 44100.0 }, { 0.0, 48000.0 }, { -96000.0, 48000.0 },
                         { std::numeric_limits<double>::quiet_NaN(), 48000.0 } };

    for (const auto& c : cases)
    {
        gstk::SagEnvelope sag;
        // A non-zero start is needed here, or the later check for 0 could not show that prepare
        // clears the envelope.
        sag.envelope = 0.5f;
        sag.prepare (c.hostRate);
        EXPECT_EQ (sag.rate, c.rate) << "host rate " << c.hostRate;
        EXPECT_EQ (sag.envelope, 0.0f);
    }
}

TEST (SagEnvelope, ConfigureClampsAmountDepthAndTimes)
{
    struct Case { float amount; float attackMs; float releaseMs; float depth;
                  float expectedAmount; double attackSeconds; double releaseSeconds; float expectedDepth; };
    const Case cases[] {
        { 1.0f, 50.0f, 500.0f, 0.45f, 1.0f, 0.05, 0.5, 0.45f },
        { 2.0f, 0.0f, 150.0f, 1.0f, 1.0f, 1e-4, 0.15, 0.9f },       // times below 0.1 ms count as 0.1 ms
        { -1.0f, -5.0f, 195.0f, -0.2f, 0.0f, 1e-4, 0.195, 0.0f },
        { nan, nan, nan, nan, 0.0f, 1e-4, 1e-4, 0.0f },              // NaN never reaches the audio
    };

    for (const auto& c : cases)
    {
        gstk::SagEnvelope sag;
        sag.prepare (48000.0);
        sag.configure (c.amount, c.attackMs, c.releaseMs, c.depth);

        EXPECT_EQ (sag.amount, c.expectedAmount);
        EXPECT_FLOAT_EQ (sag.depth, c.expectedDepth);
        // The coefficient is one step of an exponential approach: 50 ms at 48000 Hz is 2400 steps,
        // giving about 0.000417, while the 0.1 ms floor is 4.8 steps, giving about 0.188.
        EXPECT_FLOAT_EQ (sag.attackCoefficient, static_cast<float> (1.0 - std::exp (-1.0 / (c.attackSeconds * 48000.0))));
        EXPECT_FLOAT_EQ (sag.releaseCoefficient, static_cast<float> (1.0 - std::exp (-1.0 / (c.releaseSeconds * 48000.0))));
    }
}

TEST (SagEnvelope, AttacksTowardTheCompressedPeakAndReleasesBelowIt)
{
    gstk::SagEnvelope sag;
    sag.prepare (48000.0);
    sag.configure (1.0f, 50.0f, 500.0f, 0.45f);

    // A peak of 1 pulls the envelope toward 1 / (1 + 1).
    sag.follow (1.0f);
    EXPECT_FLOAT_EQ (sag.envelope, 0.5f * sag.attackCoefficient);
    EXPECT_FLOAT_EQ (sag.sag(), sag.envelope * 0.45f);

    const float before = sag.envelope;
    sag.follow (0.0f);
    // The target for silence is 0, below the envelope, so the slower release coefficient applies.
    EXPECT_FLOAT_EQ (sag.envelope, before - before * sag.releaseCoefficient);

    // The sag never exceeds depth x amount, however large the envelope.
    sag.envelope = 3.0f;
    EXPECT_FLOAT_EQ (sag.sag(), 0.45f);
}

TEST (SagEnvelope, FlushClearsBadAndDenormalSmallEnvelopes)
{
    struct Case { float envelope; float flushed; };
    // The cut-off lies between 1e-31 and 1e-29, well above where float denormals begin (about
    // 1.2e-38).
    const Case cases[] { { nan, 0.0f }, { std::numeric_limits<float>::infinity(), 0.0f },
                         { 1e-31f, 0.0f }, { 1e-29f, 1e-29f }, { 0.25f, 0.25f } };

    for (const auto& c : cases)
    {
        gstk::SagEnvelope sag;
        sag.envelope = c.envelope;
        sag.flush();
        EXPECT_EQ (sag.envelope, c.flushed) << c.envelope;
    }
}

} // namespace

/*
 * Pins how the blocking envelope turns a rate, an amount and two times into its public fields.
 * Each test calls prepare first, for the rate, and then configure, which limits its arguments and
 * makes the attack and release coefficients from them. The tests read the fields back directly; no
 * audio runs here.
 */
#include "engine/BlockingEnvelope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

// One-pole smoothing step for a time constant in milliseconds: rate * 0.001 * milliseconds is that
// time in samples. At 192000 Hz, 8 ms is 1536 samples and the step is about 0.00065. A step of 1
// would reach the target at once.
float coefficient (double rate, double milliseconds)
{
    return static_cast<float> (1.0 - std::exp (-1.0 / (rate * 0.001 * milliseconds)));
}

TEST (BlockingEnvelope, UnusableRatesGiveInstantCoefficients)
{
    const double rates[] { 0.0, -768000.0, std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::infinity() };

    for (const double rate : rates)
    {
        gstk::BlockingEnvelope blocking;
        blocking.prepare (rate);
        blocking.configure (2.0f, 14.35f, 17.54f);

        EXPECT_EQ (blocking.rate, 0.0) << rate;
        EXPECT_EQ (blocking.attackCoefficient, 1.0f) << rate;
        EXPECT_EQ (blocking.releaseCoefficient, 1.0f) << rate;
    }

    // Set by hand, a NaN rate must not slip through the test either.
    gstk::BlockingEnvelope blocking;
    blocking.prepare (768000.0);
    blocking.rate = std::numeric_limits<double>::quiet_NaN();
    blocking.configure (2.0f, 5.0f, 6.0f);
    EXPECT_EQ (blocking.attackCoefficient, 1.0f);
    EXPECT_EQ (blocking.releaseCoefficient, 1.0f);
}

TEST (BlockingEnvelope, ConfigureSanitisesAmountAndTimes)
{
    constexpr double rate = 768000.0;
    struct Case { float amount; float attackMs; float releaseMs; float expectedAmount; float attack; float release; };
    // Finite values clamp to the nearest limit, so 150 becomes 100 and 0.001 ms becomes 0.01 ms.
    // NaN and the infinities are not clamped: they fall back to amount 0, 4 ms and 19 ms.
    const Case cases[] {
        { 2.212f, 14.35f, 17.54f, 2.212f, 14.35f, 17.54f },
        { 150.0f, 0.001f, 20000.0f, 100.0f, 0.01f, 10000.0f },
        { -1.0f, -3.0f, -3.0f, 0.0f, 0.01f, 0.01f },
        { nan, nan, nan, 0.0f, 4.0f, 19.0f },
        { inf, inf, -inf, 0.0f, 4.0f, 19.0f },
    };

    for (const auto& c : cases)
    {
        gstk::BlockingEnvelope blocking;
        blocking.prepare (rate);
        blocking.configure (c.amount, c.attackMs, c.releaseMs);

        EXPECT_EQ (blocking.amount, c.expectedAmount);
        EXPECT_EQ (blocking.attackMs, c.attack);
        EXPECT_EQ (blocking.releaseMs, c.release);
        EXPECT_FLOAT_EQ (blocking.attackCoefficient, coefficient (rate, c.attack));
        EXPECT_FLOAT_EQ (blocking.releaseCoefficient, coefficient (rate, c.release));
    }
}

TEST (BlockingEnvelope, NewPrepareForcesTheCoefficientsToBeRemade)
{
    gstk::BlockingEnvelope blocking;
    blocking.prepare (192000.0);
    blocking.configure (2.0f, 8.0f, 17.0f);
    EXPECT_FLOAT_EQ (blocking.attackCoefficient, coefficient (192000.0, 8.0));

    // Same times at a new rate: the coefficients must follow the rate, not the cached times.
    blocking.prepare (1536000.0);
    // Accepted times are at least 0.01 ms, so -1 matches none of them and the next configure
    // cannot take its times for unchanged.
    EXPECT_EQ (blocking.attackMs, -1.0f);
    blocking.configure (2.0f, 8.0f, 17.0f);
    EXPECT_FLOAT_EQ (blocking.attackCoefficient, coefficient (1536000.0, 8.0));
    EXPECT_FLOAT_EQ (blocking.releaseCoefficient, coefficient (1536000.0, 17.0));
}

} // namespace

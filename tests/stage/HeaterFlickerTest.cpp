/*
 * Checks the heater flicker, a brightness near 1 made of three slow sines with an occasional short
 * dip. Seeding draws the parameters from a numbered random stream, and sampling past a dip draws
 * the next one, so the tests follow the generator's state as well as the values.
 */
#include "stage/HeaterFlicker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

constexpr double twoPi = 6.283185307179586;

// Works out the sine part separately from the code under test, leaving the dip as the only
// difference.
double sines (const gstk::HeaterFlicker& f, double x)
{
    double s = 0.0;
    for (size_t i = 0; i < 3; ++i)
        s += std::sin (f.frequency[i] * twoPi * x + f.phase[i]) * f.amplitude[i];
    return s;
}

// The draws are numbered: the total depth, then frequency, phase and amplitude of each sine,
// then the first dip. Another order gives every heater a different flicker.
TEST (HeaterFlicker, SeedTakesTwelveDrawsInOrder)
{
    constexpr uint64_t seed = 0x111161b2d1cf4ffcull;
    gstk::HeaterFlicker flicker;
    flicker.seed (seed);

    gstk::SplitMix64 rng { seed };
    const double depth = rng.uniform (0.04, 0.05);
    double frequency[3], phase[3], amplitude[3];
    for (int i = 0; i < 3; ++i)
    {
        frequency[i] = rng.uniform (0.3, 1.5);
        phase[i] = rng.uniform (0.0, twoPi);
        amplitude[i] = rng.uniform (0.5, 1.0);
    }
    const double nextDip = rng.uniform (5.0, 20.0);
    const double dipDepth = rng.uniform (0.08, 0.10);

    EXPECT_EQ (flicker.rng.state, rng.state);
    // Each draw adds the same constant to the state, modulo 2^64, so the state alone proves that 1
    // + 3 x 3 + 2 = 12 draws were made.
    EXPECT_EQ (flicker.rng.state, seed + 12 * 0x9e3779b97f4a7c15ull);
    const double sum = amplitude[0] + amplitude[1] + amplitude[2];
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ (flicker.frequency[i], frequency[i]);
        EXPECT_EQ (flicker.phase[i], phase[i]);
        // The raw amplitudes are scaled so that they add up to the drawn depth, which bounds the
        // swing of the sines.
        EXPECT_DOUBLE_EQ (flicker.amplitude[i], amplitude[i] * depth / sum);
    }
    EXPECT_DOUBLE_EQ (flicker.amplitude[0] + flicker.amplitude[1] + flicker.amplitude[2], depth);
    EXPECT_EQ (flicker.nextDip, nextDip);
    EXPECT_EQ (flicker.dipDepth, dipDepth);
}

TEST (HeaterFlicker, DipIsARaisedCosineBelowTheSines)
{
    gstk::HeaterFlicker flicker;
    flicker.seed (0x22225281e2fc7ccfull);
    const double dipStart = flicker.nextDip;
    const double depth = flicker.dipDepth;

    struct Case { double offset; double dipFraction; };
    // The dip lasts 0.15 s and follows (1 - cos (2 pi t / 0.15)) / 2: a quarter of the way in, at
    // 0.0375, that is 0.5, and halfway, at 0.075, it is 1.
    const Case cases[] { { -0.5, 0.0 }, { 0.0, 0.0 }, { 0.0375, 0.5 }, { 0.075, 1.0 }, { 0.1125, 0.5 } };
    for (const auto& c : cases)
    {
        const double x = dipStart + c.offset;
        const float expected = static_cast<float> (1.0 + sines (flicker, x) - depth * c.dipFraction);
        EXPECT_NEAR (flicker.sample (x), expected, 1e-6) << "offset " << c.offset;
        // Sampling before or inside the dip must not draw the next one.
        EXPECT_EQ (flicker.nextDip, dipStart);
    }

    // Past the dip the next one is drawn, 5 to 20 s later, with a new depth.
    const auto before = flicker.rng.state;
    EXPECT_NEAR (flicker.sample (dipStart + 0.15), 1.0 + sines (flicker, dipStart + 0.15), 1e-6);
    EXPECT_EQ (flicker.rng.state, before + 2 * 0x9e3779b97f4a7c15ull);
    EXPECT_GE (flicker.nextDip, dipStart + 5.0);
    EXPECT_LT (flicker.nextDip, dipStart + 20.0);
    EXPECT_GE (flicker.dipDepth, 0.08);
    EXPECT_LT (flicker.dipDepth, 0.10);
}

// An infinite time would never get past its dips; it gives 1 and leaves the stream alone.
TEST (HeaterFlicker, NonFiniteTimeGivesOne)
{
    gstk::HeaterFlicker flicker;
    flicker.seed (7);
    const auto state = flicker.rng.state;
    for (const double x : { std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::quiet_NaN() })
        EXPECT_EQ (flicker.sample (x), 1.0f);
    EXPECT_EQ (flicker.rng.state, state);
}

} // namespace

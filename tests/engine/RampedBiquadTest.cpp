/*
 * Checks a two-channel biquad whose five coefficients glide in a straight line from one design to
 * the next. setTarget starts a glide or, with true, jumps; stepCoefficients moves one step, and
 * hold or snap ends on the exact target. The first tests compare coefficients, the later ones the
 * samples, against a difference equation, silence or a fresh filter.
 */
#include "engine/RampedBiquad.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <limits>

namespace
{

using gstk::BiquadDesign;

// Coefficients as an array, so every check runs over all five.
std::array<double, 5> asArray (const BiquadDesign& d) { return { d.b0, d.b1, d.b2, d.a1, d.a2 }; }

// Two designs of very different size, with signs that change along the glide.
const BiquadDesign lowPass { 0.0036216815149286421, 0.0072433630298572842, 0.0036216815149286421,
                             -1.8226949251963083, 0.83718165125602262 };
const BiquadDesign peak { 1.0412, -1.9712, 0.9321, -1.9712, 0.9733 };
const BiquadDesign shelf { 2.5, -3.1, 0.75, -0.4, 0.12 };

struct RampedBiquadFixture : ::testing::Test
{
    gstk::RampedBiquad filter;

    // The tolerance of the glide for one coefficient.
    static double bound (double previous, double target)
    {
        // Scaled by the larger end, since a coefficient may cross zero on the way. From lowPass to
        // peak, b1 runs from about 0.007 to -1.9712, which allows about 7e-15.
        return 16.0 * DBL_EPSILON * std::max (std::abs (previous), std::abs (target));
    }

    // Call it right after setTarget, before any step. It uses up the whole glide and leaves the
    // filter at its end.
    void expectGlideOnTheLine (const BiquadDesign& previous, const BiquadDesign& target)
    {
        const auto from = asArray (previous);
        const auto to = asArray (target);
        const auto step = asArray (filter.coefficientSteps());

        EXPECT_EQ (asArray (filter.currentCoefficients()), from);

        for (int k = 1; k <= gstk::RampedBiquad::rampLength; ++k)
        {
            filter.stepCoefficients();
            const auto now = asArray (filter.currentCoefficients());

            // Compares with the line computed afresh from its start, so rounding that builds up
            // over the steps must stay within the bound.
            for (int i = 0; i < 5; ++i)
                ASSERT_LE (std::abs (now[i] - (from[i] + k * step[i])), bound (from[i], to[i]))
                    << "coefficient " << i << " at step " << k;
        }

        const auto end = asArray (filter.currentCoefficients());
        for (int i = 0; i < 5; ++i)
            EXPECT_LE (std::abs (end[i] - to[i]), bound (from[i], to[i])) << "coefficient " << i;
    }
};

TEST_F (RampedBiquadFixture, GlidesOnTheStraightLineAndHoldsOnTheTarget)
{
    filter.setTarget (lowPass, true);
    filter.setTarget (peak, false);
    expectGlideOnTheLine (lowPass, peak);

    // The steps end only within rounding of the target; hold must put the coefficients exactly on
    // it.
    filter.hold();
    EXPECT_EQ (asArray (filter.currentCoefficients()), asArray (peak));
    EXPECT_EQ (asArray (filter.coefficientSteps()), (std::array<double, 5> {}));
}

TEST_F (RampedBiquadFixture, TargetChangingEverySubBlockNeverJumps)
{
    const BiquadDesign designs[] { peak, shelf, lowPass, peak, BiquadDesign {} };
    filter.setTarget (lowPass, true);
    BiquadDesign previous = lowPass;

    for (const auto& design : designs)
    {
        filter.setTarget (design, false);
        // Exact although the last glide ended a rounding error away, so errors don't add up from
        // one design to the next.
        EXPECT_EQ (asArray (filter.currentCoefficients()), asArray (previous));
        expectGlideOnTheLine (previous, design);
        previous = design;
    }
}

TEST_F (RampedBiquadFixture, NewTargetMidGlideStartsAtThePreviousTarget)
{
    filter.setTarget (lowPass, true);
    filter.setTarget (peak, false);

    for (int k = 0; k < 5; ++k)
        filter.stepCoefficients();

    // The new glide starts from peak, the previous target, not from where the five steps had got
    // to. Callers should finish a glide before setting the next target.
    filter.setTarget (shelf, false);
    EXPECT_EQ (asArray (filter.currentCoefficients()), asArray (peak));
    EXPECT_EQ (asArray (filter.targetCoefficients()), asArray (shelf));
}

TEST_F (RampedBiquadFixture, SnapRunsTheDesignAtOnce)
{
    filter.setTarget (lowPass, true);
    filter.setTarget (peak, false);
    filter.stepCoefficients();

    filter.setTarget (shelf, true);
    EXPECT_EQ (asArray (filter.currentCoefficients()), asArray (shelf));
    EXPECT_EQ (asArray (filter.targetCoefficients()), asArray (shelf));
    // A step after the jump must change nothing, so no increment of the abandoned glide may
    // remain.
    filter.stepCoefficients();
    EXPECT_EQ (asArray (filter.currentCoefficients()), asArray (shelf));
}

TEST_F (RampedBiquadFixture, FiltersLikeTheDifferenceEquation)
{
    filter.setTarget (shelf, true);
    const auto& c = shelf;
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;

    for (int n = 0; n < 200; ++n)
    {
        const float x = static_cast<float> (std::sin (0.05 * n) + (n == 3 ? 1.0 : 0.0));
        const double y = c.b0 * x + c.b1 * x1 + c.b2 * x2 - c.a1 * y1 - c.a2 * y2;
        // The older values are moved first; otherwise x2 and y2 would receive the current sample.
        x2 = x1; x1 = x; y2 = y1; y1 = y;

        ASSERT_NEAR (filter.processSample (0, x), y, 1e-6 * std::max (1.0, std::abs (y))) << "sample " << n;
    }
}

TEST_F (RampedBiquadFixture, ClearingOneChannelLeavesTheOtherRinging)
{
    filter.setTarget (lowPass, true);
    filter.processSample (0, 1.0f);
    filter.processSample (1, 1.0f);

    filter.clearChannel (1);
    // With no input, any output could come only from stored state.
    EXPECT_EQ (filter.processSample (1, 0.0f), 0.0f);
    EXPECT_NE (filter.processSample (0, 0.0f), 0.0f);
}

TEST_F (RampedBiquadFixture, ResetSnapSilencesAndEndsTheGlide)
{
    filter.setTarget (lowPass, true);
    filter.setTarget (peak, false);
    filter.stepCoefficients();
    filter.processSample (0, 1.0f);
    filter.processSample (1, -1.0f);

    filter.snap();
    EXPECT_EQ (asArray (filter.currentCoefficients()), asArray (peak));
    EXPECT_EQ (asArray (filter.coefficientSteps()), (std::array<double, 5> {}));
    EXPECT_EQ (filter.processSample (0, 0.0f), 0.0f);
    EXPECT_EQ (filter.processSample (1, 0.0f), 0.0f);
}

TEST_F (RampedBiquadFixture, FlushRecoversFromNaNAndDropsDenormalSmallStates)
{
    filter.setTarget (lowPass, true);
    // A NaN in the recursive state would feed back into every later output, so flush has to remove
    // it.
    filter.processSample (0, std::numeric_limits<float>::quiet_NaN());
    filter.processSample (1, 1e-33f);  // leaves states far below 1e-30
    filter.flush();

    gstk::RampedBiquad fresh;
    fresh.setTarget (lowPass, true);

    for (int n = 0; n < 32; ++n)
    {
        const float x = static_cast<float> (std::cos (0.2 * n));
        // Exact equality with a fresh filter shows that the state went back to zero while the
        // coefficients stayed.
        ASSERT_EQ (filter.processSample (0, x), fresh.processSample (0, x)) << "sample " << n;
        ASSERT_EQ (filter.processSample (1, 0.0f), 0.0f) << "sample " << n;
    }
}

} // namespace

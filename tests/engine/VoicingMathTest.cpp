/*
 * Checks the pure functions that turn knob positions into voicing values: input limiting, the
 * two-part knob curve, the shape-preserving interpolation over the seven-point knob grid, and the
 * shelf and peak filter magnitudes. Expected slopes and magnitudes are worked out independently,
 * and the interpolation runs over the real tables as well as invented curves. curveSlope supplies
 * the node slopes that keep an interpolated curve inside the range of its neighbouring nodes.
 */
#include "engine/VoicingMath.h"

#include "engine/VoicingTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{

using gstk::voicing::KnobCurve;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

TEST (VoicingMath, KnobsAreClampedAndNonFiniteKnobsTakeTheirFallback)
{
    struct Case { double x; double knob; float fraction; };
    // The two functions disagree on purpose for NaN and infinity: sanitizeKnob gives the middle,
    // 5, while knobFraction gives 0. Finite values are limited to 0..10 in both.
    const Case cases[] { { 3.3, 3.3, 0.33f }, { -1.0, 0.0, 0.0f }, { 11.0, 10.0, 1.0f },
                         { nan, 5.0, 0.0f }, { inf, 5.0, 0.0f }, { -inf, 5.0, 0.0f } };

    for (const auto& c : cases)
    {
        EXPECT_EQ (gstk::sanitizeKnob (c.x), c.knob) << c.x;
        EXPECT_FLOAT_EQ (gstk::knobFraction (c.x), c.fraction) << c.x;
    }

    // The arguments are value, fallback, low and high. Infinity takes the fallback 7 and not the
    // upper limit 10, while a finite -3 is limited to 0.
    EXPECT_EQ (gstk::sanitize (std::numeric_limits<float>::quiet_NaN(), 7.0f, 0.0f, 10.0f), 7.0f);
    EXPECT_EQ (gstk::sanitize (std::numeric_limits<float>::infinity(), 7.0f, 0.0f, 10.0f), 7.0f);
    EXPECT_EQ (gstk::sanitize (-3.0f, 7.0f, 0.0f, 10.0f), 0.0f);
    EXPECT_EQ (gstk::sanitize (2.5f, 7.0f, 0.0f, 10.0f), 2.5f);
}

TEST (VoicingMath, ShapedCurveIsLinearThenReachesTheTopWithAContinuousSlope)
{
    EXPECT_EQ (gstk::shapedCurve (0.0, 6.0, 10.0), 0.0);
    // Up to 0.5 the curve is the slope times the position, here 6 x 0.25 = 1.5. A straight line
    // would end at 6, so the upper half has to bend to reach 10.
    EXPECT_EQ (gstk::shapedCurve (0.25, 6.0, 10.0), 1.5);
    EXPECT_EQ (gstk::shapedCurve (0.5, 6.0, 10.0), 3.0);
    EXPECT_DOUBLE_EQ (gstk::shapedCurve (1.0, 6.0, 10.0), 10.0);
    EXPECT_DOUBLE_EQ (gstk::shapedCurve (1.0, 12.0, 18.0), 18.0);

    const double h = 1e-6;
    const double rightSlope = (gstk::shapedCurve (0.5 + h, 12.0, 18.0) - gstk::shapedCurve (0.5, 12.0, 18.0)) / h;
    // The linear half ends with slope 12, so the difference quotient just right of 0.5 must match
    // it. The tolerance leaves room for the bend over the step h.
    EXPECT_NEAR (rightSlope, 12.0, 1e-4);
}

TEST (VoicingMath, CurveSlopeFollowsTheNodeRules)
{
    // Grid widths are 1, 1.5, 2.5, 2.5, 1.5, 1.
    const KnobCurve overshooting { 0.0, 1.0, -14.0, -14.0, -14.0, -14.0, -14.0 };  // secants 1, -10
    // With equal first secants the end estimate is (3.5 x 2 - 1 x 2) / 2.5 = 2. The overshooting
    // curve gives (3.5 x 1 + 1 x 10) / 2.5 = 5.4, which is cut to 3 times its first secant.
    const KnobCurve rising { 0.0, 2.0, 5.0, 10.0, 12.0, 13.0, 14.0 };              // secants 2, 2, 2, 0.8, ...

    struct Case { const char* what; KnobCurve y; int node; double slope; };
    // For driveCurve at node 1 the secants are 5.58 and 20.9067, so the weighted harmonic mean is
    // 7.5 / (4 / 5.58 + 3.5 / 20.9067) = 8.4817. A change of sign between the secants gives 0,
    // which keeps a turning point from overshooting.
    const Case cases[] {
        { "end estimate against the secant gives 0", gstk::voicing::driveCurve, 0, 0.0 },
        { "end estimate beyond 3 secants is limited", overshooting, 0, 3.0 },
        { "end estimate kept", gstk::voicing::makeupCurve, 0, 31.532666666666667 },
        { "end estimate, same-signed secants", rising, 0, 2.0 },
        { "inner node at a turn gives 0", gstk::voicing::makeupCurve, 1, 0.0 },
        { "inner node weighted harmonic mean", gstk::voicing::driveCurve, 1, 8.4817009726306254 },
        { "last node", gstk::voicing::makeupCurve, 6, -0.81400000000000072 },
        { "last node", gstk::voicing::driveCurve, 6, 3.4373333333333327 },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (gstk::curveSlope (c.y, c.node), c.slope, 1e-12) << c.what << ", node " << c.node;

    // The last node mirrors the first: a reversed curve has the negated slope there.
    for (const auto& c : cases)
    {
        if (c.node != 0)
            continue;

        KnobCurve reversed;
        // Reversing only the values is enough because the grid widths read the same from both
        // ends.
        std::reverse_copy (c.y.begin(), c.y.end(), reversed.begin());
        EXPECT_NEAR (gstk::curveSlope (reversed, 6), -gstk::curveSlope (c.y, 0), 1e-12) << c.what;
    }
}

TEST (VoicingMath, InterpolationHitsTheNodesAndStaysWithinEachInterval)
{
    std::vector<KnobCurve> curves { gstk::voicing::driveCurve, gstk::voicing::makeupCurve };
    for (const auto& curve : gstk::voicing::singleEndedTrimCurves)
        curves.push_back (curve);

    const auto& grid = gstk::voicing::knobGrid;

    for (size_t n = 0; n < curves.size(); ++n)
    {
        const auto& y = curves[n];

        for (int k = 0; k < 7; ++k)
            EXPECT_EQ (gstk::interpolateCurve (grid[k], y), y[k]) << "curve " << n << ", node " << k;

        // Shape preservation: between two nodes the curve never leaves their range.
        for (int k = 0; k < 6; ++k)
            for (int i = 1; i < 100; ++i)
            {
                // i runs from 1 to 99, so the nodes themselves are left to the exact check above.
                const double x = grid[k] + (grid[k + 1] - grid[k]) * i / 100.0;
                const double v = gstk::interpolateCurve (x, y);
                // The 1e-12 margin absorbs rounding only; a real overshoot between nodes fails at
                // once.
                ASSERT_GE (v, std::min (y[k], y[k + 1]) - 1e-12) << "curve " << n << " at " << x;
                ASSERT_LE (v, std::max (y[k], y[k + 1]) + 1e-12) << "curve " << n << " at " << x;
            }
    }

    // Outside the grid the end values are held, not extrapolated.
    EXPECT_EQ (gstk::interpolateCurve (-4.0, gstk::voicing::driveCurve), -46.58);
    EXPECT_EQ (gstk::interpolateCurve (12.0, gstk::voicing::driveCurve), 18.16);
}

TEST (VoicingMath, ShelfAndPeakMagnitudes)
{
    struct Case { const char* what; double magnitude; double expected; };
    // A gain in dB becomes a magnitude through 10^(dB / 20), so 12 dB is 10^0.6, about 3.98. The
    // shelf lifts the lows and leaves the highs at 1.
    const Case cases[] {
        { "shelf far below the corner", gstk::shelfMagnitude (1.0, 1000.0, 12.0, 0.7), std::pow (10.0, 0.6) },
        { "shelf far above the corner", gstk::shelfMagnitude (1e6, 1000.0, 12.0, 0.7), 1.0 },
        { "cut shelf is the reciprocal", gstk::shelfMagnitude (300.0, 1000.0, -6.0, 0.7),
          1.0 / gstk::shelfMagnitude (300.0, 1000.0, 6.0, 0.7) },
        { "peak at the centre", gstk::peakMagnitude (2000.0, 2000.0, 9.0, 1.5), std::pow (10.0, 9.0 / 20.0) },
        { "peak far away", gstk::peakMagnitude (2.0, 2000.0, 9.0, 1.5), 1.0 },
        { "cut peak is the reciprocal", gstk::peakMagnitude (2000.0, 2000.0, -9.0, 1.5), std::pow (10.0, -9.0 / 20.0) },
    };

    // The tolerance is relative, so small cut magnitudes are held as tightly as large boosts.
    for (const auto& c : cases)
        EXPECT_NEAR (c.magnitude, c.expected, 1e-4 * c.expected) << c.what;
}

} // namespace

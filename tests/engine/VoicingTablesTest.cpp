// Cells of every voicing table against the published figures, so a slip in transcribing one is caught.

#include "engine/VoicingTables.h"

#include <gtest/gtest.h>

namespace
{

using namespace gstk::voicing;
using gstk::TubeProfile;

TEST (VoicingTables, TubeProfileRowsMatchTheirConfiguration)
{
    for (int row = 0; row < 16; ++row)
    {
        const auto& p = tubeProfiles[row];
        // A row number is tube x 4 + 2 if single-ended + 1 if triode. Row 6 is therefore tube 1,
        // single-ended, pentode. Code that looks a profile up by settings depends on this order,
        // so rows must not be moved.
        EXPECT_EQ (p.tube, row / 4) << "row " << row;
        EXPECT_EQ (p.singleEnded, (row / 2) % 2 == 1) << "row " << row;
        EXPECT_EQ (p.triode, row % 2 == 1) << "row " << row;
        // The input shelf is flat in all 16 rows; only its frequency differs.
        EXPECT_EQ (p.inputShelfGainDb, 0.0f) << "row " << row;
        EXPECT_EQ (p.inputShelfQ, 0.0f) << "row " << row;
    }
}

TEST (VoicingTables, TubeProfileFirstAndLastRowsInFull)
{
    // The 20 values stand in the same order as the member pointers in columns below, so a change
    // to one list needs the same change in the other.
    struct Row { int index; float values[20]; };
    const Row rows[] {
        { 0, { 1.4707f, 55.46f, 0.0f, 0.0f, 1.068f, 122.94f, 4.012f, 1.001f, 20.09f, 1.235f,
               2083.69f, -0.122f, 0.2f, 19500.0f, 0.319f, 6.0f, 2.212f, 14.35f, 17.54f, 48.5f } },
        { 15, { 1.5109f, 64.85f, 0.0f, 0.0f, -4.357f, 619.74f, 5.803f, 0.789f, 49.91f, 0.314f,
                5598.98f, -10.761f, 0.738f, 8376.9f, 14.135f, 1.514f, 0.0f, 4.0f, 19.0f, 61.8f } },
    };
    using Column = float TubeProfile::*;
    // Pointers to members let one loop walk the struct's float fields by position, independent of
    // how the struct declares them.
    const Column columns[20] {
        &TubeProfile::inputScale, &TubeProfile::inputShelfFrequency, &TubeProfile::inputShelfGainDb,
        &TubeProfile::inputShelfQ, &TubeProfile::outputTrimDb, &TubeProfile::lowShelfFrequency,
        &TubeProfile::lowShelfGainDb, &TubeProfile::lowShelfQ, &TubeProfile::secondShelfFrequency,
        &TubeProfile::secondShelfGainDb, &TubeProfile::bellFrequency, &TubeProfile::bellGainDb,
        &TubeProfile::bellQ, &TubeProfile::highPeakFrequency, &TubeProfile::highPeakGainDb,
        &TubeProfile::highPeakQ, &TubeProfile::blockingAmount, &TubeProfile::blockingAttackMs,
        &TubeProfile::blockingReleaseMs, &TubeProfile::couplingFrequency,
    };

    // Exact comparison works because the table and the expected values are both stored as float,
    // so the same decimal figure rounds to the same value.
    for (const auto& r : rows)
        for (int c = 0; c < 20; ++c)
            EXPECT_EQ (tubeProfiles[r.index].*columns[c], r.values[c]) << "row " << r.index << ", column " << c;
}

TEST (VoicingTables, TubeProfileMiddleCellsOfEveryColumn)
{
    // Each cell names its row and field directly, so a value that slipped into a neighbouring row
    // or column shows up.
    struct Cell { int row; float TubeProfile::*column; float value; };
    const Cell cells[] {
        { 1, &TubeProfile::secondShelfFrequency, 818.53f },
        { 1, &TubeProfile::bellFrequency, 30.8f },
        { 2, &TubeProfile::inputShelfFrequency, 131.11f },
        { 2, &TubeProfile::bellFrequency, 8000.0f },
        { 3, &TubeProfile::lowShelfGainDb, 10.0f },
        { 3, &TubeProfile::secondShelfGainDb, -11.667f },
        { 3, &TubeProfile::bellQ, 2.408f },
        { 4, &TubeProfile::inputScale, 2.5702f },
        { 4, &TubeProfile::couplingFrequency, 611.2f },
        { 5, &TubeProfile::highPeakFrequency, 6197.9f },
        { 5, &TubeProfile::highPeakGainDb, -0.525f },
        { 5, &TubeProfile::blockingAttackMs, 8.78f },
        { 6, &TubeProfile::bellGainDb, -6.513f },
        { 6, &TubeProfile::couplingFrequency, 1057.8f },
        { 7, &TubeProfile::outputTrimDb, 0.165f },
        { 7, &TubeProfile::secondShelfGainDb, 11.547f },
        { 8, &TubeProfile::bellGainDb, 9.331f },
        { 8, &TubeProfile::highPeakQ, 0.3f },
        { 8, &TubeProfile::blockingReleaseMs, 17.37f },
        { 9, &TubeProfile::lowShelfFrequency, 30.0f },
        { 9, &TubeProfile::blockingAmount, 2.043f },
        { 10, &TubeProfile::inputShelfFrequency, 829.56f },
        { 10, &TubeProfile::lowShelfQ, 1.424f },
        { 11, &TubeProfile::lowShelfQ, 0.281f },
        { 11, &TubeProfile::highPeakFrequency, 1500.0f },
        { 11, &TubeProfile::highPeakQ, 1.004f },
        { 12, &TubeProfile::outputTrimDb, -0.473f },
        { 12, &TubeProfile::bellFrequency, 5664.57f },
        { 12, &TubeProfile::blockingAmount, 2.177f },
        { 13, &TubeProfile::bellGainDb, -15.0f },
        { 13, &TubeProfile::highPeakGainDb, 18.068f },
        { 13, &TubeProfile::couplingFrequency, 14.4f },
        { 14, &TubeProfile::inputScale, 1.5105f },
        { 14, &TubeProfile::secondShelfFrequency, 632.09f },
        { 14, &TubeProfile::highPeakGainDb, 7.216f },
    };

    for (const auto& c : cells)
        EXPECT_EQ (tubeProfiles[c.row].*c.column, c.value) << "row " << c.row << ", value " << c.value;
}

TEST (VoicingTables, ControlConstants)
{
    // The four entries are indexed by tube, 0 to 3.
    EXPECT_EQ (presenceBellFrequency, (std::array<double, 4> { 3600, 3300, 3600, 3300 }));
    EXPECT_EQ (presenceBellQ, (std::array<double, 4> { 0.23, 0.22, 0.23, 0.22 }));
    // Slope and top feed the two-part knob curve: tube 0 gives 6 x 0.5 = 3 dB at the middle of the
    // knob and 10 dB at the end.
    EXPECT_EQ (presenceSlope, (std::array<double, 4> { 6, 5, 5.5, 5.5 }));
    EXPECT_EQ (presenceTop, (std::array<double, 4> { 10, 9, 9.5, 9.5 }));
    // This share of the presence gain goes to the input bell and the remaining quarter to the
    // output bell.
    EXPECT_EQ (presenceSplit, 0.75);
    EXPECT_EQ (depthBellFrequency, 100.0);
    EXPECT_EQ (depthBellQ, 1.25);
    EXPECT_EQ (depthSlope, 12.0);
    EXPECT_EQ (depthTop, 18.0);
    // The rounded figure is part of the table: 18 dB of depth gives 12.0000006 dB at the input,
    // which is why the staging tests compare with a tolerance.
    EXPECT_EQ (depthSplit, 0.6666667);
    // The middle of the tight knob lands on the geometric mean of 30 and 200, about 77.46 Hz; the
    // end of the knob goes past 200 to 325.
    EXPECT_EQ (tightLow, 30.0);
    EXPECT_EQ (tightHigh, 200.0);
    EXPECT_EQ (tightTop, 325.0);
    EXPECT_EQ (tightBoostRatio, 0.5);
    // The volume knob's lower half is squeezed into 3..5 of the grid, so knob 0 is read at 3.
    EXPECT_EQ (volumeFloor, 3.0);
}

TEST (VoicingTables, SupplyAndTrimConstants)
{
    // These four-entry arrays are indexed by supply size, and only supply 0 has any ripple.
    EXPECT_EQ (sagDepth, (std::array<double, 4> { 0.45, 0.2, 0.1, 0.03 }));
    EXPECT_EQ (sagAttackMs, (std::array<double, 4> { 50, 50, 60, 65 }));
    EXPECT_EQ (sagReleaseMs, (std::array<double, 4> { 500, 150, 180, 195 }));
    EXPECT_EQ (ripple, (std::array<double, 4> { 0.03, 0, 0, 0 }));
    EXPECT_EQ (rippleFrequency, 100.0);
    // One factor halves both sag depth and ripple for single-ended rows, so supply 0 gives 0.225
    // and 0.015 there.
    EXPECT_EQ (singleEndedSupplyFactor, 0.5);
    // Together with trimScale and the usual 20 for dB, these weights give the log10 factors of the
    // level trim: 0.4 x 0.5 x 20 = 4 for push-pull and 0.95 x 0.5 x 20 = 9.5 for single-ended.
    EXPECT_EQ (trimWeightPushPull, 0.4);
    EXPECT_EQ (trimWeightSingleEnded, 0.95);
    EXPECT_EQ (classOffsetPushPull, 3.0);
    EXPECT_EQ (classOffsetSingleEnded, 1.5);
    // Sag depth is divided by this, so the deepest supply, 0.45, becomes a reference of 0.5.
    EXPECT_EQ (sagNormaliser, 0.9);
    EXPECT_EQ (trimScale, 0.5);
    EXPECT_EQ (sagDriveExponent, 0.3);

    struct Cell { int row; double trim; };
    const Cell cells[] { { 0, -1.84 }, { 1, 0.14 }, { 3, 1.3 }, { 5, -3.45 }, { 8, -3.97 },
                         { 11, 1.83 }, { 12, -3.99 }, { 14, -1.9 }, { 15, -1.7 } };
    // Unlike the single-ended curves, this trim has one value per profile row, so the row number
    // indexes it directly.
    for (const auto& c : cells)
        EXPECT_EQ (rowTrim[c.row], c.trim) << "row " << c.row;
}

TEST (VoicingTables, VolumeCurves)
{
    EXPECT_EQ (knobGrid, (KnobCurve { 0, 1, 2.5, 5, 7.5, 9, 10 }));
    // Both volume curves are 0 at index 3, which is knob 5, so a centred volume changes neither
    // drive nor makeup.
    EXPECT_EQ (driveCurve, (KnobCurve { -46.58, -41, -9.64, 0, 9.05, 14.64, 18.16 }));
    EXPECT_EQ (makeupCurve, (KnobCurve { -1.67, 17.96, 2.77, 0, -2.14, -3.55, -4.4 }));

    // First, a middle and the last point of every single-ended trim curve (tube * 2 + triode).
    struct Cell { int curve; double first; int middle; double middleValue; double last; };
    const Cell cells[] {
        { 0, 0.98, 4, -1.85, -3.81 },
        { 1, 0.91, 5, -2.84, -3.55 },
        { 2, 1.03, 1, 0.82, -5.99 },
        { 3, 1.59, 2, 0.83, -5.99 },
        { 4, 0.54, 5, -3.68, -4.99 },
        { 5, 1.46, 4, -3.14, -6.17 },
        { 6, 1.07, 1, 0.85, -4.47 },
        { 7, 0.94, 2, 0.48, -3.61 },
    };

    for (const auto& c : cells)
    {
        const auto& curve = singleEndedTrimCurves[c.curve];
        EXPECT_EQ (curve[0], c.first) << "curve " << c.curve;
        EXPECT_EQ (curve[c.middle], c.middleValue) << "curve " << c.curve;
        // Every single-ended curve passes through 0 at knob 5 too, so the trim at centred volume
        // comes from the row, class and supply alone.
        EXPECT_EQ (curve[3], 0.0) << "curve " << c.curve;
        EXPECT_EQ (curve[6], c.last) << "curve " << c.curve;
    }
}

TEST (VoicingTables, OutputTransformerAndEvenHarmonicConstants)
{
    // These eight-entry arrays are indexed by tube x 2 + singleEnded, not by triode as the trim
    // curves are. Row 6 (tube 1, single-ended) reads index 3: 160, 12 and 9000.
    EXPECT_EQ (ironLowCornerBase, (std::array<float, 8> { 120, 150, 130, 160, 160, 200, 100, 130 }));
    EXPECT_EQ (ironDrive, (std::array<float, 8> { 7, 6, 7.5f, 12, 6.5f, 10.5f, 8.5f, 8 }));
    EXPECT_EQ (ironHighCornerBase, (std::array<float, 8> { 12000, 9000, 11000, 9000, 10000, 8000, 14000, 10000 }));
    // The scales are indexed by iron size and multiply the base corners. The last two sizes share
    // their scales, so they differ only in whether the iron is applied.
    EXPECT_EQ (ironLowCornerScale, (std::array<float, 4> { 2, 1, 0.5f, 0.5f }));
    EXPECT_EQ (ironHighCornerScale, (std::array<float, 4> { 0.6f, 1, 1.7f, 1.7f }));

    EXPECT_EQ (evenReferenceFrequency, 1000.0);
    EXPECT_EQ (evenTargetPushPullDb, -50.0);
    EXPECT_EQ (evenTargetSingleEndedDb, -30.0);
    // 4 / (3 pi), about 0.4244, is the second-harmonic amplitude of a full-wave rectified unit
    // sine. Dividing a target level by it gives the amount of the even term.
    EXPECT_NEAR (evenNormaliser, 4.0 / (3.0 * 3.14159265358979323846), 1e-16);
    EXPECT_EQ (evenLimit, 0.95);
    EXPECT_EQ (crossoverScale, 0.05);
    EXPECT_EQ (secondShelfQ, 0.70710678);
}

} // namespace

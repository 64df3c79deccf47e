/*
 * Checks how one set of panel settings becomes the numbers the engine runs on. makeGainStaging
 * yields the gains, split bells, tight filters and level trim, while makeModelVoicing yields the
 * tube, transformer, supply and harmonic values; both start from the profile row that the tube,
 * class and triode settings select. Each test starts from a known row, changes one or a few
 * settings and compares against figures worked out from the tables, including NaN and out-of-range
 * input.
 */
#include "engine/Voicing.h"

#include "engine/VoicingTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
// In dB and Hz alike; the expected figures are written to about four decimals, so an exact match
// cannot be asked for.
constexpr double tolerance = 1e-3;

// Row 0 (6L6 push-pull pentode), every knob in the middle, supply M, iron XL.
gstk::EngineSettings row0()
{
    // Tests overwrite only the settings they examine, so the rest stay as EngineSettings defaults
    // them.
    gstk::EngineSettings s;
    s.tube = 0;
    s.singleEnded = false;
    s.triode = false;
    s.supply = 1;
    s.iron = 3;
    return s;
}

gstk::EngineSettings settingsForRow (int row)
{
    gstk::EngineSettings s = row0();
    // The inverse of the row numbering: row 11 splits into tube 2, single-ended (11 / 2 = 5, odd)
    // and triode (11 is odd).
    s.tube = row / 4;
    s.singleEnded = (row / 2) % 2 == 1;
    s.triode = row % 2 == 1;
    return s;
}

TEST (Voicing, VolumeFloorMapsTheLowerHalfOfTheKnob)
{
    // 20 log10 of row 0's input scale 1.4707, which the output undoes.
    const double inputScaleDb = 3.3504818;
    struct Case { float volume; double driveDb; double makeupDb; };
    // Below 5 the knob is read at 3 + volume x 2 / 5, so 2.5 is read at 4. From 5 upward it is
    // read as it stands, which keeps the two halves joined at 5.
    const Case cases[] {
        { 0.0f, -6.7258, 1.8742 },   // read at 3
        { 2.5f, -3.0798, 0.8090 },   // read at 4
        { 5.0f, 0.0, 0.0 },
        { 10.0f, 18.16, -4.4 },
        { nan, 0.0, 0.0 },           // counts as 5
        { -2.0f, -6.7258, 1.8742 },
        { 14.0f, 18.16, -4.4 },
    };

    for (const auto& c : cases)
    {
        auto s = row0();
        s.volume = c.volume;
        const auto staging = gstk::makeGainStaging (s);
        EXPECT_NEAR (staging.driveDb, c.driveDb, tolerance) << "volume " << c.volume;
        // 1.068 is row 0's output trim. At volume 0 the sum is 1.068 + 1.8742 - 3.3505, about
        // -0.408 dB. Leaving out the input scale's share would make the rows differ in loudness by
        // their scale.
        EXPECT_NEAR (staging.outputDb, 1.068 + c.makeupDb - inputScaleDb, tolerance) << "volume " << c.volume;
    }
}

TEST (Voicing, PresenceSplitsItsBellBetweenInputAndOutput)
{
    struct Case { int tube; float contour; double totalDb; float frequency; float q; };
    // contour carries the presence knob. Tube 2 at 5 gives 5.5 x 0.5 = 2.75 dB in total, and tube
    // 1 at 10 reaches its top of 9 dB, split as 6.75 at the input and 2.25 at the output.
    const Case cases[] {
        { 0, 0.0f, 0.0, 3600.0f, 0.23f },
        { 0, 5.0f, 3.0, 3600.0f, 0.23f },
        { 0, 10.0f, 10.0, 3600.0f, 0.23f },
        { 0, nan, 0.0, 3600.0f, 0.23f },   // counts as 0
        { 1, 10.0f, 9.0, 3300.0f, 0.22f },
        { 2, 5.0f, 2.75, 3600.0f, 0.23f },
        { 3, 10.0f, 9.5, 3300.0f, 0.22f },
    };

    for (const auto& c : cases)
    {
        auto s = row0();
        s.tube = c.tube;
        s.contour = c.contour;
        const auto staging = gstk::makeGainStaging (s);
        EXPECT_NEAR (staging.presenceInGainDb, 0.75 * c.totalDb, tolerance) << "tube " << c.tube << ", presence " << c.contour;
        EXPECT_NEAR (staging.presenceOutGainDb, 0.25 * c.totalDb, tolerance) << "tube " << c.tube << ", presence " << c.contour;
        // Both halves share one frequency and Q, so their gains in dB add up to the whole bell.
        EXPECT_EQ (staging.presenceInFrequency, c.frequency);
        EXPECT_EQ (staging.presenceOutFrequency, c.frequency);
        EXPECT_EQ (staging.presenceInQ, c.q);
        EXPECT_EQ (staging.presenceOutQ, c.q);
    }
}

TEST (Voicing, DepthSplitsItsBellBetweenInputAndOutput)
{
    struct Case { float depth; double inDb; double outDb; };
    // At 5 the total is 12 x 0.5 = 6 dB, split 4 and 2; at 10 it is 18 dB, split 12 and 6. NaN
    // counts as the middle position here, unlike presence and tight, where it counts as 0.
    const Case cases[] { { 0.0f, 0.0, 0.0 }, { 5.0f, 4.0, 2.0 }, { 10.0f, 12.0, 6.0 }, { nan, 4.0, 2.0 } };

    for (const auto& c : cases)
    {
        auto s = row0();
        s.depth = c.depth;
        const auto staging = gstk::makeGainStaging (s);
        EXPECT_NEAR (staging.depthInGainDb, c.inDb, tolerance) << "depth " << c.depth;
        EXPECT_NEAR (staging.depthOutGainDb, c.outDb, tolerance) << "depth " << c.depth;
        EXPECT_EQ (staging.depthInFrequency, 100.0f);
        EXPECT_EQ (staging.depthOutFrequency, 100.0f);
        EXPECT_EQ (staging.depthInQ, 1.25f);
        EXPECT_EQ (staging.depthOutQ, 1.25f);
    }
}

TEST (Voicing, TightMovesTheCutAndTheBoost)
{
    struct Case { float tight; double shelf; double cut; double cutDb; double boost; double boostDb; };
    // At 5 the shelf is 33 x sqrt(10) = 104.36 Hz and the cut is sqrt(30 x 200) = 77.46 Hz. The
    // cut gain is -40 log10(77.46 / 30) = -16.48 dB. The boost sits at the geometric mean of 30
    // and the cut, 48.21 Hz, with half that gain and the opposite sign.
    const Case cases[] {
        { 0.0f, 33.0, 30.0, 0.0, 30.0, 0.0 },
        { 5.0f, 104.3551, 77.4597, -16.4778, 48.2057, 8.2391 },
        { 10.0f, 330.0, 325.0, -41.3905, 98.7421, 20.6952 },
        { nan, 33.0, 30.0, 0.0, 30.0, 0.0 },   // counts as 0
        { 20.0f, 330.0, 325.0, -41.3905, 98.7421, 20.6952 },
    };

    for (const auto& c : cases)
    {
        auto s = row0();
        s.tight = c.tight;
        const auto staging = gstk::makeGainStaging (s);
        EXPECT_NEAR (staging.tightFrequency, c.shelf, tolerance) << "tight " << c.tight;
        // The tight shelf's own gain stays 0 at all these knob positions; the gain changes appear
        // in the cut and boost pair.
        EXPECT_EQ (staging.tightGainDb, 0.0f);
        EXPECT_NEAR (staging.tightCutFrequency, c.cut, tolerance) << "tight " << c.tight;
        EXPECT_NEAR (staging.tightCutGainDb, c.cutDb, tolerance) << "tight " << c.tight;
        EXPECT_NEAR (staging.tightBoostFrequency, c.boost, tolerance) << "tight " << c.tight;
        EXPECT_NEAR (staging.tightBoostGainDb, c.boostDb, tolerance) << "tight " << c.tight;
    }
}

TEST (Voicing, LevelTrimFollowsSupplyClassAndTheUnmappedVolume)
{
    struct Case { int row; int supply; float volume; double trimDb; };
    // The terms are, in order, supply loss, row trim, class offset and, for single-ended rows, the
    // volume curve. The supply loss takes the sag depth plus half the ripple, so supply 0 on row 0
    // gives 1 - 0.45 - 0.015 = 0.535, and log10(0.535) x -4 = 1.0866.
    const Case cases[] {
        { 0, 1, 5.0f, 0.38764 - 1.84 + 3.0 },                   // log10(0.8) x -4
        { 0, 0, 5.0f, 1.08664 - 1.84 + 3.0 },                   // log10(1 - 0.45 - 0.015) x -4
        { 0, 3, 0.0f, 0.05292 - 1.84 + 3.0 },                   // log10(0.97) x -4, volume has no say
        { 2, 1, 0.0f, 0.43469 - 0.35 + 1.5 + 0.98 },            // single-ended curve read at 0, not 3
        { 2, 1, 10.0f, 0.43469 - 0.35 + 1.5 - 3.81 },
        { 15, 0, 5.0f, 1.09177 - 1.7 + 1.5 + 0.0 },             // log10(1 - 0.225 - 0.0075) x -9.5
    };

    for (const auto& c : cases)
    {
        auto s = settingsForRow (c.row);
        s.supply = c.supply;
        s.volume = c.volume;
        // The volume floor must not be applied before this trim: read at 3, volume 0 on row 2
        // would miss the curve's first point, 0.98.
        EXPECT_NEAR (gstk::makeGainStaging (s).levelTrimDb, c.trimDb, tolerance)
            << "row " << c.row << ", supply " << c.supply << ", volume " << c.volume;
    }
}

TEST (Voicing, StagingCopiesTheRowsFilters)
{
    for (int row = 0; row < 16; ++row)
    {
        const auto& profile = gstk::voicing::tubeProfiles[row];
        const auto staging = gstk::makeGainStaging (settingsForRow (row));
        EXPECT_EQ (staging.singleEnded, profile.singleEnded) << "row " << row;
        // Exact equality holds because these filters are passed through from the profile
        // unchanged.
        EXPECT_EQ (staging.inputShelfFrequency, profile.inputShelfFrequency) << "row " << row;
        EXPECT_EQ (staging.inputShelfGainDb, 0.0f) << "row " << row;
        EXPECT_EQ (staging.inputShelfQ, 0.0f) << "row " << row;
        EXPECT_EQ (staging.lowShelfFrequency, profile.lowShelfFrequency) << "row " << row;
        EXPECT_EQ (staging.lowShelfGainDb, profile.lowShelfGainDb) << "row " << row;
        EXPECT_EQ (staging.lowShelfQ, profile.lowShelfQ) << "row " << row;

        // The remaining filters travel through makeModelVoicing, so a row's profile is spread over
        // both results. A field added to the profile needs its own check in one half or the other.
        const auto voicing = gstk::makeModelVoicing (settingsForRow (row));
        EXPECT_EQ (voicing.inputScale, profile.inputScale) << "row " << row;
        EXPECT_EQ (voicing.bellFrequency, profile.bellFrequency) << "row " << row;
        EXPECT_EQ (voicing.bellGainDb, profile.bellGainDb) << "row " << row;
        EXPECT_EQ (voicing.bellQ, profile.bellQ) << "row " << row;
        EXPECT_EQ (voicing.secondShelfFrequency, profile.secondShelfFrequency) << "row " << row;
        EXPECT_EQ (voicing.secondShelfGainDb, profile.secondShelfGainDb) << "row " << row;
        EXPECT_EQ (voicing.highPeakFrequency, profile.highPeakFrequency) << "row " << row;
        EXPECT_EQ (voicing.highPeakGainDb, profile.highPeakGainDb) << "row " << row;
        EXPECT_EQ (voicing.highPeakQ, profile.highPeakQ) << "row " << row;
        EXPECT_EQ (voicing.blockingAttackMs, profile.blockingAttackMs) << "row " << row;
        EXPECT_EQ (voicing.blockingReleaseMs, profile.blockingReleaseMs) << "row " << row;
        EXPECT_EQ (voicing.couplingFrequency, profile.couplingFrequency) << "row " << row;
    }
}

TEST (Voicing, OutOfRangeTubeSupplyAndIronClamp)
{
    auto s = row0();
    s.tube = 7;
    s.triode = true;
    // Tube 7 is limited to 3 while the triode flag is kept, so the lookup lands on row 3 x 4 + 1 =
    // 13.
    EXPECT_EQ (gstk::tubeProfileFor (s).tube, 3);
    EXPECT_EQ (gstk::makeModelVoicing (s).inputScale, 1.4669f);  // KT88 push-pull triode

    // triode is still true from above, so tube -1 selects row 1 and not row 0.
    s.tube = -1;
    EXPECT_EQ (gstk::makeModelVoicing (s).inputScale, 1.466f);   // 6L6 push-pull triode

    s = row0();
    s.supply = 9;
    // Supply 9 is limited to 3, whose depth is 0.03; supply -4 below is limited to 0, giving 0.45
    // / 0.9 = 0.5.
    EXPECT_NEAR (gstk::makeModelVoicing (s).sagDepthReference, 0.03 / 0.9, 1e-7);
    s.supply = -4;
    EXPECT_NEAR (gstk::makeModelVoicing (s).sagDepthReference, 0.5, 1e-7);

    s = row0();
    s.iron = 12;
    // Iron 12 is limited to 3, which switches the iron off although its corner is still filled in
    // as 120 x 0.5 = 60 Hz.
    EXPECT_EQ (gstk::makeGainStaging (s).ironAmount, 0.0f);
    EXPECT_EQ (gstk::makeModelVoicing (s).ironLowFrequency, 60.0f);
    s.iron = -3;
    EXPECT_EQ (gstk::makeModelVoicing (s).ironLowFrequency, 240.0f);
}

TEST (Voicing, IronSizeSetsTheTransformerCorners)
{
    struct Case { int row; int iron; float low; float drive; float high; float amount; };
    // Corners are base times size scale. Row 15 with iron 0 gives 130 x 2 = 260 Hz and 10000 x 0.6
    // = 6000 Hz. The drive does not depend on iron size.
    const Case cases[] {
        { 0, 0, 240.0f, 7.0f, 7200.0f, 1.0f },
        { 0, 1, 120.0f, 7.0f, 12000.0f, 1.0f },
        { 0, 2, 60.0f, 7.0f, 20400.0f, 1.0f },
        { 0, 3, 60.0f, 7.0f, 20400.0f, 0.0f },    // XL: same corners as L, but no iron
        { 6, 1, 160.0f, 12.0f, 9000.0f, 1.0f },   // EL34 single-ended
        { 15, 0, 260.0f, 8.0f, 6000.0f, 1.0f },   // KT88 single-ended
    };

    for (const auto& c : cases)
    {
        auto s = settingsForRow (c.row);
        s.iron = c.iron;
        const auto voicing = gstk::makeModelVoicing (s);
        EXPECT_FLOAT_EQ (voicing.ironLowFrequency, c.low) << "row " << c.row << ", iron " << c.iron;
        EXPECT_EQ (voicing.ironDrive, c.drive) << "row " << c.row << ", iron " << c.iron;
        EXPECT_FLOAT_EQ (voicing.ironHighFrequency, c.high) << "row " << c.row << ", iron " << c.iron;
        EXPECT_EQ (gstk::makeGainStaging (s).ironAmount, c.amount) << "row " << c.row << ", iron " << c.iron;
    }
}

TEST (Voicing, SupplySizeSetsSagAndRippleHalvedForOneTube)
{
    struct Case { int row; int supply; double sag; double ripple; float attack; float release; };
    // Row 11 is single-ended, so supply 2 gives 0.1 x 0.5 / 0.9, about 0.056. The attack and
    // release times are not halved with the depth.
    const Case cases[] {
        { 0, 0, 0.5, 0.03, 50.0f, 500.0f },
        { 2, 0, 0.25, 0.015, 50.0f, 500.0f },
        { 0, 1, 0.2 / 0.9, 0.0, 50.0f, 150.0f },
        { 11, 2, 0.05 / 0.9, 0.0, 60.0f, 180.0f },
        { 12, 3, 0.03 / 0.9, 0.0, 65.0f, 195.0f },
    };

    for (const auto& c : cases)
    {
        auto s = settingsForRow (c.row);
        s.supply = c.supply;
        const auto voicing = gstk::makeModelVoicing (s);
        EXPECT_NEAR (voicing.sagDepthReference, c.sag, 1e-7) << "row " << c.row << ", supply " << c.supply;
        EXPECT_NEAR (voicing.rippleDepth, c.ripple, 1e-7) << "row " << c.row << ", supply " << c.supply;
        EXPECT_EQ (voicing.sagAttackMs, c.attack);
        EXPECT_EQ (voicing.sagReleaseMs, c.release);
        EXPECT_EQ (voicing.rippleFrequency, 100.0f);
        EXPECT_EQ (voicing.sagDriveExponent, 0.3f);
    }
}

TEST (Voicing, SingleEndedRowsHaveNoBlockingAndNoCrossover)
{
    for (int row = 0; row < 16; ++row)
    {
        const auto& profile = gstk::voicing::tubeProfiles[row];

        // The values cover off, a fraction, the limit, beyond the limit and NaN, for every row.
        for (const float blocking : { 0.0f, 0.5f, 1.0f, 3.0f, nan })
        {
            auto s = settingsForRow (row);
            s.blocking = blocking;
            const auto voicing = gstk::makeModelVoicing (s);

            if (profile.singleEnded)
            {
                EXPECT_EQ (voicing.blockingAmount, 0.0f) << "row " << row;
                EXPECT_EQ (voicing.crossoverDepth, 0.0f) << "row " << row << ", blocking " << blocking;
                // The remaining checks apply to push-pull rows only.
                continue;
            }

            // NaN is tested first because std::fmin returns its other argument when one is NaN,
            // which would turn a NaN into full blocking.
            const double b = std::isnan (blocking) ? 0.0 : std::fmin (blocking, 1.0f);
            // The knob does not scale this amount; it shapes only the crossover depth, 0.05 x b
            // squared, so 0.5 gives 0.0125 and 3 is limited to 0.05.
            EXPECT_EQ (voicing.blockingAmount, profile.blockingAmount) << "row " << row;
            EXPECT_FLOAT_EQ (voicing.crossoverDepth, static_cast<float> (0.05 * b * b)) << "row " << row << ", blocking " << blocking;
        }
    }
}

TEST (Voicing, EvenHarmonicsAreScaledToTheirTargetLevel)
{
    struct Case { int row; float even; double expected; double tolerance; };
    // For row 0 the value is 10^(-50 / 20) / 0.42441 / 1.00195 = 0.0074364: target level, divided
    // by the rectifier's harmonic and by the row's response at 2 kHz relative to 1 kHz. The knob
    // then scales it linearly, so 0.5 gives half. The last two cases allow no tolerance, since
    // they must be exactly 0.
    const Case cases[] {
        { 0, 1.0f, 0.0074364, 1e-6 },     // -50 dB, response ratio about 1.002
        { 2, 1.0f, 0.0744688, 1e-6 },     // -30 dB, ratio about 1.0005
        { 0, 0.5f, 0.0037182, 1e-6 },
        { 0, 2.0f, 0.0074364, 1e-6 },     // clamped to 1
        { 8, 1.0f, 0.0096614, 1e-6 },     // a row whose response drops toward 2 kHz
        { 15, 1.0f, 0.0883577, 1e-6 },
        { 0, -1.0f, 0.0, 0.0 },
        { 0, nan, 0.0, 0.0 },
    };

    for (const auto& c : cases)
    {
        auto s = settingsForRow (c.row);
        s.evenHarmonics = c.even;
        EXPECT_NEAR (gstk::makeModelVoicing (s).evenHarmonics, c.expected, c.tolerance) << "row " << c.row << ", even " << c.even;
    }

    for (int row = 0; row < 16; ++row)
    {
        auto s = settingsForRow (row);
        s.evenHarmonics = 0.0f;
        EXPECT_EQ (gstk::makeModelVoicing (s).evenHarmonics, 0.0f) << "row " << row;

        s.evenHarmonics = 1.0f;
        const float full = gstk::makeModelVoicing (s).evenHarmonics;
        EXPECT_GT (full, 0.0f) << "row " << row;
        // 0.95 is evenLimit, and at full setting every row stays strictly under it, so the scaling
        // is not being cut off by the limit.
        EXPECT_LT (full, 0.95f) << "row " << row;
    }
}

TEST (Voicing, ResponseRatioOfTheEvenTermComesFromTheRowsFit)
{
    struct Case { int row; double ratio; };
    const Case cases[] { { 0, 1.0019536 }, { 2, 1.0005447 }, { 5, 0.9476050 }, { 9, 0.7448589 }, { 13, 0.8275776 } };

    for (const auto& c : cases)
    {
        const auto& profile = gstk::voicing::tubeProfiles[c.row];
        // 2000 Hz is the second harmonic of the 1000 Hz reference. A ratio below 1, such as 0.745
        // for row 9, means the row weakens that harmonic, so the even term has to be raised to
        // reach the same target.
        EXPECT_NEAR (profile.responseAt (2000.0) / profile.responseAt (1000.0), c.ratio, 1e-6) << "row " << c.row;
    }
}

} // namespace

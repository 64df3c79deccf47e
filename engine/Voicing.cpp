/*
 * Turns knob and switch settings into gain, filter and model parameters, keeping no state between
 * calls. Tube, class and mode pick one of sixteen fitted rows. makeGainStaging combines that row
 * with the volume, tight, contour, depth, supply and iron settings, while makeModelVoicing lets
 * voicingFromProfile scale the row and then adds the supply and transformer values. The level trim
 * in the first makes up for the sag set in the second, so both results should come from the same
 * settings.
 */
#include "engine/Voicing.h"

#include "engine/VoicingMath.h"
#include "engine/VoicingTables.h"

#include <algorithm>
#include <cmath>

namespace gstk
{

using namespace voicing;

namespace
{
    int profileRow (const EngineSettings& settings) noexcept
    {
        // Four rows per tube: class adds 2, mode adds 1. Tube 3, single-ended, triode gives 12 + 2
        // + 1 = 15, the last row. rowTrim uses the same index, so both tables must keep this
        // order.
        return clampedIndex (settings.tube) * 4 + (settings.singleEnded ? 2 : 0) + (settings.triode ? 1 : 0);
    }

    // The tight knob as a fraction 0..1; not finite reads as 0 (no tightening).
    double tightFraction (float tight) noexcept
    {
        return std::isfinite (tight) ? std::clamp (static_cast<double> (tight), 0.0, 10.0) / 10.0 : 0.0;
    }

    // The lower half of the volume knob maps onto the floor..5, so the curves are never read below
    // the floor; the result is rounded to float like a stored knob value.
    double remappedVolume (float volume) noexcept
    {
        const double v = sanitizeKnob (volume);
        // Both branches meet at 5, so the knob has no jump there; 0 reads as volumeFloor and 2.5
        // as halfway between the floor and 5.
        return static_cast<float> (v < 5.0 ? volumeFloor + (5.0 - volumeFloor) * v / 5.0 : v);
    }

    // Cut corner of the tight control: log-linear from tightLow to the geometric middle, then a
    // parabola in the logarithm up to tightTop, with a continuous slope.
    double tightCutCorner (double t) noexcept
    {
        if (t <= 0.5)
            return tightLow * std::pow (tightHigh / tightLow, t);

        const double l = std::log (tightHigh / tightLow);
        const double middle = tightLow * std::sqrt (tightHigh / tightLow);
        const double past = t - 0.5;
        // At t = 0.5 past is 0, which gives the middle with log slope l, the same as the first
        // half. At t = 1 the squared term's factor is 1 and the l / 2 parts cancel, leaving
        // exactly tightTop.
        return middle * std::exp (4.0 * past * past * (std::log (tightTop / middle) - l / 2.0) + past * l);
    }

    // Makes up part of the level a sagging supply loses (more for one tube), plus the row's own
    // trim and the class offset.
    double levelTrim (int row, const TubeProfile& profile, int supply, float volume) noexcept
    {
        const bool singleEnded = profile.singleEnded;
        const double k = singleEnded ? singleEndedSupplyFactor : 1.0;
        const double weight = singleEnded ? trimWeightSingleEnded : trimWeightPushPull;
        // The logarithm takes the share of supply voltage left after sag and half the ripple, and
        // needs it above zero. A loss of 0.1 with k = 1 and no ripple is 20 * log10(0.9), about
        // -0.92 dB; the minus before trimScale turns it into a boost, scaled by the class weight.
        double trim = std::log10 (1.0 - k * sagDepth[supply] - 0.5 * k * ripple[supply]) * (weight * -trimScale * 20.0)
                    + rowTrim[row]
                    + (singleEnded ? classOffsetSingleEnded : classOffsetPushPull);

        // The single-ended curve reads the knob as it stands, without the volume floor.
        if (singleEnded)
            trim += interpolateCurve (sanitizeKnob (volume), singleEndedTrimCurves[profile.tube * 2 + (profile.triode ? 1 : 0)]);

        return trim;
    }
}

const TubeProfile& tubeProfileFor (const EngineSettings& settings) noexcept
{
    return tubeProfiles[profileRow (settings)];
}

GainStaging makeGainStaging (const EngineSettings& settings) noexcept
{
    const int row = profileRow (settings);
    const TubeProfile& profile = tubeProfiles[row];
    const int tube = profile.tube;
    const double t = tightFraction (settings.tight);
    const double volume = remappedVolume (settings.volume);

    GainStaging staging;
    staging.driveDb = static_cast<float> (interpolateCurve (volume, driveCurve));
    // Subtracting the input scale in dB cancels the gain it adds ahead of the stage: a scale of 2
    // takes 6.02 dB off here. The scale must be positive for the logarithm.
    staging.outputDb = static_cast<float> (profile.outputTrimDb + interpolateCurve (volume, makeupCurve)
                                           - 20.0 * std::log10 (static_cast<double> (profile.inputScale)));
    staging.singleEnded = profile.singleEnded;
    staging.ironAmount = clampedIndex (settings.iron) == 3 ? 0.0f : 1.0f;

    staging.inputShelfFrequency = profile.inputShelfFrequency;
    staging.inputShelfGainDb = profile.inputShelfGainDb;
    staging.inputShelfQ = profile.inputShelfQ;
    // One decade over the knob's travel: 33 Hz at 0, about 104 Hz at 5 and 330 Hz at 10.
    staging.tightFrequency = static_cast<float> (33.0 * std::pow (10.0, t));
    staging.tightGainDb = 0.0f;
    staging.lowShelfFrequency = profile.lowShelfFrequency;
    staging.lowShelfGainDb = profile.lowShelfGainDb;
    staging.lowShelfQ = profile.lowShelfQ;

    // The gain is shared between an input and an output bell of equal frequency and Q. The shares
    // add up to the full value in dB, so presenceSplit moves the boost around the stage without
    // changing its total at the centre.
    const double presence = shapedCurve (knobFraction (settings.contour), presenceSlope[tube], presenceTop[tube]);
    staging.presenceOutFrequency = static_cast<float> (presenceBellFrequency[tube]);
    staging.presenceOutGainDb = static_cast<float> ((1.0 - presenceSplit) * presence);
    staging.presenceOutQ = static_cast<float> (presenceBellQ[tube]);
    staging.presenceInFrequency = staging.presenceOutFrequency;
    staging.presenceInGainDb = static_cast<float> (presenceSplit * presence);
    staging.presenceInQ = staging.presenceOutQ;

    staging.levelTrimDb = static_cast<float> (levelTrim (row, profile, clampedIndex (settings.supply),
                                                         settings.volume));

    // Split in the same way as presence, except that depthSplit is one pair of curve constants for
    // every tube.
    const double depth = shapedCurve (sanitizeKnob (settings.depth) / 10.0, depthSlope, depthTop);
    staging.depthInFrequency = static_cast<float> (depthBellFrequency);
    staging.depthInGainDb = static_cast<float> (depthSplit * depth);
    staging.depthInQ = static_cast<float> (depthBellQ);
    staging.depthOutFrequency = staging.depthInFrequency;
    staging.depthOutGainDb = static_cast<float> ((1.0 - depthSplit) * depth);
    staging.depthOutQ = staging.depthInQ;

    const double cut = tightCutCorner (t);
    // The cut grows by 40 dB per decade that the corner rises above tightLow. A corner one octave
    // up is 0.301 decades, giving -12.04 dB, with the boost placed at the geometric mean, 1.414
    // times tightLow. At t = 0 the corner equals tightLow and both gains are plain 0.
    const double cutDecades = std::log10 (cut / tightLow);
    staging.tightCutFrequency = static_cast<float> (cut);
    staging.tightCutGainDb = t > 0.0 ? static_cast<float> (-40.0 * cutDecades) : 0.0f;
    staging.tightBoostFrequency = static_cast<float> (std::sqrt (tightLow * cut));
    staging.tightBoostGainDb = t > 0.0 ? static_cast<float> (tightBoostRatio * 40.0 * cutDecades) : 0.0f;

    return staging;
}

// Works from a row alone, without settings. Supply and iron fields keep their ModelVoicing
// defaults here, as do evenHarmonics and crossoverDepth when their amount is zero or not finite.
ModelVoicing voicingFromProfile (const TubeProfile& row, float evenHarmonics, float blocking) noexcept
{
    ModelVoicing result;
    result.inputScale = row.inputScale;
    result.bellFrequency = row.bellFrequency;
    result.bellGainDb = row.bellGainDb;
    result.bellQ = row.bellQ;
    result.secondShelfFrequency = row.secondShelfFrequency;
    result.secondShelfGainDb = row.secondShelfGainDb;
    result.highPeakFrequency = row.highPeakFrequency;
    result.highPeakGainDb = row.highPeakGainDb;
    result.highPeakQ = row.highPeakQ;
    result.blockingAmount = row.singleEnded ? 0.0f : row.blockingAmount;
    result.blockingAttackMs = row.blockingAttackMs;
    result.blockingReleaseMs = row.blockingReleaseMs;
    result.couplingFrequency = row.couplingFrequency;

    // The even term is scaled to a fixed second-harmonic level at the reference frequency, less what
    // the configuration's own response already lifts the second harmonic by.
    if (std::isfinite (evenHarmonics))
    {
        const double amount = std::clamp (static_cast<double> (evenHarmonics), 0.0, 1.0);

        if (amount > 0.0)
        {
            // How much stronger the row's response is at the second harmonic than at the
            // fundamental. Dividing by it below evens out the rows: with a target of -20 dB and a
            // lift of 2, the term is 0.1 / 2 = 0.05 before amount and normaliser. evenLimit caps
            // rows whose lift is very small.
            const double lift = row.responseAt (2.0 * evenReferenceFrequency) / row.responseAt (evenReferenceFrequency);

            if (lift > 0.0)
            {
                const double levelDb = row.singleEnded ? evenTargetSingleEndedDb : evenTargetPushPullDb;
                result.evenHarmonics = static_cast<float> (
                    std::min (evenLimit, std::pow (10.0, levelDb / 20.0) / lift * amount / evenNormaliser));
            }
        }
    }

    // A single tube has no crossover between two halves.
    if (std::isfinite (blocking))
    {
        const double b = std::clamp (static_cast<double> (blocking), 0.0, 1.0);

        // Squaring gives fine control at the low end: half the amount yields a quarter of
        // crossoverScale.
        if (! row.singleEnded && b > 0.0)
            result.crossoverDepth = static_cast<float> (crossoverScale * b * b);
    }

    return result;
}

ModelVoicing makeModelVoicing (const EngineSettings& settings) noexcept
{
    const TubeProfile& row = tubeProfileFor (settings);
    ModelVoicing result = voicingFromProfile (row, settings.evenHarmonics, settings.blocking);

    const int supply = clampedIndex (settings.supply);
    // Must stay the same factor as in levelTrim, or the make-up gain would no longer match the sag
    // and ripple set here.
    const double k = row.singleEnded ? singleEndedSupplyFactor : 1.0;
    result.sagAttackMs = static_cast<float> (sagAttackMs[supply]);
    result.sagReleaseMs = static_cast<float> (sagReleaseMs[supply]);
    result.sagDepthReference = static_cast<float> (sagDepth[supply] * k / sagNormaliser);
    result.rippleDepth = static_cast<float> (ripple[supply] * k);
    result.rippleFrequency = static_cast<float> (rippleFrequency);
    result.sagDriveExponent = static_cast<float> (sagDriveExponent);

    const int iron = clampedIndex (settings.iron);
    // Two transformers per tube, push-pull first: tube 2 single-ended gives 5. The iron choice
    // only scales the two corners; the drive depends on the transformer alone.
    const int transformer = row.tube * 2 + (row.singleEnded ? 1 : 0);
    result.ironLowFrequency = ironLowCornerScale[iron] * ironLowCornerBase[transformer];
    result.ironDrive = ironDrive[transformer];
    result.ironHighFrequency = ironHighCornerScale[iron] * ironHighCornerBase[transformer];

    return result;
}

} // namespace gstk

/*
 * Evaluates a row's fitted response at one frequency by multiplying the linear magnitudes of its
 * sections, as for filters in series.
 */
#include "engine/TubeProfile.h"

#include "engine/VoicingMath.h"
#include "engine/VoicingTables.h"

#include <cmath>

namespace gstk
{

namespace
{
    // The usual audio-EQ peaking filter's magnitude, with A = 10^(gain / 40).
    double bellMagnitude (double f, double centre, double gainDb, double q) noexcept
    {
        const double a = std::pow (10.0, gainDb / 40.0);
        const double ratio = f / centre;
        const double g = ratio * ratio;
        // At the centre g is 1, the (1 - g) terms vanish and a * a remains, which is 10^(gain /
        // 20): 6 dB gives about 1.995.
        return std::sqrt ((g * a * a / (q * q) + (1.0 - g) * (1.0 - g))
                          / (g / (a * a * q * q) + (1.0 - g) * (1.0 - g)));
    }
}

double TubeProfile::responseAt (double frequency) const noexcept
{
    double magnitude = shelfMagnitude (frequency, lowShelfFrequency, lowShelfGainDb, lowShelfQ);

    // A section at 0 dB has magnitude 1, so skipping it changes nothing and keeps its frequency
    // and Q out of the divisions.
    if (secondShelfGainDb != 0.0f)
        magnitude *= shelfMagnitude (frequency, secondShelfFrequency, secondShelfGainDb, voicing::secondShelfQ);

    if (bellGainDb != 0.0f)
        magnitude *= bellMagnitude (frequency, bellFrequency, bellGainDb, bellQ);

    if (highPeakGainDb != 0.0f)
        magnitude *= peakMagnitude (frequency, highPeakFrequency, highPeakGainDb, highPeakQ);

    return magnitude;
}

} // namespace gstk

#pragma once

namespace gstk
{

// One fitted description of a tube configuration (tube, class and mode): its input level and shelf,
// output trim, a response made of two low shelves, a bell and a high peak, the blocking amount and
// time constants, and the corner of its coupling network. The sixteen rows live in VoicingTables.h.
struct TubeProfile
{
    int tube;                   // 0 6L6, 1 EL34, 2 EL84, 3 KT88
    bool singleEnded;
    bool triode;
    float inputScale;
    float inputShelfFrequency;  // Hz
    float inputShelfGainDb;
    float inputShelfQ;
    float outputTrimDb;
    float lowShelfFrequency;    // Hz
    float lowShelfGainDb;
    float lowShelfQ;
    float secondShelfFrequency; // Hz, Q fixed at 1/sqrt(2)
    float secondShelfGainDb;
    float bellFrequency;        // Hz
    float bellGainDb;
    float bellQ;
    float highPeakFrequency;    // Hz
    float highPeakGainDb;
    float highPeakQ;
    float blockingAmount;
    float blockingAttackMs;
    float blockingReleaseMs;
    float couplingFrequency;    // Hz

    // Magnitude (linear) of the row's fitted response at a frequency in Hz.
    double responseAt (double frequency) const noexcept;
};

} // namespace gstk

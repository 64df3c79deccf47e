#pragma once

// The fitted voicing data: tube profiles, control curves, supply and output-transformer tables.
// These numbers are the product's voicing; change them only together with a new fit.

#include "engine/TubeProfile.h"

#include <array>

namespace gstk::voicing
{

// Row = tube * 4 + singleEnded * 2 + triode.
inline constexpr std::array<TubeProfile, 16> tubeProfiles {{
    // tube, singleEnded, triode, inputScale, inputShelfFrequency, inputShelfGainDb, inputShelfQ,
    // outputTrimDb, lowShelfFrequency, lowShelfGainDb, lowShelfQ, secondShelfFrequency,
    // secondShelfGainDb, bellFrequency, bellGainDb, bellQ, highPeakFrequency, highPeakGainDb,
    // highPeakQ, blockingAmount, blockingAttackMs, blockingReleaseMs, couplingFrequency
    { 0, false, false, 1.4707f, 55.46f, 0.0f, 0.0f, 1.068f, 122.94f, 4.012f, 1.001f, 20.09f, 1.235f, 2083.69f, -0.122f, 0.2f, 19500.0f, 0.319f, 6.0f, 2.212f, 14.35f, 17.54f, 48.5f },
    { 0, false, true , 1.466f, 62.69f, 0.0f, 0.0f, -1.529f, 120.57f, 3.543f, 2.186f, 818.53f, -0.131f, 30.8f, 0.604f, 0.2f, 19500.0f, 0.585f, 6.0f, 2.21f, 14.27f, 17.49f, 12.1f },
    { 0, true , false, 1.5113f, 131.11f, 0.0f, 0.0f, -0.331f, 81.26f, 5.095f, 0.766f, 40.91f, 2.123f, 8000.0f, 0.0f, 0.2f, 19500.0f, 0.189f, 6.0f, 0.0f, 4.0f, 19.0f, 122.6f },
    { 0, true , true , 1.5099f, 43.25f, 0.0f, 0.0f, -2.785f, 65.44f, 10.0f, 1.633f, 20.0f, -11.667f, 59.11f, -2.572f, 2.408f, 19500.0f, 0.172f, 6.0f, 0.0f, 4.0f, 19.0f, 36.9f },
    { 1, false, false, 2.5702f, 330.65f, 0.0f, 0.0f, 6.411f, 106.23f, 4.949f, 1.989f, 52.89f, 3.204f, 109.36f, 3.175f, 0.2f, 19500.0f, 0.415f, 6.0f, 1.97f, 7.76f, 17.34f, 611.2f },
    { 1, false, true , 2.5437f, 145.19f, 0.0f, 0.0f, 3.183f, 100.28f, 6.4f, 1.672f, 446.75f, 2.476f, 753.33f, 0.4f, 1.255f, 6197.9f, -0.525f, 0.3f, 2.053f, 8.78f, 16.66f, 182.0f },
    { 1, true , false, 2.6312f, 540.66f, 0.0f, 0.0f, 3.886f, 82.6f, 1.898f, 1.691f, 309.96f, 11.371f, 25.0f, -6.513f, 5.0f, 19500.0f, 0.43f, 0.3f, 0.0f, 4.0f, 19.0f, 1057.8f },
    { 1, true , true , 2.6361f, 286.54f, 0.0f, 0.0f, 0.165f, 82.75f, 1.593f, 1.86f, 304.34f, 11.547f, 153.31f, -0.674f, 5.0f, 19500.0f, 0.4f, 0.3f, 0.0f, 4.0f, 19.0f, 549.5f },
    { 2, false, false, 3.0259f, 473.65f, 0.0f, 0.0f, 5.07f, 166.88f, 2.821f, 1.063f, 319.07f, -1.774f, 162.75f, 9.331f, 0.2f, 19500.0f, 1.131f, 0.3f, 1.959f, 6.61f, 17.37f, 864.2f },
    { 2, false, true , 2.9961f, 137.76f, 0.0f, 0.0f, 0.273f, 30.0f, 2.444f, 1.122f, 864.76f, 5.655f, 137.25f, 4.203f, 2.239f, 19500.0f, 0.612f, 6.0f, 2.043f, 7.98f, 16.48f, 247.4f },
    { 2, true , false, 3.1028f, 829.56f, 0.0f, 0.0f, 4.157f, 97.0f, 1.5f, 1.424f, 490.91f, 5.593f, 121.83f, 2.717f, 1.03f, 19500.0f, 0.212f, 0.3f, 0.0f, 4.0f, 19.0f, 1488.5f },
    { 2, true , true , 3.1169f, 509.92f, 0.0f, 0.0f, 0.572f, 286.51f, 10.0f, 0.281f, 30.73f, -10.788f, 1224.18f, -4.518f, 0.679f, 1500.0f, 2.124f, 1.004f, 0.0f, 4.0f, 19.0f, 751.9f },
    { 3, false, false, 1.4758f, 106.39f, 0.0f, 0.0f, -0.473f, 30.41f, 4.091f, 0.466f, 621.26f, 5.789f, 5664.57f, -6.254f, 0.642f, 10332.2f, 9.271f, 0.797f, 2.177f, 13.06f, 17.52f, 93.4f },
    { 3, false, true , 1.4669f, 56.88f, 0.0f, 0.0f, -2.909f, 31.01f, 1.944f, 0.469f, 625.69f, 5.507f, 6303.48f, -15.0f, 0.804f, 9168.1f, 18.068f, 2.117f, 2.15f, 11.77f, 17.68f, 14.4f },
    { 3, true , false, 1.5105f, 146.21f, 0.0f, 0.0f, -2.779f, 30.0f, 1.767f, 0.982f, 632.09f, 6.872f, 4891.63f, -2.037f, 0.682f, 19500.0f, 7.216f, 0.3f, 0.0f, 4.0f, 19.0f, 243.2f },
    { 3, true , true , 1.5109f, 64.85f, 0.0f, 0.0f, -4.357f, 619.74f, 5.803f, 0.789f, 49.91f, 0.314f, 5598.98f, -10.761f, 0.738f, 8376.9f, 14.135f, 1.514f, 0.0f, 4.0f, 19.0f, 61.8f },
}};

inline constexpr double secondShelfQ = 0.70710678;

// Presence, by tube (6L6, EL34, EL84, KT88).
inline constexpr std::array<double, 4> presenceBellFrequency { 3600.0, 3300.0, 3600.0, 3300.0 };
inline constexpr std::array<double, 4> presenceBellQ { 0.23, 0.22, 0.23, 0.22 };
inline constexpr std::array<double, 4> presenceSlope { 6.0, 5.0, 5.5, 5.5 };  // dB per unit of the knob fraction
inline constexpr std::array<double, 4> presenceTop { 10.0, 9.0, 9.5, 9.5 };   // dB at full turn
inline constexpr double presenceSplit = 0.75;  // share of the input-section bell

// Depth.
inline constexpr double depthBellFrequency = 100.0;
inline constexpr double depthBellQ = 1.25;
inline constexpr double depthSlope = 12.0;
inline constexpr double depthTop = 18.0;
inline constexpr double depthSplit = 0.6666667;  // share of the input-section bell

// Tight.
inline constexpr double tightLow = 30.0;
inline constexpr double tightHigh = 200.0;
inline constexpr double tightTop = 325.0;
inline constexpr double tightBoostRatio = 0.5;

// Power supply, by size (S, M, L, XL).
inline constexpr std::array<double, 4> sagDepth { 0.45, 0.2, 0.1, 0.03 };
inline constexpr std::array<double, 4> sagAttackMs { 50.0, 50.0, 60.0, 65.0 };
inline constexpr std::array<double, 4> sagReleaseMs { 500.0, 150.0, 180.0, 195.0 };
inline constexpr std::array<double, 4> ripple { 0.03, 0.0, 0.0, 0.0 };
inline constexpr double rippleFrequency = 100.0;
inline constexpr double singleEndedSupplyFactor = 0.5;
inline constexpr double sagNormaliser = 0.9;
inline constexpr double sagDriveExponent = 0.3;

// Level trim.
inline constexpr double trimWeightPushPull = 0.4;
inline constexpr double trimWeightSingleEnded = 0.95;
inline constexpr std::array<double, 16> rowTrim { -1.84, 0.14, -0.35, 1.3, -2.67, -3.45, -2.17, -2.51,
                                                  -3.97, -2.26, 1.68, 1.83, -3.99, -1.74, -1.9, -1.7 };
inline constexpr double classOffsetPushPull = 3.0;
inline constexpr double classOffsetSingleEnded = 1.5;
inline constexpr double trimScale = 0.5;

// The lower half of the volume knob is mapped onto volumeFloor..5.
inline constexpr double volumeFloor = 3.0;

// Volume curves in dB on the knob grid.
using KnobCurve = std::array<double, 7>;
inline constexpr KnobCurve knobGrid { 0.0, 1.0, 2.5, 5.0, 7.5, 9.0, 10.0 };
inline constexpr KnobCurve driveCurve { -46.58, -41.0, -9.64, 0.0, 9.05, 14.64, 18.16 };
inline constexpr KnobCurve makeupCurve { -1.67, 17.96, 2.77, 0.0, -2.14, -3.55, -4.4 };

// Single-ended level trim, indexed by tube * 2 + triode.
inline constexpr std::array<KnobCurve, 8> singleEndedTrimCurves {{
    { 0.98, 0.77, 0.5, 0.0, -1.85, -3.08, -3.81 },   // 6L6 pentode
    { 0.91, 0.72, 0.47, 0.0, -1.7, -2.84, -3.55 },   // 6L6 triode
    { 1.03, 0.82, 0.53, 0.0, -2.5, -4.7, -5.99 },    // EL34 pentode
    { 1.59, 1.27, 0.83, 0.0, -3.17, -5.04, -5.99 },  // EL34 triode
    { 0.54, 0.42, 0.27, 0.0, -1.71, -3.68, -4.99 },  // EL84 pentode
    { 1.46, 1.17, 0.78, 0.0, -3.14, -5.13, -6.17 },  // EL84 triode
    { 1.07, 0.85, 0.56, 0.0, -2.2, -3.64, -4.47 },   // KT88 pentode
    { 0.94, 0.74, 0.48, 0.0, -1.77, -2.93, -3.61 },  // KT88 triode
}};

// Output transformer, indexed by tube * 2 + singleEnded (6L6 PP, 6L6 SE, EL34 PP, ... KT88 SE);
// float because the corners are float products.
inline constexpr std::array<float, 8> ironLowCornerBase { 120.0f, 150.0f, 130.0f, 160.0f, 160.0f, 200.0f, 100.0f, 130.0f };
inline constexpr std::array<float, 8> ironDrive { 7.0f, 6.0f, 7.5f, 12.0f, 6.5f, 10.5f, 8.5f, 8.0f };
inline constexpr std::array<float, 8> ironHighCornerBase { 12000.0f, 9000.0f, 11000.0f, 9000.0f,
                                                           10000.0f, 8000.0f, 14000.0f, 10000.0f };
// By iron size (S, M, L, XL).
inline constexpr std::array<float, 4> ironLowCornerScale { 2.0f, 1.0f, 0.5f, 0.5f };
inline constexpr std::array<float, 4> ironHighCornerScale { 0.6f, 1.0f, 1.7f, 1.7f };

// Even harmonics and crossover.
inline constexpr double evenReferenceFrequency = 1000.0;
inline constexpr double evenTargetPushPullDb = -50.0;
inline constexpr double evenTargetSingleEndedDb = -30.0;
inline constexpr double evenNormaliser = 0.4244131815783876;  // 4 / (3 pi)
inline constexpr double evenLimit = 0.95;
inline constexpr double crossoverScale = 0.05;

} // namespace gstk::voicing

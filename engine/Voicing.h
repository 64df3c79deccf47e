#pragma once

#include "engine/EngineSettings.h"
#include "engine/TubeProfile.h"

namespace gstk
{

// Levels, the control-driven filters and the tube's fitted filters of one configuration; built once
// per segment and written into the model's targets. Frequencies in Hz, gains in dB.
struct GainStaging
{
    float driveDb = 0.0f;
    float outputDb = 0.0f;
    bool singleEnded = false;
    float ironAmount = 0.0f;
    float inputShelfFrequency = 0.0f;
    float inputShelfGainDb = 0.0f;
    float inputShelfQ = 0.0f;
    float tightFrequency = 0.0f;
    float tightGainDb = 0.0f;
    float lowShelfFrequency = 0.0f;
    float lowShelfGainDb = 0.0f;
    float lowShelfQ = 0.0f;
    float presenceOutFrequency = 0.0f;
    float presenceOutGainDb = 0.0f;
    float presenceOutQ = 0.0f;
    float levelTrimDb = 0.0f;
    float tightCutFrequency = 0.0f;
    float tightCutGainDb = 0.0f;
    float presenceInFrequency = 0.0f;
    float presenceInGainDb = 0.0f;
    float presenceInQ = 0.0f;
    float depthInFrequency = 0.0f;
    float depthInGainDb = 0.0f;
    float depthInQ = 0.0f;
    float tightBoostFrequency = 0.0f;
    float tightBoostGainDb = 0.0f;
    float depthOutFrequency = 0.0f;
    float depthOutGainDb = 0.0f;
    float depthOutQ = 0.0f;
};

// The power supply, output transformer, blocking, crossover and even-harmonic terms and the further
// fitted filters of one configuration. The defaults are the model's neutral voicing.
struct ModelVoicing
{
    float inputScale = 1.0f;
    float sagAttackMs = 8.0f;
    float sagReleaseMs = 150.0f;
    float sagDepthReference = 0.0f;
    float bellFrequency = 500.0f;
    float bellGainDb = 0.0f;
    float bellQ = 0.7f;
    float ironLowFrequency = 150.0f;
    float ironDrive = 1.8f;
    float ironHighFrequency = 0.0f;
    float secondShelfFrequency = 120.0f;
    float secondShelfGainDb = 0.0f;
    float highPeakFrequency = 3000.0f;
    float highPeakGainDb = 0.0f;
    float highPeakQ = 1.0f;
    float evenHarmonics = 0.0f;
    float blockingAmount = 0.0f;
    float blockingAttackMs = 4.0f;
    float blockingReleaseMs = 19.0f;
    float crossoverDepth = 0.0f;
    float couplingFrequency = 0.0f;
    float rippleDepth = 0.0f;
    float rippleFrequency = 100.0f;
    float sagDriveExponent = 0.0f;
};

// The profile row of the settings' tube, class and mode (tube clamped to the four tubes).
const TubeProfile& tubeProfileFor (const EngineSettings& settings) noexcept;

GainStaging makeGainStaging (const EngineSettings& settings) noexcept;

// The row's own terms: its columns, the even-harmonic amount (knob 0..1) and the crossover depth
// from the blocking knob (0..1).
ModelVoicing voicingFromProfile (const TubeProfile& row, float evenHarmonics, float blocking) noexcept;

ModelVoicing makeModelVoicing (const EngineSettings& settings) noexcept;

} // namespace gstk

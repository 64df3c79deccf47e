#pragma once

#include "engine/BlockingEnvelope.h"
#include "engine/ModelSvf.h"
#include "engine/Oversampler.h"
#include "engine/PowerStageShaper.h"
#include "engine/RampedBiquad.h"
#include "engine/SagEnvelope.h"
#include "engine/Voicing.h"

#include <cstdint>
#include <vector>

namespace gstk
{

// One complete oversampled model of the power stage, up to two channels in place:
// input section, drive and supply at the host rate; the power stage, offset blocker and output
// transformer at `factor` times the host rate; mid, post and output sections at the host rate.
// The model knows no tubes or knobs: applyVoicing writes gains, amounts, times, frequencies and the
// 32 filter slots, and the model glides toward them on a continuous grid of 16 host samples.
class AmpModel
{
public:
    static constexpr int maxChannels = 2;
    static constexpr int subBlockLength = 16;
    static constexpr int slotCount = 32;
    static constexpr int firstLinearSlot = 24;

    AmpModel();

    // Sizes every buffer for maxBlock host samples at this factor (allocates), then restart().
    void prepare (double sampleRate, int maxBlock, int factor, int tapsPerPhase);

    // The post-prepare state without sizing anything: envelopes 0, blocking times forgotten, the
    // sub-block grid, section flags and ripple clock back at their start, trim 1, silence, and the
    // next block starts its smoothing at the targets.
    void restart() noexcept;

    // Silences every filter, envelope and stage state; keeps parameters, smoothing and the grid.
    void reset() noexcept;

    // Writes every target from the two voicing records, clamped to the model's ranges.
    void applyVoicing (const GainStaging& staging, const ModelVoicing& modelVoicing) noexcept;

    // Processes in place. False, touching nothing, for more than two channels, a negative count or
    // an unprepared model; true at once for zero samples.
    bool process (float* const* channels, int numChannels, int numSamples) noexcept;

    const Oversampler& getOversampler() const noexcept { return oversampler; }

    // 2 tan(pi f / fo) at the oversampled rate fo, f limited to 0.45 fo; 0 without a usable rate.
    float couplingCoefficient (float frequency) const noexcept;

private:
    void processBlock (float* const* channels, int numChannels, int n) noexcept;
    void runDriveAndSupply (float* const* channels, int numChannels, int n) noexcept;
    void runPowerStage (int numChannels, int n, bool supplyActive, bool withBlocker, const float* const* upWindows) noexcept;
    template <int numChannels>
    void runPowerStagePortion (int first, int count, int position, bool supplyActive, bool blockingActive,
                               bool deadZone, bool couplingActive) noexcept;
    // The same stage for two channels with the coupling integrator, in SSE2 lanes (AmpModelStereoStage.cpp),
    // with the offset blocker run in the same loop when withBlocker is set. With upWindows (from
    // Oversampler::stageUpsample) the stage computes the upsampler's outputs itself, one host sample ahead.
    static bool stereoLanesAvailable() noexcept;
    void runCoupledStereoPortion (int first, int count, int position, bool supplyActive, bool blockingActive,
                                  bool deadZone, bool withBlocker, const float* const* upWindows) noexcept;
    template <bool blockingRamps>
    void runCoupledStereoLoop (int first, int count, int position, bool supplyActive, bool blockingActive,
                               bool deadZone, bool withBlocker, const float* const* upWindows) noexcept;
    void upsampleStaged (const float* const* upWindows, int first, int count) noexcept;
    void runStereoBlocker (int begin, int end) noexcept;
    void runBlockerAndIron (int numChannels, int n, bool shapeFirst, bool supplyActive, bool ironActive,
                            bool blockerDone) noexcept;
    void applyOutputRamp (float* const* channels, int numChannels, int n, float outFactor) noexcept;
    void flushStates() noexcept;
    void clearChannel (int channel) noexcept;

    // Filter sections, each from the block's starting grid phase.
    void runInputSection (float* const* channels, int numChannels, int n, int phase) noexcept;
    void runMidSection (float* const* channels, int numChannels, int n, int phase) noexcept;
    void runPostSection (float* const* channels, int numChannels, int n, int phase) noexcept;
    void runOutputSection (float* const* channels, int numChannels, int n, int phase) noexcept;
    void updateInputSection() noexcept;
    void updateMidSection() noexcept;
    void updatePostSection() noexcept;
    void updateOutputSection() noexcept;
    bool slotsSettled (int first, int last) const noexcept;
    bool designsPossible() const noexcept;
    void approachSlots (int first, int count) noexcept;
    double slotFrequency (float value) const noexcept;
    double slotFrequencyCached (int slot) const noexcept;
    double slotValueCached (int slot) const noexcept;
    void rememberSlots (float* cache, int firstSlot, int count) const noexcept;
    bool cacheMatches (const float* cache, int firstSlot, int count) const noexcept;
    template <typename Design>
    void updateBiquad (RampedBiquad& filter, bool& active, float* cache, int firstSlot, int count,
                       int gainSlot, bool forceDesign, Design design) noexcept;

    // Configuration and buffers
    double sampleRate = 0.0;
    int maxBlock = 0;
    int factor = 2;
    int tapsPerPhase = 32;
    Oversampler oversampler;
    std::vector<float> oversampled[maxChannels];
    float* oversampledChannels[maxChannels] {};

    // Power stage
    PowerStageShaper shaper;
    double blockerCoefficient = 0.0;
    double blockerInput[maxChannels] {};
    double blockerState[maxChannels] {};
    SagEnvelope sag;
    BlockingEnvelope blocking;
    float blockingEnvelope = 0.0f;
    float blockingAmountTarget = 0.0f, blockingAmountCurrent = 0.0f, blockingAmountPrevious = 0.0f;
    float evenHarmonicsTarget = 0.0f, evenHarmonicsCurrent = 0.0f;
    float crossoverDepthTarget = 0.0f, crossoverDepthCurrent = 0.0f;
    bool blockingWasActive = false;
    float couplingFrequencyTarget = 0.0f, couplingFrequencyCurrent = 0.0f;
    float couplingPrevious = 0.0f, couplingCurrent = 0.0f;
    float couplingIntegrator[maxChannels] {};
    float couplingLastOutput[maxChannels] {};
    bool couplingWasActive = false;
    ModelSvf midBell;
    std::vector<float> supplyGain, driveScale, feedbackScale;

    // Parameters
    ModelVoicing voicing;
    float inputGainTarget = 1.0f, outputGainTarget = 1.0f, ironAmountTarget = 0.0f;
    float slotTarget[slotCount] {};
    float slotCurrent[slotCount] {};
    float slotLinear[slotCount - firstLinearSlot] {};
    float subBlockCoefficient = 1.0f;
    int subBlockPhase = 0;

    // Sections
    RampedBiquad inputShelf, outputShelf, outputPeakA, tightShelf, postShelf, postPeak;
    float trimCurrent = 1.0f, trimStep = 0.0f, trimTarget = 1.0f;
    bool inputShelfActive = false, outputShelfActive = false, outputPeakAActive = false, trimActive = false,
         postShelfActive = false, postPeakActive = false, tightShelfActive = false;
    float tightShelfCache[2] {}, inputShelfCache[2] {}, outputShelfCache[3] {}, outputPeakACache[3] {};
    float inputShelfQ = 0.0f, inputShelfQAtDesign = 0.0f;
    float postShelfCache[2] {}, postPeakCache[3] {}, midBellCache[3] {};
    bool midBellActive = false;
    RampedBiquad inputShelf2, inputPeakA, inputPeakB, outputFirstOrderShelf, outputPeakB;
    bool inputShelf2Active = false, inputPeakAActive = false, inputPeakBActive = false,
         outputFirstOrderShelfActive = false, outputPeakBActive = false;
    float inputShelf2Cache[2] {}, inputPeakACache[3] {}, inputPeakBCache[3] {},
          outputFirstOrderShelfCache[2] {}, outputPeakBCache[3] {};

    // Supply
    float sagDepthTarget = 0.0f, sagDepthCurrent = 0.0f;
    float rippleDepthTarget = 0.0f, rippleDepthCurrent = 0.0f;
    float rippleFrequency = 100.0f;
    float sagDriveExponentTarget = 0.0f, sagDriveExponentCurrent = 0.0f;
    std::uint64_t sampleCounter = 0;

    // Smoothed block-rate values and ramps
    float inputGainCurrent = 1.0f, outputGainCurrent = 1.0f, ironAmountCurrent = 0.0f;
    float ironLow[maxChannels] {};
    float ironHigh[maxChannels] {};
    float previousInputGain = 1.0f, previousOutputFactor = 1.0f;
    bool initialised = false;
    int activeChannels = 0;
    bool ironWasActive = false, supplyWasActive = false;
};

} // namespace gstk

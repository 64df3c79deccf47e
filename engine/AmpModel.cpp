/*
 * Turns host-rate audio into amplified audio in place, one block at a time. process cuts a call
 * into pieces of at most maxBlock, and processBlock takes each piece through input filtering,
 * drive and supply sag, upsampling, the power stage, blocker and iron, downsampling, the later
 * filter sections and an output gain ramp. The supply arrays are worked out per host sample and
 * then held over the oversampled samples that belong to it. Power-stage and supply parameters move
 * on a sub-block grid whose position, subBlockPhase, survives from block to block. prepare must
 * come first because it sizes the buffers; restart and reset clear state without allocating.
 */
#include "engine/AmpModel.h"

#include "engine/Smoothing.h"

#include <algorithm>
#include <cmath>

namespace gstk
{

namespace
{
constexpr double twoPi = 6.283185307179586;
constexpr float sampleLimit = 1.0e6f;

bool usableRate (double rate) noexcept { return std::isfinite (rate) && rate > 0.0; }

// A NaN comes out as -sampleLimit, because std::max keeps its first argument when the comparison
// is false.
float limitSample (float x) noexcept { return std::min (sampleLimit, std::max (-sampleLimit, x)); }

// Recursive states go to 0 when they blow up or decay into the denormal range.
template <typename T>
void flushState (T& value) noexcept
{
    // The threshold sits far above the smallest normal float, about 1.2e-38, so a decaying state
    // is zeroed before it gets slow to compute with.
    if (! std::isfinite (value) || std::abs (value) <= T (1e-30))
        value = T (0);
}

float flushEnvelope (float value) noexcept
{
    return (! std::isfinite (value) || std::abs (value) < 1e-30f) ? 0.0f : value;
}
} // namespace

AmpModel::AmpModel() = default;

// The clamped factor and maxBlock are stored first because the sizes and rates below derive from
// them. restart comes last so that the freshly sized parts begin from cleared state.
void AmpModel::prepare (double newSampleRate, int newMaxBlock, int newFactor, int newTapsPerPhase)
{
    sampleRate = newSampleRate;
    maxBlock = std::max (1, newMaxBlock);
    factor = std::clamp (newFactor, 2, 32);
    tapsPerPhase = std::clamp (newTapsPerPhase, 4, 1024);

    oversampler.prepare (factor, maxChannels, tapsPerPhase, maxBlock);

    for (int c = 0; c < maxChannels; ++c)
    {
        // Room for one full block at the oversampled rate: factor 16 with maxBlock 512 gives 8192
        // samples per channel.
        oversampled[c].assign (static_cast<size_t> (factor) * static_cast<size_t> (maxBlock), 0.0f);
        // Taken after assign, which may move the storage and leave an older pointer dangling.
        oversampledChannels[c] = oversampled[c].data();
    }
    // One entry per host sample, not per oversampled sample; 1 is the neutral gain.
    supplyGain.assign (static_cast<size_t> (maxBlock), 1.0f);
    driveScale.assign (static_cast<size_t> (maxBlock), 1.0f);
    feedbackScale.assign (static_cast<size_t> (maxBlock), 1.0f);

    const double oversampledRate = static_cast<double> (factor) * sampleRate;
    // Feedback factor of a one-pole high-pass at 10 Hz. At 48 kHz with factor 4 the rate is 192000
    // and the result is about 0.99967. A rate that is not usable gives 0, which avoids the
    // division.
    blockerCoefficient = usableRate (oversampledRate) ? std::exp (-twoPi * 10.0 / oversampledRate) : 0.0;
    // Sag follows the signal at the host rate, while blocking is updated inside the power stage
    // and so needs the oversampled rate.
    sag.prepare (sampleRate);
    blocking.prepare (oversampledRate);
    midBell.prepare (sampleRate, maxChannels);
    // Step for 16 host samples with a time constant of 25 ms: at 48 kHz it is 1 - exp(-16 / 1200),
    // about 0.0132. Without a usable rate it is 1, a full step.
    subBlockCoefficient = usableRate (sampleRate)
                              ? static_cast<float> (1.0 - std::exp (-16.0 / (0.025 * sampleRate)))
                              : 1.0f;
    restart();
}

// Goes further than reset: it also rewinds the sub-block grid and the ripple clock, switches the
// optional filters off and clears initialised, so that the next block takes its parameters
// straight from the targets instead of gliding to them.
void AmpModel::restart() noexcept
{
    sag.envelope = 0.0f;
    blockingEnvelope = 0.0f;
    blocking.attackMs = -1.0f;
    blocking.releaseMs = -1.0f;
    midBell.clear();

    subBlockPhase = 0;
    inputShelfActive = outputShelfActive = outputPeakAActive = trimActive = false;
    postShelfActive = postPeakActive = tightShelfActive = midBellActive = false;
    inputShelf2Active = inputPeakAActive = inputPeakBActive = false;
    outputFirstOrderShelfActive = outputPeakBActive = false;
    sampleCounter = 0;
    // Must be set before reset, which copies trimTarget into trimCurrent.
    trimCurrent = trimTarget = 1.0f;
    trimStep = 0.0f;
    reset();
    initialised = false;
}

// Clears the audio memory but leaves the smoothed parameters, subBlockPhase, sampleCounter and
// initialised alone, so a parameter glide in progress carries on afterwards.
void AmpModel::reset() noexcept
{
    oversampler.reset();
    for (int c = 0; c < maxChannels; ++c)
    {
        blockerInput[c] = blockerState[c] = 0.0;
        couplingIntegrator[c] = couplingLastOutput[c] = 0.0f;
        ironLow[c] = ironHigh[c] = 0.0f;
    }
    sag.envelope = 0.0f;
    blockingEnvelope = 0.0f;
    blockingWasActive = couplingWasActive = false;
    midBell.clear();
    // With no channel counted as active, the next process call has no dropped channel to clear.
    activeChannels = 0;
    ironWasActive = supplyWasActive = false;

    for (auto* filter : { &inputShelf, &outputShelf, &outputPeakA, &tightShelf, &postShelf, &postPeak,
                          &inputShelf2, &inputPeakA, &inputPeakB, &outputFirstOrderShelf, &outputPeakB })
        filter->snap();
    // Ends a running trim ramp at its goal, since there is no sound left for it to smooth.
    trimCurrent = trimTarget;
    trimStep = 0.0f;
}

// Gives 2 tan(pi f / fo) for the coupling high-pass in the power stage, or 0, which callers read
// as coupling off. For 100 Hz at an oversampled rate of 192000 the result is about 0.00327.
float AmpModel::couplingCoefficient (float frequency) const noexcept
{
    const double fo = static_cast<double> (factor) * sampleRate;
    // Written as a negated test so that a NaN frequency also returns 0.
    if (! usableRate (fo) || ! (frequency > 0.0f))
        return 0.0f;
    // The tangent grows without bound at half the rate; stopping at 0.45 of it keeps the result
    // below about 12.7.
    const double f = std::min (static_cast<double> (frequency), 0.45 * fo);
    return static_cast<float> (2.0 * std::tan (3.141592653589793 * f / fo));
}

// Clears what belongs to one channel. The sag and blocking envelopes stay, because both channels
// share them and the remaining channel still depends on them.
void AmpModel::clearChannel (int channel) noexcept
{
    oversampler.clearChannel (channel);
    blockerInput[channel] = blockerState[channel] = 0.0;
    ironLow[channel] = ironHigh[channel] = 0.0f;
    couplingIntegrator[channel] = couplingLastOutput[channel] = 0.0f;
    midBell.clearChannel (channel);
    for (auto* filter : { &inputShelf, &outputShelf, &outputPeakA, &tightShelf, &postShelf, &postPeak,
                          &inputShelf2, &inputPeakA, &inputPeakB, &outputFirstOrderShelf, &outputPeakB })
        filter->clearChannel (channel);
}

// Returns false for bad counts or a missing prepare, before touching audio or state. Zero samples
// succeed without updating activeChannels, so a dropped channel is cleared by the next call that
// carries audio.
bool AmpModel::process (float* const* channels, int numChannels, int numSamples) noexcept
{
    if (numChannels < 0 || numSamples < 0 || numChannels > maxChannels || maxBlock < 1)
        return false;
    if (numSamples == 0)
        return true;

    // A channel that drops out starts from silence when it comes back.
    for (int c = numChannels; c < activeChannels; ++c)
        clearChannel (c);
    activeChannels = numChannels;

    float* chunk[maxChannels] {};
    // With maxBlock 512, a call of 1200 samples runs as blocks of 512, 512 and 176.
    for (int start = 0; start < numSamples; start += maxBlock)
    {
        for (int c = 0; c < numChannels; ++c)
            chunk[c] = channels[c] + start;
        processBlock (chunk, numChannels, std::min (maxBlock, numSamples - start));
    }
    return true;
}

// Runs the whole chain for at most maxBlock samples. The order matters: parameters settle first,
// then the activity flags are derived from them, and the stages run according to those flags.
void AmpModel::processBlock (float* const* channels, int numChannels, int n) noexcept
{
    if (n < 1)
        return;

    if (initialised)
    {
        // The exponent contains the block length, so a longer block takes a larger step: 480
        // samples at 48 kHz give 1 - exp(-0.4), about 0.33.
        const float blockCoefficient = usableRate (sampleRate)
                                           ? static_cast<float> (1.0 - std::exp (-n / (0.025 * sampleRate)))
                                           : 1.0f;
        approach (inputGainCurrent, inputGainTarget, blockCoefficient);
        approach (outputGainCurrent, outputGainTarget, blockCoefficient);
        approach (ironAmountCurrent, ironAmountTarget, blockCoefficient);
    }
    else
    {
        // Exactly at the targets, whatever an earlier run left behind: a full step from a stale
        // value can miss the target by a rounding, and a restarted model must sound like a new one.
        inputGainCurrent = inputGainTarget;
        outputGainCurrent = outputGainTarget;
        ironAmountCurrent = ironAmountTarget;
    }

    if (! initialised)
    {
        std::copy (std::begin (slotTarget), std::end (slotTarget), std::begin (slotCurrent));
        // Previous and current are set equal so that the first sub-block has no ramp from a stale
        // amount.
        blockingAmountCurrent = blockingAmountPrevious = blockingAmountTarget;
        evenHarmonicsCurrent = evenHarmonicsTarget;
        crossoverDepthCurrent = crossoverDepthTarget;
        couplingFrequencyCurrent = couplingFrequencyTarget;
        couplingPrevious = couplingCurrent = couplingCoefficient (couplingFrequencyCurrent);
        sagDepthCurrent = sagDepthTarget;
        rippleDepthCurrent = rippleDepthTarget;
        sagDriveExponentCurrent = sagDriveExponentTarget;
    }

    // Target and current are both tested: the supply starts as soon as a target leaves 0 and keeps
    // running until the glide back has reached 0.
    const bool supplyActive = sagDepthTarget != 0.0f || sagDepthCurrent != 0.0f
                              || rippleDepthTarget != 0.0f || rippleDepthCurrent != 0.0f;

    // Needed here as well as in runPowerStage, because an idle power stage is skipped while
    // runBlockerAndIron still uses the shaper.
    shaper.setEvenHarmonics (evenHarmonicsCurrent);

    const float outFactor = outputGainCurrent;
    // Equal start and end values make both gain ramps flat in the first block; otherwise they
    // would sweep from the gain of an earlier run.
    if (! initialised)
    {
        previousInputGain = inputGainCurrent;
        previousOutputFactor = outFactor;
        initialised = true;
    }

    // One NaN or inf would otherwise poison the input filters for the rest of the block.
    for (int c = 0; c < numChannels; ++c)
        for (int m = 0; m < n; ++m)
            if (! std::isfinite (channels[c][m]))
                channels[c][m] = 0.0f;

    runInputSection (channels, numChannels, n, subBlockPhase);
    runDriveAndSupply (channels, numChannels, n);

    const bool ironActive = ironAmountCurrent > 1e-4f && voicing.ironHighFrequency > 0.0f
                            && usableRate (static_cast<double> (factor) * sampleRate);
    // A stage that switches off drops its memory, so that it does not resume later from a level
    // that no longer fits the signal.
    if (ironWasActive && ! ironActive)
        for (int c = 0; c < maxChannels; ++c)
            ironLow[c] = ironHigh[c] = 0.0f;
    if (supplyWasActive && ! supplyActive)
        sag.envelope = 0.0f;
    ironWasActive = ironActive;
    supplyWasActive = supplyActive;

    // True when blocking, even harmonics, crossover and coupling are at exactly 0 and have no
    // glide left. The previous values are included because they trail by one sub-block: the last
    // ramp down to 0 must still be played. What remains is the plain shaper, which
    // runBlockerAndIron applies.
    const bool powerStageIdle = blockingAmountTarget == 0.0f && blockingAmountCurrent == 0.0f
                                && blockingAmountPrevious == 0.0f && evenHarmonicsTarget == 0.0f
                                && evenHarmonicsCurrent == 0.0f && crossoverDepthTarget == 0.0f
                                && crossoverDepthCurrent == 0.0f && couplingFrequencyTarget == 0.0f
                                && couplingFrequencyCurrent == 0.0f && couplingPrevious == 0.0f;
    if (powerStageIdle)
    {
        if (blockingWasActive)
            blockingEnvelope = 0.0f;
        if (couplingWasActive)
            for (int c = 0; c < maxChannels; ++c)
                couplingIntegrator[c] = couplingLastOutput[c] = 0.0f;
        blockingWasActive = couplingWasActive = false;
    }

    // The stereo power stage computes the upsampler's outputs as it goes, so that the filter's work
    // fills the time the stage waits on its chain of dependent operations.
    const float* upWindows[maxChannels] {};
    // stageUpsample stands last in the condition, so it is called only when the power stage will
    // consume its windows. If it returns false, the ordinary upsample below fills the buffers.
    const bool upsampleInPowerStage = numChannels == 2 && ! powerStageIdle && stereoLanesAvailable()
                                      && oversampler.stageUpsample (channels, numChannels, n, upWindows);
    if (! upsampleInPowerStage)
        oversampler.upsample (channels, numChannels, n, oversampledChannels);

    // Without the iron stage the stereo power stage runs the offset blocker in its own loop.
    const bool blockerInPowerStage = numChannels == 2 && ! ironActive && ! powerStageIdle && stereoLanesAvailable();
    if (! powerStageIdle)
        runPowerStage (numChannels, n, supplyActive, blockerInPowerStage, upsampleInPowerStage ? upWindows : nullptr);
    // Called even when the blocker has already run, because the flushing of its states happens
    // there.
    runBlockerAndIron (numChannels, n, powerStageIdle, supplyActive, ironActive, blockerInPowerStage);

    oversampler.downsample (oversampledChannels, numChannels, n, channels);

    // The later sections get the same grid position that the earlier stages used; the member moves
    // on only after the last of them.
    const int phase = subBlockPhase;
    runMidSection (channels, numChannels, n, phase);
    runPostSection (channels, numChannels, n, phase);
    runOutputSection (channels, numChannels, n, phase);

    subBlockPhase = (subBlockPhase + n) % subBlockLength;
    // Keeps the supply ripple continuous across blocks, as its phase is computed from this count.
    sampleCounter += static_cast<std::uint64_t> (n);

    applyOutputRamp (channels, numChannels, n, outFactor);
    flushStates();
}

// Applies the input gain in place and, while the supply is active, fills supplyGain, driveScale
// and feedbackScale for the power stage. It must therefore run before it.
void AmpModel::runDriveAndSupply (float* const* channels, int numChannels, int n) noexcept
{
    const bool supplyActive = sagDepthTarget != 0.0f || sagDepthCurrent != 0.0f
                              || rippleDepthTarget != 0.0f || rippleDepthCurrent != 0.0f;
    const double ripplePhaseStep = sampleRate > 0.0 ? static_cast<double> (rippleFrequency) / sampleRate : 0.0;

    for (int m = 0; m < n; ++m)
    {
        // Using m + 1 puts the last sample exactly on the new gain: for n = 4 the fractions are
        // 0.25, 0.5, 0.75 and 1.
        const float g = previousInputGain
                        + (inputGainCurrent - previousInputGain) * (static_cast<float> (m + 1) / static_cast<float> (n));
        float peak = 0.0f;
        for (int c = 0; c < numChannels; ++c)
        {
            const float x = std::isfinite (channels[c][m]) ? channels[c][m] : 0.0f;
            const float driven = limitSample (x * g);
            channels[c][m] = driven;
            // The louder channel sets the peak, so both channels share one supply and sag
            // together.
            peak = std::max (peak, std::abs (driven));
        }

        // The arrays keep old values in this case; the later stages use 1 instead of reading them.
        if (! supplyActive)
            continue;

        if ((subBlockPhase + m) % subBlockLength == 0)
        {
            approach (sagDepthCurrent, sagDepthTarget, subBlockCoefficient);
            approach (rippleDepthCurrent, rippleDepthTarget, subBlockCoefficient);
            approach (sagDriveExponentCurrent, sagDriveExponentTarget, subBlockCoefficient);
            sag.configure (1.0f, voicing.sagAttackMs, voicing.sagReleaseMs, sagDepthCurrent);
        }

        // Read before follow, so a peak lowers the gain from the next sample on, not its own.
        const float sagAmount = sag.sag();
        sag.follow (peak);

        float ripple = 0.0f;
        if (rippleDepthCurrent != 0.0f)
        {
            const double cycles = static_cast<double> (sampleCounter + static_cast<std::uint64_t> (m)) * ripplePhaseStep;
            // Only the fraction of a cycle goes to the sine, which keeps its argument below two pi
            // however long the model has run.
            const double fraction = cycles - std::floor (cycles);
            // The sine is shifted into 0..1, so ripple can only lower the supply. At 48 kHz and
            // 100 Hz, sample 120 is a quarter cycle and gives the full depth.
            ripple = rippleDepthCurrent * 0.5f * (1.0f + static_cast<float> (std::sin (twoPi * fraction)));
        }

        // The floor of 0.2 bounds the drop and keeps the division by gain below well defined. Sag
        // 0.3 with ripple 0.1 gives 0.6.
        const float gain = std::max (1.0f - sagAmount - ripple, 0.2f);
        // Computes (1 - sag) to the power of the exponent, with the same floor to keep the
        // logarithm finite. Sag 0.3 and exponent 0.5 give about 0.837.
        const float k = sagDriveExponentCurrent == 0.0f
                            ? 1.0f
                            : std::exp (std::log (std::max (1.0f - sagAmount, 0.2f)) * sagDriveExponentCurrent);
        supplyGain[static_cast<size_t> (m)] = gain;
        // The shaper's input is divided by the gain that later multiplies its output, so a sagging
        // supply lowers the clipping level more than the level of quiet signals. With gain 0.6 and
        // k 0.837 the drive is about 1.39.
        driveScale[static_cast<size_t> (m)] = k / gain;
        feedbackScale[static_cast<size_t> (m)] = k;
    }
    previousInputGain = inputGainCurrent;
}

// Cuts the block at sub-block borders, steps the parameters at each border and hands every portion
// to the loop that suits the channel count and active features.
void AmpModel::runPowerStage (int numChannels, int n, bool supplyActive, bool withBlocker,
                              const float* const* upWindows) noexcept
{
    bool blockingRan = false;
    bool couplingRan = false;

    int phase = subBlockPhase;
    for (int m = 0; m < n;)
    {
        // A block may start in the middle of a sub-block. For a length of 16, phase 12 and n = 40
        // give portions of 4, 16, 16 and 4.
        const int portion = std::min (n - m, subBlockLength - phase);

        if (phase == 0)
        {
            // The old values must be saved before the step, since the sample loops ramp from
            // previous to current over the sub-block. As members they also serve a sub-block that
            // is split between two calls.
            blockingAmountPrevious = blockingAmountCurrent;
            couplingPrevious = couplingCurrent;
            approach (blockingAmountCurrent, blockingAmountTarget, subBlockCoefficient);
            approach (evenHarmonicsCurrent, evenHarmonicsTarget, subBlockCoefficient);
            approach (crossoverDepthCurrent, crossoverDepthTarget, subBlockCoefficient);
            approach (couplingFrequencyCurrent, couplingFrequencyTarget, subBlockCoefficient);
            couplingCurrent = couplingCoefficient (couplingFrequencyCurrent);
            shaper.setEvenHarmonics (evenHarmonicsCurrent);
        }

        // Either end of the ramp being above 0 keeps the stage on, so that fading in and fading
        // out are both heard.
        const bool blockingActive = blockingAmountPrevious > 0.0f || blockingAmountCurrent > 0.0f;
        if (! blockingActive && blockingWasActive)
            blockingEnvelope = 0.0f;
        blockingWasActive = blockingActive;
        bool deadZone = false;
        if (blockingActive)
        {
            blocking.configure (blockingAmountCurrent, voicing.blockingAttackMs, voicing.blockingReleaseMs);
            // The dead zone's width grows with the blocking gain reduction, so without blocking it
            // would be 0 anyway.
            deadZone = crossoverDepthCurrent > 0.0f;
            blockingRan = true;
        }

        const bool couplingActive = couplingPrevious > 0.0f || couplingCurrent > 0.0f;
        if (! couplingActive && couplingWasActive)
            for (int c = 0; c < maxChannels; ++c)
                couplingIntegrator[c] = couplingLastOutput[c] = 0.0f;
        couplingWasActive = couplingActive;
        couplingRan = couplingRan || couplingActive;

        // The channel count is fixed at compile time so that the per-channel states stay in registers.
        if (numChannels == 2 && couplingActive && stereoLanesAvailable())
            runCoupledStereoPortion (m, portion, phase * factor, supplyActive, blockingActive, deadZone, withBlocker,
                                     upWindows);
        else if (numChannels == 2)
        {
            // The oversampled buffer is not filled yet in this case, so the portion must be
            // computed before it is shaped.
            if (upWindows != nullptr)
                upsampleStaged (upWindows, m, portion);
            runPowerStagePortion<2> (m, portion, phase * factor, supplyActive, blockingActive, deadZone, couplingActive);
            // Takes oversampled indices and follows the shaping, because the offset to be removed
            // includes what the shaper adds.
            if (withBlocker)
                runStereoBlocker (m * factor, (m + portion) * factor);
        }
        else if (numChannels == 1)
            runPowerStagePortion<1> (m, portion, phase * factor, supplyActive, blockingActive, deadZone, couplingActive);
        m += portion;
        phase = (phase + portion) % subBlockLength;
    }

    // The flags cover the whole block, so the flush also happens when the feature switched off in
    // a later portion.
    if (blockingRan)
        blockingEnvelope = flushEnvelope (blockingEnvelope);
    if (couplingRan)
        for (int c = 0; c < maxChannels; ++c)
        {
            couplingIntegrator[c] = flushEnvelope (couplingIntegrator[c]);
            couplingLastOutput[c] = flushEnvelope (couplingLastOutput[c]);
        }
}

// One stretch of the power stage inside a sub-block: host samples first .. first + count - 1, the
// first oversampled sample at `position` inside its sub-block (the ramps count across portions).
template <int numChannels>
void AmpModel::runPowerStagePortion (int first, int count, int position, bool supplyActive,
                                     bool blockingActive, bool deadZone, bool couplingActive) noexcept
{
    // Ramp step per oversampled sample. For a sub-block of 16 and factor 4 there are 64 steps: a
    // portion that starts at phase 4 has position 16 and begins at 17/64, and the last sample of
    // the sub-block reaches 1.
    const float rampScale = 1.0f / static_cast<float> (subBlockLength * factor);
    const bool blockingRamps = blockingAmountPrevious != blockingAmountCurrent;
    const bool couplingRamps = couplingPrevious != couplingCurrent;
    const float even = shaper.evenHarmonics;
    const bool evenOn = shaper.evenOn;
    const float crossover = crossoverDepthCurrent;
    float* const samples[maxChannels] { oversampledChannels[0], oversampledChannels[1] };

    // The recursive states live in locals for the loop: as members they would be stored and
    // reloaded every sample, which lengthens the one chain of dependent operations that sets the
    // speed of this stage.
    float integrator[maxChannels] { couplingIntegrator[0], couplingIntegrator[1] };
    float lastOutputs[maxChannels] { couplingLastOutput[0], couplingLastOutput[1] };
    float envelope = blockingEnvelope;
    float envelopeAmount = blocking.amount;

    int i = position;
    for (int host = first; host < first + count; ++host)
    {
        const auto h = static_cast<size_t> (host);
        const float supply = supplyActive ? supplyGain[h] : 1.0f;
        const float drive = supplyActive ? driveScale[h] : 1.0f;
        const float feedback = supplyActive ? feedbackScale[h] : 1.0f;

        for (int k = host * factor; k < (host + 1) * factor; ++k, ++i)
        {
            const float r = static_cast<float> (i + 1) * rampScale;
            if (blockingActive && blockingRamps)
            {
                // While the amount moves, the blocking settings are refreshed for each oversampled
                // sample; a steady amount keeps those set by runPowerStage.
                blocking.configure (std::clamp (blockingAmountPrevious + (blockingAmountCurrent - blockingAmountPrevious) * r,
                                                0.0f, 100.0f),
                                    voicing.blockingAttackMs, voicing.blockingReleaseMs);
                envelopeAmount = blocking.amount;
            }
            const float attack = blocking.attackCoefficient;
            const float release = blocking.releaseCoefficient;

            // Solves the coupling high-pass and the shaper together. The shaper's input depends on
            // its own output of the same sample, so the equation is solved directly instead of
            // using a one-sample delay.
            if (couplingActive)
            {
                const float gc = 0.5f * (couplingRamps ? couplingPrevious + (couplingCurrent - couplingPrevious) * r
                                                       : couplingCurrent);
                // Uses the envelope from the previous sample, because the gain must be known
                // before the output can be solved. Envelope 0.5 with amount 2 gives 0.5.
                const float w = blockingActive ? 1.0f / (envelope * envelopeAmount + 1.0f) : 1.0f;
                const float dead = deadZone ? (1.0f - w) * (1.0f - w) * crossover : 0.0f;
                // The fed-back output carries w, gc and supply and is then multiplied by drive;
                // feedback stands for the product of supply and drive.
                const float fb = w * gc * feedback;
                float peak = 0.0f;
                for (int c = 0; c < numChannels; ++c)
                {
                    float& sample = samples[c][k];
                    // The part of the input already known: the sample less the integrator and the
                    // half step due to the last output. The half step of the new output is left to
                    // the equation below.
                    const float u0 = sample - integrator[c] - lastOutputs[c] * gc;
                    const float cc = (std::abs (u0) - dead) * drive;
                    float v = 0.0f;
                    if (cc > 0.0f)
                    {
                        // Positive root of v² + (fb + 1 - c) v - c = 0, in the form that does not cancel.
                        const float a = fb + 1.0f - cc;
                        const float root = std::sqrt (a * a + 4.0f * cc);
                        // For fb = 0.5 and cc = 2, a is -0.5, root about 2.872 and v about 1.686.
                        // Then y is about 0.628, and cc - fb * y returns the same v.
                        v = a >= 0.0f ? 2.0f * cc / (root + a) : (root - a) * 0.5f;
                    }
                    const float y = v / (v + 1.0f);
                    const float ys = std::copysign (y, u0);
                    // The even part has the same sign for both halves of the wave, which makes
                    // them unequal. It stays out of lastOutput, so the solved equation still
                    // holds.
                    const float out = evenOn ? ys + even * y : ys;
                    const float lastOutput = ys * supply * w;
                    // Trapezoidal step: it adds the same two halves, old and new, that the
                    // solution assumed.
                    integrator[c] += (lastOutputs[c] + lastOutput) * gc;
                    lastOutputs[c] = lastOutput;
                    sample = w * supply * out;
                    // Measured before w, so the envelope follows the level ahead of its own gain
                    // reduction.
                    peak = std::max (peak, std::abs (supply * out));
                }
                if (blockingActive)
                    envelope += (peak - envelope) * (peak > envelope ? attack : release);
            }
            else if (blockingActive)
            {
                const float w = 1.0f / (envelope * envelopeAmount + 1.0f);
                const float dead = (1.0f - w) * (1.0f - w) * crossover;
                float peak = 0.0f;
                for (int c = 0; c < numChannels; ++c)
                {
                    float x = samples[c][k];
                    // Shrinks the magnitude and keeps the sign: with dead = 0.1, 0.3 becomes 0.2
                    // and anything within 0.1 of zero becomes zero.
                    if (deadZone)
                        x = std::copysign (std::max (std::abs (x) - dead, 0.0f), x);
                    samples[c][k] = shaper.shape (x * drive) * supply;
                    peak = std::max (peak, std::abs (samples[c][k]));
                }
                envelope += (peak - envelope) * (peak > envelope ? attack : release);
                // Without coupling nothing has to be solved ahead, so the updated envelope can
                // already act on the sample that raised it.
                const float wAfter = 1.0f / (envelope * envelopeAmount + 1.0f);
                for (int c = 0; c < numChannels; ++c)
                    samples[c][k] *= wAfter;
            }
            else
            {
                for (int c = 0; c < numChannels; ++c)
                    samples[c][k] = shaper.shape (samples[c][k] * drive) * supply;
            }
        }
    }

    // Covers both channels even in mono, where the second simply gets back the value it was loaded
    // with.
    for (int c = 0; c < maxChannels; ++c)
    {
        couplingIntegrator[c] = integrator[c];
        couplingLastOutput[c] = lastOutputs[c];
    }
    blockingEnvelope = envelope;
}

// Applies the shaper if the power stage was skipped, then the offset blocker and, when active, the
// iron stage, channel by channel.
void AmpModel::runBlockerAndIron (int numChannels, int n, bool shapeFirst, bool supplyActive, bool ironActive,
                                  bool blockerDone) noexcept
{
    const int total = n * factor;
    const double fo = static_cast<double> (factor) * sampleRate;
    const float lowCoefficient = ironActive ? static_cast<float> (1.0 - std::exp (-twoPi * voicing.ironLowFrequency / fo)) : 0.0f;
    const float highCoefficient = ironActive ? static_cast<float> (1.0 - std::exp (-twoPi * voicing.ironHighFrequency / fo)) : 0.0f;
    // The floor keeps the division by ironDrive below away from zero.
    const float ironDrive = std::max (voicing.ironDrive, 0.1f);
    const float amount = ironAmountCurrent;

    for (int c = 0; c < numChannels; ++c)
    {
        float* samples = oversampledChannels[c];
        double input = blockerInput[c];
        double state = blockerState[c];
        float low = ironLow[c];
        float high = ironHigh[c];

        if (shapeFirst)   // the power stage had nothing to do but the shaper
            for (int host = 0; host < n; ++host)
            {
                const auto h = static_cast<size_t> (host);
                const float drive = supplyActive ? driveScale[h] : 1.0f;
                const float supply = supplyActive ? supplyGain[h] : 1.0f;
                for (int k = host * factor; k < (host + 1) * factor; ++k)
                    samples[k] = shaper.shape (samples[k] * drive) * supply;
            }

        // When the stereo power stage has run the blocker already, only the flushes below are left.
        const int begin = blockerDone ? total : 0;
        for (int k = begin; k < total; ++k)
        {
            const float x = samples[k];

            // One-pole high-pass: the change of the input plus most of the last output. It is kept
            // in double because the feedback factor is so close to 1 that rounding would build up.
            const double d = static_cast<double> (x) - input + blockerCoefficient * state;
            state = d;
            input = x;
            float y = static_cast<float> (d);

            if (ironActive)
            {
                low += (y - low) * lowCoefficient;
                const float saturated = std::tanh (low * ironDrive) / ironDrive;
                // Swaps the low band for its saturated form, scaled by amount. With low 0.5 and
                // drive 2 the band becomes about 0.381, so at amount 1 the sample drops by 0.119.
                const float y1 = y + amount * (saturated - low);
                high += (y1 - high) * highCoefficient;
                // Blends towards the low-passed signal; at amount 1 the output is the low-passed
                // signal itself.
                y = y1 + amount * (high - y1);
            }
            samples[k] = y;
        }

        flushState (input);
        flushState (state);
        flushState (low);
        flushState (high);
        blockerInput[c] = input;
        blockerState[c] = state;
        ironLow[c] = low;
        ironHigh[c] = high;
    }
}

// Ramps from the last block's output gain to the new one, reaching it on the final sample, and
// limits the result so that extreme values do not leave the model.
void AmpModel::applyOutputRamp (float* const* channels, int numChannels, int n, float outFactor) noexcept
{
    for (int m = 0; m < n; ++m)
    {
        const float gain = previousOutputFactor
                           + (outFactor - previousOutputFactor) * (static_cast<float> (m + 1) / static_cast<float> (n));
        for (int c = 0; c < numChannels; ++c)
            channels[c][m] = limitSample (channels[c][m] * gain);
    }
    previousOutputFactor = outFactor;
}

// Handles the host-rate states. The blocking and coupling states are flushed by runPowerStage, and
// those of the blocker and iron by runBlockerAndIron.
void AmpModel::flushStates() noexcept
{
    sag.flush();
    midBell.flushDenormals();
    for (auto* filter : { &inputShelf, &outputShelf, &outputPeakA, &tightShelf, &postShelf, &postPeak,
                          &inputShelf2, &inputPeakA, &inputPeakB, &outputFirstOrderShelf, &outputPeakB })
        filter->flush();
}

} // namespace gstk

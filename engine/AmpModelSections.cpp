// The model's four host-rate filter sections. Each redesigns its filters at the first sample of a
// 16-sample sub-block, only when a slot value moved, and lets the biquad coefficients glide to the
// new design over the sub-block.

#include "engine/AmpModel.h"

#include "engine/FilterDesign.h"
#include "engine/Smoothing.h"

#include <algorithm>
#include <cmath>

namespace gstk
{

namespace
{
// Q of 1/sqrt(2) for inputShelf2 and postShelf, the second-order shelves that have neither a Q
// slot nor a Q member of their own.
constexpr double shelfQ = 0.70710678;

// NaN counts as non-zero, so a broken slot keeps its filter running until it is repaired.
bool nonZero (float value) noexcept { return ! (value == 0.0f); }

double linearGain (float db) noexcept { return std::pow (10.0, static_cast<double> (db) / 20.0); }
// Frequency slots hold base-2 logarithms, so a glide is even in octaves: halfway from 100 Hz to
// 400 Hz lies 200 Hz, not 250.
double fromLog2 (float value) noexcept { return std::exp2 (static_cast<double> (value)); }
} // namespace

// Keeps every filter off while the rate is still 0 or not finite, since each design needs a usable
// rate.
bool AmpModel::designsPossible() const noexcept
{
    return std::isfinite (sampleRate) && sampleRate > 0.0;
}

// last is inclusive here, whereas the other slot helpers take a count. The comparison is exact and
// NaN fails it, so a section cannot go idle until its slots have landed on their targets.
bool AmpModel::slotsSettled (int first, int last) const noexcept
{
    for (int s = first; s <= last; ++s)
        if (! (slotCurrent[s] == slotTarget[s]))
            return false;
    return true;
}

// One smoothing step covers one sub-block, so each slot must pass through here once per sub-block;
// a second call would speed up its glide. The update functions divide the 32 slots among
// themselves without overlap.
void AmpModel::approachSlots (int first, int count) noexcept
{
    for (int s = first; s < first + count; ++s)
        approach (slotCurrent[s], slotTarget[s], subBlockCoefficient);
}

double AmpModel::slotFrequency (float value) const noexcept
{
    // The upper limit is applied last and wins over the 10 Hz floor. At 48 kHz the range is 10 to
    // 21600 Hz; a slot value of 3, which is 8 Hz, becomes 10 Hz, and so does NaN.
    return std::min (0.45 * sampleRate, std::max (10.0, fromLog2 (value)));
}

// Valid only for slots from firstLinearSlot up, as the index is offset by it: slot 24 reads
// slotLinear[0]. The stored linear value belongs to the target, so it can stand in for the exp2
// call only once the slot has arrived there.
double AmpModel::slotValueCached (int slot) const noexcept
{
    return slotCurrent[slot] == slotTarget[slot] ? static_cast<double> (slotLinear[slot - firstLinearSlot])
                                                 : fromLog2 (slotCurrent[slot]);
}

double AmpModel::slotFrequencyCached (int slot) const noexcept
{
    return std::min (0.45 * sampleRate, std::max (10.0, slotValueCached (slot)));
}

void AmpModel::rememberSlots (float* cache, int firstSlot, int count) const noexcept
{
    std::copy (slotCurrent + firstSlot, slotCurrent + firstSlot + count, cache);
}

// Compares exactly, so the smallest slot movement causes a redesign. A NaN slot never matches, not
// even its own remembered copy.
bool AmpModel::cacheMatches (const float* cache, int firstSlot, int count) const noexcept
{
    return std::equal (cache, cache + count, slotCurrent + firstSlot);
}

template <typename Design>
void AmpModel::updateBiquad (RampedBiquad& filter, bool& active, float* cache, int firstSlot, int count,
                             int gainSlot, bool forceDesign, Design design) noexcept
{
    // The slots move even while the filter is off, so a new frequency still reaches its target and
    // the section can later go idle.
    approachSlots (firstSlot, count);

    // Testing both values keeps the filter on while its gain fades to 0, and turns it on as soon
    // as a non-zero target appears.
    const bool wanted = (nonZero (slotCurrent[gainSlot]) || nonZero (slotTarget[gainSlot])) && designsPossible();
    if (! wanted)
    {
        // Cleared once, on the change from on to off, so old signal history does not sound when
        // the filter is next turned on.
        if (active)
            filter.clear();
        active = false;
        return;
    }

    // forceDesign covers design inputs that are not slots and so cannot show up in the cache. An
    // inactive filter ignores the cache and designs afresh.
    if (active && ! forceDesign && cacheMatches (cache, firstSlot, count))
    {
        // The section loops call stepCoefficients on every sample, so an unchanged sub-block must
        // explicitly hold the coefficients instead of just returning.
        filter.hold();
        return;
    }

    // A filter that turns on starts at its design; one that was on glides over the sub-block.
    filter.setTarget (design(), ! active);
    rememberSlots (cache, firstSlot, count);
    active = true;
}

// ---- input section: before the drive ----------------------------------------------------------

void AmpModel::updateInputSection() noexcept
{
    const double fs = sampleRate;
    updateBiquad (inputShelf, inputShelfActive, inputShelfCache, 0, 2, 1, inputShelfQ != inputShelfQAtDesign, [&] {
        const double k = linearGain (slotCurrent[1]);
        // The frequency handed to the design moves with the square root of the gain: at k = 4,
        // about +12 dB, 100 Hz becomes 200 Hz; at k = 0.25 it becomes 50 Hz. The post and output
        // shelves pass their frequency unshifted.
        const double f = slotFrequency (slotCurrent[0]) * std::sqrt (k);
        // Recorded inside the design callback, so a Q change stays pending until a design has
        // really used it.
        inputShelfQAtDesign = inputShelfQ;
        return inputShelfQ > 0.0f ? matchedLowShelf (f, fs, k, inputShelfQ) : firstOrderLowShelf (f, fs, k);
    });
    updateBiquad (tightShelf, tightShelfActive, tightShelfCache, 9, 2, 10, false, [&] {
        const double k = linearGain (slotCurrent[10]);
        return firstOrderLowShelf (slotFrequency (slotCurrent[9]) * std::sqrt (k), fs, k);
    });
    updateBiquad (inputShelf2, inputShelf2Active, inputShelf2Cache, 11, 2, 12, false, [&] {
        const double k = linearGain (slotCurrent[12]);
        return matchedLowShelf (slotFrequency (slotCurrent[11]) * std::sqrt (k), fs, k, shelfQ);
    });
    // The three slots of a peak are frequency, gain in dB and a further base-2 logarithm, which
    // makes the middle one, 14, the gain slot.
    updateBiquad (inputPeakA, inputPeakAActive, inputPeakACache, 13, 3, 14, false, [&] {
        return matchedPeak (slotFrequency (slotCurrent[13]), fs, fromLog2 (slotCurrent[15]), linearGain (slotCurrent[14]));
    });
    updateBiquad (inputPeakB, inputPeakBActive, inputPeakBCache, 16, 3, 17, false, [&] {
        return matchedPeak (slotFrequency (slotCurrent[16]), fs, fromLog2 (slotCurrent[18]), linearGain (slotCurrent[17]));
    });
}

void AmpModel::runInputSection (float* const* channels, int numChannels, int n, int phase) noexcept
{
    // Settled slots with zero gain targets mean the current gains are 0 too. Frequencies must also
    // have settled, because returning early skips approachSlots and would freeze them mid-glide.
    const bool idle = ! inputShelfActive && ! tightShelfActive && slotsSettled (0, 1) && slotsSettled (9, 10)
                      && slotTarget[1] == 0.0f && slotTarget[10] == 0.0f && ! inputShelf2Active
                      && ! inputPeakAActive && ! inputPeakBActive && slotsSettled (11, 18)
                      && slotTarget[12] == 0.0f && slotTarget[14] == 0.0f && slotTarget[17] == 0.0f;
    if (idle)
        return;

    // The order is the processing order, and both arrays must list the filters alike. Flags are
    // held by pointer because updateInputSection can change them during the loop.
    RampedBiquad* const filters[] { &inputShelf, &tightShelf, &inputShelf2, &inputPeakA, &inputPeakB };
    const bool* const flags[] { &inputShelfActive, &tightShelfActive, &inputShelf2Active, &inputPeakAActive, &inputPeakBActive };

    for (int j = 0; j < n; ++j)
    {
        // phase is the block's starting position in the sub-block: with phase 10, updates fall at
        // j = 6, 22 and so on. Earlier samples finish the glide begun in the previous block, so
        // the grid does not depend on the block size.
        if ((phase + j) % subBlockLength == 0)
            updateInputSection();
        for (int f = 0; f < 5; ++f)
        {
            if (! *flags[f])
                continue;
            // Stepped once per sample, outside the channel loop; inside it, two channels would
            // double the glide speed and get different coefficients.
            filters[f]->stepCoefficients();
            for (int c = 0; c < numChannels; ++c)
                channels[c][j] = filters[f]->processSample (c, channels[c][j]);
        }
    }
}

// ---- mid section: the bell after the downsampler ------------------------------------------------

void AmpModel::updateMidSection() noexcept
{
    approachSlots (29, 3);

    // The bell counts as off within 0.001 of zero gain, unlike the biquads, which need exactly 0.
    // The early return in runMidSection must use the same threshold.
    const bool wanted = (std::abs (slotCurrent[30]) > 0.001f || std::abs (slotTarget[30]) > 0.001f) && designsPossible();
    if (! wanted)
    {
        if (midBellActive)
            midBell.clear();
        midBellActive = false;
        return;
    }

    if (midBellActive && cacheMatches (midBellCache, 29, 3))
        return;

    midBell.design (slotValueCached (29), slotValueCached (31), static_cast<double> (slotCurrent[30]));
    rememberSlots (midBellCache, 29, 3);
    midBellActive = true;
}

void AmpModel::runMidSection (float* const* channels, int numChannels, int n, int phase) noexcept
{
    if (! midBellActive && slotsSettled (29, 31) && std::abs (slotTarget[30]) <= 0.001f)
        return;

    for (int j = 0; j < n; ++j)
    {
        if ((phase + j) % subBlockLength == 0)
            updateMidSection();
        // Read after the update, so a bell that has just turned on already processes this sample.
        if (! midBellActive)
            continue;
        for (int c = 0; c < numChannels; ++c)
            channels[c][j] = midBell.processSample (c, channels[c][j]);
    }
}

// ---- post section: the tube's fitted second shelf and high peak ---------------------------------

void AmpModel::updatePostSection() noexcept
{
    const double fs = sampleRate;
    // Slots 24 and up can use the cached linear values, which saves the exp2 calls once they have
    // settled.
    updateBiquad (postShelf, postShelfActive, postShelfCache, 24, 2, 25, false, [&] {
        return matchedLowShelf (slotFrequencyCached (24), fs, linearGain (slotCurrent[25]), shelfQ);
    });
    updateBiquad (postPeak, postPeakActive, postPeakCache, 26, 3, 27, false, [&] {
        return matchedPeak (slotFrequencyCached (26), fs, slotValueCached (28), linearGain (slotCurrent[27]));
    });
}

void AmpModel::runPostSection (float* const* channels, int numChannels, int n, int phase) noexcept
{
    if (! postShelfActive && ! postPeakActive && slotsSettled (24, 28) && slotTarget[25] == 0.0f && slotTarget[27] == 0.0f)
        return;

    for (int j = 0; j < n; ++j)
    {
        if ((phase + j) % subBlockLength == 0)
            updatePostSection();
        if (postShelfActive)
        {
            postShelf.stepCoefficients();
            for (int c = 0; c < numChannels; ++c)
                channels[c][j] = postShelf.processSample (c, channels[c][j]);
        }
        if (postPeakActive)
        {
            postPeak.stepCoefficients();
            for (int c = 0; c < numChannels; ++c)
                channels[c][j] = postPeak.processSample (c, channels[c][j]);
        }
    }
}

// ---- output section: the tube's low shelf, presence, tight boost, depth and the level trim ------

void AmpModel::updateOutputSection() noexcept
{
    const double fs = sampleRate;
    // This shelf takes its Q from slot 4, so Q glides and triggers redesigns like frequency and
    // gain.
    updateBiquad (outputShelf, outputShelfActive, outputShelfCache, 2, 3, 3, false, [&] {
        return matchedLowShelf (slotFrequency (slotCurrent[2]), fs, linearGain (slotCurrent[3]), fromLog2 (slotCurrent[4]));
    });
    updateBiquad (outputPeakA, outputPeakAActive, outputPeakACache, 5, 3, 6, false, [&] {
        return matchedPeak (slotFrequency (slotCurrent[5]), fs, fromLog2 (slotCurrent[7]), linearGain (slotCurrent[6]));
    });
    updateBiquad (outputFirstOrderShelf, outputFirstOrderShelfActive, outputFirstOrderShelfCache, 19, 2, 20, false, [&] {
        return firstOrderLowShelf (slotFrequency (slotCurrent[19]), fs, linearGain (slotCurrent[20]));
    });
    updateBiquad (outputPeakB, outputPeakBActive, outputPeakBCache, 21, 3, 22, false, [&] {
        return matchedPeak (slotFrequency (slotCurrent[21]), fs, fromLog2 (slotCurrent[23]), linearGain (slotCurrent[22]));
    });

    approachSlots (8, 1);
    if (nonZero (slotCurrent[8]) || nonZero (slotTarget[8]))
    {
        const float newTarget = std::pow (10.0f, 0.05f * slotCurrent[8]);
        // A running ramp restarts from the previous target rather than the summed value, which
        // discards the rounding error of 16 additions. A trim that turns on starts at its value
        // without a ramp.
        trimCurrent = trimActive ? trimTarget : newTarget;
        trimTarget = newTarget;
        // The divisor has to equal subBlockLength. From 1.0 to 0.5 the step is -0.03125, and the
        // sixteenth sample reaches 0.5.
        trimStep = (newTarget - trimCurrent) / 16.0f;
        trimActive = true;
    }
    else
    {
        // Exactly 1 with no step, because runOutputSection multiplies by the trim even when it is
        // inactive.
        trimCurrent = trimTarget = 1.0f;
        trimStep = 0.0f;
        trimActive = false;
    }
}

void AmpModel::runOutputSection (float* const* channels, int numChannels, int n, int phase) noexcept
{
    // Slot 8, the trim, falls within the first settled range, so a trim still gliding to 0 dB
    // keeps the section running.
    const bool idle = ! outputShelfActive && ! outputPeakAActive && ! trimActive && slotsSettled (2, 8)
                      && slotTarget[3] == 0.0f && slotTarget[6] == 0.0f && slotTarget[8] == 0.0f
                      && ! outputFirstOrderShelfActive && ! outputPeakBActive && slotsSettled (19, 23)
                      && slotTarget[20] == 0.0f && slotTarget[22] == 0.0f;
    if (idle)
        return;

    RampedBiquad* const filters[] { &outputShelf, &outputPeakA, &outputFirstOrderShelf, &outputPeakB };
    const bool* const flags[] { &outputShelfActive, &outputPeakAActive, &outputFirstOrderShelfActive, &outputPeakBActive };

    for (int j = 0; j < n; ++j)
    {
        if ((phase + j) % subBlockLength == 0)
            updateOutputSection();
        for (int f = 0; f < 4; ++f)
        {
            if (! *flags[f])
                continue;
            filters[f]->stepCoefficients();
            for (int c = 0; c < numChannels; ++c)
                channels[c][j] = filters[f]->processSample (c, channels[c][j]);
        }
        // Added before the multiplication, so the first sample of a sub-block is already one step
        // along and the last one gets the full target.
        trimCurrent += trimStep;
        for (int c = 0; c < numChannels; ++c)
            channels[c][j] *= trimCurrent;
    }
}

} // namespace gstk

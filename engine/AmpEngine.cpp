/*
 * Runs audio in place through one of several amp models and hides the joins when the settings
 * change. Each chunk first goes into a delay ring, giving a dry copy late by the latency of the
 * first model, then through the model picked by the active configuration key. A new key fades the
 * sound out, switches, holds silence while the new configuration settles and fades back in; power
 * changes crossfade with the dry copy instead. prepare has to come before process, since it sizes
 * the buffers and sets the fade lengths.
 */
#include "engine/AmpEngine.h"

#include "engine/VoicingTables.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace gstk
{

namespace
{
// Indexed by the slot from the settings; the order is not ascending.
constexpr int slotFactors[AmpEngine::modelCount] { 16, 4, 8, 32 };

// Nearest int, halves away from zero; 0 for a value that is not finite or does not fit.
int roundToInt (double value) noexcept
{
    // The range is checked before the cast because converting a double that does not fit an int is
    // undefined behaviour.
    if (! std::isfinite (value))
        return 0;
    const double rounded = std::round (value);
    if (rounded < static_cast<double> (std::numeric_limits<int>::min())
        || rounded > static_cast<double> (std::numeric_limits<int>::max()))
        return 0;
    return static_cast<int> (rounded);
}
} // namespace

AmpEngine::AmpEngine()
{
    for (auto& model : models)
        model = std::make_unique<AmpModel>();
}

AmpEngine::~AmpEngine() = default;

// Packs the discrete settings into one int, to be taken apart again with / 64, % 64 / 16 and % 16.
// Slot 2, iron 1, tube 3, push-pull triode gives (2 * 4 + 1) * 16 + 12 + 1 = 157, from which 157 /
// 64 = 2, 29 / 16 = 1 and 157 % 16 = 13 come back.
int AmpEngine::configurationKey (const EngineSettings& s) noexcept
{
    return ((modelSlot (s.oversamplingSlot) * 4 + clampedIndex (s.iron)) * 16) + clampedIndex (s.tube) * 4
           + (s.singleEnded ? 2 : 0) + (s.triode ? 1 : 0);
}

void AmpEngine::prepare (double sampleRate, int newMaxBlock, int channelCount)
{
    channels = std::clamp (channelCount, 1, maxChannels);
    maxBlock = std::max (1, newMaxBlock);

    for (int slot = 0; slot < modelCount; ++slot)
        models[slot]->prepare (sampleRate, maxBlock, slotFactors[slot], tapsPerPhase);
    latencySamples = models[0]->getOversampler().latency();

    for (int c = 0; c < maxChannels; ++c)
    {
        const bool used = c < channels;
        // One more than the latency, because a sample is written before the oldest is read. Unused
        // channels get empty buffers, which is why process refuses more channels than were
        // prepared.
        dryDelay[c].assign (used ? static_cast<size_t> (latencySamples + 1) : 0, 0.0f);
        dryBuffer[c].assign (used ? static_cast<size_t> (maxBlock) : 0, 0.0f);
    }

    // 20 ms of fade and 200 ms of hold: 960 and 9600 samples at 48 kHz. The fade is at least one
    // sample because it is used as a divisor.
    fadeSamples = std::max (1, roundToInt (sampleRate * 0.02));
    holdSamples = std::max (0, roundToInt (sampleRate * 0.2));
    restart();
}

void AmpEngine::restart() noexcept
{
    // No active key means the next block takes its configuration at once, without a mute.
    activeKey = -1;
    for (auto& model : models)
        model->restart();
    for (auto& ring : dryDelay)
        std::fill (ring.begin(), ring.end(), 0.0f);
    delayPos = 0;
    started = false;
    modelsLive = true;
}

// Unlike restart, this keeps the active key and the mute state, so the next block can tell whether
// a switch was due or under way.
void AmpEngine::reset() noexcept
{
    resetModels();
    for (auto& ring : dryDelay)
        std::fill (ring.begin(), ring.end(), 0.0f);
    delayPos = 0;
    started = false;
    modelsLive = true;
}

void AmpEngine::resetModels() noexcept
{
    for (auto& model : models)
        model->reset();
}

bool AmpEngine::process (float* const* io, int numChannels, int numSamples, const EngineSettings& settings) noexcept
{
    if (channels < 1 || io == nullptr || numChannels < 1 || numChannels > channels || numSamples < 0)
        return false;
    // Every pointer is checked before any audio is touched, so a refused call leaves the buffers
    // and the state alone.
    for (int c = 0; c < numChannels; ++c)
        if (io[c] == nullptr)
            return false;

    float* chunk[maxChannels] {};
    // Long blocks are cut to maxBlock, the size of the dry buffers.
    for (int start = 0; start < numSamples; start += maxBlock)
    {
        for (int c = 0; c < numChannels; ++c)
            chunk[c] = io[c] + start;
        processChunk (chunk, numChannels, std::min (numSamples - start, maxBlock), settings);
    }
    return true;
}

void AmpEngine::processChunk (float* const* io, int numChannels, int n, const EngineSettings& settings) noexcept
{
    const int ringLength = latencySamples + 1;
    // The dry copy has to be taken first, because the models overwrite io. With latency 3 the ring
    // holds 4 samples: writing at 3 moves on to 0, which was written three samples earlier.
    for (int c = 0; c < numChannels; ++c)
    {
        float* ring = dryDelay[c].data();
        float* delayed = dryBuffer[c].data();
        int pos = delayPos;
        for (int i = 0; i < n; ++i)
        {
            ring[pos] = io[c][i];
            pos = pos + 1 == ringLength ? 0 : pos + 1;
            delayed[i] = ring[pos];
        }
    }
    // Advanced once after the loop, so every channel starts from the same position.
    delayPos = (delayPos + n) % ringLength;

    const int key = configurationKey (settings);
    // First block after restart or reset: the power fade jumps to its end state. After a reset, a
    // changed key or an unfinished mute begins a full hold from silence.
    if (! started)
    {
        powerFade = settings.powerOn ? fadeSamples : 0;
        if (activeKey < 0)
        {
            muteRamp = fadeSamples;
            holdLeft = 0;
            activeKey = key;
        }
        else if (key != activeKey || muteRamp < fadeSamples || holdLeft > 0)
        {
            holdLeft = holdSamples;
            muteRamp = 0;
            activeKey = key;
        }
        started = true;
    }

    // The number of samples the models still have to render. With the power off and 100 fade steps
    // left, a block of 512 renders 100 and copies 412 from the dry buffer.
    const int m = settings.powerOn ? n : std::min (powerFade, n);
    if (m > 0)
        renderSegments (io, numChannels, m, key, settings);

    if (m < n)
    {
        for (int c = 0; c < numChannels; ++c)
            std::copy (dryBuffer[c].begin() + m, dryBuffer[c].begin() + n, io[c] + m);
        modelsLive = false;
        completePendingSwitch (key);
    }
}

// While the power is off the models do not run: a pending configuration change completes at once,
// and if one was pending or a mute was running, a full hold waits for the power to return.
void AmpEngine::completePendingSwitch (int key) noexcept
{
    if (key != activeKey || muteRamp < fadeSamples || holdLeft > 0)
    {
        holdLeft = holdSamples;
        activeKey = key;
        muteRamp = 0;
    }
}

void AmpEngine::renderSegments (float* const* io, int numChannels, int m, int key, const EngineSettings& settings) noexcept
{
    // The models stood still while the power was off, so their old state is cleared before they
    // sound again.
    if (! modelsLive)
    {
        resetModels();
        modelsLive = true;
    }

    float* segment[maxChannels] {};
    for (int pos = 0; pos < m;)
    {
        // A key that changes during the hold lands here at once, since the ramp is already at
        // zero, and the hold starts over.
        if (key != activeKey && muteRamp == 0)
        {
            // The old configuration is silent: switch, and hold while the new one settles.
            if (key / 64 != activeKey / 64)
                models[std::clamp (key / 64, 0, modelCount - 1)]->reset();
            holdLeft = holdSamples;
            activeKey = key;
            continue;
        }

        const bool fadingOut = key != activeKey;
        // Cut where the ramp reaches zero, so the switch falls on that sample. With a fade of 960
        // and blocks of 512, the second block fades for 448 samples and holds for the other 64.
        const int count = fadingOut ? std::min (m - pos, muteRamp) : m - pos;

        // A fading-out segment still sounds the old configuration; the continuous fields are current.
        EngineSettings sounding = settings;
        // The low four bits of the key pick the row, so the table's order has to match
        // configurationKey.
        const TubeProfile& row = voicing::tubeProfiles[static_cast<size_t> (activeKey % 16)];
        sounding.tube = row.tube;
        sounding.singleEnded = row.singleEnded;
        sounding.triode = row.triode;
        sounding.iron = (activeKey % 64) / 16;
        const ModelVoicing modelVoicing = makeModelVoicing (sounding);
        const GainStaging staging = makeGainStaging (sounding);
        AmpModel& model = *models[std::clamp (activeKey / 64, 0, modelCount - 1)];
        model.applyVoicing (staging, modelVoicing);

        for (int c = 0; c < numChannels; ++c)
            segment[c] = io[c] + pos;
        // If the model refuses the segment, the delayed dry signal stands in for it and still goes
        // through the mute ramp.
        if (! model.process (segment, numChannels, count))
            for (int c = 0; c < numChannels; ++c)
                std::copy (dryBuffer[c].begin() + pos, dryBuffer[c].begin() + pos + count, segment[c]);

        applyMuteRamp (io, numChannels, pos, count, fadingOut);
        pos += count;
    }

    if (settings.powerOn && powerFade == fadeSamples)
        return;

    const float step = 1.0f / static_cast<float> (fadeSamples);
    for (int i = 0; i < m; ++i)
    {
        // The step comes before the gain, so a fade-out ends on exactly zero. There the dry sample
        // is taken directly, because multiplying a non-finite model output by zero would still
        // give NaN.
        powerFade = settings.powerOn ? std::min (powerFade + 1, fadeSamples) : std::max (powerFade - 1, 0);
        const float gain = static_cast<float> (powerFade) * step;
        for (int c = 0; c < numChannels; ++c)
        {
            const float dry = dryBuffer[c][static_cast<size_t> (i)];
            io[c][i] = powerFade == 0 ? dry : gain * io[c][i] + (1.0f - gain) * dry;
        }
    }

    // The fade can end on the block's last sample, when processChunk has no dry remainder and so
    // does not do this itself.
    if (powerFade == 0)
    {
        modelsLive = false;
        completePendingSwitch (key);
    }
}

void AmpEngine::applyMuteRamp (float* const* io, int numChannels, int start, int count, bool fadingOut) noexcept
{
    if (! fadingOut && holdLeft == 0 && muteRamp == fadeSamples)
        return;

    const float step = 1.0f / static_cast<float> (fadeSamples);
    for (int i = start; i < start + count; ++i)
    {
        // The ramp moves by one step per sample and continues from where it stands: if the old key
        // returns halfway through a fade-out, the sound rises again from there without a switch or
        // a hold.
        if (fadingOut)
            muteRamp = std::max (muteRamp - 1, 0);
        else if (holdLeft > 0)
            --holdLeft;
        else
            muteRamp = std::min (muteRamp + 1, fadeSamples);

        const float gain = static_cast<float> (muteRamp) * step;
        for (int c = 0; c < numChannels; ++c)
            io[c][i] *= gain;
    }
}

} // namespace gstk

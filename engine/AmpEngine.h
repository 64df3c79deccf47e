#pragma once

#include "engine/AmpModel.h"
#include "engine/EngineSettings.h"

#include <memory>
#include <vector>

namespace gstk
{

// The power-stage engine: four oversampled models (slot 0 at 16x, 1 at 4x, 2 at 8x, 3 at 32x), a
// dry path delayed by exactly the models' latency, a mute (fade-out, hold, fade-in) around every
// change of the discrete configuration, a crossfade to the dry path when the power switch moves,
// and chunking into the prepared block length so that processing never allocates.
class AmpEngine
{
public:
    static constexpr int modelCount = 4;
    static constexpr int maxChannels = 2;
    static constexpr int tapsPerPhase = 32;

    AmpEngine();
    ~AmpEngine();

    // Allocates. channelCount is clamped to 1..2, maxBlock to at least 1.
    void prepare (double sampleRate, int maxBlock, int channelCount);

    // Back to the state right after prepare without sizing anything: the next chunk plays at full
    // gain with no hold and no power fade.
    void restart() noexcept;

    // Silences the models and the dry path; keeps the configuration mute and power state, so the
    // next chunk continues a running mute (or starts one) from silence.
    void reset() noexcept;

    // Processes in place. False, touching nothing, when not prepared, for a null array or channel,
    // a channel count outside 1..prepared channels, or a negative sample count.
    bool process (float* const* channels, int numChannels, int numSamples, const EngineSettings& settings) noexcept;

    int latency() const noexcept { return latencySamples; }
    int fadeLength() const noexcept { return fadeSamples; }
    int holdLength() const noexcept { return holdSamples; }

    // ((slot * 4 + iron) * 16) + tube * 4 + singleEnded * 2 + triode: key / 64 is the model slot,
    // (key mod 64) / 16 the iron size, key mod 16 the tube-table row.
    static int configurationKey (const EngineSettings& settings) noexcept;

private:
    void processChunk (float* const* channels, int numChannels, int n, const EngineSettings& settings) noexcept;
    void renderSegments (float* const* channels, int numChannels, int m, int key, const EngineSettings& settings) noexcept;
    void applyMuteRamp (float* const* channels, int numChannels, int start, int count, bool fadingOut) noexcept;
    void completePendingSwitch (int key) noexcept;
    void resetModels() noexcept;

    std::unique_ptr<AmpModel> models[modelCount];
    std::vector<float> dryDelay[maxChannels];   // rings of latency + 1 samples
    std::vector<float> dryBuffer[maxChannels];  // the delayed input of the current chunk
    int delayPos = 0;
    int latencySamples = 0;
    int maxBlock = 0;
    int channels = 0;
    int fadeSamples = 1;
    int powerFade = 0;      // fadeSamples: fully processed, 0: fully dry
    bool started = false;
    bool modelsLive = false;
    int activeKey = -1;     // the configuration heard now; -1 after prepare
    int muteRamp = 1;       // gain = muteRamp / fadeSamples
    int holdSamples = 0;
    int holdLeft = 0;
};

} // namespace gstk

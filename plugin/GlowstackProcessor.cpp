/*
 * Runs the plug-in for the host: it owns the parameters, engine, meter, analysis FIFOs and
 * workspace and joins them together. Both block callbacks end in processAudio, which reads the
 * settings once, meters the input, copies it for analysis, runs the engine in place, copies the
 * output and measures its own time. prepareToPlay must come first, as it sizes the engine and sets
 * the rate that later blocks use. Other threads reach the audio thread through atomics: enable
 * flags, reset requests, quality and the load figure. Saving and loading state bundles the
 * parameters, the editor height and the workspace.
 */
#include "plugin/GlowstackProcessor.h"

#include "appkit/about/UpdateConfig.h"
#include "editor/GlowstackEditor.h"
#include "plugin/HostState.h"
#include "plugin/Parameters.h"
#include "state/SettingsKeys.h"
#include "state/StateTreeIds.h"

#include <chrono>
#include <cmath>

namespace gstk
{

GlowstackProcessor::GlowstackProcessor (quorvane::appkit::UpdateChecker::RequestFactory requestFactory)
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, treeids::stateType, createParameterLayout()),
      inputFifo (AnalysisFifo::create()),
      outputFifo (AnalysisFifo::create()),
      settingsStore (prefs::sharedStore()),
      updateChecker (updateCheckerConfig(), std::move (requestFactory))
{
    loadStats.stageCount = 3; // engine, analysis, the rest

    // Looks each value up by its string id once, here, so the audio thread only reads through
    // stored pointers. JUCE keeps these valid for as long as the parameter tree lives, also across
    // replaceState.
    const auto raw = [this] (ParameterIndex index) { return parameters.getRawParameterValue (parameterId (index)); };

    using P = ParameterIndex;
    rawValues.tube = raw (P::tube);
    rawValues.ampClass = raw (P::ampClass);
    rawValues.mode = raw (P::mode);
    rawValues.depth = raw (P::depth);
    rawValues.contour = raw (P::contour);
    rawValues.volume = raw (P::volume);
    rawValues.power = raw (P::power);
    rawValues.evenHarmonics = raw (P::evenHarmonics);
    rawValues.blocking = raw (P::blocking);
    rawValues.tight = raw (P::tight);
    rawValues.supply = raw (P::supply);
    rawValues.iron = raw (P::iron);
    powerParameter = parameters.getParameter (parameterId (P::power));

    if (settingsStore != nullptr && settingsStore->file != nullptr)
    {
        const int chosen = parseQuality (settingsStore->file->getValue (prefs::keys::quality, prefs::keys::defaultQuality));
        // Only 4, 8 and 32 are taken as stored; anything else, such as 7, becomes 16.
        quality = chosen == 4 || chosen == 8 || chosen == 32 ? chosen : 16;
    }

    // Power stays out of everything the Workspace captures, stores or applies.
    workspace = std::make_unique<Workspace> (parameters, parameterId (P::power));
}

quorvane::appkit::UpdateChecker::Config GlowstackProcessor::updateCheckerConfig()
{
    auto config = about::updateConfig (juce::String ("v") + JucePlugin_VersionString);
    // Looks the file up at every call and gives null when there is no store. It captures this, so
    // it must not be called once the processor is gone.
    config.settingsProvider = [this]() -> juce::PropertiesFile*
    {
        return settingsStore != nullptr ? settingsStore->file.get() : nullptr;
    };
    return config;
}

// The members go in reverse declaration order: the Workspace first, the parameter tree last.
GlowstackProcessor::~GlowstackProcessor() = default;

const juce::String GlowstackProcessor::getName() const { return "Glowstack"; }

void GlowstackProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // Mono gives 1 and stereo 2; processAudio never passes the engine more channels than this.
    engineChannels = juce::jlimit (1, 2, juce::jmax (getTotalNumInputChannels(), getTotalNumOutputChannels()));
    engine.prepare (sampleRate, maximumExpectedSamplesPerBlock, engineChannels);
    driveMeter.prepare (sampleRate);
    // The audio thread owns the FIFOs, so they are not restarted here. The request waits until the
    // next block that runs with analysis on.
    analysisResetRequested = true;
    loadAverage = 0.0;
    loadPercent.store (0.0f, std::memory_order_relaxed);
    loadStats.prepare (sampleRate, maximumExpectedSamplesPerBlock);

    preparedSampleRate.store (sampleRate, std::memory_order_relaxed);
    preparedLatency.store (engine.latency(), std::memory_order_relaxed);
    // Without this, the first block after preparing for an offline render would restart an engine
    // that is already fresh.
    previousBlockOffline = isNonRealtime();

    if (engine.latency() != getLatencySamples())
        setLatencySamples (engine.latency());
}

void GlowstackProcessor::releaseResources() {}

void GlowstackProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processAudio (buffer, false);
}

// Bypass still runs the engine, with power forced off, so metering, analysis and load measurement
// go on as in a normal block.
void GlowstackProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processAudio (buffer, true);
}

namespace
{
using Clock = std::chrono::steady_clock;

double secondsBetween (Clock::time_point from, Clock::time_point to) noexcept
{
    return static_cast<double> (std::chrono::duration_cast<std::chrono::nanoseconds> (to - from).count()) / 1e9;
}

// Needs a buffer with at least the given number of channels, 1 or 2. Two channels are averaged, so
// 0.8 and 0.4 push 0.6, and identical channels keep their level.
void pushMonoMix (AnalysisFifo& fifo, const juce::AudioBuffer<float>& buffer, int channels) noexcept
{
    const float* left = buffer.getReadPointer (0);
    if (channels == 1)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            fifo.push (left[i]);
        return;
    }

    const float* right = buffer.getReadPointer (1);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        fifo.push ((left[i] + right[i]) * 0.5f);
}
} // namespace

// Samples between snapshots, for about 30 a second: 1600 at 48000 Hz, 1470 at 44100 Hz. A rate
// that is not finite or lies above 768000 counts as 48000, which also keeps the rounded value well
// inside an int; zero or a negative rate gives 1.
int publishInterval (double sampleRate) noexcept
{
    const double rate = std::isfinite (sampleRate) && sampleRate <= 768000.0 ? sampleRate : 48000.0;
    if (rate <= 0.0)
        return 1;
    return juce::jmax (1, static_cast<int> (std::lround (rate / 30.0)));
}

void GlowstackProcessor::processAudio (juce::AudioBuffer<float>& buffer, bool bypassed)
{
    const auto t0 = Clock::now();
    juce::ScopedNoDenormals noDenormals;

    const int inputs = getTotalNumInputChannels();
    const int outputs = getTotalNumOutputChannels();
    // Output channels without a matching input may hold leftover data from the host, so they are
    // silenced first.
    for (int channel = inputs; channel < outputs && channel < buffer.getNumChannels(); ++channel)
        buffer.clear (channel, 0, buffer.getNumSamples());

    // The channels that exist as input, as output and in the buffer, at most 2. It can be 0; then
    // the engine and the analysis are skipped, but the load is still recorded.
    const int n = juce::jmin (inputs, outputs, buffer.getNumChannels(), 2);
    const int samples = buffer.getNumSamples();
    const auto s = currentSettings();
    const bool powerOn = s.powerOn && ! bypassed;

    // A bounce always runs the finest model. JUCE's VST3 wrapper switches to offline from one
    // block to the next without preparing again, so the engine restarts here; without that the
    // bounce would begin with the mute of a model change.
    const bool offline = isNonRealtime();
    if (offline != previousBlockOffline)
    {
        engine.restart();
        previousBlockOffline = offline;
    }
    // Offline rendering overrides the user's choices: eco off and quality 32.
    const auto e = engineSettingsFor (s, powerOn, offline ? false : s.eco, offline ? 32 : s.quality);

    // The meter sees the block's input, scaled by the drive the engine is about to apply.
    if (meterEnabled.load (std::memory_order_relaxed))
    {
        // The exchange takes the request and clears it in one step, so one made during this block
        // is kept for the next. The envelopes are cleared here because this thread writes them.
        if (meterResetRequested.exchange (false))
            driveMeter.clear();
        // Decibels to a linear factor: a driveDb of -10 gives 1, and 10 gives 10.
        const float gain = powf (10.0f, (makeGainStaging (e).driveDb + 10.0f) * 0.05f);
        driveMeter.process (buffer.getArrayOfReadPointers(), n, samples, gain);
    }

    const auto t1 = Clock::now();
    // Read once per block, so that the input and output FIFOs get the same samples and the timing
    // below agrees, even if the flag changes midway.
    const bool analysing = analysisEnabled.load (std::memory_order_relaxed);
    if (analysing)
    {
        if (analysisResetRequested.exchange (false))
        {
            inputFifo->restart();
            outputFifo->restart();
        }
        // Must come before the engine, which overwrites the buffer with its output.
        if (n >= 1)
            pushMonoMix (*inputFifo, buffer, n);
    }

    const auto t2 = Clock::now();
    if (n >= 1)
        engine.process (buffer.getArrayOfWritePointers(), juce::jmin (n, engineChannels), samples, e);

    const auto t3 = Clock::now();
    const double rate = preparedSampleRate.load (std::memory_order_relaxed);
    if (analysing && n >= 1)
    {
        pushMonoMix (*outputFifo, buffer, n);
        const int interval = publishInterval (rate);
        // Each FIFO decides for itself whether to publish: it skips until it is full, and while
        // its last snapshot has not been taken.
        inputFifo->publish (interval);
        outputFifo->publish (interval);
    }

    const auto t4 = Clock::now();
    const double engineSeconds = secondsBetween (t2, t3);
    // Analysis runs on both sides of the engine, so its time is the sum of two spans.
    const double analysisSeconds = analysing ? secondsBetween (t3, t4) + secondsBetween (t1, t2) : 0.0;
    const double totalSeconds = secondsBetween (t0, t4);
    const double restSeconds = juce::jmax (0.0, totalSeconds - engineSeconds - analysisSeconds);
    // The order must match the three stages announced in the constructor.
    const double stageSeconds[] { engineSeconds, analysisSeconds, restSeconds };
    loadStats.record (stageSeconds, totalSeconds, samples);

    // The share of the block's duration spent, smoothed over 0.3 s of audio.
    if (samples > 0 && rate > 0.0 && std::isfinite (totalSeconds) && totalSeconds >= 0.0)
    {
        // For example, 512 samples at 48000 Hz last 10.67 ms, so a block that took 1.067 ms gives
        // 10 percent.
        const double percent = totalSeconds * 100.0 * rate / samples;
        // The weight grows with the block's length, about 0.035 for 512 samples at 48000 Hz, so
        // the smoothing time does not depend on the host's block size.
        const double c = 1.0 - std::exp (-(samples / rate) / 0.3);
        loadAverage += (percent - loadAverage) * c;
        loadPercent.store (static_cast<float> (loadAverage), std::memory_order_relaxed);
    }
}

double GlowstackProcessor::getTailLengthSeconds() const { return 0.5; }
bool GlowstackProcessor::acceptsMidi() const { return false; }
bool GlowstackProcessor::producesMidi() const { return false; }

void GlowstackProcessor::reset()
{
    engine.reset();
    driveMeter.clear();
}

juce::AudioProcessorParameter* GlowstackProcessor::getBypassParameter() const { return powerParameter; }

juce::AudioProcessorEditor* GlowstackProcessor::createEditor() { return new GlowstackEditor (*this); }
bool GlowstackProcessor::hasEditor() const { return true; }

int GlowstackProcessor::getNumPrograms() { return 1; }
int GlowstackProcessor::getCurrentProgram() { return 0; }
void GlowstackProcessor::setCurrentProgram (int) {}
const juce::String GlowstackProcessor::getProgramName (int) { return {}; }
void GlowstackProcessor::changeProgramName (int, const juce::String&) {}

void GlowstackProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto state = makeSavedState (parameters.copyState(), editorHeight.load (std::memory_order_relaxed),
                                       workspace->stateTree());
    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

// Data that cannot be parsed leaves the current state and both counters untouched.
void GlowstackProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto tree = parseSavedState (data, sizeInBytes, treeids::stateType);
    if (! tree)
        return;

    // The two counters bracket the load: started is ahead of completed while the parts are being
    // replaced, and they are equal again afterwards.
    stateLoadsStarted.fetch_add (1);
    const auto loaded = splitSavedState (*tree);
    editorHeight.store (loaded.editorHeight, std::memory_order_relaxed);
    parameters.replaceState (loaded.parameters);
    workspace->restore (loaded.workspace);
    stateLoadsCompleted.fetch_add (1);
}

// Input and output must match, both mono or both stereo; mono in with stereo out is refused.
bool GlowstackProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto& input = layouts.getMainInputChannelSet();
    const auto& output = layouts.getMainOutputChannelSet();
    return input == output
        && (output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo());
}

// Quality comes from its own atomic, filled from the settings file at construction, and not from
// the parameter pointers.
ProcessorSettings GlowstackProcessor::currentSettings() const noexcept
{
    return readProcessorSettings (rawValues, quality.load (std::memory_order_relaxed));
}

} // namespace gstk

// JUCE's entry point for making the plug-in; the caller owns the returned object.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new gstk::GlowstackProcessor();
}

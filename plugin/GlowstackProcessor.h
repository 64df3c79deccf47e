#pragma once

#include "appkit/LoadStats.h"
#include "appkit/UpdateChecker.h"
#include "engine/AmpEngine.h"
#include "plugin/AnalysisFifo.h"
#include "plugin/DriveMeter.h"
#include "plugin/ResponseAnalyser.h"
#include "plugin/ProcessorSettings.h"
#include "state/SettingsStore.h"
#include "state/Workspace.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace gstk
{

// Samples between two spectrum snapshots: a thirtieth of a second at the rate, at least 1. A rate
// that is not finite or above 768000 counts as 48000, so the rounding can never overflow.
int publishInterval (double sampleRate) noexcept;

// The plug-in's audio processor: one per plug-in instance. It owns the parameter tree and the
// power-stage engine, runs the block road on the host's audio thread and reads and writes the
// host state. The members are declared in the order they must be destroyed in reverse.
class GlowstackProcessor final : public juce::AudioProcessor
{
public:
    // An empty request factory makes the release check's real web requests; tests pass their own.
    explicit GlowstackProcessor (quorvane::appkit::UpdateChecker::RequestFactory requestFactory = {});
    ~GlowstackProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    void reset() override;
    juce::AudioProcessorParameter* getBypassParameter() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // The parameter snapshot; callable from the audio thread and the message thread.
    ProcessorSettings currentSettings() const noexcept;

    juce::AudioProcessorValueTreeState parameters;

private:
    void processAudio (juce::AudioBuffer<float>& buffer, bool bypassed);
    quorvane::appkit::UpdateChecker::Config updateCheckerConfig();

    RawParameterValues rawValues; // the twelve raw values, in each parameter's own units
    juce::RangedAudioParameter* powerParameter = nullptr;
    AmpEngine engine;
    int engineChannels = 0;            // the channel count the engine was prepared for
    bool previousBlockOffline = false; // audio thread: the non-realtime flag of the last block

public:
    // What the editor shows. The audio thread writes the meter, the FIFOs and the load; the editor
    // switches the work on and off with the flags and asks for restarts with the requests.
    DriveMeter driveMeter;
    std::unique_ptr<AnalysisFifo> inputFifo;  // the engine's input, as a mono mix
    std::unique_ptr<AnalysisFifo> outputFifo; // the engine's output, as a mono mix
    std::atomic<bool> analysisEnabled { false };
    std::atomic<bool> analysisResetRequested { false };
    std::atomic<bool> meterEnabled { false };
    std::atomic<bool> meterResetRequested { false };

private:
    double loadAverage = 0.0; // audio thread: the smoothed DSP load in percent

public:
    std::atomic<float> loadPercent { 0.0f };
    quorvane::appkit::LoadStats loadStats;
    std::atomic<double> preparedSampleRate { 0.0 }; // as given to the last prepareToPlay
    std::atomic<int> preparedLatency { 0 };         // the engine latency reported then
    std::atomic<int> quality { 16 };                // oversampling choice: 4, 8, 16 or 32
    ResponseAnalyser responseAnalyser { 30.0, 20000.0, 256 }; // the editor's response line
    std::atomic<int> editorHeight { 0 };            // remembered editor height in pixels; 0 = none

    // Raised around every host-state load: an observer that finds both equal and different from
    // what it saw last knows that a load has been applied since.
    std::atomic<int> stateLoadsCompleted { 0 };
    std::atomic<int> stateLoadsStarted { 0 };

    std::shared_ptr<prefs::Store> settingsStore; // the process-wide settings, shared by every instance
    quorvane::appkit::UpdateChecker updateChecker; // destroyed before the store its settings come from
    std::unique_ptr<Workspace> workspace;        // registers, history and presets over the parameters

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlowstackProcessor)
};

} // namespace gstk

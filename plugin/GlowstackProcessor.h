#pragma once

#include "engine/AmpEngine.h"
#include "plugin/ProcessorSettings.h"
#include "state/SettingsStore.h"
#include "state/Workspace.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace gstk
{

// The plug-in's audio processor: one per plug-in instance. It owns the parameter tree and the
// power-stage engine, runs the block road on the host's audio thread and reads and writes the
// host state. The members are declared in the order they must be destroyed in reverse.
class GlowstackProcessor final : public juce::AudioProcessor
{
public:
    GlowstackProcessor();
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

    RawParameterValues rawValues; // the twelve raw values, in each parameter's own units
    juce::RangedAudioParameter* powerParameter = nullptr;
    AmpEngine engine;
    int engineChannels = 0;            // the channel count the engine was prepared for
    bool previousBlockOffline = false; // audio thread: the non-realtime flag of the last block

public:
    std::atomic<double> preparedSampleRate { 0.0 }; // as given to the last prepareToPlay
    std::atomic<int> preparedLatency { 0 };         // the engine latency reported then
    std::atomic<int> quality { 16 };                // oversampling choice: 4, 8, 16 or 32
    std::atomic<int> editorHeight { 0 };            // remembered editor height in pixels; 0 = none

    // Raised around every host-state load: an observer that finds both equal and different from
    // what it saw last knows that a load has been applied since.
    std::atomic<int> stateLoadsCompleted { 0 };
    std::atomic<int> stateLoadsStarted { 0 };

    std::shared_ptr<prefs::Store> settingsStore; // the process-wide settings, shared by every instance
    std::unique_ptr<Workspace> workspace;        // registers, history and presets over the parameters

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlowstackProcessor)
};

} // namespace gstk

#pragma once

#include "plugin/ProcessorSettings.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace gstk
{

// The plug-in's audio processor: buses, the parameter tree and the block road.
// For now the block road passes audio through unchanged.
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

    RawParameterValues rawValues;
    juce::RangedAudioParameter* powerParameter = nullptr;

public:
    std::atomic<int> quality { 16 }; // oversampling choice: 4, 8, 16 or 32
    std::atomic<int> editorHeight { 0 }; // remembered editor height in pixels; 0 = none

    // Raised around every host-state load: an observer that finds both equal and different from
    // what it saw last knows that a load has been applied since.
    std::atomic<int> stateLoadsCompleted { 0 };
    std::atomic<int> stateLoadsStarted { 0 };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlowstackProcessor)
};

} // namespace gstk

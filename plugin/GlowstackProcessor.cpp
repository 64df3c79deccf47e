#include "plugin/GlowstackProcessor.h"

#include "plugin/HostState.h"
#include "plugin/Parameters.h"

namespace gstk
{

GlowstackProcessor::GlowstackProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "GlowstackState", createParameterLayout())
{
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
}

GlowstackProcessor::~GlowstackProcessor() = default;

const juce::String GlowstackProcessor::getName() const { return "Glowstack"; }

void GlowstackProcessor::prepareToPlay (double, int) {}

void GlowstackProcessor::releaseResources() {}

void GlowstackProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processAudio (buffer, false);
}

void GlowstackProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processAudio (buffer, true);
}

void GlowstackProcessor::processAudio (juce::AudioBuffer<float>& buffer, bool)
{
    juce::ScopedNoDenormals noDenormals;

    for (int channel = getTotalNumInputChannels(); channel < getTotalNumOutputChannels(); ++channel)
        if (channel < buffer.getNumChannels())
            buffer.clear (channel, 0, buffer.getNumSamples());
}

double GlowstackProcessor::getTailLengthSeconds() const { return 0.5; }
bool GlowstackProcessor::acceptsMidi() const { return false; }
bool GlowstackProcessor::producesMidi() const { return false; }
juce::AudioProcessorParameter* GlowstackProcessor::getBypassParameter() const { return powerParameter; }

juce::AudioProcessorEditor* GlowstackProcessor::createEditor() { return nullptr; }
bool GlowstackProcessor::hasEditor() const { return false; }

int GlowstackProcessor::getNumPrograms() { return 1; }
int GlowstackProcessor::getCurrentProgram() { return 0; }
void GlowstackProcessor::setCurrentProgram (int) {}
const juce::String GlowstackProcessor::getProgramName (int) { return {}; }
void GlowstackProcessor::changeProgramName (int, const juce::String&) {}

void GlowstackProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto state = makeSavedState (parameters.copyState(), editorHeight.load (std::memory_order_relaxed), {});
    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void GlowstackProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto tree = parseSavedState (data, sizeInBytes, parameters.state.getType());
    if (! tree)
        return;

    stateLoadsStarted.fetch_add (1);
    const auto loaded = splitSavedState (*tree);
    editorHeight.store (loaded.editorHeight, std::memory_order_relaxed);
    parameters.replaceState (loaded.parameters);
    stateLoadsCompleted.fetch_add (1);
}

bool GlowstackProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto& input = layouts.getMainInputChannelSet();
    const auto& output = layouts.getMainOutputChannelSet();
    return input == output
        && (output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo());
}

ProcessorSettings GlowstackProcessor::currentSettings() const noexcept
{
    return readProcessorSettings (rawValues, quality.load (std::memory_order_relaxed));
}

} // namespace gstk

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new gstk::GlowstackProcessor();
}

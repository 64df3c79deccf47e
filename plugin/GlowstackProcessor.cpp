#include "plugin/GlowstackProcessor.h"

#include "plugin/HostState.h"
#include "plugin/Parameters.h"
#include "state/SettingsKeys.h"

namespace gstk
{

GlowstackProcessor::GlowstackProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "GlowstackState", createParameterLayout()),
      settingsStore (prefs::sharedStore())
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

    if (settingsStore != nullptr && settingsStore->file != nullptr)
    {
        const int chosen = parseQuality (settingsStore->file->getValue (prefs::keys::quality, prefs::keys::defaultQuality));
        quality = chosen == 4 || chosen == 8 || chosen == 32 ? chosen : 16;
    }

    // Power stays out of everything the Workspace captures, stores or applies.
    workspace = std::make_unique<Workspace> (parameters, parameterId (P::power));
}

// The members go in reverse declaration order: the Workspace first, the parameter tree last.
GlowstackProcessor::~GlowstackProcessor() = default;

const juce::String GlowstackProcessor::getName() const { return "Glowstack"; }

void GlowstackProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    engineChannels = juce::jlimit (1, 2, juce::jmax (getTotalNumInputChannels(), getTotalNumOutputChannels()));
    engine.prepare (sampleRate, maximumExpectedSamplesPerBlock, engineChannels);

    preparedSampleRate.store (sampleRate, std::memory_order_relaxed);
    preparedLatency.store (engine.latency(), std::memory_order_relaxed);
    previousBlockOffline = isNonRealtime();

    if (engine.latency() != getLatencySamples())
        setLatencySamples (engine.latency());
}

void GlowstackProcessor::releaseResources() {}

void GlowstackProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processAudio (buffer, false);
}

void GlowstackProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processAudio (buffer, true);
}

void GlowstackProcessor::processAudio (juce::AudioBuffer<float>& buffer, bool bypassed)
{
    juce::ScopedNoDenormals noDenormals;

    const int inputs = getTotalNumInputChannels();
    const int outputs = getTotalNumOutputChannels();
    for (int channel = inputs; channel < outputs && channel < buffer.getNumChannels(); ++channel)
        buffer.clear (channel, 0, buffer.getNumSamples());

    const int n = juce::jmin (inputs, outputs, buffer.getNumChannels(), 2);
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
    const auto e = engineSettingsFor (s, powerOn, offline ? false : s.eco, offline ? 32 : s.quality);

    if (n >= 1)
        engine.process (buffer.getArrayOfWritePointers(), juce::jmin (n, engineChannels), buffer.getNumSamples(), e);
}

double GlowstackProcessor::getTailLengthSeconds() const { return 0.5; }
bool GlowstackProcessor::acceptsMidi() const { return false; }
bool GlowstackProcessor::producesMidi() const { return false; }

void GlowstackProcessor::reset()
{
    engine.reset();
}

juce::AudioProcessorParameter* GlowstackProcessor::getBypassParameter() const { return powerParameter; }

// The editor comes later; until then hosts show their generic parameter view.
juce::AudioProcessorEditor* GlowstackProcessor::createEditor() { return nullptr; }
bool GlowstackProcessor::hasEditor() const { return false; }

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

void GlowstackProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto tree = parseSavedState (data, sizeInBytes, parameters.state.getType());
    if (! tree)
        return;

    stateLoadsStarted.fetch_add (1);
    const auto loaded = splitSavedState (*tree);
    editorHeight.store (loaded.editorHeight, std::memory_order_relaxed);
    parameters.replaceState (loaded.parameters);
    workspace->restore (loaded.workspace);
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

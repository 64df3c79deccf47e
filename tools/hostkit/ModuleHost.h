#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>
#include <vector>

namespace gstk::host
{

// The VST3 bundle folder ("Glowstack.vst3") around a module's shared library, or the file itself
// when it is not inside a bundle.
juce::File vst3BundleOf (const juce::File& moduleFile);

// The plug-in classes that JUCE's VST3 hosting finds in a module. Message thread.
std::vector<juce::PluginDescription> describeVst3Module (const juce::File& bundle);

// An instance of the first plug-in class in the module, created through JUCE's VST3 hosting as a
// host would. Message thread. On failure returns null and sets error.
std::unique_ptr<juce::AudioPluginInstance> loadVst3Plugin (const juce::File& bundle, double sampleRate,
                                                           int blockSize, juce::String& error);

// The audio component's own state inside the state blob JUCE's VST3 hosting writes (the bytes the
// plug-in's getStateInformation gave, followed by what the VST3 wrapper appends). Empty when the
// blob holds none.
juce::MemoryBlock vst3ComponentState (const juce::MemoryBlock& hostedState);


// The 16-byte class ids of every class the module's own GetPluginFactory lists, read directly
// from the shared library without JUCE's hosting.
std::vector<std::array<char, 16>> readVst3ClassIds (const juce::File& moduleFile, juce::String& error);

} // namespace gstk::host

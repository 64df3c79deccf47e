#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace gstk::host
{

// The parameter id JUCE's VST3 wrapper gives a plug-in parameter: the hash of the plug-in's own
// string id with the top bit cleared, written as a decimal number.
juce::String vst3ParameterId (const juce::String& pluginParameterId);

// The hosted parameter of a loaded VST3 plug-in for the plug-in's own string id, or null.
juce::AudioProcessorParameter* findHostedParameter (juce::AudioProcessor& plugin, const juce::String& pluginParameterId);

// The host value (0..1) for a plain value in the parameter's own units, as the plug-in's state
// stores it: a choice index, a knob position, a percentage, or for "power" 1 = on and 0 = off.
// Stepped parameters take index / (steps - 1); continuous ones ask the plug-in to parse the number.
// Empty when the value is not finite.
std::optional<float> hostValueForPlainValue (const juce::AudioProcessorParameter& parameter,
                                             const juce::String& pluginParameterId, double plainValue);

// Sets a parameter by its plug-in id and plain value. Message thread. On failure returns false
// and sets error.
bool setHostedParameter (juce::AudioProcessor& plugin, const juce::String& pluginParameterId,
                         double plainValue, juce::String& error);

} // namespace gstk::host

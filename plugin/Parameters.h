#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>

namespace gstk
{

// The twelve parameter ids in host order: the order hosts see and the processor's parameter index.
// State, presets and the editor address parameters by these ids.
enum class ParameterIndex
{
    tube, ampClass, mode, depth, contour, volume, power, evenHarmonics, blocking, tight, supply, iron
};

inline constexpr std::array<const char*, 12> parameterIds {
    "tube", "class", "mode", "depth", "contour", "volume",
    "power", "evenHarmonics", "blocking", "tight", "supply", "iron"
};

inline const char* parameterId (ParameterIndex index) noexcept
{
    return parameterIds[static_cast<size_t> (index)];
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

std::unique_ptr<juce::AudioParameterChoice> makeChoiceParameter (const juce::ParameterID& parameterId,
                                                                 const juce::String& name,
                                                                 const juce::StringArray& choices,
                                                                 int defaultIndex);

// Readers of one raw parameter value (one atomic load each). A value that is not finite falls back
// to the parameter's default.
int readChoiceIndex (const std::atomic<float>* rawValue, int count, int defaultIndex) noexcept;
float readKnobValue (const std::atomic<float>* rawValue) noexcept;
float readPercentFraction (const std::atomic<float>* rawValue) noexcept;

} // namespace gstk

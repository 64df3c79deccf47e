/*
 * Implements an on/off switch whose host value runs opposite to its plain value. The state is one
 * atomic flag, true for powered; getValue and setValue translate it to and from the host's sense,
 * and the range does the same for code that converts plain values. Both have to agree on the
 * inversion and on the 0.5 threshold, or the parameter tree and the host would disagree about the
 * switch.
 */
#include "plugin/PowerParameter.h"

namespace gstk
{
namespace
{
// The range's functions ignore the bounds they are given: the mapping is fixed and inverted.
juce::NormalisableRange<float> powerRange()
{
    // In order: host to plain, plain to host, and snapping a plain value. Host 0.2 becomes plain
    // 1, which converts back to host 0; plain 0.7 snaps to 1.
    return { 0.0f, 1.0f,
             [] (float, float, float hostValue) { return hostValue < 0.5f ? 1.0f : 0.0f; },
             [] (float, float, float plainValue) { return plainValue >= 0.5f ? 0.0f : 1.0f; },
             [] (float, float, float plainValue) { return plainValue >= 0.5f ? 1.0f : 0.0f; } };
}
} // namespace

PowerParameter::PowerParameter (const juce::ParameterID& parameterId, const juce::String& parameterName, bool defaultOnIn)
    : juce::RangedAudioParameter (parameterId, parameterName),
      range (powerRange()),
      defaultOn (defaultOnIn),
      on (defaultOnIn)
{
}

float PowerParameter::getValue() const
{
    return on.load (std::memory_order_relaxed) ? 0.0f : 1.0f;
}

// Exactly 0.5 switches off, and so does NaN, because the comparison is then false.
void PowerParameter::setValue (float newValue)
{
    on.store (newValue < 0.5f, std::memory_order_relaxed);
}

float PowerParameter::getDefaultValue() const
{
    return defaultOn ? 0.0f : 1.0f;
}

int PowerParameter::getNumSteps() const
{
    return 2;
}

bool PowerParameter::isDiscrete() const
{
    return true;
}

bool PowerParameter::isBoolean() const
{
    return true;
}

// Texts speak in the bypass sense of the parameter's name: "On" means bypassed, power off.
juce::String PowerParameter::getText (float normalisedValue, int maximumLength) const
{
    juce::String text (normalisedValue < 0.5f ? "Off" : "On");
    return maximumLength > 0 ? text.substring (0, maximumLength) : text;
}

// Returns a host value, so " ON " gives 1, meaning bypassed. Unknown text gives the default.
float PowerParameter::getValueForText (const juce::String& text) const
{
    const auto t = text.trim().toLowerCase();

    if (t == "on" || t == "1" || t == "true" || t == "yes")
        return 1.0f;

    if (t == "off" || t == "0" || t == "false" || t == "no")
        return 0.0f;

    return getDefaultValue();
}

const juce::NormalisableRange<float>& PowerParameter::getNormalisableRange() const
{
    return range;
}

} // namespace gstk

/*
 * Defines the twelve host parameters and reads their raw values back as bounded numbers.
 * createParameterLayout assembles the list from small factories that fix each range, default and
 * text form, while the read functions each load one atomic and clamp what they find. The two
 * halves share no constants: a default or range in a factory is repeated in the readers or passed
 * to them by readProcessorSettings, so both sides have to change together.
 */
#include "plugin/Parameters.h"

#include "plugin/PowerParameter.h"

#include <cmath>

namespace gstk
{
namespace
{
// The ignored argument is the maximum length JUCE offers for the text; 5 reads "5.0".
juce::String oneDecimal (float value, int)
{
    return juce::String (value, 1);
}

// The stream's default form: up to six significant digits, no trailing zeros (12.5, 33.3333).
juce::String generalNumber (float value, int)
{
    return juce::String (value);
}

std::unique_ptr<juce::AudioParameterFloat> makeFloatParameter (const juce::ParameterID& parameterId,
                                                               const juce::String& name,
                                                               float maximum,
                                                               float defaultValue,
                                                               const juce::AudioParameterFloatAttributes& attributes)
{
    // An interval of 0 means no snapping and a skew of 1 means linear, so a knob at normalised
    // 0.25 holds 2.5.
    return std::make_unique<juce::AudioParameterFloat> (parameterId, name,
                                                        juce::NormalisableRange<float> (0.0f, maximum, 0.0f, 1.0f),
                                                        defaultValue, attributes);
}

// The range 0 to 10 and the default 5 are repeated in readKnobValue.
std::unique_ptr<juce::AudioParameterFloat> makeKnob (const juce::ParameterID& parameterId, const juce::String& name)
{
    return makeFloatParameter (parameterId, name, 10.0f, 5.0f,
                               juce::AudioParameterFloatAttributes().withStringFromValueFunction (oneDecimal));
}

// The tree holds 0 to 100; only readPercentFraction divides by 100.
std::unique_ptr<juce::AudioParameterFloat> makePercent (const juce::ParameterID& parameterId, const juce::String& name)
{
    return makeFloatParameter (parameterId, name, 100.0f, 0.0f,
                               juce::AudioParameterFloatAttributes().withLabel ("%")
                                                                    .withStringFromValueFunction (generalNumber));
}

juce::ParameterID idOf (ParameterIndex index, int versionHint)
{
    return { parameterId (index), versionHint };
}

// Null becomes NAN so that the readers' single isfinite test covers a missing pointer and a bad
// value alike.
float loadRaw (const std::atomic<float>* rawValue) noexcept
{
    return rawValue != nullptr ? rawValue->load (std::memory_order_relaxed) : NAN;
}
} // namespace

std::unique_ptr<juce::AudioParameterChoice> makeChoiceParameter (const juce::ParameterID& parameterId,
                                                                 const juce::String& name,
                                                                 const juce::StringArray& choices,
                                                                 int defaultIndex)
{
    return std::make_unique<juce::AudioParameterChoice> (parameterId, name, choices, defaultIndex);
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    using P = ParameterIndex;
    const juce::StringArray sizes { "S", "M", "L", "XL" };

    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    // The order must stay that of ParameterIndex, since it becomes the processor's parameter
    // index. The last three carry version hint 2 because they came later; Audio Unit hosts rely on
    // the hint to keep the older parameters in place. Tight starts at 5 here, whereas
    // splitSavedState fills it with 0 for a version-1 state.
    layout.add (makeChoiceParameter (idOf (P::tube, 1), "Tube", { "6L6", "EL34", "EL84", "KT88" }, 1),
                makeChoiceParameter (idOf (P::ampClass, 1), "Class", { "Push-Pull", "Single-Ended" }, 0),
                makeChoiceParameter (idOf (P::mode, 1), "Mode", { "Triode", "Pentode" }, 1),
                makeKnob (idOf (P::depth, 1), "Depth"),
                makeKnob (idOf (P::contour, 1), "Presence"),
                makeKnob (idOf (P::volume, 1), "Volume"),
                std::make_unique<PowerParameter> (idOf (P::power, 1), "Bypass", true),
                makePercent (idOf (P::evenHarmonics, 1), "Even Harmonics"),
                makePercent (idOf (P::blocking, 1), "Blocking"),
                makeKnob (idOf (P::tight, 2), "Tight"),
                makeChoiceParameter (idOf (P::supply, 2), "Supply", sizes, 1),
                makeChoiceParameter (idOf (P::iron, 2), "Iron", sizes, 3));
    return layout;
}

// Needs a count of at least 1. With a count of 4, 2.6 gives 3, 9 gives 3 and -2 gives 0, but
// infinity gives defaultIndex, not the highest choice.
int readChoiceIndex (const std::atomic<float>* rawValue, int count, int defaultIndex) noexcept
{
    const float x = loadRaw (rawValue);
    if (! std::isfinite (x))
        return defaultIndex;

    // Clamp before converting so that huge values never overflow the int.
    const float rounded = std::round (x);
    const float highest = static_cast<float> (count - 1);
    return static_cast<int> (rounded < 0.0f ? 0.0f : (rounded > highest ? highest : rounded));
}

float readKnobValue (const std::atomic<float>* rawValue) noexcept
{
    const float x = loadRaw (rawValue);
    return std::isfinite (x) ? juce::jlimit (0.0f, 10.0f, x) : 5.0f;
}

// Clamping comes before the division, so 250 gives 1.0 and 25 gives 0.25.
float readPercentFraction (const std::atomic<float>* rawValue) noexcept
{
    const float x = loadRaw (rawValue);
    return std::isfinite (x) ? juce::jlimit (0.0f, 100.0f, x) / 100.0f : 0.0f;
}

} // namespace gstk

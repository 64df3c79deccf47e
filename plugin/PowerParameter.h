#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace gstk
{

// The power switch, which hosts see as the plug-in's bypass. Its host value is inverted: 0 means
// powered (not bypassed), 1 means off. The plain value that the parameter tree stores is not:
// 1 on, 0 off.
class PowerParameter final : public juce::RangedAudioParameter
{
public:
    PowerParameter (const juce::ParameterID& parameterId, const juce::String& parameterName, bool defaultOn);
    ~PowerParameter() override = default;

    float getValue() const override;
    void setValue (float newValue) override;
    float getDefaultValue() const override;
    int getNumSteps() const override;
    bool isDiscrete() const override;
    bool isBoolean() const override;
    juce::String getText (float normalisedValue, int maximumLength) const override;
    float getValueForText (const juce::String& text) const override;
    const juce::NormalisableRange<float>& getNormalisableRange() const override;

private:
    juce::NormalisableRange<float> range;
    const bool defaultOn;
    std::atomic<bool> on; // written by the host's thread, read from any other

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PowerParameter)
};

} // namespace gstk

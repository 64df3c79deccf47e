/*
 * Addresses a hosted plug-in's parameters by the plug-in's own string ids and plain values.
 * setHostedParameter looks the parameter up by its hashed id, converts the value to the host's 0
 * to 1 range, and only then notifies the plug-in, so a failure changes nothing.
 */
#include "tools/hostkit/HostedParameters.h"

#include <cmath>

namespace gstk::host
{

juce::String vst3ParameterId (const juce::String& pluginParameterId)
{
    // The hash is signed; going through uint32 makes a hash of -1 come out as 2147483647 and not
    // as a negative number.
    const auto hash = static_cast<juce::uint32> (pluginParameterId.hashCode()) & 0x7fffffffu;
    return juce::String (hash);
}

juce::AudioProcessorParameter* findHostedParameter (juce::AudioProcessor& plugin, const juce::String& pluginParameterId)
{
    const auto wanted = vst3ParameterId (pluginParameterId);
    for (auto* parameter : plugin.getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
            if (hosted->getParameterID() == wanted)
                return parameter;
    return nullptr;
}

std::optional<float> hostValueForPlainValue (const juce::AudioProcessorParameter& parameter,
                                             const juce::String& pluginParameterId, double plainValue)
{
    // Comes first because a NaN would pass through the comparisons and limits below without being
    // caught.
    if (! std::isfinite (plainValue))
        return std::nullopt;

    // The power switch is the plug-in's bypass: the host value says "bypassed", the inverse of on.
    if (pluginParameterId == "power")
        return plainValue >= 0.5 ? 0.0f : 1.0f;

    // More than one step is required so that the division by highest is never by zero. With 4
    // steps, a plain value of 2 gives 2/3, and 7 is limited to index 3, giving 1.
    if (parameter.isDiscrete() && parameter.getNumSteps() > 1)
    {
        const auto highest = parameter.getNumSteps() - 1;
        const auto index = juce::jlimit (0.0, static_cast<double> (highest), std::round (plainValue));
        return static_cast<float> (index / highest);
    }

    return juce::jlimit (0.0f, 1.0f, parameter.getValueForText (juce::String (plainValue)));
}

bool setHostedParameter (juce::AudioProcessor& plugin, const juce::String& pluginParameterId,
                         double plainValue, juce::String& error)
{
    auto* parameter = findHostedParameter (plugin, pluginParameterId);
    if (parameter == nullptr)
    {
        error = "the plug-in has no parameter \"" + pluginParameterId + "\"";
        return false;
    }

    const auto hostValue = hostValueForPlainValue (*parameter, pluginParameterId, plainValue);
    if (! hostValue)
    {
        error = "the value of \"" + pluginParameterId + "\" is not a finite number";
        return false;
    }

    parameter->setValueNotifyingHost (*hostValue);
    return true;
}

} // namespace gstk::host

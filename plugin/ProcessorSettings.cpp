/*
 * Carries parameter values from the raw atomics to the engine in two steps. readProcessorSettings
 * makes a plain snapshot with every parameter clamped, and engineSettingsFor copies that into
 * EngineSettings, turning the oversampling choice into a slot number. The values are loaded one
 * after another, so a snapshot taken during a change can mix old and new parameters.
 */
#include "plugin/ProcessorSettings.h"

#include "plugin/Parameters.h"

#include <cmath>

namespace gstk
{

// Floats are compared exactly, so the smallest knob movement counts as a change. A new field that
// shapes the response has to be added here too.
bool ProcessorSettings::sameResponse (const ProcessorSettings& other) const noexcept
{
    return tube == other.tube
        && singleEnded == other.singleEnded
        && triode == other.triode
        && depth == other.depth
        && contour == other.contour
        && volume == other.volume
        && evenHarmonics == other.evenHarmonics
        && blocking == other.blocking
        && tight == other.tight
        && supply == other.supply
        && iron == other.iron;
}

ProcessorSettings readProcessorSettings (const RawParameterValues& raw, int quality) noexcept
{
    ProcessorSettings s;
    s.tube = readChoiceIndex (raw.tube, 4, 1);
    s.singleEnded = readChoiceIndex (raw.ampClass, 2, 0) == 1;
    // Index 0 is Triode; the fallback index 1 therefore gives pentode.
    s.triode = readChoiceIndex (raw.mode, 2, 1) == 0;
    s.depth = readKnobValue (raw.depth);
    s.contour = readKnobValue (raw.contour);
    s.volume = readKnobValue (raw.volume);

    const float power = raw.power != nullptr ? raw.power->load (std::memory_order_relaxed) : NAN;
    // This is the plain value, where 1 means powered, not the inverted one the host sees.
    s.powerOn = std::isfinite (power) && power >= 0.5f;

    s.evenHarmonics = readPercentFraction (raw.evenHarmonics);
    s.blocking = readPercentFraction (raw.blocking);
    s.tight = readKnobValue (raw.tight);
    s.supply = readChoiceIndex (raw.supply, 4, 1);
    s.iron = readChoiceIndex (raw.iron, 4, 3);

    // A choice of 4 is stored as eco with quality 16, so quality alone can't tell 4x from 16x.
    s.eco = quality == 4;
    s.quality = s.eco ? 16 : quality;
    return s;
}

int parseQuality (const juce::String& text)
{
    if (text == "4x")
        return 4;
    if (text == "8x")
        return 8;
    if (text == "32x")
        return 32;
    return 16;
}

EngineSettings engineSettingsFor (const ProcessorSettings& s, bool powerOn, bool eco, int quality) noexcept
{
    EngineSettings e;
    e.tube = s.tube;
    e.singleEnded = s.singleEnded;
    e.triode = s.triode;
    e.volume = s.volume;
    e.contour = s.contour;
    e.depth = s.depth;
    e.tight = s.tight;
    e.supply = s.supply;
    e.iron = s.iron;
    e.evenHarmonics = s.evenHarmonics;
    e.blocking = s.blocking;
    e.powerOn = powerOn;

    // eco has to be tested first: a 4x snapshot carries quality 16, which would otherwise pick
    // slot 0. Slots don't follow the factor's size: 16x is 0, 4x is 1, 8x is 2 and 32x is 3.
    if (eco)
        e.oversamplingSlot = 1;
    else
        e.oversamplingSlot = quality == 4 ? 1 : quality == 8 ? 2 : quality == 32 ? 3 : 0;

    return e;
}

EngineSettings engineSettingsFrom (const ProcessorSettings& s) noexcept
{
    return engineSettingsFor (s, s.powerOn, s.eco, s.quality);
}

} // namespace gstk

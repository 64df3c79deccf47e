#pragma once

#include "engine/EngineSettings.h"

#include <juce_core/juce_core.h>

#include <atomic>

namespace gstk
{

// A snapshot of the twelve parameters and the oversampling choice, taken once per block on the
// audio thread and several times per frame by the editor. Every field is already clamped.
struct ProcessorSettings
{
    int tube = 1;                // 0..3: 6L6, EL34, EL84, KT88
    bool singleEnded = false;
    bool triode = false;
    float depth = 5.0f;          // 0..10
    float contour = 5.0f;        // 0..10 (presence)
    float volume = 5.0f;         // 0..10
    bool powerOn = true;
    float evenHarmonics = 0.0f;  // 0..1 (the parameter's percent / 100)
    float blocking = 0.0f;       // 0..1 (the parameter's percent / 100)
    float tight = 5.0f;          // 0..10
    int supply = 1;              // 0..3: S, M, L, XL
    int iron = 3;                // 0..3: S, M, L, XL
    bool eco = false;            // the oversampling choice is 4x
    int quality = 16;            // 8, 16 or 32; 16 when eco

    // True when both give the same frequency response: power and oversampling are not compared,
    // and a NaN never equals anything.
    bool sameResponse (const ProcessorSettings& other) const noexcept;
};

// The raw values of the parameter tree, in each parameter's own units. A null pointer reads as a
// value that is not finite.
struct RawParameterValues
{
    const std::atomic<float>* tube = nullptr;
    const std::atomic<float>* ampClass = nullptr;
    const std::atomic<float>* mode = nullptr;
    const std::atomic<float>* depth = nullptr;
    const std::atomic<float>* contour = nullptr;
    const std::atomic<float>* volume = nullptr;
    const std::atomic<float>* power = nullptr;
    const std::atomic<float>* evenHarmonics = nullptr;
    const std::atomic<float>* blocking = nullptr;
    const std::atomic<float>* tight = nullptr;
    const std::atomic<float>* supply = nullptr;
    const std::atomic<float>* iron = nullptr;
};

// One atomic load per value. A value that is not finite falls back to its parameter's default,
// except power, which then counts as off. quality is the oversampling choice 4, 8, 16 or 32.
ProcessorSettings readProcessorSettings (const RawParameterValues& raw, int quality) noexcept;

// "4x", "8x" and "32x" exactly (byte for byte); anything else gives 16.
int parseQuality (const juce::String& text);

// The engine's settings for a snapshot, with the given power flag and oversampling choice.
EngineSettings engineSettingsFor (const ProcessorSettings& s, bool powerOn, bool eco, int quality) noexcept;

// The same with the snapshot's own power and oversampling choice.
EngineSettings engineSettingsFrom (const ProcessorSettings& s) noexcept;

} // namespace gstk

#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace gstk::host
{

// Writes 32-bit float WAV, so that what a plug-in produced is kept bit for bit.
bool writeWavFile (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate);

// Reads a WAV file of any sample format into float. On failure returns false and sets error.
bool readWavFile (const juce::File& file, juce::AudioBuffer<float>& buffer, double& sampleRate, juce::String& error);

} // namespace gstk::host

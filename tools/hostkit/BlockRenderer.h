#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace gstk::host
{

// Sets the plug-in's main buses to mono or stereo in and out. Message thread. False when refused.
bool setChannelCount (juce::AudioProcessor& plugin, int channels);

// Runs a prepared plug-in over the buffer in place, in blocks of at most blockSize samples, as a
// host's audio thread does. Returns the time spent inside processBlock, in seconds.
double processInBlocks (juce::AudioProcessor& plugin, juce::AudioBuffer<float>& buffer, int blockSize);

} // namespace gstk::host

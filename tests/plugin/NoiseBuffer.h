#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <random>

namespace gstk::test
{

// Uniform noise in -0.5..0.5, the same for the same seed.
inline juce::AudioBuffer<float> noiseBuffer (int channels, int samples, unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> uniform (-0.5f, 0.5f);
    juce::AudioBuffer<float> buffer (channels, samples);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (c, i, uniform (random));
    return buffer;
}

} // namespace gstk::test

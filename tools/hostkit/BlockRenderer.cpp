/*
 * Prepares a plug-in's channel layout and then feeds it audio block by block, timing only the
 * plug-in's own work.
 */
#include "tools/hostkit/BlockRenderer.h"

#include <chrono>

namespace gstk::host
{

bool setChannelCount (juce::AudioProcessor& plugin, int channels)
{
    const auto set = juce::AudioChannelSet::canonicalChannelSet (channels);
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    return set.size() == channels && plugin.setBusesLayout (layout);
}

double processInBlocks (juce::AudioProcessor& plugin, juce::AudioBuffer<float>& buffer, int blockSize)
{
    using Clock = std::chrono::steady_clock;
    Clock::duration spent {};
    juce::MidiBuffer midi;
    blockSize = juce::jmax (1, blockSize);

    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        const int length = juce::jmin (blockSize, buffer.getNumSamples() - start);
        // This buffer refers to the caller's samples instead of copying them, which makes the
        // processing in place. With 1000 samples and blocks of 512, the lengths are 512 and 488.
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);

        const auto before = Clock::now();
        plugin.processBlock (block, midi);
        spent += Clock::now() - before;
        // Drops events the plug-in wrote, so they don't return as input to the next block.
        midi.clear();
    }

    return std::chrono::duration<double> (spent).count();
}

} // namespace gstk::host

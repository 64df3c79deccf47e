// What the block road hands the editor: drive meter, spectrum snapshots and the DSP load.
#include "plugin/GlowstackProcessor.h"
#include "tests/plugin/NoiseBuffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
using gstk::GlowstackProcessor;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// The interval is a count of samples, rate / 30 rounded: 44100 gives 1470. Results under 1 are
// raised to 1, as for 10 / 30 or a negative rate. Rates above 768000 and non-finite ones, minus
// infinity included, give 1600 instead.
TEST (ProcessorFeeds, PublishIntervalIsAThirtiethOfASecond)
{
    struct Case { double rate; int expected; };
    const Case cases[] {
        { 0.0, 1 },          // before the first prepare
        { 44100.0, 1470 },   { 48000.0, 1600 }, { 96000.0, 3200 },
        { 45.0, 2 },         // 1.5 rounds away from zero
        { 15.0, 1 },         { 10.0, 1 },       { -48000.0, 1 }, { -1e300, 1 },
        { 768000.0, 25600 }, { 768001.0, 1600 }, { 1e300, 1600 },
        { std::nan (""), 1600 }, { INFINITY, 1600 }, { -INFINITY, 1600 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (gstk::publishInterval (c.rate), c.expected) << c.rate;
}

TEST (ProcessorFeeds, DriveMeterRunsOnlyWhenAskedAndStartsFromZeroOnReset)
{
    GlowstackProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);
    juce::MidiBuffer midi;

    // Disabled: the glow values stay whatever they were.
    processor.driveMeter.peakGlow = 0.75f;
    // Noise would move a running meter, so the unchanged 0.75 afterwards shows that the meter was
    // skipped.
    auto loud = gstk::test::noiseBuffer (2, blockSize, 1);
    processor.processBlock (loud, midi);
    EXPECT_EQ (processor.driveMeter.peakGlow.load(), 0.75f);

    // Enabled with a reset request: silence from zero stays at zero.
    processor.meterResetRequested = true;
    processor.meterEnabled = true;
    juce::AudioBuffer<float> silence (2, blockSize);
    silence.clear();
    processor.processBlock (silence, midi);
    EXPECT_FALSE (processor.meterResetRequested.load()) << "taken by the audio thread";
    EXPECT_EQ (processor.driveMeter.peakGlow.load(), 0.0f);
    EXPECT_EQ (processor.driveMeter.positiveGlow.load(), 0.0f);

    // The same processor goes on with the meter enabled and no new reset request, so one block of
    // noise has to lift the peak above zero.
    auto signal = gstk::test::noiseBuffer (2, blockSize, 2);
    processor.processBlock (signal, midi);
    EXPECT_GT (processor.driveMeter.peakGlow.load(), 0.0f);
}

// The spectrum FIFOs hold the mono mix of the engine's input and of its output; the first
// snapshot goes out once a full window has been pushed since the restart.
TEST (ProcessorFeeds, SpectrumSnapshotsAreTheMonoMixOfInputAndOutput)
{
    GlowstackProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);
    // The restart is requested before analysis is enabled, so the window is counted from the first
    // block below.
    processor.analysisResetRequested = true;
    processor.analysisEnabled = true;

    constexpr int window = gstk::AnalysisFifo::capacity;
    // Rounds up to whole blocks: a window of 1000 samples would need (1000 + 511) / 512 = 2
    // blocks.
    constexpr int blocks = (window + blockSize - 1) / blockSize;
    const auto input = gstk::test::noiseBuffer (2, blocks * blockSize, 3);
    juce::AudioBuffer<float> output (2, blocks * blockSize);

    juce::MidiBuffer midi;
    for (int block = 0; block < blocks; ++block)
    {
        // Checked before each block: the blocks pushed so far always hold fewer samples than the
        // window, so a snapshot here would be premature.
        EXPECT_FALSE (processor.inputFifo->ready.load()) << "block " << block;
        juce::AudioBuffer<float> buffer (2, blockSize);
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, input, c, block * blockSize, blockSize);
        // processBlock works in place, so the input stays in its own buffer and the result is
        // collected block by block.
        processor.processBlock (buffer, midi);
        for (int c = 0; c < 2; ++c)
            output.copyFrom (c, block * blockSize, buffer, c, 0, blockSize);
    }

    ASSERT_TRUE (processor.inputFifo->ready.load());
    ASSERT_TRUE (processor.outputFifo->ready.load());
    ASSERT_EQ (processor.inputFifo->snapshotSize, window);
    // The snapshot should hold the newest window samples. This start is 0 when the window is a
    // whole number of blocks and greater when the last block overshoots it.
    const int first = blocks * blockSize - window;
    for (int i = 0; i < window; ++i)
    {
        // The mix is compared exactly, without a tolerance, and the first wrong sample ends the
        // test rather than reporting thousands.
        ASSERT_EQ (processor.inputFifo->snapshot[i], (input.getSample (0, first + i) + input.getSample (1, first + i)) * 0.5f) << i;
        ASSERT_EQ (processor.outputFifo->snapshot[i], (output.getSample (0, first + i) + output.getSample (1, first + i)) * 0.5f) << i;
    }
}

TEST (ProcessorFeeds, LoadIsMeasuredOnlyAfterPrepare)
{
    GlowstackProcessor processor;
    juce::MidiBuffer midi;
    auto buffer = gstk::test::noiseBuffer (2, blockSize, 4);
    // Without prepareToPlay the load must stay at zero, although the stage count can already be
    // read.
    processor.processBlock (buffer, midi);
    EXPECT_EQ (processor.loadPercent.load(), 0.0f);
    EXPECT_EQ (processor.loadStats.stageCount.load(), 3);

    processor.prepareToPlay (sampleRate, blockSize);
    EXPECT_EQ (processor.loadStats.sampleRate.load(), sampleRate);
    EXPECT_EQ (processor.loadStats.blockSize.load(), blockSize);
    for (int block = 0; block < 20; ++block)
    {
        // The previous call overwrote the buffer with its output, so it's filled again with the
        // same noise.
        buffer = gstk::test::noiseBuffer (2, blockSize, 5);
        processor.processBlock (buffer, midi);
    }
    EXPECT_GT (processor.loadPercent.load(), 0.0f);
    // With three stages at indices 0 to 2, index 3 is the slot after them.
    EXPECT_GT (processor.loadStats.mean[3].load(), 0.0f) << "the total";
}

} // namespace

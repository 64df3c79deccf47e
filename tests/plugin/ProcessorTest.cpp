// The processor's block road, run directly as a host's audio thread runs it.
#include "plugin/GlowstackProcessor.h"
#include "tests/plugin/NoiseBuffer.h"
#include "plugin/Parameters.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

namespace
{
using gstk::GlowstackProcessor;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

// Takes a plain value and sends it the way a host would, as 0..1. For "power", 0 is off and
// reaches the parameter as host value 1. The id must belong to an existing parameter.
void setPlainValue (GlowstackProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// Gives the input and output bus the same channel set and returns false if the processor refuses
// it. The tests call it before prepareToPlay, so that preparation sees the final channel count.
bool setChannels (GlowstackProcessor& processor, int channels)
{
    const auto set = juce::AudioChannelSet::canonicalChannelSet (channels);
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    return processor.setBusesLayout (layout);
}

// Returns a copy, so processing it in place leaves the signal intact. The signal must hold at
// least block + 1 whole blocks.
juce::AudioBuffer<float> blockOf (const juce::AudioBuffer<float>& signal, int block)
{
    juce::AudioBuffer<float> out (signal.getNumChannels(), blockSize);
    for (int c = 0; c < signal.getNumChannels(); ++c)
        out.copyFrom (c, 0, signal, c, block * blockSize, blockSize);
    return out;
}

// Compares values with ==, so there is no tolerance, a NaN fails, and 0.0 equals -0.0. ASSERT
// leaves only this helper: the calling test goes on and may report one failure per block. The
// length comes from the first buffer, so the second must not be shorter.
void expectBitEqual (const juce::AudioBuffer<float>& actual, const juce::AudioBuffer<float>& expected, const std::string& what)
{
    ASSERT_EQ (actual.getNumChannels(), expected.getNumChannels()) << what;
    for (int c = 0; c < actual.getNumChannels(); ++c)
        for (int i = 0; i < actual.getNumSamples(); ++i)
            ASSERT_EQ (actual.getSample (c, i), expected.getSample (c, i)) << what << ", channel " << c << ", sample " << i;
}

TEST (Processor, IdentityAndReportedValues)
{
    GlowstackProcessor processor;
    EXPECT_EQ (processor.getName(), "Glowstack");
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "");
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.5);
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getBypassParameter(), processor.parameters.getParameter ("power"));

    // Latency and sample rate read zero until prepareToPlay has run, and the latency must then
    // appear both in the value reported to the host and in the published copy.
    EXPECT_EQ (processor.getLatencySamples(), 0);
    EXPECT_EQ (processor.preparedSampleRate.load(), 0.0);
    processor.prepareToPlay (44100.0, 512);
    EXPECT_EQ (processor.getLatencySamples(), 31);
    EXPECT_EQ (processor.preparedLatency.load(), 31);
    EXPECT_EQ (processor.preparedSampleRate.load(), 44100.0);
}

TEST (Processor, OversamplingChoiceIsReadFromTheSettingsAtConstruction)
{
    struct Case { const char* setting; int expected; };
    const Case cases[] { { "4x", 4 }, { "8x", 8 }, { "16x", 16 }, { "32x", 32 }, { "64x", 16 }, { "8X", 16 }, { " 8x", 16 }, { "", 16 } };

    GlowstackProcessor holder; // keeps the shared store open between the cases
    auto& file = *holder.settingsStore->file;
    for (const auto& c : cases)
    {
        // The choice is read when a processor is constructed, so each case writes the setting
        // first and then builds a new one.
        file.setValue ("quality", c.setting);
        file.saveIfNeeded();
        GlowstackProcessor processor;
        EXPECT_EQ (processor.quality.load(), c.expected) << '"' << c.setting << '"';
    }
    // Removing the key sets up the last case, where no setting exists, and keeps the final test
    // value from staying in the store.
    file.removeValue ("quality");
    file.saveIfNeeded();
    GlowstackProcessor processor;
    EXPECT_EQ (processor.quality.load(), 16) << "no setting";
}

TEST (Processor, BeforePrepareABlockPassesThrough)
{
    GlowstackProcessor processor;
    const auto input = gstk::test::noiseBuffer (2, blockSize, 3);
    // Processing is in place, so the untouched input is kept for the comparison.
    auto buffer = input;
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    expectBitEqual (buffer, input, "unprepared");
}

// The host's bypass must sound exactly like the power switch, without moving the switch.
TEST (Processor, HostBypassEqualsPowerOff)
{
    // With 0 the very first block is bypassed; with 10 both processors play blocks 0 to 9 normally
    // and go silent or through together at block 10, so the transition is compared too.
    struct Case { const char* name; int blocksBeforeBypass; };
    const Case cases[] { { "bypassed from the start", 0 }, { "bypassed while playing", 10 } };

    for (const auto& c : cases)
    {
        GlowstackProcessor bypassed, switchedOff;
        bypassed.prepareToPlay (sampleRate, blockSize);
        switchedOff.prepareToPlay (sampleRate, blockSize);
        const auto signal = gstk::test::noiseBuffer (2, 40 * blockSize, 5);

        juce::MidiBuffer midi;
        for (int block = 0; block < 40; ++block)
        {
            auto a = blockOf (signal, block);
            auto b = a;
            if (block < c.blocksBeforeBypass)
            {
                bypassed.processBlock (a, midi);
                switchedOff.processBlock (b, midi);
            }
            else
            {
                // Setting the same value again on later blocks changes nothing; what matters is
                // that the switch goes off before the first block the other processor bypasses.
                setPlainValue (switchedOff, "power", 0.0f);
                bypassed.processBlockBypassed (a, midi);
                switchedOff.processBlock (b, midi);
            }
            expectBitEqual (a, b, std::string (c.name) + ", block " + std::to_string (block));
        }
        // The bypass call must leave the parameter alone: the power still reads on after the
        // bypassed blocks.
        EXPECT_TRUE (bypassed.currentSettings().powerOn) << c.name;
        EXPECT_EQ (bypassed.parameters.getRawParameterValue ("power")->load(), 1.0f) << c.name;
    }
}

// The processor adds nothing to the engine: the same per-block settings give the same bits,
// including a change of model, a power crossfade, the oversampling choice and offline rendering.
TEST (Processor, OutputEqualsTheEngineRunWithTheSameBlockSettings)
{
    struct Step
    {
        int block;
        const char* id;
        float value;
    };
    // Values are in plain units and apply before the numbered block. Power is off for blocks 60 to
    // 69, which is 10 * 256 = 2560 samples or about 53 ms at 48 kHz.
    const Step steps[] { { 3, "volume", 8.0f }, { 5, "tube", 3.0f }, { 9, "evenHarmonics", 60.0f },
                         { 60, "power", 0.0f }, { 70, "power", 1.0f }, { 80, "supply", 3.0f } };

    struct Case
    {
        const char* name;
        int channels;
        int quality;
        int offlineFromBlock; // -1: never
    };
    const Case cases[] {
        { "stereo 16x", 2, 16, -1 },
        { "mono 8x", 1, 8, -1 },
        { "stereo eco", 2, 4, -1 },
        { "stereo 4x, offline from block 30", 2, 4, 30 },
    };

    for (const auto& c : cases)
    {
        GlowstackProcessor processor;
        ASSERT_TRUE (setChannels (processor, c.channels));
        // The choice is set before preparing, so it's in force from the first block.
        processor.quality = c.quality;
        processor.prepareToPlay (sampleRate, blockSize);

        // The reference keeps its own running state, so it must get the same blocks in the same
        // order as the processor, with none left out.
        gstk::AmpEngine engine;
        engine.prepare (sampleRate, blockSize, c.channels);

        const auto signal = gstk::test::noiseBuffer (c.channels, 100 * blockSize, 9);
        juce::MidiBuffer midi;
        for (int block = 0; block < 100; ++block)
        {
            for (const auto& step : steps)
                if (step.block == block)
                    setPlainValue (processor, step.id, step.value);

            // With -1 this is never true, and the restart below never happens either, because no
            // block has that number.
            const bool offline = c.offlineFromBlock >= 0 && block >= c.offlineFromBlock;
            processor.setNonRealtime (offline);
            // The processor is expected to start its engine afresh when rendering goes offline.
            // The reference does so once, at the same block, or the two states would part from
            // there.
            if (block == c.offlineFromBlock)
                engine.restart();

            // Read after this block's steps were applied, so the reference gets the values that
            // processBlock will find.
            const auto s = processor.currentSettings();
            // Offline overrides the choice: the "4x" case normally runs as eco, but from block 30
            // it runs with eco off and quality 32.
            const auto e = gstk::engineSettingsFor (s, s.powerOn, offline ? false : s.eco, offline ? 32 : s.quality);

            auto actual = blockOf (signal, block);
            auto expected = actual;
            processor.processBlock (actual, midi);
            {
                // Flushing denormals changes very small results, and the comparison is exact, so
                // the reference is run with flushing on. The extra braces end that mode before the
                // comparison.
                juce::ScopedNoDenormals noDenormals;
                engine.process (expected.getArrayOfWritePointers(), c.channels, blockSize, e);
            }
            expectBitEqual (actual, expected, std::string (c.name) + ", block " + std::to_string (block));
        }
    }
}

TEST (Processor, OfflineRunsTheFinestModelAndRealTimeTheChoiceAgain)
{
    // Two processors, one told 32x, one told eco; both offline must agree, and back in real time
    // they must differ again.
    GlowstackProcessor fine, eco;
    fine.quality = 32;
    eco.quality = 4;
    for (auto* p : { &fine, &eco })
    {
        // Offline mode is set before preparing, so neither processor runs a block with its own
        // choice in this first half.
        p->setNonRealtime (true);
        p->prepareToPlay (sampleRate, blockSize);
    }

    const auto signal = gstk::test::noiseBuffer (2, 40 * blockSize, 11);
    juce::MidiBuffer midi;
    for (int block = 0; block < 20; ++block)
    {
        auto a = blockOf (signal, block);
        auto b = a;
        fine.processBlock (a, midi);
        eco.processBlock (b, midi);
        expectBitEqual (a, b, "offline, block " + std::to_string (block));
    }

    // One unequal sample anywhere in the 20 blocks is enough. Single blocks may still agree, so
    // the check comes after the loop.
    bool differs = false;
    for (int block = 20; block < 40; ++block)
    {
        // Repeats the same state on later blocks; the return to real time happens at block 20.
        fine.setNonRealtime (false);
        eco.setNonRealtime (false);
        auto a = blockOf (signal, block);
        auto b = a;
        fine.processBlock (a, midi);
        eco.processBlock (b, midi);
        // Stops comparing once a difference is found, while both processors still run all the
        // blocks.
        for (int i = 0; i < blockSize && ! differs; ++i)
            differs = a.getSample (0, i) != b.getSample (0, i);
    }
    EXPECT_TRUE (differs);
}

TEST (Processor, ZeroSampleBlocksChangeNothing)
{
    GlowstackProcessor plain, interrupted;
    plain.prepareToPlay (sampleRate, blockSize);
    interrupted.prepareToPlay (sampleRate, blockSize);

    const auto signal = gstk::test::noiseBuffer (2, 20 * blockSize, 13);
    juce::MidiBuffer midi;
    for (int block = 0; block < 20; ++block)
    {
        // Empty blocks go through both entry points before each real one. The bypassed call is the
        // stricter case: it must not begin a switch to bypass that the next block would reveal.
        juce::AudioBuffer<float> empty (2, 0);
        interrupted.processBlock (empty, midi);
        interrupted.processBlockBypassed (empty, midi);

        auto a = blockOf (signal, block);
        auto b = a;
        plain.processBlock (a, midi);
        interrupted.processBlock (b, midi);
        expectBitEqual (b, a, "block " + std::to_string (block));
    }
}

TEST (Processor, MonoLayoutLeavesASecondBufferChannelAlone)
{
    GlowstackProcessor processor;
    // The layout is mono but the buffer below has two channels, as a host may pass, so channel 1
    // must come back untouched.
    ASSERT_TRUE (setChannels (processor, 1));
    processor.prepareToPlay (sampleRate, blockSize);

    const auto input = gstk::test::noiseBuffer (2, blockSize, 15);
    auto buffer = input;
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    for (int i = 0; i < blockSize; ++i)
        ASSERT_EQ (buffer.getSample (1, i), input.getSample (1, i)) << i;
}

// Run under ThreadSanitizer: a host automates parameters and saves the state on other threads
// while the audio thread processes.
TEST (Processor, ParametersChangedFromOtherThreadsWhileProcessing)
{
    GlowstackProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);
    std::atomic<bool> running { true };

    std::thread automation ([&]
    {
        std::mt19937 random (17);
        std::uniform_real_distribution<float> value (0.0f, 1.0f);
        // The flag is read once per sweep over all parameters, so a sweep that has begun is
        // finished before the thread ends.
        while (running.load())
            for (auto* parameter : processor.getParameters())
                parameter->setValueNotifyingHost (value (random));
    });

    std::thread saving ([&]
    {
        while (running.load())
        {
            juce::MemoryBlock state;
            processor.getStateInformation (state);
            // Flips the oversampling choice between 8 and 16 to make the audio thread change
            // models while it runs. Load and store are separate steps, which is enough because no
            // other thread here writes it.
            processor.quality = processor.quality.load() == 16 ? 8 : 16;
        }
    });

    const auto signal = gstk::test::noiseBuffer (2, blockSize, 19);
    juce::MidiBuffer midi;
    for (int block = 0; block < 400; ++block)
    {
        // Each block starts from the same noise again, so the output is never fed back as input.
        auto buffer = signal;
        processor.processBlock (buffer, midi);
        // With random settings no exact output can be expected, so the check is that the first
        // channel stays free of NaN and infinity.
        for (int i = 0; i < blockSize; ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (0, i)));
    }

    // Must come before the joins: both threads loop until they see it, and join would otherwise
    // wait forever.
    running = false;
    automation.join();
    saving.join();
}

} // namespace

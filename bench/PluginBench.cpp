// The whole plug-in through JUCE's VST3 hosting against the engine alone, at 16x, stereo, 48 kHz,
// 512-sample blocks, on the same input. "core_percent" is the share of one core that one second
// of audio takes; the two should lie within a few percent of each other.
#include "bench/BenchMain.h"
#include "engine/AmpEngine.h"
#include "tests/support/TemporaryHome.h"
#include "tools/hostkit/ModuleHost.h"

#include <benchmark/benchmark.h>

#include <random>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

juce::AudioBuffer<float> source()
{
    std::mt19937 generator (1);
    std::uniform_real_distribution<float> uniform (-0.25f, 0.25f);
    juce::AudioBuffer<float> buffer (2, block);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < block; ++i)
            buffer.setSample (c, i, uniform (generator));
    return buffer;
}

void setCounters (benchmark::State& state)
{
    state.counters["core_percent"] = benchmark::Counter (block / rate / 100.0,
                                                         benchmark::Counter::kIsIterationInvariantRate
                                                             | benchmark::Counter::kInvert);
}

void pluginThroughHost (benchmark::State& state)
{
    juce::String error;
    auto plugin = gstk::host::loadVst3Plugin (gstk::host::vst3BundleOf (juce::File (GLOWSTACK_VST3_MODULE)), rate, block, error);
    if (plugin == nullptr)
    {
        state.SkipWithError (error.toRawUTF8());
        return;
    }
    plugin->prepareToPlay (rate, block);

    const auto input = source();
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    for (int i = 0; i < 200; ++i) // past the first-block set-up
    {
        buffer.makeCopyOf (input, true);
        plugin->processBlock (buffer, midi);
    }

    for (auto _ : state)
    {
        buffer.makeCopyOf (input, true);
        plugin->processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    setCounters (state);
    plugin->releaseResources();
}

void engineAlone (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals; // as the processor runs it
    gstk::AmpEngine engine;
    engine.prepare (rate, block, 2);
    const gstk::EngineSettings settings; // the defaults: 16x, power on

    const auto input = source();
    juce::AudioBuffer<float> buffer (2, block);
    for (int i = 0; i < 200; ++i)
    {
        buffer.makeCopyOf (input, true);
        engine.process (buffer.getArrayOfWritePointers(), 2, block, settings);
    }

    for (auto _ : state)
    {
        buffer.makeCopyOf (input, true);
        engine.process (buffer.getArrayOfWritePointers(), 2, block, settings);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    setCounters (state);
}

BENCHMARK (pluginThroughHost)->Name ("Plugin16xThroughVst3Host")->MinTime (2.0);
BENCHMARK (engineAlone)->Name ("Engine16xAlone")->MinTime (2.0);
} // namespace

int main (int argc, char** argv)
{
    return gstk::bench::runInTemporaryHome (argc, argv); // the plug-in keeps its settings file there
}

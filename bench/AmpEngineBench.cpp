// The engine at default settings, stereo, 48 kHz, 512-sample blocks, for each oversampling factor
// and with the power off. "core_percent" is the share of one core that one second of audio takes;
// the library prints an inverted rate with a time unit, so "4.1s" reads 4.1 % and "8m" 0.008 %.

#include "engine/AmpEngine.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

namespace
{

constexpr double rate = 48000.0;
constexpr int block = 512;

void engineBlock (benchmark::State& state, int slot, bool powerOn)
{
    gstk::AmpEngine engine;
    engine.prepare (rate, block, 2);
    gstk::EngineSettings settings;
    settings.oversamplingSlot = slot;
    settings.powerOn = powerOn;

    std::mt19937 generator (1);
    std::uniform_real_distribution<float> uniform (-0.25f, 0.25f);
    std::vector<float> source (2 * block);
    for (auto& x : source)
        x = uniform (generator);

    std::vector<float> left (block), right (block);
    float* channels[2] { left.data(), right.data() };
    const auto refill = [&]
    {
        std::copy (source.begin(), source.begin() + block, left.begin());
        std::copy (source.begin() + block, source.end(), right.begin());
    };

    for (int i = 0; i < 200; ++i)   // past the first-block set-up and any fade
    {
        refill();
        engine.process (channels, 2, block, settings);
    }

    for (auto _ : state)
    {
        refill();
        engine.process (channels, 2, block, settings);
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
    }

    // Elapsed time over seconds of audio, in percent.
    state.counters["core_percent"] = benchmark::Counter (block / rate / 100.0,
                                                         benchmark::Counter::kIsIterationInvariantRate
                                                             | benchmark::Counter::kInvert);
}

void factor4 (benchmark::State& state) { engineBlock (state, 1, true); }
void factor8 (benchmark::State& state) { engineBlock (state, 2, true); }
void factor16 (benchmark::State& state) { engineBlock (state, 0, true); }
void factor32 (benchmark::State& state) { engineBlock (state, 3, true); }
void powerOff (benchmark::State& state) { engineBlock (state, 0, false); }

} // namespace

BENCHMARK (factor4)->Name ("AmpEngine/4x");
BENCHMARK (factor8)->Name ("AmpEngine/8x");
BENCHMARK (factor16)->Name ("AmpEngine/16x");
BENCHMARK (factor32)->Name ("AmpEngine/32x");
BENCHMARK (powerOff)->Name ("AmpEngine/powerOff");

BENCHMARK_MAIN();

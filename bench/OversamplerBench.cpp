// The oversampler's round trip (up, then straight back down) at each factor, beside a floor: the
// same number of four-lane multiplies and adds as the 16x round trip, into eight independent
// accumulators over data that sits in the L1 cache. Both report nanoseconds per host sample and
// channel in the counter "per_sample".

#include "engine/FloatLanes.h"
#include "engine/Oversampler.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{

constexpr int channels = 2;
constexpr int blockSize = 64;       // host samples per call; the oversampled block stays in L1
constexpr int tapsPerPhase = 32;

benchmark::Counter perHostSample (int samplesPerIteration)
{
    return benchmark::Counter (samplesPerIteration, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void fillWithNoise (std::vector<float>& samples, unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    for (auto& sample : samples)
        sample = uniform (random);
}

void roundTrip (benchmark::State& state)
{
    const int factor = static_cast<int> (state.range (0));
    gstk::Oversampler oversampler;
    if (! oversampler.prepare (factor, channels, tapsPerPhase))
    {
        state.SkipWithError ("prepare refused");
        return;
    }

    std::vector<std::vector<float>> input (channels, std::vector<float> (blockSize));
    std::vector<std::vector<float>> high (channels, std::vector<float> (static_cast<size_t> (blockSize * factor)));
    std::vector<std::vector<float>> output (channels, std::vector<float> (blockSize));
    const float* in[channels];
    float* up[channels];
    const float* upIn[channels];
    float* out[channels];
    for (int c = 0; c < channels; ++c)
    {
        fillWithNoise (input[c], static_cast<unsigned> (c + 1));
        in[c] = input[c].data();
        up[c] = high[c].data();
        upIn[c] = high[c].data();
        out[c] = output[c].data();
    }

    for (auto _ : state)
    {
        oversampler.upsample (in, channels, blockSize, up);
        oversampler.downsample (upIn, channels, blockSize, out);
        benchmark::DoNotOptimize (output[0][0]);
        benchmark::ClobberMemory();
    }

    state.counters["per_sample"] = perHostSample (blockSize * channels);
}

// 256 four-lane multiplies and 256 four-lane adds per host sample and channel: the 1024 scalar
// multiply-adds of the 16x round trip with 32 taps per phase (512 up, 512 down).
void multiplyAddFloor (benchmark::State& state)
{
    using namespace gstk::lanes;
    constexpr int floatsPerSample = 1024;
    static std::vector<float> a (floatsPerSample), b (floatsPerSample);
    fillWithNoise (a, 3);
    fillWithNoise (b, 4);

    for (auto _ : state)
    {
        Lanes acc[8];
        for (auto& lane : acc)
            lane = zero();

        for (int sample = 0; sample < blockSize * channels; ++sample)
        {
            const float* x = a.data();
            const float* y = b.data();
            for (int i = 0; i < floatsPerSample; i += 32)
            {
                const Lanes h = load (y + i / 8);
                for (int g = 0; g < 8; ++g)
                    acc[g] = add (acc[g], mul (load (x + i + 4 * g), h));
            }
            // The data could have changed: the products cannot be hoisted out of the sample loop.
            benchmark::ClobberMemory();
        }

        // Only a copy escapes, so the accumulators themselves can stay in registers.
        Lanes result = acc[0];
        for (int g = 1; g < 8; ++g)
            result = add (result, acc[g]);
        benchmark::DoNotOptimize (result);
    }

    state.counters["per_sample"] = perHostSample (blockSize * channels);
}

} // namespace

BENCHMARK (roundTrip)->ArgName ("factor")->Arg (4)->Arg (8)->Arg (16)->Arg (32);
BENCHMARK (multiplyAddFloor);

BENCHMARK_MAIN();

// The face renderer and the strip face on the generated face pack, at half (1) and full (2)
// resolution. A frame of the stage has 12.5 ms, shared with the sky and the ships; targets:
// a flicker-only frame 1.5 ms half / 5 ms full, a tube-lift frame 2 / 6 ms, a whole canvas
// 12 / 40 ms. The glow cache rebuild and the strip's first render (with its loading) are reported.
#include "bench/BenchMain.h"
#include "stage/FacePackInternal.h"
#include "stage/FaceRenderer.h"
#include "stage/StripFace.h"
#include "tests/support/FacePackHome.h"
#include "tests/support/TemporaryHome.h"

#include <juce_events/juce_events.h>

#include <benchmark/benchmark.h>

namespace
{

using namespace gstk::face;

FaceState glowing()
{
    FaceState s;
    s.blueLeft = 0.7f;
    s.blueRight = 0.5f;
    return s;
}

// A renderer that has drawn the state once and built its glow cache.
void warmUp (FaceRenderer& renderer, int scale, FaceState state)
{
    renderer.setHalfResolution (scale);
    renderer.render (state);
    state.flickerLeft = 1.01f;
    renderer.render (state);
}

void flickerOnlyFrame (benchmark::State& bench)
{
    const int scale = static_cast<int> (bench.range (0));
    FaceRenderer renderer;
    auto state = glowing();
    warmUp (renderer, scale, state);
    int frame = 0;
    for (auto _ : bench)
    {
        ++frame;
        state.flickerLeft = 1.0f + 0.03f * static_cast<float> (frame % 7) / 7.0f;
        state.flickerRight = 1.0f - 0.02f * static_cast<float> (frame % 5) / 5.0f;
        state.blueLeft = 0.5f + 0.3f * static_cast<float> (frame % 3) / 3.0f;
        benchmark::DoNotOptimize (renderer.render (state));
    }
    if (! renderer.glowUsed)
        bench.SkipWithError ("the glow path was not taken");
}

void tubeLiftFrame (benchmark::State& bench)
{
    const int scale = static_cast<int> (bench.range (0));
    FaceRenderer renderer;
    auto state = glowing();
    warmUp (renderer, scale, state);
    state.heatFull = 0.0f;
    state.blueLeft = state.blueRight = 0.0f;
    for (int f = 0; f <= 10; ++f)  // every frame's images decoded once
    {
        state.liftFrame = f;
        renderer.render (state);
    }
    int frame = 0;
    for (auto _ : bench)
    {
        state.liftFrame = frame++ % 10;
        benchmark::DoNotOptimize (renderer.render (state));
    }
}

void wholeCanvas (benchmark::State& bench)
{
    const int scale = static_cast<int> (bench.range (0));
    FaceRenderer renderer;
    const auto state = glowing();
    warmUp (renderer, scale, state);
    for (auto _ : bench)
    {
        renderer.hasLastState = false;
        benchmark::DoNotOptimize (renderer.render (state));
    }
}

void glowCacheRebuild (benchmark::State& bench)
{
    const int scale = static_cast<int> (bench.range (0));
    FaceRenderer renderer;
    const auto state = glowing();
    warmUp (renderer, scale, state);
    for (auto _ : bench)
    {
        renderer.buildGlowCache (state, faceKeyOf (state));
        benchmark::DoNotOptimize (renderer.glowCache.offsets.data());
    }
    bench.counters["cached_pixels"] = static_cast<double> (renderer.glowCache.offsets.size());
}

void stripFirstRender (benchmark::State& bench)
{
    const int scale = static_cast<int> (bench.range (0));
    for (auto _ : bench)
    {
        gstk::StripFace strip;
        benchmark::DoNotOptimize (strip.render ({}, scale));
    }
}

BENCHMARK (flickerOnlyFrame)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);
BENCHMARK (tubeLiftFrame)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);
BENCHMARK (wholeCanvas)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);
BENCHMARK (glowCacheRebuild)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);
BENCHMARK (stripFirstRender)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);

} // namespace

int main (int argc, char** argv)
{
    return gstk::bench::runInTemporaryHome (argc, argv, [] (gstk::test::TemporaryHome& home) {
        gstk::test::installFacePack (home);
        gstk::face::detail::resetFacePackState();
    });
}

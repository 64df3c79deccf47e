// Face turns, the silhouette mask and the sky cells on the generated face pack, at half (1) and
// full (2) resolution. A frame tick gives a turn 3 ms; targets: the longest single turn step
// <= 3 ms, startTurn with the files in the page cache <= 3 ms, a turn prepared with a 3 ms budget
// every 12.5 ms from lift frame 1 ready within 330 ms at half resolution (reported at full), a
// lift-only mask update <= 1 ms, a whole mask <= 10 ms, opaqueCells <= 1 ms.
#include "bench/BenchMain.h"
#include "stage/CellMasks.h"
#include "stage/DirtyCells.h"
#include "stage/FacePackInternal.h"
#include "stage/FaceRenderer.h"
#include "tests/support/FacePackHome.h"
#include "tests/support/TemporaryHome.h"

#include <juce_events/juce_events.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <thread>

namespace
{

using namespace gstk::face;

double nowMs()
{
    return juce::Time::getMillisecondCounterHiRes();
}

FaceState lifted (int frame)
{
    FaceState s;
    s.liftFrame = frame;
    return s;
}

FaceState target()
{
    auto s = lifted (9);
    s.tube = 0;
    s.singleEnded = 1;
    return s;
}

TurnKey keyOf (const FaceState& s)
{
    return makeTurnKey (faceKeyOf (s), s.supplySize, s.ironSize, s.liftFrame, s.supplyLiftFrame, s.ironLiftFrame);
}

bool ready (const FaceRenderer& r)
{
    return r.turn.active && r.turn.job == nullptr && r.turn.rowsCompared >= canvasHeight;
}

void waitForWorker (const FaceRenderer& r)
{
    while (r.workerJob != nullptr && ! r.workerJob->done.load (std::memory_order_acquire))
        std::this_thread::yield();
}

// Every step of a whole turn timed on its own (waiting for the worker is not a step's time).
void longestTurnStep (benchmark::State& bench)
{
    const int scale = static_cast<int> (bench.range (0));
    double longest = 0;
    int longestAt = -1;
    for (auto _ : bench)
    {
        bench.PauseTiming();
        FaceRenderer r;
        r.setHalfResolution (scale);
        r.render (lifted (3));
        r.startTurn (target(), faceKeyOf (target()), keyOf (target()));
        bench.ResumeTiming();
        for (int step = 0;; ++step)
        {
            const double t0 = nowMs();
            const bool more = r.stepTurn();
            if (nowMs() - t0 > longest)
            {
                longest = nowMs() - t0;
                longestAt = step;
            }
            if (! more && ready (r))
                break;
            if (! more)
                waitForWorker (r);
        }
    }
    bench.counters["longest_step_ms"] = longest;
    bench.counters["longest_step_index"] = longestAt;
}

void startTurnCached (benchmark::State& bench)
{
    const int scale = static_cast<int> (bench.range (0));
    FaceRenderer r;
    r.setHalfResolution (scale);
    r.render (lifted (3));
    for (auto _ : bench)
    {
        r.startTurn (target(), faceKeyOf (target()), keyOf (target()));
        bench.PauseTiming();
        r.cancelTurn();
        bench.ResumeTiming();
    }
}

// The frame tick's pattern: prepareTurn with 3 ms every 12.5 ms from lift frame 1 on.
void turnReadyAtTickRate (benchmark::State& bench)
{
    const int scale = static_cast<int> (bench.range (0));
    double worst = 0;
    for (auto _ : bench)
    {
        FaceRenderer r;
        r.setHalfResolution (scale);
        r.render (lifted (1));
        const double start = nowMs();
        int tick = 0;
        while (! ready (r))
        {
            r.prepareTurn (target(), 3.0);
            const double next = start + 12.5 * ++tick;
            while (nowMs() < next)
                std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
        worst = std::max (worst, nowMs() - start);
    }
    bench.counters["ready_ms"] = worst;
}

void liftOnlyMaskUpdate (benchmark::State& bench)
{
    FaceRenderer r;
    for (int f = -1; f <= 10; ++f)
        r.silhouetteMask (2, 1, 3, f, -1, -1);
    int frame = 0;
    for (auto _ : bench)
        benchmark::DoNotOptimize (r.silhouetteMask (2, 1, 3, frame++ % 10, -1, -1).data());
}

void wholeMask (benchmark::State& bench)
{
    FaceRenderer r;
    r.silhouetteMask (2, 0, 2, 4, -1, -1);
    const auto key = makeTurnKey (2, 0, 2, 4, -1, -1);
    for (auto _ : bench)
    {
        auto all = canvasBounds();
        r.buildSilhouetteMask (r.silhouetteMaskBytes, key, all);
        benchmark::DoNotOptimize (r.silhouetteMaskBytes.data());
    }
}

void skyCells (benchmark::State& bench)
{
    FaceRenderer r;
    const auto& mask = r.silhouetteMask (2, 1, 3, -1, -1, -1);
    for (auto _ : bench)
        benchmark::DoNotOptimize (opaqueCells (mask).data());
}

BENCHMARK (longestTurnStep)->Arg (1)->Arg (2)->Iterations (3)->Unit (benchmark::kMillisecond);
BENCHMARK (startTurnCached)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);
BENCHMARK (turnReadyAtTickRate)->Arg (1)->Arg (2)->Iterations (3)->Unit (benchmark::kMillisecond);
BENCHMARK (liftOnlyMaskUpdate)->Unit (benchmark::kMillisecond);
BENCHMARK (wholeMask)->Unit (benchmark::kMillisecond);
BENCHMARK (skyCells)->Unit (benchmark::kMillisecond);

} // namespace

int main (int argc, char** argv)
{
    return gstk::bench::runInTemporaryHome (argc, argv, [] (gstk::test::TemporaryHome& home) {
        gstk::test::installFacePack (home);
        gstk::face::detail::resetFacePackState();
    });
}

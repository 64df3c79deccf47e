// The snapshot hand-over with a real producer: the audio side pushes and publishes on its own
// thread while the analyser takes snapshots. Run under the thread sanitizer, this shows the
// hand-over free of races.
#include "editor/SpectrumAnalyser.h"
#include "tests/editor/SpectrumFeed.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{

TEST (SpectrumHandOver, SnapshotsFromAProducerThreadArriveWhole)
{
    auto analyser = gstk::makeSpectrumAnalyser();
    auto fifo = gstk::AnalysisFifo::create();
    std::atomic<bool> stop { false };

    // Each sample is its running count (wrapping well inside float's exact integers), so a
    // snapshot tells whether it is one unbroken run.
    constexpr int wrap = 1 << 20;
    std::thread producer ([&]
    {
        int next = 0;
        while (! stop.load (std::memory_order_relaxed))
        {
            for (int i = 0; i < 512; ++i)
            {
                fifo->push (static_cast<float> (next));
                next = (next + 1) % wrap;
            }
            fifo->publish (1600);
            std::this_thread::yield();
        }
    });

    int taken = 0, broken = 0;
    for (int attempt = 0; attempt < 2000000 && taken < 30; ++attempt)
    {
        // Only this thread clears ready, so a snapshot seen ready here is the one taken next.
        const bool ready = fifo->ready.load (std::memory_order_acquire);
        analyser->takeSnapshot (*fifo);
        if (! ready)
        {
            std::this_thread::yield();
            continue;
        }

        ++taken;
        for (int j = 1; j < gstk::test::snapshotLength; ++j)
        {
            const auto step = static_cast<int> (analyser->history[j] - analyser->history[j - 1]);
            if (step != 1 && step != 1 - wrap)
            {
                ++broken;
                break;
            }
        }
        EXPECT_GT (analyser->newSamples, 0);
        EXPECT_LE (analyser->newSamples, gstk::test::snapshotLength);
    }

    stop = true;
    producer.join();
    EXPECT_EQ (taken, 30);
    EXPECT_EQ (broken, 0);
    EXPECT_TRUE (analyser->resolutions[0].primed);
}

} // namespace

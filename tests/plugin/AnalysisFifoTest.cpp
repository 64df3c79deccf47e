/*
 * Checks the hand-over of sample windows from an audio thread to an editor through AnalysisFifo.
 * The producer pushes samples into a ring and calls publish, which copies the newest full window
 * into a snapshot and raises the ready flag; take plays the editor, copying the snapshot and
 * lowering the flag so that the next publish may write again. Samples are pushed as a running
 * count, so a snapshot's values show exactly which samples it holds. The fixture tests drive both
 * sides from one thread, and the last test runs them on two.
 */
#include "plugin/AnalysisFifo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace
{

constexpr int capacity = gstk::AnalysisFifo::capacity;

// What the editor takes of a FIFO, the way the editor does it.
struct Taken
{
    std::vector<float> samples;
    // The base-2 logarithm of the window length: 14 for 16384 samples.
    int order = 0;
    // How many samples of this window the previous snapshot did not have, at most the whole
    // window.
    int newSamples = 0;
};

bool take (gstk::AnalysisFifo& fifo, Taken& out)
{
    // The acquire load keeps the reads below from running ahead of the flag, so they see the
    // snapshot that was finished before it was raised.
    if (! fifo.ready.load (std::memory_order_acquire))
        return false;
    out.samples.assign (fifo.snapshot, fifo.snapshot + fifo.snapshotSize);
    out.order = fifo.snapshotOrder;
    out.newSamples = fifo.newSamples;
    // Lowered only after everything is copied, since from here on the producer may overwrite the
    // snapshot. The release order keeps the copies above this store.
    fifo.ready.store (false, std::memory_order_release);
    return true;
}

// Pushes the running count as the sample value, so every snapshot tells which samples it holds.
struct FifoFixture : ::testing::Test
{
    std::unique_ptr<gstk::AnalysisFifo> fifo = gstk::AnalysisFifo::create();
    // The value of the next sample, which is also the number pushed so far. It runs on through
    // restart(), so samples from before and after a restart can be told apart.
    int next = 0;

    void push (int count)
    {
        for (int i = 0; i < count; ++i)
            fifo->push (static_cast<float> (next++));
    }

    // The snapshot must be the count-long run of pushed values ending at the last one pushed.
    void expectWindowEndingNow (const Taken& taken)
    {
        // Must stop here on a wrong size, since front() and back() are undefined on an empty
        // vector.
        ASSERT_EQ (taken.samples.size(), static_cast<size_t> (capacity));
        EXPECT_EQ (taken.order, 14);
        EXPECT_EQ (taken.samples.front(), static_cast<float> (next - capacity));
        EXPECT_EQ (taken.samples.back(), static_cast<float> (next - 1));
    }
};

TEST_F (FifoFixture, StartsEmptyAndAligned)
{
    EXPECT_EQ (reinterpret_cast<std::uintptr_t> (fifo.get()) % 64, 0u);
    EXPECT_EQ (reinterpret_cast<std::uintptr_t> (&fifo->ready) % 64, 0u);
    EXPECT_EQ (reinterpret_cast<std::uintptr_t> (fifo->snapshot) % 64, 0u);
    EXPECT_EQ (fifo->written, 0u);
    // Stands for no snapshot published yet; restart() brings it back.
    EXPECT_EQ (fifo->lastOrder, -1);
    EXPECT_FALSE (fifo->ready.load());
    EXPECT_EQ (fifo->snapshotSize, 0);
    EXPECT_EQ (fifo->newSamples, 0);
    for (int i = 0; i < capacity; ++i)
        ASSERT_EQ (fifo->ring[i], 0.0f);
}

TEST_F (FifoFixture, FirstSnapshotNeedsAFullRing)
{
    Taken taken;
    push (capacity - 1);
    fifo->publish (1600);
    EXPECT_FALSE (take (*fifo, taken));

    push (1);
    fifo->publish (1600);
    ASSERT_TRUE (take (*fifo, taken));
    expectWindowEndingNow (taken);
    // Sample 0 is still there: the 16384th push fills the ring without dropping anything.
    EXPECT_EQ (taken.samples.front(), 0.0f);
    EXPECT_EQ (taken.newSamples, capacity);
}

TEST_F (FifoFixture, SnapshotStartsAtTheOldestSampleOfAWrappedRing)
{
    Taken taken;
    push (20000);
    fifo->publish (1600);
    ASSERT_TRUE (take (*fifo, taken));
    // After 20000 pushes the last 3616 have overwritten slots 0 to 3615, so the oldest sample left
    // is number 3616, still in the slot of the same number. The snapshot has to begin there and
    // wrap round to end at 19999.
    EXPECT_EQ (taken.samples.front(), 3616.0f);
    EXPECT_EQ (fifo->ring[3616], 3616.0f);
    expectWindowEndingNow (taken);
}

TEST_F (FifoFixture, PublishesNoSoonerThanTheInterval)
{
    struct Case { int interval; int minimumDistance; };
    // Intervals of zero or less act as 1, so a publish without a new sample is refused in every
    // case.
    const Case cases[] { { 1600, 1600 }, { 1, 1 }, { 0, 1 }, { -5, 1 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.interval);
        Taken taken;
        // Makes each case begin with a first snapshot, from which the interval is then measured.
        fifo->restart();
        push (capacity);
        fifo->publish (c.interval);
        ASSERT_TRUE (take (*fifo, taken));

        fifo->publish (c.interval);
        EXPECT_FALSE (take (*fifo, taken)) << "nothing new pushed";

        push (c.minimumDistance - 1);
        fifo->publish (c.interval);
        EXPECT_FALSE (take (*fifo, taken)) << "one sample too soon";

        push (1);
        fifo->publish (c.interval);
        ASSERT_TRUE (take (*fifo, taken));
        EXPECT_EQ (taken.newSamples, c.minimumDistance);
        expectWindowEndingNow (taken);
    }
}

TEST_F (FifoFixture, SkipsWhileTheEditorHoldsASnapshotAndCountsEverythingSince)
{
    struct Case { int pushedWhileHeld; int expectedNew; };
    // 20000 samples exceed the window, so the count is capped at its 16384.
    const Case cases[] { { 5000, 5000 }, { 20000, capacity } };

    // Filled once without publishing; after that a single push is enough in each case for a new
    // snapshot at interval 1.
    push (capacity);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.pushedWhileHeld);
        Taken taken;
        push (1);
        fifo->publish (1);
        ASSERT_TRUE (fifo->ready.load()) << "the editor has not taken this one yet";
        const float heldOldest = fifo->snapshot[0];

        push (c.pushedWhileHeld);
        fifo->publish (1);
        EXPECT_EQ (fifo->snapshot[0], heldOldest) << "a held snapshot is not written over";

        ASSERT_TRUE (take (*fifo, taken));
        EXPECT_EQ (taken.samples[0], heldOldest);
        // No push is needed before this one. The publish refused above did not move the reference
        // point, so the samples pushed meanwhile still count as new.
        fifo->publish (1);
        ASSERT_TRUE (take (*fifo, taken));
        EXPECT_EQ (taken.newSamples, c.expectedNew);
        expectWindowEndingNow (taken);
    }
}

TEST_F (FifoFixture, RestartWaitsForAFullRingAgain)
{
    Taken taken;
    push (capacity);
    fifo->publish (1);
    ASSERT_TRUE (take (*fifo, taken));

    fifo->restart();
    EXPECT_EQ (fifo->written, 0u);
    EXPECT_EQ (fifo->lastOrder, -1);
    EXPECT_EQ (fifo->ring[5], 5.0f) << "the ring is left as it is";

    // The old samples still in the ring must not help to fill the window: 16383 new ones are
    // refused, and the next one gives a snapshot made of new samples only.
    push (capacity - 1);
    fifo->publish (1);
    EXPECT_FALSE (take (*fifo, taken));
    push (1);
    fifo->publish (1);
    ASSERT_TRUE (take (*fifo, taken));
    EXPECT_EQ (taken.newSamples, capacity);
    expectWindowEndingNow (taken);
}

// A real audio-like producer and a real editor-like consumer on two threads. Every snapshot must
// be a contiguous window of the pushed run, later than the one before, at least an interval
// after it, and newSamples must count exactly the samples the previous snapshot did not have.
TEST (AnalysisFifoThreads, ProducerAndConsumerHandOverWholeWindows)
{
    struct Case { double rate; int block; };
    const Case cases[] { { 48000.0, 512 }, { 44100.0, 64 }, { 10.0, 7 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        // About 30 snapshots a second: 1600 samples at 48000 and 1470 at 44100. At a rate of 10
        // the quotient rounds to 0 and is raised to 1.
        const int interval = std::max (1, static_cast<int> (std::lround (c.rate / 30.0)));
        const int totalSamples = 1500000;
        const int mostSamples = 16000000;  // float holds every count below 2^24 exactly
        auto fifo = gstk::AnalysisFifo::create();
        std::atomic<bool> producerDone { false };
        std::atomic<int> snapshotsTaken { 0 };

        // On a loaded machine the consumer may hardly run while the producer pushes; the producer
        // then goes on (within the exact float range) until a few snapshots have been taken.
        const auto producerShouldGoOn = [&] (int pushed) {
            return pushed < totalSamples || (pushed < mostSamples && snapshotsTaken.load() < 10);
        };

        std::thread producer ([&] {
            for (int pushed = 0; producerShouldGoOn (pushed);)
            {
                // Cuts the last block so that the count never passes mostSamples, even where the
                // block size does not divide it.
                const int n = std::min (c.block, mostSamples - pushed);
                for (int i = 0; i < n; ++i)
                    fifo->push (static_cast<float> (pushed + i));
                pushed += n;
                fifo->publish (interval);
                std::this_thread::yield();
            }
            producerDone.store (true, std::memory_order_release);
        });

        struct Seen { float newest; int newSamples; };
        std::vector<Seen> seen;
        int broken = 0;
        Taken taken;
        for (;;)
        {
            // Read before the take, not after. If the producer was already done and the take still
            // finds nothing, no snapshot can follow; read afterwards, one published in between
            // would be missed.
            const bool done = producerDone.load (std::memory_order_acquire);
            if (take (*fifo, taken))
            {
                for (size_t i = 1; i < taken.samples.size(); ++i)
                    if (taken.samples[i] != taken.samples[0] + static_cast<float> (i))
                        ++broken;
                if (taken.samples.size() != static_cast<size_t> (capacity) || taken.order != 14)
                    ++broken;
                seen.push_back ({ taken.samples.back(), taken.newSamples });
                // Feeds the producer's decision to go on past totalSamples.
                snapshotsTaken.fetch_add (1);
            }
            else if (done)
            {
                break;
            }
        }
        producer.join();

        EXPECT_EQ (broken, 0);
        ASSERT_GT (seen.size(), 3u);
        EXPECT_EQ (seen.front().newSamples, capacity);
        // The newest value plus one is the number of samples pushed, and publish runs only between
        // blocks, so it must be a multiple of the block size.
        EXPECT_EQ (static_cast<int> (seen.front().newest + 1.0f) % c.block, 0) << "published after a block";
        for (size_t i = 1; i < seen.size(); ++i)
        {
            const auto distance = static_cast<int> (seen[i].newest - seen[i - 1].newest);
            // Publishing between blocks rounds the distance up: at 48000 three blocks are 1536
            // samples, short of 1600, so snapshots lie at least 2048 apart.
            ASSERT_GE (distance, interval) << "snapshot " << i;
            ASSERT_EQ (seen[i].newSamples, std::min (distance, capacity)) << "snapshot " << i;
        }
    }
}

} // namespace

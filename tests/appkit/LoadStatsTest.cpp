/*
 * Feeds LoadStats made-up durations instead of measured ones, so every figure can be worked out by
 * hand. prepare() supplies the sample rate; record() then turns seconds into a percentage of the
 * time the block lasts and updates the means, worst values, overruns and history together. The
 * total is kept in the slot after the last stage, which is index 3 under the fixture's three
 * stages. Samples and a peak gather in an open interval until a tenth of a second is full and
 * becomes a history point.
 */
#include "appkit/LoadStats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace
{

using quorvane::appkit::LoadStats;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// The processor's three stages (engine, spectrum capture, rest), prepared at 48000 Hz.
struct LoadStatsFixture : ::testing::Test
{
    std::unique_ptr<LoadStats> stats = std::make_unique<LoadStats>();

    LoadStatsFixture()
    {
        stats->stageCount = 3;
        stats->prepare (48000.0, 512);
    }

    float mean (int i) const { return stats->mean[i].load(); }
    float worst (int i) const { return stats->worst[i].load(); }
};

TEST_F (LoadStatsFixture, BlocksThatTakeLongerThanTheyLastAreOverruns)
{
    struct Case { double seconds; float expectedTotal; int expectedOverruns; };
    // 512 samples last 10.67 ms, so 21.3 ms is 199.69 percent. A block that takes exactly as long
    // as it lasts reads 100 percent and is no overrun.
    const Case cases[] {
        { 0.0213, static_cast<float> (0.0213 * 100.0 / (512.0 / 48000.0)), 1 },  // about 200 percent
        { 512.0 / 48000.0, 100.0f, 0 },
        { 0.0, 0.0f, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.seconds);
        // Without this the worst value and the overrun of the first case would still stand in the
        // later ones.
        stats->reset();
        stats->record (nullptr, c.seconds, 512);
        EXPECT_EQ (worst (3), c.expectedTotal);
        EXPECT_EQ (stats->overruns.load(), c.expectedOverruns);
    }
    EXPECT_NEAR (cases[0].expectedTotal, 199.69f, 0.01f);
}

TEST_F (LoadStatsFixture, StagesAreSmoothedWithTheBlockDurationAsWeight)
{
    const double block = 4800.0 / 48000.0;  // 0.1 s: each block moves the means a tenth of the way
    const double stages[] { 0.02, 0.01, 0.005 };
    stats->record (stages, 0.04, 4800);

    const float expected[] { 20.0f, 10.0f, 5.0f, 40.0f };
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE (i);
        // The comparison below is exact, so the percentage is worked out in double and narrowed to
        // float only at the end.
        const auto v = static_cast<float> ((i < 3 ? stages[i] : 0.04) * 100.0 / block);
        // The mean starts at 0 and moves by a tenth of the distance: a first block at 20 percent
        // brings it to 2, while the worst value takes the full 20 at once.
        EXPECT_EQ (mean (i), v * 0.1f);
        EXPECT_EQ (worst (i), v);
        EXPECT_FLOAT_EQ (v, expected[i]);
    }

    // Each block leaves nine tenths of the remaining distance, so after 200 more the means are far
    // closer to their targets than the tolerance.
    for (int i = 0; i < 200; ++i)
        stats->record (stages, 0.04, 4800);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR (mean (i), expected[i], 1e-3f);

    // A quieter block lowers the mean but not the worst value.
    const double quiet[] { 0.0, 0.0, 0.0 };
    stats->record (quiet, 0.0, 4800);
    // An idle block takes a tenth off the mean: 20 x 0.9 = 18.
    EXPECT_NEAR (mean (0), 18.0f, 1e-3f);
    EXPECT_FLOAT_EQ (worst (0), 20.0f);
}

TEST_F (LoadStatsFixture, LongBlocksWeighAtMostOne)
{
    stats->record (nullptr, 1.0, 96000);  // two seconds, half of them spent: 50 percent
    // The weight is the duration in seconds, capped at 1. An uncapped weight of 2 would overshoot
    // from 0 to 100 instead of stopping at 50.
    EXPECT_EQ (mean (3), 50.0f);
}

TEST_F (LoadStatsFixture, StageTimesThatAreNotUsableCountAsZero)
{
    const double stages[] { nan, -0.01, inf };
    stats->record (stages, 0.04, 4800);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (mean (i), 0.0f) << i;
        EXPECT_EQ (worst (i), 0.0f) << i;
    }
    // Bad stage times do not spoil the block: the total is still counted, 0.04 s out of 0.1 s.
    EXPECT_FLOAT_EQ (worst (3), 40.0f);
}

TEST_F (LoadStatsFixture, UnusableBlocksChangeNothing)
{
    struct Case { const char* name; double rate; int stageCount; double total; int samples; };
    const Case cases[] {
        { "no samples", 48000.0, 3, 0.01, 0 },
        { "negative sample count", 48000.0, 3, 0.01, -512 },
        { "not prepared", 0.0, 3, 0.01, 512 },
        { "NaN total", 48000.0, 3, nan, 512 },
        { "infinite total", 48000.0, 3, inf, 512 },
        { "negative total", 48000.0, 3, -0.01, 512 },
        { "more than eight stages", 48000.0, 9, 0.01, 512 },
        { "negative stage count", 48000.0, -1, 0.01, 512 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LoadStats fresh;
        fresh.stageCount = c.stageCount;
        fresh.prepare (c.rate, 512);
        // Nine entries cover the largest stage count in the table, so a read by that count would
        // stay inside the array.
        const double stages[9] {};
        fresh.record (stages, c.total, c.samples);
        fresh.record (nullptr, c.total, c.samples);
        for (int i = 0; i <= LoadStats::maxStages; ++i)
        {
            EXPECT_EQ (fresh.mean[i].load(), 0.0f);
            EXPECT_EQ (fresh.worst[i].load(), 0.0f);
        }
        EXPECT_EQ (fresh.overruns.load(), 0);
        EXPECT_EQ (fresh.historyIndex.load(), 0);
        EXPECT_EQ (fresh.intervalSamples, 0);
        EXPECT_EQ (fresh.intervalPeak, 0.0f);
    }
}

TEST_F (LoadStatsFixture, EightStagesUseTheLastEntryForTheTotal)
{
    LoadStats eight;
    eight.stageCount = 8;
    eight.prepare (48000.0, 512);
    const double stages[8] { 0, 0, 0, 0, 0, 0, 0, 0.01 };
    eight.record (stages, 0.02, 4800);
    EXPECT_FLOAT_EQ (eight.worst[7].load(), 10.0f);
    // With all eight stages in use the total moves to index 8, the last entry of the arrays.
    EXPECT_FLOAT_EQ (eight.worst[8].load(), 20.0f);
}

TEST_F (LoadStatsFixture, HistoryTakesOnePointPerTenthOfASecond)
{
    // 4800 samples a point at 48000 Hz. The peak of each point is the highest total within it.
    stats->record (nullptr, 0.001, 2400);                 // 2 percent
    // The time is a quarter of what 2399 samples last. Together with the 2400 before, that makes
    // 4799, one sample short of a point.
    stats->record (nullptr, 0.25 * 2399 / 48000.0, 2399);  // 25 percent
    EXPECT_EQ (stats->historyIndex.load(), 0);
    EXPECT_EQ (stats->intervalSamples, 4799);

    stats->record (nullptr, 0.0, 1);
    EXPECT_EQ (stats->historyIndex.load(), 1);
    // The point keeps the highest total of its interval, 25, although the block that completed it
    // was idle.
    EXPECT_FLOAT_EQ (stats->history[1].load(), 25.0f);
    EXPECT_EQ (stats->intervalSamples, 0);
    EXPECT_EQ (stats->intervalPeak, 0.0f);

    // One long block adds one point and carries less than a point.
    stats->record (nullptr, 0.1, 10000);
    EXPECT_EQ (stats->historyIndex.load(), 2);
    // The block leaves 10000 - 4800 = 5200 samples over, more than a whole point, and the carry is
    // held at 4799. The next sample therefore completes a point, but a single block never adds
    // two.
    EXPECT_EQ (stats->intervalSamples, 4799);
    stats->record (nullptr, 0.0, 1);
    EXPECT_EQ (stats->historyIndex.load(), 3);
    // The peak went into the point before, so this one starts from 0.
    EXPECT_EQ (stats->history[3].load(), 0.0f);

    // The index wraps after 120 points.
    for (int i = 0; i < 117; ++i)
        stats->record (nullptr, 0.0, 4800);
    // Three points plus 117 make 120, which brings the index back to 0. The next point overwrites
    // slot 1, which held 25.
    EXPECT_EQ (stats->historyIndex.load(), 0);
    stats->record (nullptr, 0.05, 4800);
    EXPECT_EQ (stats->historyIndex.load(), 1);
    EXPECT_FLOAT_EQ (stats->history[1].load(), 50.0f);
}

TEST_F (LoadStatsFixture, VerySlowRatesStillTakeOnePointPerBlock)
{
    stats->prepare (5.0, 1);  // a tenth of a second is less than one sample
    // At 5 Hz a tenth of a second is half a sample; a point takes at least one whole sample, and
    // nothing is carried over.
    stats->record (nullptr, 0.0, 1);
    EXPECT_EQ (stats->historyIndex.load(), 1);
    EXPECT_EQ (stats->intervalSamples, 0);
}

TEST_F (LoadStatsFixture, ResetClearsWorstOverrunsAndHistoryOnly)
{
    const double stages[] { 0.02, 0.01, 0.0 };
    stats->record (stages, 0.2, 4800);
    // 100 samples leave an interval open with a peak in it, so the test can see that reset() does
    // not disturb the point being gathered.
    stats->record (stages, 0.2, 100);
    const float meanBefore[] { mean (0), mean (1), mean (2), mean (3) };
    const int indexBefore = stats->historyIndex.load();
    const float peakBefore = stats->intervalPeak;
    ASSERT_EQ (stats->overruns.load(), 2);
    ASSERT_GT (stats->history[1].load(), 0.0f);

    stats->reset();
    for (int i = 0; i <= 3; ++i)
    {
        EXPECT_EQ (worst (i), 0.0f);
        EXPECT_EQ (mean (i), meanBefore[i]);
    }
    EXPECT_EQ (stats->overruns.load(), 0);
    for (int i = 0; i < LoadStats::historyLength; ++i)
        EXPECT_EQ (stats->history[i].load(), 0.0f);
    EXPECT_EQ (stats->historyIndex.load(), indexBefore);
    EXPECT_EQ (stats->intervalPeak, peakBefore);
    EXPECT_EQ (stats->intervalSamples, 100);
}

TEST_F (LoadStatsFixture, PrepareKeepsWhatWasMeasured)
{
    stats->record (nullptr, 0.2, 4800);
    stats->record (nullptr, 0.2, 100);
    const float meanBefore = mean (3);

    struct Case { double rate; int block; double expectedRate; int expectedBlock; };
    // A rate that is negative or not finite is stored as 0, and a negative block size likewise.
    // The two are judged separately: the infinite rate still keeps its block size of 64.
    const Case cases[] { { 96000.0, 256, 96000.0, 256 }, { nan, -1, 0.0, 0 }, { -48000.0, 0, 0.0, 0 },
                         { inf, 64, 0.0, 64 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        stats->prepare (c.rate, c.block);
        EXPECT_EQ (stats->sampleRate.load(), c.expectedRate);
        EXPECT_EQ (stats->blockSize.load(), c.expectedBlock);
        // prepare() drops the open interval, which held 100 samples when the first case ran, but
        // leaves finished points, means and overruns alone.
        EXPECT_EQ (stats->intervalPeak, 0.0f);
        EXPECT_EQ (stats->intervalSamples, 0);
        EXPECT_EQ (mean (3), meanBefore);
        EXPECT_EQ (stats->overruns.load(), 2);
        EXPECT_EQ (stats->historyIndex.load(), 1);
        EXPECT_GT (stats->history[1].load(), 0.0f);
    }
}

} // namespace

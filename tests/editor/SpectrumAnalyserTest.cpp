// The spectrum analyser fed through a real FIFO: layouts, levels of known signals, decay, the
// snapshot hand-over and the band queries.
#include "editor/SpectrumAnalyser.h"
#include "editor/SpectrumPanel.h"
#include "tests/editor/SpectrumFeed.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
using gstk::SpectrumAnalyser;
using gstk::test::SpectrumFeed;

// The analyser's arrays as they are now, to compare bit for bit later.
struct Arrays
{
    // Owned copies, so they keep their values while the analyser they came from goes on changing.
    std::vector<float> power, levelDb, peakDb;
    std::vector<double> powerSums, peakSums;

    // Copies the full capacity of each array and not just the bins in use, so a stray write beyond
    // the present layout also shows up in a comparison.
    explicit Arrays (const SpectrumAnalyser& a)
        : power (a.power, a.power + SpectrumAnalyser::binCapacity),
          levelDb (a.levelDb, a.levelDb + SpectrumAnalyser::binCapacity),
          peakDb (a.peakDb, a.peakDb + SpectrumAnalyser::binCapacity),
          powerSums (a.powerSums, a.powerSums + SpectrumAnalyser::sumCapacity),
          peakSums (a.peakSums, a.peakSums + SpectrumAnalyser::sumCapacity)
    {
    }

    // Compares bytes, so 0.0 and -0.0 count as different and a NaN equals the same NaN. The
    // lengths match because each instance is sized by the same capacities.
    bool bitEqual (const Arrays& o) const
    {
        const auto same = [] (const auto& x, const auto& y)
        { return std::memcmp (x.data(), y.data(), x.size() * sizeof (x[0])) == 0; };
        return same (power, o.power) && same (levelDb, o.levelDb) && same (peakDb, o.peakDb)
            && same (powerSums, o.powerSums) && same (peakSums, o.peakSums);
    }

    // Needed beside bitEqual, which would accept two analysers holding identical NaNs.
    bool anyNaN() const
    {
        for (const auto& v : { power, levelDb, peakDb })
            for (const float x : v)
                if (std::isnan (x))
                    return true;
        for (const auto& v : { powerSums, peakSums })
            for (const double x : v)
                if (std::isnan (x))
                    return true;
        return false;
    }
};

// Orders are limited to 8 to 14, stripped of duplicates and sorted from the highest down; an empty
// list yields order 14 alone. With 8, 9, 10 and 11 the last is dropped although it is the finest,
// so the cut to three comes before the sorting.
TEST (SpectrumAnalyser, LaysOutTheGivenOrdersFinestFirst)
{
    struct Layout { int order, bins, binOffset, windowOffset, sumOffset; };
    struct Case { std::vector<int> orders; std::vector<Layout> expected; };
    // Each offset is the running total of the entries before it. Order 14 has 16384 / 2 + 1 = 8193
    // bins, 16384 window values and 8194 sums, one more than its bins. Order 12 adds 2049, 4096
    // and 2050, which puts order 10 at 10242, 20480 and 10244.
    const Case cases[] {
        { { 14, 12, 10 }, { { 14, 8193, 0, 0, 0 }, { 12, 2049, 8193, 16384, 8194 }, { 10, 513, 10242, 20480, 10244 } } },
        { { 10, 14, 12 }, { { 14, 8193, 0, 0, 0 }, { 12, 2049, 8193, 16384, 8194 }, { 10, 513, 10242, 20480, 10244 } } },
        { { 20, 3 }, { { 14, 8193, 0, 0, 0 }, { 8, 129, 8193, 16384, 8194 } } },
        { { 12, 12 }, { { 12, 2049, 0, 0, 0 } } },
        { {}, { { 14, 8193, 0, 0, 0 } } },
        // Only three orders count.
        { { 8, 9, 10, 11 }, { { 10, 513, 0, 0, 0 }, { 9, 257, 513, 1024, 514 }, { 8, 129, 770, 1536, 772 } } },
    };

    // One analyser serves all the cases, so each call must fully replace a layout that may have
    // had more resolutions.
    auto analyser = gstk::makeSpectrumAnalyser();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::PrintToString (c.orders));
        const int count = analyser->setResolutions (c.orders.data(), static_cast<int> (c.orders.size()));
        // Has to stop the test on a mismatch, as the loop below indexes the expected list by this
        // count.
        ASSERT_EQ (count, static_cast<int> (c.expected.size()));
        ASSERT_EQ (analyser->resolutionCount, count);
        for (int i = 0; i < count; ++i)
        {
            const auto& r = analyser->resolutions[i];
            const auto& e = c.expected[static_cast<std::size_t> (i)];
            EXPECT_EQ (r.order, e.order);
            EXPECT_EQ (r.size, 1 << e.order);
            EXPECT_EQ (r.bins, e.bins);
            EXPECT_EQ (r.binOffset, e.binOffset);
            EXPECT_EQ (r.windowOffset, e.windowOffset);
            EXPECT_EQ (r.sumOffset, e.sumOffset);
            EXPECT_FALSE (r.primed);
            EXPECT_EQ (analyser->ffts[i].size(), r.size);

            const double n = r.size;
            // Checked as a ratio because the scale is tiny: about 4e-8 for n = 16384, where an
            // absolute tolerance of 1e-6 would accept even zero. The formula fits a symmetric Hann
            // window, whose squares sum to 3(n - 1) / 8, scaled so that a full-scale sine has a
            // total power of 1.
            EXPECT_NEAR (r.powerScale / (32.0 / (3.0 * n * (n - 1.0))), 1.0, 1e-6);
        }
    }
}

TEST (SpectrumAnalyser, StartsSilentWithTheDefaults)
{
    auto a = gstk::makeSpectrumAnalyser();
    EXPECT_EQ (a->resolutionCount, 3);
    EXPECT_FLOAT_EQ (a->peakDecayDb, 0.8f);
    EXPECT_FLOAT_EQ (a->smoothing, 0.25f);
    EXPECT_DOUBLE_EQ (a->bandOctaves, 1.0 / 24.0);
    EXPECT_DOUBLE_EQ (a->blendOctaves, 1.0 / 3.0);
    EXPECT_DOUBLE_EQ (a->minBinsPerBand, 2.0);
    // Covers the bins of all three default resolutions, orders 14, 12 and 10. Silence is a power
    // of zero but a finite -200 dB.
    for (int k = 0; k < 8193 + 2049 + 513; ++k)
    {
        ASSERT_EQ (a->power[k], 0.0f);
        ASSERT_EQ (a->levelDb[k], -200.0f);
        ASSERT_EQ (a->peakDb[k], -200.0f);
    }
    EXPECT_EQ (a->bandPower (a->powerSums, 1000.0, 48000.0), 0.0);
}

// A full-scale cosine on bin 1000 of the long transform, as the first snapshot after a reset.
struct CosineFixture : ::testing::Test
{
    // GoogleTest builds a new fixture for each test, so each one starts from this single snapshot
    // and never from another test's smoothing.
    std::unique_ptr<SpectrumAnalyser> analyser = gstk::makeSpectrumAnalyser();
    SpectrumFeed feed;
    static constexpr int bin = 1000;

    void SetUp() override
    {
        feed.feed (*analyser, gstk::test::binCosine (bin));
        ASSERT_FALSE (feed.fifo->ready.load()) << "the snapshot is handed back";
    }

    // Bin numbers work as plain indices here because the longest transform comes first, at offset
    // 0.
    float level (int k) const { return analyser->levelDb[k]; }
    float peak (int k) const { return analyser->peakDb[k]; }
};

// The values are those of a Hann window on a tone centred in its bin: 2/3 of the power in the bin
// itself, or -1.761 dB, and 1/6 in each neighbour, or -7.781 dB. Together they make the total of 1
// checked below. The first snapshot is taken as it is, without smoothing against the silence
// before it.
TEST_F (CosineFixture, FirstSnapshotReadsTheRawLevel)
{
    EXPECT_NEAR (level (bin), -1.761, 0.001);
    EXPECT_NEAR (peak (bin), -1.761, 0.001);
    for (const int neighbour : { bin - 1, bin + 1 })
    {
        EXPECT_NEAR (level (neighbour), -7.781, 0.001) << neighbour;
        EXPECT_NEAR (peak (neighbour), -7.781, 0.001) << neighbour;
    }
    // The sums run cumulatively and have one entry more than the 8193 bins, so index 8193 holds
    // the total of the long transform.
    EXPECT_NEAR (analyser->powerSums[8193], 1.0, 1e-4) << "total power of a full-scale sine";
    EXPECT_EQ (analyser->newSamples, 16384);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE (analyser->resolutions[i].primed) << i;
}

// With a smoothing of 0.25 a silent snapshot keeps three quarters of the power: 2/3 × 0.75 = 0.5,
// about -3.01 dB. The peak falls by its fixed 0.8 dB to -2.561, which is still above the level, so
// the decay decides it.
TEST_F (CosineFixture, SilenceSmoothsThePowerAndDropsThePeak)
{
    feed.feed (*analyser, std::vector<float> (gstk::test::snapshotLength, 0.0f));
    EXPECT_NEAR (level (bin), -3.011, 0.001) << "power times 0.75";
    EXPECT_NEAR (peak (bin), -2.561, 0.001) << "0.8 dB lower";
}

// Idle frames leave the power alone for fifteen calls and halve it from the sixteenth on, about
// 3.01 dB each time. The peak falls from the first call and is not stopped by the level: after
// sixteen calls it is at -1.761 - 12.8 = -14.561 while the level is at -4.771.
TEST_F (CosineFixture, IdleFramesDropThePeakAndHalveThePowerFromTheSixteenth)
{
    for (int call = 1; call <= 16; ++call)
    {
        analyser->decay();
        EXPECT_NEAR (peak (bin), -1.761 - 0.8 * call, 0.001) << call;
        EXPECT_NEAR (level (bin), call < 16 ? -1.761 : -4.771, 0.001) << call;
    }
    EXPECT_NEAR (peak (bin), -14.561, 0.001);
    EXPECT_EQ (analyser->idleUpdates, 16);

    // With ready clear, taking a snapshot is one more idle frame.
    analyser->takeSnapshot (*feed.fifo);
    EXPECT_NEAR (peak (bin), -15.361, 0.001);
    EXPECT_NEAR (level (bin), -7.782, 0.001);
}

TEST_F (CosineFixture, ASnapshotOfAnotherOrderIsHandedBackAndChangesNothing)
{
    feed.push (gstk::test::noiseSamples (3));
    ASSERT_TRUE (feed.fifo->ready.load());
    // Marks the ready snapshot as order 13, which does not match the 14 of a 16384-sample
    // snapshot.
    feed.fifo->snapshotOrder = 13;
    const Arrays before (*analyser);

    analyser->takeSnapshot (*feed.fifo);
    EXPECT_FALSE (feed.fifo->ready.load());
    EXPECT_TRUE (Arrays (*analyser).bitEqual (before)) << "neither analysed nor decayed";
    EXPECT_EQ (analyser->newSamples, 16384);

    analyser->takeSnapshot (*feed.fifo);
    // A total drop of a single 0.8 dB shows that the refused snapshot did not count as an idle
    // frame as well.
    EXPECT_NEAR (peak (bin), -1.761 - 0.8, 0.001) << "nothing ready: a decay";
}

TEST_F (CosineFixture, ResetForgetsEverything)
{
    analyser->reset();
    EXPECT_EQ (level (bin), -200.0f);
    EXPECT_EQ (peak (bin), -200.0f);
    EXPECT_EQ (analyser->power[bin], 0.0f);
    EXPECT_EQ (analyser->powerSums[8193], 0.0);
    EXPECT_EQ (analyser->peakSums[8193], 0.0);
    // Clearing primed matters because it makes the next snapshot be read raw again instead of
    // being smoothed into the emptied arrays.
    EXPECT_FALSE (analyser->resolutions[0].primed);
}

TEST (SpectrumAnalyser, ShortTransformsAnalyseJustTheNewSamples)
{
    // 1600 new samples a snapshot (48 kHz at 30 per second): one 4096-point frame over the newest
    // 4096 samples, and three 1024-point frames half a window apart over the newest 2048 + 512.
    struct Case { int clickBeforeEnd; bool inShortFrames; };
    // Three 1024-point frames 512 apart span 1024 + 2 × 512 = 2048 samples. A click 2040 before
    // the end lies just inside, one at 2100 just outside, and both are within the single
    // 4096-point frame.
    const Case cases[] { { 2040, true }, { 2100, false }, { 300, true } };
    for (const auto& c : cases)
    {
        auto analyser = gstk::makeSpectrumAnalyser();
        SpectrumFeed feed;
        // A silent full snapshot comes first, because the first one after a reset counts all 16384
        // samples as new. Only the next can report 1600.
        feed.feed (*analyser, std::vector<float> (gstk::test::snapshotLength, 0.0f));
        for (int i = 0; i < 1600; ++i)
            feed.fifo->push (0.0f);
        feed.fifo->publish (1600);
        ASSERT_TRUE (feed.fifo->ready.load());
        ASSERT_EQ (feed.fifo->newSamples, 1600);

        // Written straight into the published snapshot, which sets the click's distance from the
        // end exactly. All other samples are zero, so any power found comes from the click.
        feed.fifo->snapshot[gstk::test::snapshotLength - c.clickBeforeEnd] = 1.0f;
        analyser->takeSnapshot (*feed.fifo);
        EXPECT_EQ (analyser->newSamples, 1600);

        const auto& mid = analyser->resolutions[1];
        const auto& shortest = analyser->resolutions[2];
        // A single click spreads over the whole spectrum, so one bin away from the edges is enough
        // to tell whether a frame contained it.
        EXPECT_GT (analyser->power[mid.binOffset + 100], 0.0f) << c.clickBeforeEnd;
        EXPECT_EQ (analyser->power[shortest.binOffset + 100] > 0.0f, c.inShortFrames) << c.clickBeforeEnd;
    }
}

// Compares a snapshot holding one bad sample with the same noise holding a zero in that place. The
// results must match bit for bit, so the bad value may not disturb its neighbours or last into the
// next snapshot.
TEST (SpectrumAnalyser, NonFiniteSamplesCountAsZero)
{
    const float values[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity() };
    // Both ends are included although the window is near zero there, since NaN or infinity times
    // zero is still NaN and the window would not hide it.
    const int positions[] { 0, 9000, 16000, 16383 };

    const auto noise = gstk::test::noiseSamples (7);
    for (const float bad : values)
    {
        for (const int at : positions)
        {
            auto withZero = noise;
            withZero[static_cast<std::size_t> (at)] = 0.0f;
            auto withBad = noise;
            withBad[static_cast<std::size_t> (at)] = bad;

            auto clean = gstk::makeSpectrumAnalyser();
            auto dirty = gstk::makeSpectrumAnalyser();
            SpectrumFeed a, b;
            // Two snapshots, so that smoothing and peak hold see the sample as well.
            for (int round = 0; round < 2; ++round)
            {
                a.feed (*clean, withZero);
                b.feed (*dirty, withBad);
            }
            // The copies are taken after the second snapshot, when a NaN that had entered the
            // smoothed power or the held peaks would still be present.
            const Arrays expected (*clean), actual (*dirty);
            EXPECT_TRUE (actual.bitEqual (expected)) << bad << " at " << at;
            EXPECT_FALSE (actual.anyNaN()) << bad << " at " << at;
        }
    }
}

struct BandFixture : ::testing::Test
{
    std::unique_ptr<SpectrumAnalyser> analyser = gstk::makeSpectrumAnalyser();
    SpectrumFeed feed;

    void SetUp() override
    {
        // Bands of 1/96 octave instead of the default 1/24 need finer bins, which raises the
        // frequencies where the shorter transforms take over.
        analyser->bandOctaves = 1.0 / 96.0;
    }

    double band (double f, double rate = 48000.0) const { return analyser->bandPower (analyser->powerSums, f, rate); }
    double fromResolution (int i, double f) const
    {
        return analyser->resolutionBandPower (analyser->resolutions[i], analyser->powerSums, f, 48000.0);
    }
};

// A shorter transform is used once a band spans at least two of its bins. At 48 kHz the 4096-point
// bins are 11.72 Hz wide and a 1/96-octave band covers 0.00722 of its centre frequency, so 2 ×
// 11.72 / 0.00722 gives about 3246 Hz. The 1024-point bins are four times as wide, and so is their
// limit. A resolution index out of range or a rate of zero returns 0.
TEST_F (BandFixture, ResolutionsTakeOverAboveTheirMinimumFrequency)
{
    struct Case { double rate; double second; double third; };
    const Case cases[] { { 48000.0, 3246.06, 12984.23 }, { 44100.0, 2982.31, 11929.26 } };
    for (const auto& c : cases)
    {
        EXPECT_EQ (analyser->minFrequency (0, c.rate), 0.0);
        EXPECT_NEAR (analyser->minFrequency (1, c.rate), c.second, 0.01) << c.rate;
        EXPECT_NEAR (analyser->minFrequency (2, c.rate), c.third, 0.01) << c.rate;
        EXPECT_EQ (analyser->minFrequency (3, c.rate), 0.0);
        EXPECT_EQ (analyser->minFrequency (1, 0.0), 0.0);
    }
    EXPECT_DOUBLE_EQ (analyser->halfBandRatio(), std::pow (2.0, 1.0 / 192.0));
}

TEST_F (BandFixture, QueriesPickAndBlendTheResolutions)
{
    feed.feed (*analyser, gstk::test::noiseSamples (11));

    const double at1k = fromResolution (0, 1000.0);
    // Without this difference the next check could not tell which resolution had answered.
    ASSERT_NE (at1k, fromResolution (1, 1000.0)) << "noise tells the resolutions apart";
    EXPECT_EQ (band (1000.0), at1k);

    // The blend runs over 1/3 octave above the limit, hence the factor 3. For 3500 Hz, log2(3500 /
    // 3246.06) = 0.109 gives a weight of 0.326 for the shorter transform. The blend ends near 4090
    // Hz, so 4100 Hz is answered by the second resolution alone.
    const double t = std::log2 (3500.0 / analyser->minFrequency (1, 48000.0)) * 3.0;
    EXPECT_NEAR (t, 0.326, 0.001);
    EXPECT_DOUBLE_EQ (band (3500.0), fromResolution (0, 3500.0) * (1.0 - t) + fromResolution (1, 3500.0) * t);

    ASSERT_NE (fromResolution (0, 4100.0), fromResolution (1, 4100.0));
    EXPECT_EQ (band (4100.0), fromResolution (1, 4100.0));
    EXPECT_EQ (band (20000.0), fromResolution (2, 20000.0));

    struct Edge { double f; double rate; bool answered; };
    // Half the sample rate is the last frequency answered. Zero, negative, NaN or infinite
    // arguments give exactly 0.0 and not NaN, in the frequency as well as in the rate.
    const Edge edges[] {
        { 24000.0, 48000.0, true }, { 24000.01, 48000.0, false }, { 0.0, 48000.0, false },
        { -100.0, 48000.0, false }, { std::nan (""), 48000.0, false }, { INFINITY, 48000.0, false },
        { 1000.0, 0.0, false }, { 1000.0, -48000.0, false }, { 1000.0, std::nan (""), false },
        { 1000.0, INFINITY, false },
    };
    for (const auto& e : edges)
    {
        if (e.answered)
            EXPECT_GT (band (e.f, e.rate), 0.0) << e.f << " at " << e.rate;
        else
            EXPECT_EQ (band (e.f, e.rate), 0.0) << e.f << " at " << e.rate;
    }
}

// A full-scale sine has power 1, so a sine at -24 dBFS should read -24 dB. At 10 kHz the band is
// 72 Hz wide, about six bins of the 4096-point transform, and holds the whole tone. Lower bands
// span fewer bins and miss part of the window's spread, down to -25.86 at 100 Hz.
TEST_F (BandFixture, SinesReadTheirLevel)
{
    struct Case { double f; double expectedDb; };
    const Case cases[] { { 100.0, -25.86 }, { 1000.0, -24.15 }, { 5000.0, -24.08 }, { 10000.0, -24.00 } };
    for (const auto& c : cases)
    {
        auto a = gstk::makeSpectrumAnalyser();
        a->bandOctaves = 1.0 / 96.0;
        SpectrumFeed sine;
        sine.feed (*a, gstk::test::sineSamples (c.f, 48000.0, gstk::test::dbfs (-24.0)));
        EXPECT_NEAR (gstk::test::levelDb (a->bandPower (a->powerSums, c.f, 48000.0)), c.expectedDb, 0.1) << c.f;
        // Peaks read the same as levels because this is the first snapshot, with nothing held from
        // before.
        EXPECT_NEAR (gstk::test::levelDb (a->bandPower (a->peakSums, c.f, 48000.0)), c.expectedDb, 0.1) << c.f;
    }
}

TEST (SpectrumSignature, SilenceEndsAtTheBottomOfTheScale)
{
    auto in = gstk::makeSpectrumAnalyser();
    auto out = gstk::makeSpectrumAnalyser();
    in->bandOctaves = out->bandOctaves = 1.0 / 96.0;
    SpectrumFeed feedIn, feedOut;
    feedIn.feed (*in, gstk::test::noiseSamples (5));
    feedOut.feed (*out, gstk::test::sineSamples (1000.0, 48000.0, 1.0));

    const auto loud = gstk::bandSignature (*in, *out, 48000.0);
    // The size must be settled before the fixed indices below are read.
    ASSERT_EQ (loud.size(), 256u);
    EXPECT_GT (loud[0], -200.0f);
    EXPECT_GT (loud[128 + 2 * 34], -30.0f) << "the output's sine near 1 kHz";

    const std::vector<float> silence (gstk::test::snapshotLength, 0.0f);
    const std::vector<float> bottom (256, -200.0f);
    int snapshots = 0;
    auto signature = loud;
    // The cap of 1000 ends the loop if the signature never reaches the bottom; the limit of 300 is
    // then checked separately.
    while (signature != bottom && snapshots < 1000)
    {
        feedIn.feed (*in, silence);
        feedOut.feed (*out, silence);
        signature = gstk::bandSignature (*in, *out, 48000.0);
        ++snapshots;
    }
    // A peak at 0 dB falling 0.8 dB a snapshot needs 250 of them to cover 200 dB. Power kept at
    // three quarters loses about 1.25 dB each time and needs about 160, so 300 leaves room for
    // both.
    EXPECT_LE (snapshots, 300);
    EXPECT_EQ (signature, bottom);

    // Once at the bottom it stays there, so the change test sees nothing new.
    feedIn.feed (*in, silence);
    feedOut.feed (*out, silence);
    EXPECT_EQ (gstk::bandSignature (*in, *out, 48000.0), signature);
}

} // namespace

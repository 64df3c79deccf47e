// The frame tick updates and queries the analysers every frame: none of that may allocate. This
// program counts every allocation.
#include "editor/SpectrumAnalyser.h"
#include "editor/SpectrumPanel.h"
#include "tests/editor/SpectrumFeed.h"

#include "tests/support/CountingAllocator.h"

#include <gtest/gtest.h>


namespace
{

// Fills two analysers' FIFOs, then counts allocations over 40 simulated frames of snapshots, decay
// and band queries, and separately over one signature. All setup that allocates has to come before
// the first count is read.
TEST (SpectrumAllocation, UpdatesAndQueriesAllocateNothing)
{
    auto in = gstk::makeSpectrumAnalyser();
    auto out = gstk::makeSpectrumAnalyser();
    gstk::test::SpectrumFeed feedIn, feedOut;
    const auto noise = gstk::test::noiseSamples (1, 1600);
    const auto sine = gstk::test::sineSamples (440.0, 48000.0, 0.5, 1600);
    // Eleven blocks of 1600 make 17600 samples, just past the 16384 a snapshot needs; ten would
    // give only 16000.
    for (int i = 0; i < 11; ++i)
    {
        feedIn.push (noise);
        feedOut.push (sine);
    }
    ASSERT_TRUE (feedIn.fifo->ready.load());

    const long before = gstk::test::allocationCount();
    // The sum uses every query's result, and the check that it is above zero shows that the
    // queries met real data.
    double sum = 0.0;
    for (int frame = 0; frame < 40; ++frame)
    {
        // Every other frame brings a snapshot; the others decay.
        if (frame % 2 == 0)
        {
            for (const float s : noise)
                feedIn.fifo->push (s);
            feedIn.fifo->publish (1600);
        }
        in->takeSnapshot (*feedIn.fifo);
        out->takeSnapshot (*feedOut.fifo);
        out->decay();
        for (const double f : { 31.0, 440.0, 3500.0, 12000.0, 24000.0 })
            sum += in->bandPower (in->powerSums, f, 48000.0) + out->bandPower (out->peakSums, f, 48000.0);
    }
    EXPECT_EQ (gstk::test::allocationCount() - before, 0);
    EXPECT_GT (sum, 0.0);

    // Counted afresh, because the checks above may allocate on their own. The second count is read
    // before anything else touches the vector.
    const long beforeSignature = gstk::test::allocationCount();
    const auto signature = gstk::bandSignature (*in, *out, 48000.0);
    EXPECT_EQ (gstk::test::allocationCount() - beforeSignature, 1) << "the returned vector only";
    EXPECT_EQ (signature.size(), 256u);
}

} // namespace

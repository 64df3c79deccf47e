// The frame tick updates and queries the analysers every frame: none of that may allocate. This
// program counts every allocation.
#include "editor/SpectrumAnalyser.h"
#include "editor/SpectrumPanel.h"
#include "tests/editor/SpectrumFeed.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
std::atomic<long> allocations { 0 };
}

void* operator new (std::size_t size)
{
    allocations.fetch_add (1, std::memory_order_relaxed);
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void operator delete (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }

namespace
{

TEST (SpectrumAllocation, UpdatesAndQueriesAllocateNothing)
{
    auto in = gstk::makeSpectrumAnalyser();
    auto out = gstk::makeSpectrumAnalyser();
    gstk::test::SpectrumFeed feedIn, feedOut;
    const auto noise = gstk::test::noiseSamples (1, 1600);
    const auto sine = gstk::test::sineSamples (440.0, 48000.0, 0.5, 1600);
    for (int i = 0; i < 11; ++i)
    {
        feedIn.push (noise);
        feedOut.push (sine);
    }
    ASSERT_TRUE (feedIn.fifo->ready.load());

    const long before = allocations.load();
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
    EXPECT_EQ (allocations.load() - before, 0);
    EXPECT_GT (sum, 0.0);

    const long beforeSignature = allocations.load();
    const auto signature = gstk::bandSignature (*in, *out, 48000.0);
    EXPECT_EQ (allocations.load() - beforeSignature, 1) << "the returned vector only";
    EXPECT_EQ (signature.size(), 256u);
}

} // namespace

// The audio thread must never allocate: this program counts every allocation while the engine
// restarts and processes.

#include "engine/AmpEngine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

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

TEST (AmpEngineAllocation, RestartAndProcessAllocateNothing)
{
    gstk::AmpEngine engine;
    engine.prepare (48000.0, 256, 2);
    std::vector<float> left (1000, 0.25f), right (1000, -0.25f);
    float* channels[2] { left.data(), right.data() };

    struct Case { int tube; int slot; bool powerOn; };
    const Case cases[] { { 0, 0, true }, { 1, 3, true }, { 2, 1, false }, { 3, 2, true }, { 1, 9, true } };

    const long before = allocations.load();
    for (const auto& c : cases)
    {
        gstk::EngineSettings s;
        s.tube = c.tube;
        s.oversamplingSlot = c.slot;
        s.powerOn = c.powerOn;
        for (int call = 0; call < 30; ++call)
            ASSERT_TRUE (engine.process (channels, 2, 1000, s));
        engine.restart();
        engine.reset();
    }
    EXPECT_EQ (allocations.load() - before, 0);
}

} // namespace

// The audio thread must never allocate: this program counts every allocation while the engine
// restarts and processes.

#include "engine/AmpEngine.h"

#include "tests/support/CountingAllocator.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// The engine is prepared and the buffers are made before the first count, so only process, restart
// and reset are measured. Calls of 1000 samples exceed the prepared 256 and are cut up inside the
// engine. Thirty of them outlast a whole mute, and slot 9 lies outside the four slots in use.
TEST (AmpEngineAllocation, RestartAndProcessAllocateNothing)
{
    gstk::AmpEngine engine;
    engine.prepare (48000.0, 256, 2);
    std::vector<float> left (1000, 0.25f), right (1000, -0.25f);
    float* channels[2] { left.data(), right.data() };

    struct Case { int tube; int slot; bool powerOn; };
    const Case cases[] { { 0, 0, true }, { 1, 3, true }, { 2, 1, false }, { 3, 2, true }, { 1, 9, true } };

    const long before = gstk::test::allocationCount();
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
    EXPECT_EQ (gstk::test::allocationCount() - before, 0);
}

} // namespace

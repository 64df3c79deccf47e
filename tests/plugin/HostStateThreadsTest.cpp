// Host-state loads from a host thread while the message thread runs, waits or does not run at all.
// A load sets the parameters before it returns; the registers follow on the message thread, and
// nothing the load does there may write a parameter.
#include "plugin/GlowstackProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <thread>

namespace
{
using gstk::GlowstackProcessor;

const char* const loadedIds[] { "tube", "class", "mode", "depth", "contour", "volume",
                                "evenHarmonics", "blocking", "tight", "supply", "iron" };

void pump (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// A processor with a saved state whose registers differ from the live ones afterwards: register B
// active, A holding the state left behind and C a state with depth 9.
class HostStateLoads : public testing::Test
{
protected:
    void SetUp() override
    {
        for (const auto& [id, value] : { std::pair<const char*, float> { "tube", 3.0f }, { "class", 1.0f }, { "depth", 7.5f },
                                         { "contour", 2.5f }, { "evenHarmonics", 30.0f }, { "iron", 1.0f } })
            setPlain (id, value);

        auto& history = processor.workspace->history;
        auto registerC = processor.workspace->captureState();
        registerC.getChildWithProperty ("id", "depth").setProperty ("value", 9.0, nullptr);
        history.store (2, registerC, "");
        history.select (1);
        processor.workspace->updateSavedState();
        processor.getStateInformation (saved);

        for (const auto* id : loadedIds)
            savedValues[id] = parameter (id).getValue();

        history.reset();
        processor.workspace->updateSavedState();
    }

    juce::RangedAudioParameter& parameter (const char* id) { return *processor.parameters.getParameter (id); }

    void setPlain (const char* id, float value) { parameter (id).setValueNotifyingHost (parameter (id).convertTo0to1 (value)); }

    void load() { processor.setStateInformation (saved.getData(), static_cast<int> (saved.getSize())); }

    // Moves the parameter away from its saved value, as a host does before loading again.
    void moveAway (const char* id) { parameter (id).setValueNotifyingHost (savedValues[id] < 0.5f ? 1.0f : 0.0f); }

    void expectSavedParameters()
    {
        for (const auto* id : loadedIds)
            EXPECT_EQ (parameter (id).getValue(), savedValues[id]) << id;
    }

    void expectLoadedRegisters()
    {
        const auto& history = processor.workspace->history;
        EXPECT_EQ (history.activeRegister(), 1);
        EXPECT_TRUE (history.storedState (0).has_value());
        ASSERT_TRUE (history.storedState (2).has_value());
        EXPECT_EQ (static_cast<double> (history.storedState (2)->getChildWithProperty ("id", "depth").getProperty ("value")), 9.0);
        for (int i = 0; i < 4; ++i)
            EXPECT_FALSE (history.hasUndo (i));
    }

    GlowstackProcessor processor;
    juce::MemoryBlock saved;
    std::map<juce::String, float> savedValues;
};

TEST_F (HostStateLoads, FromAHostThreadEveryLoadGivesTheSavedParametersWhileTheLoopRuns)
{
    constexpr int rounds = 40;
    std::map<juce::String, int> wrong;
    std::atomic<bool> done { false };

    std::thread host ([&]
    {
        for (const auto* id : loadedIds)
            for (int round = 0; round < rounds; ++round)
            {
                moveAway (id);
                load();
                if (parameter (id).getValue() != savedValues[id])
                    ++wrong[id];
            }
        done = true;
    });
    while (! done)
        pump (5);
    host.join();

    for (const auto* id : loadedIds)
        EXPECT_EQ (wrong[id], 0) << id << ": loads that did not give the saved value, of " << rounds;

    pump (200);
    expectSavedParameters();
    expectLoadedRegisters();
}

// A load that waited for the message thread would hang in both cases: the message thread waits
// for the loading thread, or no thread dispatches messages at all.
TEST_F (HostStateLoads, ReturnsAtOnceWhenNoThreadRunsTheLoop)
{
    const struct Case
    {
        const char* name;
        bool parkedMessageThread; // else the test's thread is the message thread and waits
    } cases[] { { "the message thread waits for the loading thread", false },
                { "the message thread is a thread that never dispatches", true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        processor.workspace->history.reset();
        for (const auto* id : loadedIds)
            moveAway (id);

        // A thread that ended could share its id with the loading thread, so it stays parked.
        juce::WaitableEvent parked, release;
        std::thread parkedThread;
        if (c.parkedMessageThread)
        {
            parkedThread = std::thread ([&]
            {
                juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
                parked.signal();
                release.wait();
            });
            parked.wait();
        }

        juce::WaitableEvent loaded;
        std::map<juce::String, float> valuesAfterLoad;
        std::thread host ([&]
        {
            load();
            for (const auto* id : loadedIds)
                valuesAfterLoad[id] = parameter (id).getValue();
            loaded.signal();
        });

        const bool returned = loaded.wait (5000); // dispatches nothing meanwhile
        if (c.parkedMessageThread)
        {
            juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
            release.signal();
            parkedThread.join();
        }
        while (! returned && ! loaded.wait (10))
            pump (10); // let a hanging load finish, so the test fails instead of hanging
        host.join();
        ASSERT_TRUE (returned) << "the load waited for the message thread";

        for (const auto* id : loadedIds)
            EXPECT_EQ (valuesAfterLoad[id], savedValues[id]) << id;
        EXPECT_EQ (processor.workspace->history.activeRegister(), 0) << "the registers wait for the loop";

        pump (50);
        expectSavedParameters();
        expectLoadedRegisters();
    }
}

} // namespace

/*
 * Checks what a Workspace applies to the processor's parameters, records in its four registers and
 * gives back as the tree to save. The tests run on the message thread, where restore takes effect
 * at once; from a helper thread it is only queued, and a test has to run the message loop before
 * the registers change. The saved tree is refreshed on the timer, so a test that stores into a
 * register ticks, or pumps the loop, before it reads that register back. Ticks are mostly made by
 * calling the timer callback directly, which keeps the tests independent of real time.
 */
#include "state/Workspace.h"

#include "ProcessorParametersFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace
{

const juce::Identifier idProperty ("id");
const juce::Identifier valueProperty ("value");

// Counts the node itself and then, by recursion, everything below it, whatever its type. An entry
// hidden under a foreign type or deep inside a register is therefore found too. A node without an
// id reads as an empty string and doesn't match.
int childrenWithId (const juce::ValueTree& tree, const juce::String& id)
{
    int count = tree.getProperty (idProperty).toString() == id ? 1 : 0;
    for (const auto& child : tree)
        count += childrenWithId (child, id);
    return count;
}

// Blocks for the whole time given while queued calls and real timer ticks are delivered. Until a
// test calls this or pumpUntil, nothing posted to the message thread has run.
void pump (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// Runs the message loop until the predicate holds or ten seconds have passed: the Workspace's timer
// ticks late on a loaded machine.
template <typename Predicate>
bool pumpUntil (Predicate done)
{
    const auto end = juce::Time::getMillisecondCounter() + 10000;
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return false;
        // Short slices let the predicate be checked again soon after the tick it waits for.
        pump (10);
    }
    return true;
}

// Joins before returning, so work may capture the caller's locals by reference. The message loop
// doesn't run meanwhile: whatever work posts to it is still queued when this returns.
void onAnotherThread (std::function<void()> work)
{
    std::thread thread (std::move (work));
    thread.join();
}

// The real twelve-parameter tree of the processor, with a Workspace over it leaving out "power".
class WorkspaceTest : public gstk::testing::ProcessorParametersFixture
{
protected:
    // Held by pointer so that a test can destroy it early or build a second one. It goes before
    // the base fixture's parameters, which it refers to.
    std::unique_ptr<gstk::Workspace> workspace = std::make_unique<gstk::Workspace> (parameters, "power");

    // A captured state with one parameter changed.
    juce::ValueTree stateWith (const char* id, float value)
    {
        // Only the captured tree is changed, the live parameter keeps its value. The id must be
        // one that captured states contain, so "power" won't do.
        auto state = workspace->captureState();
        state.getChildWithProperty (idProperty, id).setProperty (valueProperty, value, nullptr);
        return state;
    }

    // A Workspace tree whose register 2 holds a state with depth 8.
    juce::ValueTree workspaceTree (int active = 0)
    {
        // Starting from the history's own tree brings along the properties and the four register
        // slots that restore expects. Live is emptied because the saved tree has an empty Live as
        // well, which lets the tests compare a restored tree with stateTree() as a whole.
        auto tree = workspace->history.toValueTree();
        tree.setProperty ("active", active, nullptr);
        auto snap = tree.getChildWithName ("Snaps").getChild (2);
        snap.removeAllChildren (nullptr);
        snap.appendChild (stateWith ("depth", 8.0f), nullptr);
        tree.getChildWithName ("Live").removeAllChildren (nullptr);
        return tree;
    }

    // An edit becomes an undo step only after the values have stood still for some ticks. Five in
    // a row are enough for that, unless a gesture is open.
    void tickUntilSettled()
    {
        for (int i = 0; i < 5; ++i)
            workspace->timerCallback();
    }
};

// Each shape gives the state a different claim about power, and each is applied with the parameter
// off and on. With power at 1 and the "power child off" shape, the state says 0, yet the parameter
// and its tree entry must both still read 1 afterwards.
TEST_F (WorkspaceTest, PowerSurvivesEveryApply)
{
    const struct Case
    {
        const char* name;
        std::function<void (juce::ValueTree&)> shape;
    } cases[] {
        { "no power child", [] (juce::ValueTree&) {} },
        { "power child off", [] (juce::ValueTree& s) {
              juce::ValueTree p ("PARAM");
              p.setProperty (idProperty, "power", nullptr).setProperty (valueProperty, 0.0, nullptr);
              s.appendChild (p, nullptr); } },
        { "power child on", [] (juce::ValueTree& s) {
              juce::ValueTree p ("PARAM");
              p.setProperty (idProperty, "power", nullptr).setProperty (valueProperty, 1.0, nullptr);
              s.appendChild (p, nullptr); } },
        { "two power children", [] (juce::ValueTree& s) {
              // The two values contradict each other, so one of them is wrong whichever way the
              // parameter is set. Dropping just the first or the last match would not pass.
              for (double value : { 1.0, 0.0 })
              {
                  juce::ValueTree p ("PARAM");
                  p.setProperty (idProperty, "power", nullptr).setProperty (valueProperty, value, nullptr);
                  s.appendChild (p, nullptr);
              } } },
        { "power under another type", [] (juce::ValueTree& s) {
              // Same id under a type other than PARAM: leaving power out has to go by the id and
              // not by the type.
              juce::ValueTree p ("Other");
              p.setProperty (idProperty, "power", nullptr).setProperty (valueProperty, 0.0, nullptr);
              s.appendChild (p, nullptr); } },
    };

    for (float power : { 0.0f, 1.0f })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::string (c.name) + (power > 0.5f ? ", power on" : ", power off"));
            setPlain ("power", power);
            // Captured states have no power entry, so the only ones in this state are those the
            // shape adds.
            auto state = stateWith ("depth", 7.0f);
            c.shape (state);
            state.setProperty ("probe", juce::Uuid().toString(), nullptr);
            // A ValueTree is a handle to shared data. Without a deep copy the comparison below
            // would hold the tree against itself and pass even if applyState had changed it.
            const auto given = state.createCopy();

            workspace->applyState (state);

            EXPECT_EQ (plain ("power"), power);
            EXPECT_EQ (plain ("depth"), 7.0f);
            EXPECT_TRUE (state.isEquivalentTo (given)); // the given tree is never changed
            // Counts by id over all types, so a leftover "Other" entry would make this two.
            EXPECT_EQ (childrenWithId (parameters.state, "power"), 1);
            // The one power entry is expected at the end, behind those taken from the given state,
            // and with the parameter's present value.
            const auto last = parameters.state.getChild (parameters.state.getNumChildren() - 1);
            EXPECT_EQ (last.getProperty (idProperty).toString(), "power");
            EXPECT_EQ (static_cast<double> (last.getProperty (valueProperty)), static_cast<double> (power));
            // Moves depth away from 7 so that the next pass can read 7 only if its own apply has
            // set it.
            setPlain ("depth", 5.0f);
        }
}

TEST_F (WorkspaceTest, CapturedStatesNeverHoldPowerEvenTwice)
{
    // Gives the live tree a second entry with the power id, under another type. It then has
    // thirteen children, and leaving out both power entries must give the eleven checked below.
    auto tree = parameters.copyState();
    juce::ValueTree extra ("Other");
    extra.setProperty (idProperty, "power", nullptr);
    tree.appendChild (extra, nullptr);
    parameters.replaceState (tree);

    const auto captured = workspace->captureState();
    EXPECT_EQ (childrenWithId (captured, "power"), 0);
    EXPECT_EQ (captured.getNumChildren(), 11);

    // Fills each place where a state can be kept: register 1 through store, the undo list of
    // register 0 through the settled depth edit, and register 0 itself when select moves away from
    // it.
    workspace->history.store (1, captured, "");
    setPlain ("depth", 2.0f);
    tickUntilSettled();
    workspace->history.select (1);
    EXPECT_EQ (childrenWithId (workspace->history.toValueTree(), "power"), 0);
    EXPECT_EQ (childrenWithId (workspace->stateTree(), "power"), 0);
    for (const auto& entry : workspace->history.registerHistory (0).undo)
        EXPECT_EQ (childrenWithId (entry.state, "power"), 0);
}

// A state of another type, or with foreign children, never becomes the parameter tree.
TEST_F (WorkspaceTest, ApplyKeepsTheTreeTypeAndTakesOnlyParametersStampsAndPresetRef)
{
    // The root has the wrong type but carries preset properties that are wanted. Of its children,
    // depth and the preset reference must be taken over and the Junk entry must not.
    juce::ValueTree foreign ("Foreign");
    foreign.setProperty ("preset", "Lead", nullptr).setProperty ("presetKind", 2, nullptr);
    juce::ValueTree depth ("PARAM");
    depth.setProperty (idProperty, "depth", nullptr).setProperty (valueProperty, 7.0, nullptr);
    foreign.appendChild (depth, nullptr);
    juce::ValueTree junk ("Junk");
    // Uses the id of a real parameter, so a lookup by id alone would set volume to 9. It has to
    // stay at 5.
    junk.setProperty (idProperty, "volume", nullptr).setProperty (valueProperty, 9.0, nullptr);
    foreign.appendChild (junk, nullptr);
    juce::ValueTree presetRef ("PresetRef");
    presetRef.setProperty ("name", "Lead", nullptr);
    foreign.appendChild (presetRef, nullptr);

    workspace->applyState (foreign);

    EXPECT_TRUE (parameters.state.hasType ("GlowstackState"));
    EXPECT_EQ (parameters.state.getProperty ("preset").toString(), "Lead");
    EXPECT_EQ (static_cast<int> (parameters.state.getProperty ("presetKind")), 2);
    EXPECT_EQ (plain ("depth"), 7.0f);
    EXPECT_EQ (plain ("volume"), 5.0f);
    EXPECT_FALSE (parameters.state.getChildWithName ("Junk").isValid());
    EXPECT_EQ (parameters.state.getChildWithName ("PresetRef").getProperty ("name").toString(), "Lead");
    EXPECT_EQ (parameters.state.getNumChildren(), 13); // twelve parameters and the preset reference
}

// A register of a hostile host state holds values that are not numbers; recalling it must not
// hand them to the parameters.
TEST_F (WorkspaceTest, ARegisterValueThatIsNotAFiniteNumberGivesTheParameterItsDefault)
{
    // The handle in stored points into tree, so the edits below reach the tree that is restored.
    auto tree = workspaceTree();
    auto stored = tree.getChildWithName ("Snaps").getChild (2).getChild (0);
    stored.getChildWithProperty (idProperty, "volume").setProperty (valueProperty, "nan", nullptr);
    stored.getChildWithProperty (idProperty, "tight").setProperty (valueProperty, "-inf", nullptr);
    // Looks like an ordinary number but is too large for a double and overflows to infinity, so
    // checking the text for "nan" or "inf" would not catch it.
    stored.getChildWithProperty (idProperty, "contour").setProperty (valueProperty, "1e999", nullptr);
    workspace->restore (tree);
    // The defaults are all 5. Moving the three parameters elsewhere first shows that the 5 read
    // after the select was set by it and is not left over.
    setPlain ("volume", 2.0f);
    setPlain ("tight", 4.0f);
    setPlain ("contour", 3.0f);

    workspace->history.select (2);
    // The good value in the same register still gets through: a bad one costs only its own
    // parameter, not the whole state.
    EXPECT_EQ (plain ("depth"), 8.0f);
    EXPECT_EQ (plain ("volume"), 5.0f);
    EXPECT_EQ (plain ("tight"), 5.0f);
    EXPECT_EQ (plain ("contour"), 5.0f);
}

// One bad register is dropped by itself, while register 2 of the same tree is kept.
TEST_F (WorkspaceTest, RestoreDropsRegisterStatesOfAnotherType)
{
    auto tree = workspaceTree();
    juce::ValueTree foreign ("Foreign");
    juce::ValueTree depth ("PARAM");
    depth.setProperty (idProperty, "depth", nullptr).setProperty (valueProperty, 9.0, nullptr);
    foreign.appendChild (depth, nullptr);
    tree.getChildWithName ("Snaps").getChild (1).appendChild (foreign, nullptr);

    workspace->restore (tree);
    EXPECT_FALSE (workspace->history.storedState (1).has_value());
    ASSERT_TRUE (workspace->history.storedState (2).has_value());

    // The register is now empty, so selecting it leaves the live values alone. A depth of 9 would
    // mean that the foreign state had been applied after all.
    workspace->history.select (1);
    EXPECT_TRUE (parameters.state.hasType ("GlowstackState"));
    EXPECT_EQ (plain ("depth"), 5.0f);
}

TEST_F (WorkspaceTest, RestoreOnTheMessageThreadAppliesAtOnce)
{
    // Leaves an undo step and an open gesture behind, so that the checks after the restore have
    // something to find cleared.
    setPlain ("depth", 3.0f);
    tickUntilSettled();
    workspace->beginGesture ("Tube");
    const auto before = workspace->changeCount.load();

    // Makes register 1 active, which is empty in this tree. Register 2 holds depth 8, but it is
    // only stored and must not reach the parameters.
    workspace->restore (workspaceTree (1));

    auto& history = workspace->history;
    EXPECT_EQ (history.activeRegister(), 1);
    EXPECT_EQ (plain ("depth"), 3.0f); // the live state is what the host state has just set
    ASSERT_TRUE (history.storedState (2).has_value());
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE (history.hasUndo (i));
    EXPECT_EQ (workspace->openGestures, 0);
    EXPECT_GT (workspace->changeCount.load(), before);

    // Read without a tick in between: a restore on this thread refreshes the saved tree itself.
    const auto saved = workspace->stateTree();
    EXPECT_EQ (saved.getChildWithName ("Live").getNumChildren(), 0);
    EXPECT_EQ (static_cast<int> (saved.getProperty ("active")), 1);
    EXPECT_EQ (saved.getChildWithName ("Snaps").getChild (2).getNumChildren(), 1);
}

// Refusing a tree is not the same as ignoring it. The old registers and undo steps go, register A
// becomes active although two of the trees ask for register 2, and the live parameters stay as
// they are.
TEST_F (WorkspaceTest, RefusedTreesLeaveEmptyRegistersWithAActive)
{
    auto noLive = workspaceTree (2);
    noLive.removeChild (noLive.getChildWithName ("Live"), nullptr);
    auto newer = workspaceTree (2);
    newer.setProperty ("schema", 2, nullptr);

    for (const auto& tree : { juce::ValueTree(), noLive, newer })
    {
        // Done anew for each tree, since the restore before it has emptied the registers. The
        // stored volume of 1 must vanish without being applied, so volume still reads 5 at the
        // end.
        workspace->history.store (3, stateWith ("volume", 1.0f), "");
        setPlain ("depth", 6.0f);
        workspace->restore (tree);

        EXPECT_EQ (workspace->history.activeRegister(), 0);
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_FALSE (workspace->history.storedState (i).has_value());
            EXPECT_FALSE (workspace->history.hasUndo (i));
        }
        EXPECT_EQ (plain ("depth"), 6.0f);
        EXPECT_EQ (plain ("volume"), 5.0f);
    }
}

TEST_F (WorkspaceTest, RestoreFromAnotherThreadIsWhatStateTreeReturnsBeforeTheLoopRuns)
{
    const auto tree = workspaceTree (1);
    // Returns with the restore queued but not carried out. A host may ask for the state again
    // straight after loading it, and has to get back what it gave rather than the old registers.
    onAnotherThread ([&] { workspace->restore (tree); });

    EXPECT_TRUE (workspace->stateTree().isEquivalentTo (tree));
    EXPECT_FALSE (workspace->history.storedState (2).has_value()); // not applied yet
    // The registers are still the old ones here. A tick that rebuilt the saved tree from them
    // would lose the one just loaded.
    workspace->timerCallback();
    EXPECT_TRUE (workspace->stateTree().isEquivalentTo (tree)); // the timer leaves it alone

    // Now the queued restore runs, and the saved tree comes from the registers again. It equals
    // the given one because workspaceTree builds the same layout.
    pump (50);
    EXPECT_EQ (workspace->history.activeRegister(), 1);
    EXPECT_TRUE (workspace->history.storedState (2).has_value());
    EXPECT_TRUE (workspace->stateTree().isEquivalentTo (tree));
}

TEST_F (WorkspaceTest, HostStateWithoutWorkspaceGivesNoTreeWhilePending)
{
    // An invalid tree stands for a host state saved without a Workspace. While it waits, stateTree
    // returns just that; once applied, it leaves empty registers, which make a valid tree.
    onAnotherThread ([&] { workspace->restore (juce::ValueTree()); });
    EXPECT_FALSE (workspace->stateTree().isValid());
    pump (50);
    EXPECT_TRUE (workspace->stateTree().isValid());
}

TEST_F (WorkspaceTest, TwoQueuedRestoresApplyInOrder)
{
    const auto first = workspaceTree (1);
    // Differs from the first tree in both directions: register 2 is emptied and register 0 filled.
    // If the second restore merged with the first instead of replacing it, register 2 would still
    // hold a state at the end.
    auto second = workspaceTree (3);
    second.getChildWithName ("Snaps").getChild (2).removeAllChildren (nullptr);
    second.getChildWithName ("Snaps").getChild (0).appendChild (stateWith ("tight", 2.0f), nullptr);

    juce::ValueTree seenBetween;
    onAnotherThread ([&]
    {
        workspace->restore (first);
        // Queued between the two restores, so it runs when the first has been applied and the
        // second has not. The saved tree must not fall back to the first one at that moment.
        juce::MessageManager::callAsync ([&] { seenBetween = workspace->stateTree(); });
        workspace->restore (second);
    });
    EXPECT_TRUE (workspace->stateTree().isEquivalentTo (second));

    pump (50);
    EXPECT_EQ (workspace->history.activeRegister(), 3);
    EXPECT_TRUE (workspace->history.storedState (0).has_value());
    EXPECT_FALSE (workspace->history.storedState (2).has_value());
    EXPECT_TRUE (seenBetween.isEquivalentTo (second)); // the saved tree waited for the last load
    EXPECT_TRUE (workspace->stateTree().isEquivalentTo (second));
}

TEST_F (WorkspaceTest, RestoresRacingFromHostThreadsRightAfterConstruction)
{
    // The old Workspace is destroyed before the new one is built, so there are never two on the
    // same parameters.
    workspace.reset();
    workspace = std::make_unique<gstk::Workspace> (parameters, "power");
    const auto tree = workspaceTree (1);

    std::atomic<int> ready { 0 };
    std::vector<std::thread> hosts;
    for (int i = 0; i < 4; ++i)
        hosts.emplace_back ([&]
        {
            // Each thread reports in and then spins until all four have, which makes the restore
            // calls start as close together as possible.
            ++ready;
            while (ready.load (std::memory_order_relaxed) < 4)
                std::this_thread::yield();
            workspace->restore (tree);
        });
    // All four restores are queued before the loop gets to run any of them.
    for (auto& t : hosts)
        t.join();

    pump (50);
    EXPECT_EQ (workspace->history.activeRegister(), 1);
    EXPECT_TRUE (workspace->stateTree().isEquivalentTo (tree));
    // Shows that no restore still counts as pending. If one did, the saved tree would stay at the
    // host's tree and this store would never show in it.
    workspace->history.store (3, stateWith ("depth", 1.0f), "");
    workspace->timerCallback();
    EXPECT_EQ (workspace->stateTree().getChildWithName ("Snaps").getChild (3).getNumChildren(), 1);
}

TEST_F (WorkspaceTest, DestroyedWithARestoreQueuedNothingHappens)
{
    const auto before = parameters.copyState();
    // The restore is still in the queue when the Workspace goes away, and the pump then delivers
    // it. It must neither use the destroyed object nor change the parameters.
    onAnotherThread ([&] { workspace->restore (workspaceTree (1)); });
    workspace.reset();
    pump (50);
    EXPECT_TRUE (parameters.copyState().isEquivalentTo (before));
}

TEST_F (WorkspaceTest, TheSavedTreeFollowsTheRegistersOnTheTimer)
{
    workspace->history.store (2, stateWith ("iron", 0.0f), "");
    // The store alone doesn't touch the saved tree. It shows the new register only after a tick,
    // which here comes from the real timer.
    EXPECT_EQ (workspace->stateTree().getChildWithName ("Snaps").getChild (2).getNumChildren(), 0);
    EXPECT_TRUE (pumpUntil ([&] { return workspace->stateTree().getChildWithName ("Snaps").getChild (2).getNumChildren() == 1; }));
    EXPECT_EQ (workspace->stateTree().getChildWithName ("Live").getNumChildren(), 0);

    setPlain ("depth", 9.0f); // host automation is recorded as well
    EXPECT_TRUE (pumpUntil ([&] { return workspace->history.canUndo(); }));
}

// Each of the three values gets enough ticks to settle, which would give three steps without a
// gesture. While the gesture is open nothing is recorded; ending it gives one step with its label.
TEST_F (WorkspaceTest, AGestureIsOneLabelledStep)
{
    const auto before = workspace->changeCount.load();
    workspace->beginGesture ("Depth");
    for (float value : { 6.0f, 7.0f, 8.0f })
    {
        setPlain ("depth", value);
        tickUntilSettled();
    }
    EXPECT_FALSE (workspace->history.canUndo());
    workspace->endGesture();

    EXPECT_EQ (workspace->openGestures, 0);
    EXPECT_EQ (workspace->history.undoLabel(), "Depth");
    EXPECT_EQ (workspace->history.registerHistory (0).undo.size(), 1u);
    EXPECT_GT (workspace->changeCount.load(), before);

    // The count must stop at zero. At minus one, the next begin would bring it back to zero and
    // that gesture would look closed.
    workspace->endGesture(); // without a matching begin
    EXPECT_EQ (workspace->openGestures, 0);
}

// Calls back into the Workspace while the history applies a register switch.
struct ParameterHook : juce::AudioProcessorValueTreeState::Listener
{
    std::function<void()> action;
    void parameterChanged (const juce::String&, float) override
    {
        if (action != nullptr)
            action();
    }
};

TEST_F (WorkspaceTest, BeginWhileTheHistoryIsBusyCountsButLeavesTheHistoryAlone)
{
    workspace->history.store (1, stateWith ("depth", 2.0f), "");
    ParameterHook hook;
    // Selecting register 1 changes depth from 5 to 2, which calls the listener in the middle of
    // the select. The hook clears itself so that it begins one gesture and no more.
    hook.action = [&] { workspace->beginGesture ("Depth"); hook.action = nullptr; };
    parameters.addParameterListener ("depth", &hook);

    workspace->history.select (1);
    // The hook is a local of this test, so it has to be taken off before it goes out of scope.
    parameters.removeParameterListener ("depth", &hook);

    // The Workspace counts the begin, while the history, busy with the switch, has not opened a
    // gesture. The end that follows must bring the count back to zero without closing something
    // the history never opened.
    EXPECT_EQ (workspace->openGestures, 1);
    EXPECT_EQ (workspace->history.openGestureDepth(), 0);
    workspace->endGesture();
    EXPECT_EQ (workspace->openGestures, 0);
    EXPECT_EQ (workspace->history.openGestureDepth(), 0);
    EXPECT_FALSE (workspace->history.canUndo());
}

TEST_F (WorkspaceTest, ADragOpenWhenAHostStateLoadsRecordsNoGesture)
{
    workspace->beginGesture ("Volume");
    setPlain ("volume", 8.0f);
    // Loading a host state forgets the open gesture, so the end that arrives later has no begin to
    // match and must not record a step.
    workspace->restore (workspaceTree (0));
    EXPECT_EQ (workspace->openGestures, 0);

    setPlain ("volume", 9.0f);
    workspace->endGesture();
    EXPECT_FALSE (workspace->history.canUndo());

    tickUntilSettled(); // later changes settle as ordinary edits
    ASSERT_TRUE (workspace->history.canUndo());
    // The change to 9 is still recorded, but as a plain edit and not under the label of the
    // forgotten gesture.
    EXPECT_EQ (workspace->history.registerHistory (0).undo.back().reason, quorvane::appkit::CompareHistory::Reason::Edit);
}

// Something that listens to the parameter tree ends the drag while the history is busy capturing.
// The history's gesture must still be closed, or it would never record an edit again.
struct TreeHook : juce::ValueTree::Listener
{
    std::function<void()> action;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override
    {
        if (action != nullptr)
        {
            // Moved out before the call, so a further property change made by the action finds
            // none and doesn't run it again. The local keeps the action alive until it returns.
            auto once = std::move (action);
            action = nullptr;
            once();
        }
    }
};

TEST_F (WorkspaceTest, AGestureEndedWhileTheHistoryIsBusyIsClosedAtTheNextTick)
{
    workspace->beginGesture ("Depth");
    TreeHook hook;
    parameters.state.addListener (&hook);
    hook.action = [&]
    {
        // Makes sure that the end really arrives in the middle of the capture; otherwise the test
        // would pass without covering that case.
        ASSERT_TRUE (workspace->history.isBusy());
        workspace->endGesture();
    };
    setPlain ("depth", 7.0f);
    workspace->timerCallback(); // the tick's capture writes the new value into the tree
    parameters.state.removeListener (&hook);

    // The Workspace counts the end at once. The history's own gesture stays open until the next
    // tick, which closes it and records the step as "Depth".
    EXPECT_EQ (workspace->openGestures, 0);
    workspace->timerCallback();
    EXPECT_EQ (workspace->history.openGestureDepth(), 0);
    EXPECT_EQ (workspace->history.undoLabel(), "Depth");

    // One step from the gesture and one from this edit make two. With the history's gesture still
    // open, the edit would not be recorded.
    setPlain ("depth", 2.0f);
    tickUntilSettled();
    EXPECT_EQ (workspace->history.registerHistory (0).undo.size(), 2u);
}

// The cases share one Workspace and depend on their order: select makes register 2 active, the
// settled edit records a step there, and undo needs that step to have something to take back.
TEST_F (WorkspaceTest, ChangeCountRisesWithEveryHistoryChange)
{
    const struct Case
    {
        const char* name;
        std::function<void (gstk::Workspace&)> action;
    } cases[] {
        { "store", [this] (gstk::Workspace& w) { w.history.store (1, stateWith ("depth", 1.0f), ""); } },
        { "select", [] (gstk::Workspace& w) { w.history.select (2); } },
        { "settled edit", [this] (gstk::Workspace&) { setPlain ("tight", 9.0f); tickUntilSettled(); } },
        { "undo", [] (gstk::Workspace& w) { w.history.undo(); } },
        { "restore", [this] (gstk::Workspace& w) { w.restore (workspaceTree()); } },
    };
    for (const auto& c : cases)
    {
        const auto before = workspace->changeCount.load();
        c.action (*workspace);
        EXPECT_GT (workspace->changeCount.load(), before) << c.name;
    }
}

} // namespace

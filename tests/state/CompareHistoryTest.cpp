/*
 * Exercises CompareHistory, which keeps undo and redo lists for four registers, on a live state
 * that holds one integer. The fixture owns that state: the history reads it through a copying
 * callback and writes it through an applying one, so a test sets the value directly and calls
 * tick() to let the history notice. An undo entry holds the state from before its step, so the
 * expected lists trail the current value by one. Later tests save to a Workspace tree, restore
 * from hand-built trees and call the history from inside the applying callback.
 */
#include "state/CompareHistory.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using quorvane::appkit::CompareHistory;
using Reason = CompareHistory::Reason;

const juce::Identifier v ("v");

juce::ValueTree state (int value)
{
    juce::ValueTree tree ("S");
    tree.setProperty (v, value, nullptr);
    return tree;
}

int valueOf (const juce::ValueTree& tree) { return tree.getProperty (v, -1); }

// A live state of one number, with the callbacks recorded.
class History : public testing::Test
{
protected:
    juce::ValueTree live = state (0);
    int applies = 0;
    std::vector<Reason> changes;
    int historyChanges = 0;
    // The three numbers are the register count, the longest undo list and the number of unchanged
    // ticks that settle an edit. The live state is declared earlier because members are built in
    // order and both callbacks use it.
    CompareHistory history { [this] { return live.createCopy(); },
                             [this] (const juce::ValueTree& s) { ++applies; live.copyPropertiesFrom (s, nullptr); },
                             { 4, 64, 4 } };

    void SetUp() override
    {
        history.onChange = [this] (Reason r) { changes.push_back (r); };
        history.onHistoryChange = [this] { ++historyChanges; };
    }

    void set (int value) { live.setProperty (v, value, nullptr); }
    int now() const { return valueOf (live); }

    // Sets the value and lets it settle into one recorded edit.
    void edit (int value)
    {
        set (value);
        // The first tick notices the new value and the next four find it unchanged, which records
        // it; with four ticks the edit would still be open.
        for (int i = 0; i < 5; ++i)
            history.tick();
    }

    // Lists the states oldest first. After edit (1) and edit (2) from 0 the result is { 0, 1 },
    // while the live value is 2.
    std::vector<int> undoValues (int reg) const
    {
        std::vector<int> values;
        for (const auto& e : history.registerHistory (reg).undo)
            values.push_back (valueOf (e.state));
        return values;
    }
};

// Feeds one value before each tick and checks the length of the undo list after it. In the restart
// case 1 is seen on tick 1 and 2 on tick 4, so the four still ticks are 5 to 8 and the single step
// appears on tick 8.
TEST_F (History, SettleRuleOverTickSequences)
{
    const struct Case
    {
        const char* name;
        std::vector<int> valueBeforeTick;
        std::vector<size_t> undoCountAfterTick;
        std::vector<int> undoStates;
    } cases[] {
        { "a change seen on tick 1 is recorded on tick 5",
          { 1, 1, 1, 1, 1, 1 }, { 0, 0, 0, 0, 1, 1 }, { 0 } },
        { "a value changing every tick is never recorded",
          { 1, 2, 3, 4, 5, 6, 7, 8, 9 }, { 0, 0, 0, 0, 0, 0, 0, 0, 0 }, {} },
        { "recorded once it rests",
          { 1, 2, 3, 3, 3, 3, 3 }, { 0, 0, 0, 0, 0, 0, 1 }, { 0 } },
        { "change and back records nothing",
          { 1, 1, 0, 0, 0, 0, 0, 0 }, { 0, 0, 0, 0, 0, 0, 0, 0 }, {} },
        { "two edits are two steps",
          { 1, 1, 1, 1, 1, 2, 2, 2, 2, 2 }, { 0, 0, 0, 0, 1, 1, 1, 1, 1, 2 }, { 0, 1 } },
        { "a change during settling restarts the count",
          { 1, 1, 1, 2, 2, 2, 2, 2 }, { 0, 0, 0, 0, 0, 0, 0, 1 }, { 0 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The value goes back to 0 before the reset, because the reset takes the live state as the
        // new starting point. The other way round, a case would start from the last value of the
        // one before.
        set (0);
        history.reset();
        for (size_t t = 0; t < c.valueBeforeTick.size(); ++t)
        {
            set (c.valueBeforeTick[t]);
            history.tick();
            EXPECT_EQ (history.registerHistory (0).undo.size(), c.undoCountAfterTick[t]) << "after tick " << t + 1;
        }
        EXPECT_EQ (undoValues (0), c.undoStates);
        for (const auto& e : history.registerHistory (0).undo)
        {
            EXPECT_EQ (e.reason, Reason::Edit);
            EXPECT_TRUE (e.label.isEmpty());
        }
    }
    EXPECT_TRUE (changes.empty()); // recorded edits call no onChange
}

TEST_F (History, GestureRecordsOneLabelledStep)
{
    ASSERT_TRUE (history.beginGesture ("Depth"));
    for (int value : { 3, 5, 7, 9 })
    {
        set (value);
        for (int i = 0; i < 6; ++i)
            history.tick(); // nothing settles while the gesture is open
    }
    EXPECT_FALSE (history.canUndo());
    ASSERT_TRUE (history.endGesture());

    ASSERT_EQ (history.registerHistory (0).undo.size(), 1u);
    const auto& step = history.registerHistory (0).undo.back();
    EXPECT_EQ (step.reason, Reason::Gesture);
    EXPECT_EQ (step.label, "Depth");
    EXPECT_EQ (valueOf (step.state), 0);
    EXPECT_EQ (history.undoLabel(), "Depth");
}

// beginGesture() commits a pending edit at once, without waiting for ticks, so the move from 0 to
// 4 is a step and 4 is the gesture's start. Going to 8 and back then ends where it began and adds
// nothing.
TEST_F (History, GestureEndingOnItsStartRecordsNothing)
{
    set (4);                       // an unsettled edit before the gesture is its own step
    history.beginGesture ("Volume");
    EXPECT_EQ (undoValues (0), std::vector<int> { 0 });
    set (8);
    set (4);
    history.endGesture();
    EXPECT_EQ (undoValues (0), std::vector<int> { 0 });

    EXPECT_EQ (history.openGestureDepth(), 0);
}

// Gestures count by depth: the inner end brings it from 2 to 1 and records nothing, the outer end
// brings it to 0 and records the step under the outer label.
TEST_F (History, NestedGesturesRecordAtTheLastEnd)
{
    history.beginGesture ("Tube");
    history.beginGesture ("inner");
    set (2);
    history.endGesture();
    EXPECT_FALSE (history.canUndo());
    history.endGesture();
    EXPECT_EQ (history.undoLabel(), "Tube");
    EXPECT_EQ (history.openGestureDepth(), 0);
}

// One tick notices the 5 but is too few to record it, so undo() commits it first and redo has a 5
// to return to. That commit makes no onChange call of its own.
TEST_F (History, UndoOfAnUnsettledEditCommitsItThenUndoesIt)
{
    set (5);
    history.tick();
    ASSERT_TRUE (history.undo());
    EXPECT_EQ (now(), 0);
    EXPECT_TRUE (history.canRedo());
    ASSERT_TRUE (history.redo());
    EXPECT_EQ (now(), 5);
    EXPECT_EQ (changes, (std::vector<Reason> { Reason::Undo, Reason::Redo }));
}

// Undo takes the newest entry off { 0, 1, 2 }, and redo puts it back with the older ones intact.
// After the second undo the live value is 2; the edit to 7 branches off there, so the 3 waiting
// for redo is discarded.
TEST_F (History, NewStepAfterUndoClearsRedoAndRedoKeepsTheRest)
{
    edit (1);
    edit (2);
    edit (3);
    ASSERT_TRUE (history.undo());
    EXPECT_EQ (undoValues (0), (std::vector<int> { 0, 1 }));
    ASSERT_TRUE (history.redo());
    EXPECT_EQ (undoValues (0), (std::vector<int> { 0, 1, 2 }));

    ASSERT_TRUE (history.undo());
    edit (7);
    EXPECT_FALSE (history.canRedo());
    EXPECT_FALSE (history.redo());
    EXPECT_EQ (now(), 7);
}

TEST_F (History, UndoAndRedoWithEmptyListsDoNothing)
{
    EXPECT_FALSE (history.undo());
    EXPECT_FALSE (history.redo());
    EXPECT_EQ (applies, 0);
    EXPECT_TRUE (changes.empty());
}

// Store i records the state i - 1 under the label i. The first step, state 0 labelled "1", falls
// out at the limit of 64, so the oldest left holds 1 with the label "2", and 64 undos end on 1
// instead of the initial 0.
TEST_F (History, The65thStepDropsTheOldest)
{
    for (int i = 1; i <= 65; ++i)
        history.store (0, state (i), juce::String (i));

    const auto& undo = history.registerHistory (0).undo;
    ASSERT_EQ (undo.size(), 64u);
    EXPECT_EQ (valueOf (undo.front().state), 1);
    EXPECT_EQ (undo.front().label, "2");
    EXPECT_EQ (undo.back().label, "65");

    for (int i = 0; i < 64; ++i)
        ASSERT_TRUE (history.undo());
    EXPECT_FALSE (history.undo());
    EXPECT_EQ (now(), 1);
    EXPECT_EQ (history.registerHistory (0).redo.size(), 64u);
}

// Register 1 is empty when selected, so it starts from the live 1 with no steps of its own; its
// edits to 2 and 3 then record 1 and 2. Undoing in register 0 leaves that list alone.
TEST_F (History, RegistersKeepTheirOwnLists)
{
    edit (1);
    history.select (1);
    EXPECT_FALSE (history.canUndo());
    edit (2);
    edit (3);

    EXPECT_EQ (undoValues (0), std::vector<int> { 0 });
    EXPECT_EQ (undoValues (1), (std::vector<int> { 1, 2 }));

    const struct Case { int reg; bool expected; } cases[] {
        { 0, true }, { 1, true }, { 2, false }, { 3, false }, { -1, false }, { 4, false }, { 8, false }, { 1000, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (history.hasUndo (c.reg), c.expected) << c.reg;

    history.select (0);
    EXPECT_EQ (now(), 1);
    ASSERT_TRUE (history.undo());
    EXPECT_EQ (now(), 0);
    EXPECT_EQ (undoValues (1), (std::vector<int> { 1, 2 }));
}

TEST_F (History, SelectEdgeCases)
{
    for (int index : { 0, -1, 4, 99 })
    {
        history.select (index);
        EXPECT_EQ (history.activeRegister(), 0) << index;
    }
    EXPECT_TRUE (changes.empty());
    EXPECT_EQ (historyChanges, 0);

    set (5);
    history.select (2); // an empty register starts as a copy of the one left
    EXPECT_EQ (now(), 5);
    // The active register's state is the live one, so it has no stored copy; the register just
    // left gets one, here 5.
    EXPECT_FALSE (history.storedState (2).has_value());
    EXPECT_EQ (valueOf (*history.storedState (0)), 5);
    EXPECT_EQ (undoValues (0), std::vector<int> { 0 }); // the unsettled edit was recorded first

    // No tick follows, so leaving register 2 has to commit the 9 itself. The step holds 5, the
    // value the register started with on selection.
    set (9);
    history.select (0);
    EXPECT_EQ (now(), 5);
    history.select (2);
    EXPECT_EQ (now(), 9);
    EXPECT_EQ (undoValues (2), std::vector<int> { 5 });
}

TEST_F (History, CopyEdgeCases)
{
    history.copy (1, 0); // from an empty register
    history.copy (0, 0); // onto itself
    history.copy (-1, 2);
    history.copy (0, 4);
    EXPECT_EQ (applies, 0);
    EXPECT_FALSE (history.storedState (2).has_value());
    EXPECT_TRUE (changes.empty());

    history.store (1, state (4), "Load Crunch");
    history.copy (1, 0); // onto the active register: applied live, one Store step with no label
    EXPECT_EQ (now(), 4);
    ASSERT_EQ (history.registerHistory (0).undo.size(), 1u);
    EXPECT_EQ (history.registerHistory (0).undo.back().reason, Reason::Store);
    EXPECT_EQ (history.undoLabel(), "");

    history.store (2, state (6), "");
    history.copy (0, 2); // onto an inactive register that held a state: a step in its own list
    EXPECT_EQ (valueOf (*history.storedState (2)), 4);
    EXPECT_EQ (undoValues (2), std::vector<int> { 6 });
    EXPECT_EQ (history.registerHistory (2).undo.back().reason, Reason::Store);
}

TEST_F (History, StoreEdgeCases)
{
    history.store (0, state (0), "Default"); // the live state again
    history.store (5, state (3), "x");
    history.store (-1, state (3), "x");
    history.store (1, juce::ValueTree(), "x");
    EXPECT_FALSE (history.canUndo());
    EXPECT_TRUE (changes.empty());
    EXPECT_EQ (historyChanges, 0);
    EXPECT_FALSE (history.storedState (1).has_value());

    history.store (1, state (3), "first"); // an empty register takes the state without a step
    EXPECT_FALSE (history.hasUndo (1));
    // A juce::ValueTree is a handle to shared data, so writing through this one would also change
    // the register if it had kept the handle instead of a copy.
    auto given = state (3);
    history.store (1, given, "same"); // equal to what it holds
    EXPECT_FALSE (history.hasUndo (1));
    given.setProperty (v, 99, nullptr); // the register keeps its own copy
    EXPECT_EQ (valueOf (*history.storedState (1)), 3);
}

// The unsettled 3 is written under Live without a tick. The active register 0 has an empty Snap,
// because its state is already there, and empty registers keep their Snap too, so four are written
// whatever they hold.
TEST_F (History, ExactWorkspaceTreeLayout)
{
    history.store (2, state (7), "");
    set (3);

    const auto expected = juce::String (
        "<Workspace schema=\"1\" count=\"4\" active=\"0\">"
          "<Live><S v=\"3\"/></Live>"
          "<Snaps><Snap i=\"0\"/><Snap i=\"1\"/><Snap i=\"2\"><S v=\"7\"/></Snap><Snap i=\"3\"/></Snaps>"
        "</Workspace>");
    const auto format = juce::XmlElement::TextFormat().singleLine().withoutHeader();
    EXPECT_EQ (history.toValueTree().createXml()->toString (format), expected);
}

// Selecting register 3 stores 0 in register 0 and makes 3 live, where the edit to 9 adds a step.
// Steps are not part of the tree: the new history gets the states, empty undo lists and a single
// Restore call.
TEST_F (History, RoundTripIntoANewHistory)
{
    history.store (1, state (4), "");
    history.store (3, state (8), "");
    history.select (3);
    edit (9);
    const auto saved = history.toValueTree();

    juce::ValueTree otherLive = state (0);
    CompareHistory other ([&] { return otherLive.createCopy(); },
                          [&] (const juce::ValueTree& s) { otherLive.copyPropertiesFrom (s, nullptr); },
                          { 4, 64, 4 });
    std::vector<Reason> otherChanges;
    other.onChange = [&] (Reason r) { otherChanges.push_back (r); };

    ASSERT_TRUE (other.restore (saved));
    EXPECT_EQ (other.activeRegister(), 3);
    EXPECT_EQ (valueOf (otherLive), 9);
    EXPECT_EQ (valueOf (*other.storedState (1)), 4);
    EXPECT_EQ (valueOf (*other.storedState (0)), 0);
    EXPECT_FALSE (other.storedState (3).has_value());
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE (other.hasUndo (i));
    EXPECT_EQ (otherChanges, std::vector<Reason> { Reason::Restore });
    EXPECT_TRUE (other.toValueTree().isEquivalentTo (saved));
}

// The count and the number of Snap entries are set apart, so they can disagree with the configured
// four. The live value is 50 and Snap i holds 10 + i, which shows where a restored value came
// from.
juce::ValueTree workspaceTree (int count, int active, int schema, int snaps)
{
    juce::ValueTree tree ("Workspace");
    tree.setProperty ("schema", schema, nullptr);
    tree.setProperty ("count", count, nullptr);
    tree.setProperty ("active", active, nullptr);
    juce::ValueTree live ("Live");
    live.appendChild (state (50), nullptr);
    tree.appendChild (live, nullptr);
    juce::ValueTree snapList ("Snaps");
    for (int i = 0; i < snaps; ++i)
    {
        juce::ValueTree snap ("Snap");
        snap.setProperty ("i", i, nullptr);
        snap.appendChild (state (10 + i), nullptr);
        snapList.appendChild (snap, nullptr);
    }
    tree.appendChild (snapList, nullptr);
    return tree;
}

// Active 5 does not exist among four registers, so 0 becomes active, while the live 50 is still
// applied. Register 0 follows the live state, so its Snap value 10 is left out; 11, 12 and 13
// load, and Snaps 4 and 5 are dropped.
TEST_F (History, TreeWithSixRegistersAndActiveFiveRestoresFourWithActiveA)
{
    std::vector<std::pair<int, int>> counts;
    history.onRegisterCountChange = [&] (int found, int configured) { counts.emplace_back (found, configured); };

    ASSERT_TRUE (history.restore (workspaceTree (6, 5, 1, 6)));
    EXPECT_EQ (history.activeRegister(), 0);
    EXPECT_EQ (history.registerCount(), 4);
    EXPECT_EQ (now(), 50);
    EXPECT_FALSE (history.storedState (0).has_value());
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ (valueOf (*history.storedState (i)), 10 + i);
    EXPECT_EQ (counts, (std::vector<std::pair<int, int>> { { 6, 4 } }));
}

// False here does not mean that nothing happened: the tree is loaded, with register 2 active, 50
// live and the old steps gone.
TEST_F (History, NewerSchemaLoadsThenAnswersFalse)
{
    edit (1);
    EXPECT_FALSE (history.restore (workspaceTree (4, 2, 2, 4)));
    EXPECT_EQ (history.activeRegister(), 2);
    EXPECT_EQ (now(), 50);
    EXPECT_FALSE (history.hasUndo (0));
}

// A refused tree changes nothing; the edit to 1 beforehand gives the refusals a value and a step
// that they could have lost.
TEST_F (History, RestoreRefusesTreesWithoutALiveState)
{
    auto noLive = workspaceTree (4, 1, 1, 4);
    noLive.removeChild (noLive.getChildWithName ("Live"), nullptr);
    auto emptyLive = workspaceTree (4, 1, 1, 4);
    emptyLive.getChildWithName ("Live").removeAllChildren (nullptr);
    auto otherType = workspaceTree (4, 1, 1, 4);
    juce::ValueTree renamed ("Other");
    renamed.copyPropertiesAndChildrenFrom (otherType, nullptr);

    edit (1);
    for (const auto& tree : { noLive, emptyLive, renamed, juce::ValueTree() })
    {
        EXPECT_FALSE (history.restore (tree));
        EXPECT_EQ (history.activeRegister(), 0);
        EXPECT_EQ (now(), 1);
        EXPECT_TRUE (history.hasUndo (0));
    }
    EXPECT_TRUE (changes.empty());
}

// An owner that has set the live state itself takes only the registers: nothing is applied, and
// the history starts from the live state as it is, whatever the tree's "Live" says.
TEST_F (History, RestoreKeepingTheLiveStateAppliesNothing)
{
    auto emptyLive = workspaceTree (4, 2, 1, 4);
    emptyLive.getChildWithName ("Live").removeAllChildren (nullptr);
    auto noLive = workspaceTree (4, 2, 1, 4);
    noLive.removeChild (noLive.getChildWithName ("Live"), nullptr);

    for (const auto& tree : { workspaceTree (4, 2, 1, 4), emptyLive, noLive })
    {
        // Leaves a recorded step and an unsettled 6, so the restore has both to clear without
        // touching the live value.
        edit (1);
        set (6);
        const int appliesBefore = applies;
        ASSERT_TRUE (history.restore (tree, CompareHistory::LiveState::keep));

        EXPECT_EQ (applies, appliesBefore);
        EXPECT_EQ (now(), 6);
        EXPECT_EQ (history.activeRegister(), 2);
        EXPECT_FALSE (history.storedState (2).has_value());
        for (int i : { 0, 1, 3 })
            EXPECT_EQ (valueOf (*history.storedState (i)), 10 + i);
        for (int i = 0; i < 4; ++i)
            EXPECT_FALSE (history.hasUndo (i));
        EXPECT_EQ (changes.back(), Reason::Restore);

        edit (7); // based on the live state at the restore
        EXPECT_EQ (undoValues (2), std::vector<int> { 6 });
        history.select (0);
    }

    juce::ValueTree renamed ("Other");
    renamed.copyPropertiesAndChildrenFrom (workspaceTree (4, 1, 1, 4), nullptr);
    // Keeping the live state waives the need for a Live entry, but not the checks of the type and
    // the schema.
    EXPECT_FALSE (history.restore (renamed, CompareHistory::LiveState::keep));
    EXPECT_FALSE (history.restore (workspaceTree (4, 1, 2, 4), CompareHistory::LiveState::keep)); // newer schema
}

// The applying callback runs in the middle of a change, so the history answers false to calls made
// from there or ignores them. Selecting register 1 applies once, which gives four recorded
// answers, and register 1 ends up active with its 4.
TEST_F (History, CallsFromInsideApplyDoNothing)
{
    std::vector<bool> nested;
    // The callback needs the history that is built from it, so it goes through this pointer, which
    // is set before the first apply.
    CompareHistory* h = nullptr;
    auto reentering = [&] (const juce::ValueTree& s)
    {
        live.copyPropertiesFrom (s, nullptr);
        nested.push_back (h->undo());
        nested.push_back (h->redo());
        nested.push_back (h->restore (workspaceTree (4, 3, 1, 4)));
        nested.push_back (h->beginGesture ("x"));
        h->select (2);
        h->store (0, state (77), "");
        h->copy (1, 3);
        h->reset();
        h->tick();
    };

    CompareHistory probe ([&] { return live.createCopy(); }, reentering, { 4, 64, 4 });
    h = &probe;
    probe.store (1, state (4), "");
    probe.select (1);

    EXPECT_EQ (probe.activeRegister(), 1);
    EXPECT_EQ (now(), 4);
    EXPECT_EQ (nested, (std::vector<bool> (4, false)));
    EXPECT_FALSE (probe.storedState (3).has_value());
    EXPECT_EQ (probe.openGestureDepth(), 0);
    EXPECT_FALSE (probe.isBusy());
}

} // namespace

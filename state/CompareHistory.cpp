/*
 * Keeps compare registers with undo by comparing whole captured states. The active register exists
 * only as the live state: its slot in stored stays empty, and switching parks the live state in
 * the slot being left. Edits are found by comparing a fresh capture with the committed baseline,
 * so code that applies a state must move that baseline too, or its change would be recorded again
 * as an edit. Before store, copy, select, undo and redo change a state, they record an open
 * gesture or unsettled edit as its own step. Listeners run while busy is still set.
 */
#include "state/CompareHistory.h"

#include <algorithm>

namespace quorvane::appkit
{
namespace
{
// restore looks children and properties up by these names, so renaming one makes trees saved
// earlier unreadable in that part.
const juce::Identifier workspaceType ("Workspace");
const juce::Identifier schemaProperty ("schema");
const juce::Identifier countProperty ("count");
const juce::Identifier activeProperty ("active");
const juce::Identifier liveType ("Live");
const juce::Identifier snapsType ("Snaps");
const juce::Identifier snapType ("Snap");
const juce::Identifier indexProperty ("i");
constexpr int workspaceSchema = 1;

bool sameState (const juce::ValueTree& a, const juce::ValueTree& b)
{
    // Compares contents through all children; == on a ValueTree would only ask whether both refer
    // to the same shared data.
    return a.isEquivalentTo (b);
}
} // namespace

// The limits are declared before the vectors, so the clamped register count sizes both. At least
// one register exists, which keeps current() valid, and rebase can run only once histories is
// built.
CompareHistory::CompareHistory (CaptureFunction captureFunction, ApplyFunction applyFunction, Config config)
    : capture (std::move (captureFunction)),
      apply (std::move (applyFunction)),
      registers (std::max (1, config.registers)),
      depth (std::max (1, config.depth)),
      settleTicks (std::max (1, config.settleTicks)),
      stored (static_cast<size_t> (registers)),
      histories (static_cast<size_t> (registers))
{
    rebase();
}

bool CompareHistory::hasUndo (int index) const noexcept
{
    return inRange (index) && ! histories[static_cast<size_t> (index)].undo.empty();
}

bool CompareHistory::canUndo() const noexcept { return ! current().undo.empty(); }
bool CompareHistory::canRedo() const noexcept { return ! current().redo.empty(); }

juce::String CompareHistory::undoLabel() const
{
    return canUndo() ? current().undo.back().label : juce::String();
}

juce::String CompareHistory::redoLabel() const
{
    return canRedo() ? current().redo.back().label : juce::String();
}

const std::optional<juce::ValueTree>& CompareHistory::storedState (int index) const
{
    // The result is a reference, so an index out of range needs an empty value that outlives the
    // call.
    static const std::optional<juce::ValueTree> none;
    return inRange (index) ? stored[static_cast<size_t> (index)] : none;
}

const CompareHistory::RegisterHistory& CompareHistory::registerHistory (int index) const
{
    static const RegisterHistory none;
    return inRange (index) ? histories[static_cast<size_t> (index)] : none;
}

//==============================================================================
juce::ValueTree CompareHistory::captureLive() const
{
    return capture != nullptr ? capture() : juce::ValueTree();
}

// Makes the live state the active register's new baseline without recording a step.
void CompareHistory::rebase()
{
    auto& h = current();
    h.pending = captureLive();
    h.committed = h.pending;
    h.stableTicks = 0;
}

void CompareHistory::trim (std::vector<Entry>& list) const
{
    // The oldest entries are at the front: with depth 64, a 65th entry pushes out the first.
    if (list.size() > static_cast<size_t> (depth))
        list.erase (list.begin(), list.end() - depth);
}

void CompareHistory::pushUndo (RegisterHistory& history, Entry entry)
{
    history.undo.push_back (std::move (entry));
    trim (history.undo);
    // A new step branches off from the undone ones, so they can no longer be redone.
    history.redo.clear();
}

// Records an unsettled edit at once instead of waiting for the ticks. It captures afresh because
// the state may have changed since the last tick, and returns true only when a step was added.
bool CompareHistory::commitPending()
{
    auto& h = current();
    if (! h.committed.isValid())
        return false;

    auto live = captureLive();
    if (sameState (live, h.committed))
        return false;

    pushUndo (h, { h.committed, {}, Reason::Edit });
    h.pending = live;
    h.committed = live;
    h.stableTicks = 0;
    notifyHistoryChange();
    return true;
}

// Compares the state before the gesture with the state now, however many changes lay between. A
// gesture that ends where it began adds no step, but its label is cleared either way.
void CompareHistory::commitGesture()
{
    auto& h = current();
    if (h.committed.isValid())
    {
        auto live = captureLive();
        if (! sameState (live, h.committed))
        {
            pushUndo (h, { h.committed, gestureLabel, Reason::Gesture });
            h.pending = live;
            h.committed = live;
            h.stableTicks = 0;
            notifyHistoryChange();
        }
    }
    gestureLabel.clear();
}

// Operations that change registers or steps end an open gesture first and record it as a step.
void CompareHistory::closeOpenGesture()
{
    if (gestureDepth > 0)
    {
        // Drops all nested levels at once; endGesture ignores the calls that still arrive for
        // them.
        gestureDepth = 0;
        commitGesture();
    }
}

void CompareHistory::notifyChange (Reason reason)
{
    if (onChange != nullptr)
        onChange (reason);
}

void CompareHistory::notifyHistoryChange()
{
    if (onHistoryChange != nullptr)
        onHistoryChange();
}

//==============================================================================
// With settleTicks 4, an edit is recorded on the fourth tick after the tick that first saw its
// final value: 400 to 500 ms after the last change at the Workspace's 100 ms.
void CompareHistory::tick()
{
    if (busy)
        return;
    const BusyScope scope (busy);

    auto& h = current();
    auto live = captureLive();

    // Without a valid baseline there is nothing to go back to, so this capture becomes the
    // baseline and no step is added.
    if (! h.committed.isValid())
    {
        h.pending = live;
        h.committed = live;
        h.stableTicks = 0;
        return;
    }
    if (gestureDepth > 0)
    {
        // Only pending follows the live state here. committed keeps the state from before the
        // gesture, which commitGesture needs for its single step.
        h.pending = live;
        return;
    }
    if (! sameState (live, h.pending))
    {
        h.pending = live;
        h.stableTicks = 0;
        return;
    }
    // An edit that was taken back before it settled leaves no step.
    if (sameState (live, h.committed))
        return;

    if (++h.stableTicks >= settleTicks)
    {
        // The entry holds the state before the edit. pending already equals live at this point, so
        // only the baseline has to move.
        pushUndo (h, { h.committed, {}, Reason::Edit });
        h.committed = live;
        h.stableTicks = 0;
        notifyHistoryChange();
    }
}

void CompareHistory::store (int index, const juce::ValueTree& state, const juce::String& label)
{
    if (busy)
        return;
    const BusyScope scope (busy);

    closeOpenGesture();
    storeInto (index, state, label);
}

void CompareHistory::storeInto (int index, const juce::ValueTree& state, const juce::String& label)
{
    if (! inRange (index) || ! state.isValid())
        return;

    // The active register has no slot to write to; its state has to be applied to the live one.
    if (index == active)
    {
        storeActive (state, label);
        return;
    }

    // Goes to the active register's list, while the store below is recorded in the target's own
    // list.
    commitPending();

    auto& slot = stored[static_cast<size_t> (index)];
    if (slot.has_value() && sameState (*slot, state))
        return;

    // The first store into an empty register adds no step, as there is no earlier state to return
    // to.
    if (slot.has_value())
        pushUndo (histories[static_cast<size_t> (index)], { *slot, label, Reason::Store });

    // ValueTree copies share their data, so a deep copy keeps the caller's later changes out of
    // the register.
    slot = state.createCopy();
    notifyChange (Reason::Store);
    notifyHistoryChange();
}

void CompareHistory::storeActive (const juce::ValueTree& state, const juce::String& label)
{
    commitPending();

    auto before = captureLive();
    if (apply != nullptr)
        apply (state);
    auto after = captureLive();

    // Judged by what apply really changed, not by the state passed in: a store that leaves the
    // live state as it was adds no step and notifies nobody.
    if (sameState (after, before))
        return;

    auto& h = current();
    h.pending = after;
    h.committed = after;
    h.stableTicks = 0;
    pushUndo (h, { before, label, Reason::Store });
    notifyChange (Reason::Store);
    notifyHistoryChange();
}

void CompareHistory::copy (int from, int to)
{
    if (busy)
        return;
    const BusyScope scope (busy);

    if (! inRange (from) || from == to)
        return;

    closeOpenGesture();

    // Captured after the gesture is closed. An empty source register gives an invalid tree, which
    // storeInto ignores.
    const auto source = from == active ? captureLive()
                                       : stored[static_cast<size_t> (from)].value_or (juce::ValueTree());
    // The public store would return at once here, because busy is already set.
    storeInto (to, source, {});
}

void CompareHistory::select (int index)
{
    if (busy)
        return;
    const BusyScope scope (busy);

    if (! inRange (index) || index == active)
        return;

    closeOpenGesture();
    // Must come before switchTo, while current() is still the history of the register being left;
    // rebase then sets the baseline of the one entered.
    commitPending();
    switchTo (index);
    rebase();
    notifyChange (Reason::Select);
    notifyHistoryChange();
}

void CompareHistory::switchTo (int index)
{
    stored[static_cast<size_t> (active)] = captureLive();
    active = index;

    auto& slot = stored[static_cast<size_t> (active)];
    // An empty register applies nothing, so it starts out with the live state of the register just
    // left.
    if (slot.has_value() && apply != nullptr)
        apply (*slot);
    slot.reset();
}

bool CompareHistory::undo()
{
    return step (&RegisterHistory::undo, &RegisterHistory::redo, Reason::Undo);
}

bool CompareHistory::redo()
{
    return step (&RegisterHistory::redo, &RegisterHistory::undo, Reason::Redo);
}

// Undo and redo are mirror images: take the newest entry of one list, keep the live state on the
// other, then apply what was taken.
bool CompareHistory::step (std::vector<Entry> RegisterHistory::* from, std::vector<Entry> RegisterHistory::* to, Reason reason)
{
    if (busy)
        return false;
    const BusyScope scope (busy);

    closeOpenGesture();
    // An unsettled edit becomes the newest undo step, so undo takes back that edit first. It also
    // clears the redo list, so redo then finds nothing and returns false.
    commitPending();

    auto& h = current();
    auto& source = h.*from;
    if (source.empty())
        return false;

    // With undo A, B and live C, undo applies B and leaves undo A and redo C; redo then applies C
    // and puts B back on undo. Label and reason travel along, so both directions name the same
    // step.
    auto taken = std::move (source.back());
    source.pop_back();
    (h.*to).push_back ({ captureLive(), taken.label, taken.reason });
    trim (h.*to);

    if (apply != nullptr)
        apply (taken.state);
    // Captures what apply produced, so the next tick doesn't take it for an edit.
    rebase();
    notifyChange (reason);
    notifyHistoryChange();
    return true;
}

void CompareHistory::reset()
{
    if (busy)
        return;
    const BusyScope scope (busy);

    // The open gesture is dropped, not recorded, since the lists are emptied anyway. The live
    // state stays and becomes the baseline of register 0.
    gestureDepth = 0;
    gestureLabel.clear();
    active = 0;
    for (auto& slot : stored)
        slot.reset();
    for (auto& h : histories)
        h = RegisterHistory();
    rebase();
    notifyHistoryChange();
}

//==============================================================================
bool CompareHistory::beginGesture (const juce::String& label)
{
    if (busy)
        return false;
    const BusyScope scope (busy);

    // Inner levels only count; the outermost gesture supplies the label and the baseline.
    if (gestureDepth++ == 0)
    {
        commitPending(); // an unsettled earlier edit becomes its own step
        // Also sets a baseline where none was valid yet, a case commitPending leaves alone.
        rebase();
        gestureLabel = label;
    }
    return true;
}

bool CompareHistory::endGesture()
{
    if (busy)
        return false;
    const BusyScope scope (busy);

    // An end without an open gesture changes nothing and still returns true, which only means the
    // history wasn't busy.
    if (gestureDepth != 0 && --gestureDepth == 0)
        commitGesture();
    return true;
}

bool CompareHistory::closeGesture()
{
    if (busy)
        return false;
    const BusyScope scope (busy);

    closeOpenGesture();
    return true;
}

//==============================================================================
juce::ValueTree CompareHistory::toValueTree() const
{
    juce::ValueTree tree (workspaceType);
    tree.setProperty (schemaProperty, workspaceSchema, nullptr);
    tree.setProperty (countProperty, registers, nullptr);
    tree.setProperty (activeProperty, juce::jlimit (0, registers - 1, active), nullptr);

    juce::ValueTree live (liveType);
    live.appendChild (captureLive(), nullptr);
    tree.appendChild (live, nullptr);

    juce::ValueTree snaps (snapsType);
    for (int i = 0; i < registers; ++i)
    {
        juce::ValueTree snap (snapType);
        snap.setProperty (indexProperty, i, nullptr);
        const auto& slot = stored[static_cast<size_t> (i)];
        // The active register gets an empty Snap, as its state is already under Live. The copy is
        // needed because a ValueTree can have only one parent.
        if (i != active && slot.has_value())
            snap.appendChild (slot->createCopy(), nullptr);
        snaps.appendChild (snap, nullptr);
    }
    tree.appendChild (snaps, nullptr);
    return tree;
}

bool CompareHistory::restore (const juce::ValueTree& tree, LiveState liveState)
{
    if (busy)
        return false;
    const BusyScope scope (busy);

    const auto live = tree.getChildWithName (liveType);
    const bool hasLiveState = live.isValid() && live.getNumChildren() > 0;
    // Checked before anything is changed, so a refused tree leaves registers, histories and an
    // open gesture as they were.
    if (! tree.hasType (workspaceType) || (liveState == LiveState::apply && ! hasLiveState))
        return false;

    gestureDepth = 0;
    gestureLabel.clear();

    const auto snaps = tree.getChildWithName (snapsType);
    // Without a count property the number of Snap children stands in, and without those the
    // configured count, which reports no difference.
    const int foundCount = tree.hasProperty (countProperty) ? static_cast<int> (tree.getProperty (countProperty))
                         : snaps.isValid()                  ? snaps.getNumChildren()
                                                            : registers;

    // Sets active, so it has to run before rebase, which writes to the active register's history.
    loadRegisters (tree, liveState);

    for (auto& h : histories)
        h = RegisterHistory();
    rebase();

    notifyChange (Reason::Restore);
    notifyHistoryChange();
    if (foundCount != registers && onRegisterCountChange != nullptr)
        onRegisterCountChange (foundCount, registers);

    // A newer schema is taken in and then reported as refused; the owner decides what to do.
    return static_cast<int> (tree.getProperty (schemaProperty, 0)) <= workspaceSchema;
}

void CompareHistory::loadRegisters (const juce::ValueTree& tree, LiveState liveState)
{
    if (! tree.hasType (workspaceType))
        return;

    active = tree.getProperty (activeProperty, 0);
    if (! inRange (active))
        active = 0;

    for (auto& slot : stored)
        slot.reset();

    for (const auto& snap : tree.getChildWithName (snapsType))
    {
        const int index = snap.getProperty (indexProperty, -1);
        // Registers beyond the configured count are dropped: with 4 registers, a tree of 6 loses
        // indices 4 and 5, and restore reports 6 found. A missing index reads as -1 and is
        // skipped.
        if (inRange (index) && index != active && snap.getNumChildren() > 0)
            stored[static_cast<size_t> (index)] = snap.getChild (0).createCopy();
    }
    stored[static_cast<size_t> (active)].reset();

    const auto live = tree.getChildWithName (liveType);
    if (liveState == LiveState::apply && live.getNumChildren() > 0 && apply != nullptr)
        apply (live.getChild (0).createCopy());
}

} // namespace quorvane::appkit

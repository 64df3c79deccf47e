#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <optional>
#include <vector>

namespace quorvane::appkit
{

// The compare registers A, B, C, ... with an undo and a redo list each. It knows nothing of what a
// state holds: the owner gives it a function that captures the live state and one that applies a
// state, and it keeps whole state trees. Edits of the live state become undo steps once the state
// has stayed the same for a few ticks, or at the end of an edit gesture.
//
// Message thread only. The public operations are guarded against re-entry from listeners that
// the apply function sets off: a guarded call made while another runs does nothing.
class CompareHistory
{
public:
    enum class Reason { Edit, Select, Undo, Redo, Store, Restore, Gesture };

    struct Config
    {
        int registers = 4;
        int depth = 64;       // most entries in each undo list and each redo list
        int settleTicks = 4;  // ticks an edit must rest before it is recorded
    };

    struct Entry
    {
        juce::ValueTree state; // the whole state to go back (or forward) to
        juce::String label;    // what the header shows for the step
        Reason reason = Reason::Edit;
    };

    struct RegisterHistory
    {
        std::vector<Entry> undo; // oldest first
        std::vector<Entry> redo; // oldest first
        juce::ValueTree committed; // the last recorded state; edits are seen against it
        juce::ValueTree pending;   // the live state seen at the last tick
        int stableTicks = 0;
    };

    using CaptureFunction = std::function<juce::ValueTree()>;
    using ApplyFunction = std::function<void (const juce::ValueTree&)>;

    CompareHistory (CaptureFunction capture, ApplyFunction apply, Config config);

    std::function<void (Reason)> onChange;      // after select, undo, redo, store and restore
    std::function<void()> onHistoryChange;      // after every change of a list or a register
    std::function<void (int found, int configured)> onRegisterCountChange;

    int activeRegister() const noexcept { return active; }
    int registerCount() const noexcept { return registers; }
    bool hasUndo (int index) const noexcept;
    bool canUndo() const noexcept;
    bool canRedo() const noexcept;
    juce::String undoLabel() const;
    juce::String redoLabel() const;

    void tick();
    void store (int index, const juce::ValueTree& state, const juce::String& label);
    void copy (int from, int to);
    void select (int index);
    bool undo();
    bool redo();
    void reset();
    juce::ValueTree toValueTree() const;

    // What restore does with the tree's "Live" state. With keep, the live state is left as it is
    // and needs no "Live" child: the registers and a history based on the live state are taken,
    // for an owner that has already set the live state itself.
    enum class LiveState { apply, keep };
    bool restore (const juce::ValueTree& tree, LiveState liveState = LiveState::apply);

    // Edit gestures, driven by the owner. Each is guarded and returns false when the history was
    // busy and nothing was done.
    bool beginGesture (const juce::String& label); // the outermost one records an unsettled edit first
    bool endGesture();                             // the last one records the gesture as one step
    bool closeGesture();                           // ends every open level at once, recording it
    int openGestureDepth() const noexcept { return gestureDepth; }
    bool isBusy() const noexcept { return busy; }

    // What one register holds, for the header and for tests.
    const std::optional<juce::ValueTree>& storedState (int index) const;
    const RegisterHistory& registerHistory (int index) const;

private:
    class BusyScope
    {
    public:
        explicit BusyScope (bool& flag) noexcept : busyFlag (flag) { busyFlag = true; }
        ~BusyScope() { busyFlag = false; }
        BusyScope (const BusyScope&) = delete;
        BusyScope& operator= (const BusyScope&) = delete;

    private:
        bool& busyFlag;
    };

    RegisterHistory& current() { return histories[static_cast<size_t> (active)]; }
    const RegisterHistory& current() const { return histories[static_cast<size_t> (active)]; }
    bool inRange (int index) const noexcept { return index >= 0 && index < registers; }

    juce::ValueTree captureLive() const;
    void rebase();
    void trim (std::vector<Entry>& list) const;
    bool step (std::vector<Entry> RegisterHistory::* from, std::vector<Entry> RegisterHistory::* to, Reason reason);
    void pushUndo (RegisterHistory& history, Entry entry);
    bool commitPending();
    void commitGesture();
    void closeOpenGesture();
    void storeInto (int index, const juce::ValueTree& state, const juce::String& label);
    void storeActive (const juce::ValueTree& state, const juce::String& label);
    void switchTo (int index);
    void loadRegisters (const juce::ValueTree& tree, LiveState liveState);
    void notifyChange (Reason reason);
    void notifyHistoryChange();

    CaptureFunction capture;
    ApplyFunction apply;
    int registers, depth, settleTicks;
    std::vector<std::optional<juce::ValueTree>> stored;
    int active = 0;
    std::vector<RegisterHistory> histories;
    int gestureDepth = 0;
    juce::String gestureLabel;
    bool busy = false;
};

} // namespace quorvane::appkit

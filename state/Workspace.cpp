#include "state/Workspace.h"
#include "state/ParameterValue.h"
#include "state/StateTreeIds.h"

namespace gstk
{
namespace
{
using namespace treeids;
const juce::Identifier liveType ("Live");
const juce::Identifier snapsType ("Snaps");

constexpr int tickMilliseconds = 100;

void removeChildrenWithId (juce::ValueTree& tree, const juce::String& id)
{
    for (int i = tree.getNumChildren(); --i >= 0;)
        if (tree.getChild (i).getProperty (idProperty).toString() == id)
            tree.removeChild (i, nullptr);
}

quorvane::appkit::CompareHistory::Config historyConfig()
{
    return { 4, 64, 4 };
}
} // namespace

Workspace::Workspace (juce::AudioProcessorValueTreeState& parameterTree, const char* excludedParameterId)
    : parameters (parameterTree),
      excludedId (excludedParameterId),
      history ([this] { return captureState(); },
               [this] (const juce::ValueTree& state) { applyState (state); },
               historyConfig()),
      stateType (parameterTree.state.getType())
{
    // Made now, on the message thread: restore() takes weak references from host threads, and
    // JUCE would otherwise create the shared pointer lazily on whichever thread comes first.
    masterReference.getSharedPointer (this);

    history.onChange = [this] (quorvane::appkit::CompareHistory::Reason) { ++changeCount; };
    history.onHistoryChange = [this] { ++changeCount; };

    updateSavedState();
    startTimer (tickMilliseconds);
}

Workspace::~Workspace()
{
    stopTimer();
    masterReference.clear(); // a restore still waiting in the message queue now does nothing
}

void Workspace::timerCallback()
{
    if (strandedGesture)
        closeStrandedGesture();
    history.tick();
    updateSavedState();
}

//==============================================================================
juce::ValueTree Workspace::captureState() const
{
    auto state = parameters.copyState();
    removeChildrenWithId (state, excludedId);
    return state;
}

// Builds a parameter tree from the state's root properties, "PARAM" children and "PresetRef", so
// a tree of another type or with foreign children never becomes the parameter tree. The excluded
// parameter keeps its current value, whatever the state says.
void Workspace::applyState (const juce::ValueTree& state)
{
    if (! state.isValid())
        return;

    juce::ValueTree next (stateType);
    next.copyPropertiesFrom (state, nullptr);

    // A parameter whose stored value is not a finite number is left out: it takes its default.
    for (const auto& child : state)
        if ((child.hasType (parameterType) && ! hasNonFiniteValue (child)) || child.hasType (presetRefType))
            next.appendChild (child.createCopy(), nullptr);

    // JUCE matches parameters by "id" whatever the child's type, so every such child goes.
    removeChildrenWithId (next, excludedId);

    if (auto* excluded = parameters.getParameter (excludedId))
    {
        juce::ValueTree current (parameterType);
        current.setProperty (idProperty, excludedId, nullptr);
        current.setProperty (valueProperty, static_cast<double> (excluded->convertFrom0to1 (excluded->getValue())), nullptr);
        next.appendChild (current, nullptr);
    }

    parameters.replaceState (next);
}

juce::ValueTree Workspace::savedWorkspaceTree() const
{
    auto tree = history.toValueTree();
    tree.getChildWithName (liveType).removeAllChildren (nullptr);
    return tree;
}

void Workspace::updateSavedState()
{
    auto tree = savedWorkspaceTree();
    const juce::ScopedLock sl (lock);
    if (pendingCount == 0)
        savedTree = tree;
}

juce::ValueTree Workspace::stateTree() const
{
    const juce::ScopedLock sl (lock);
    return (pendingCount > 0 ? pendingTree : savedTree).createCopy();
}

//==============================================================================
void Workspace::restore (const juce::ValueTree& tree)
{
    {
        const juce::ScopedLock sl (lock);
        pendingTree = tree.createCopy();
        ++pendingCount;
    }

    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    if (messageManager != nullptr && messageManager->isThisTheMessageThread())
    {
        applyRestore (tree);
        return;
    }

    const juce::WeakReference<Workspace> weak (this);
    const bool posted = juce::MessageManager::callAsync ([weak, copy = tree.createCopy()]
    {
        if (auto* workspace = weak.get())
            workspace->applyRestore (copy);
    });

    // Never applied (no message loop, or it is shutting down): the load no longer counts as
    // pending, or the saved tree would stay frozen for good.
    if (! posted)
    {
        const juce::ScopedLock sl (lock);
        --pendingCount;
    }
}

void Workspace::applyRestore (const juce::ValueTree& tree)
{
    bool restored = false;

    // The parameters are already the loaded state's: the host thread set them before this was
    // posted, and the host may have changed them since. So the history takes the registers and
    // bases itself on whatever is live now, and nothing here writes a parameter.
    if (tree.isValid() && tree.getChildWithName (liveType).isValid())
    {
        auto copy = tree.createCopy();

        // Register states of another type would otherwise be applied as the parameter tree.
        for (auto snap : copy.getChildWithName (snapsType))
            for (int i = snap.getNumChildren(); --i >= 0;)
                if (! snap.getChild (i).hasType (stateType))
                    snap.removeChild (i, nullptr);

        restored = history.restore (copy, quorvane::appkit::CompareHistory::LiveState::keep);
    }

    if (! restored)
        history.reset();

    openGestures = 0;
    // A drag open at the load no longer counts; a history too busy to drop its gesture closes it
    // at the next tick.
    strandedGesture = history.openGestureDepth() > 0;
    auto saved = savedWorkspaceTree();

    {
        const juce::ScopedLock sl (lock);
        if (pendingCount > 0)
            --pendingCount;
        if (pendingCount == 0)
            savedTree = saved;
    }

    ++changeCount;
}

//==============================================================================
void Workspace::beginGesture (const juce::String& label)
{
    if (strandedGesture)
        closeStrandedGesture();
    ++openGestures;
    history.beginGesture (label); // does nothing while the history is busy
}

void Workspace::endGesture()
{
    if (openGestures <= 0)
        return;
    --openGestures;

    if (history.isBusy())
    {
        strandedGesture = openGestures == 0 && history.openGestureDepth() > 0;
        return;
    }

    history.endGesture();
    closeStrandedGesture();
}

// The editor has no gesture open, but the history still has one (a begin or an end came while
// it was busy): without this the history would stop recording edits for good.
void Workspace::closeStrandedGesture()
{
    if (openGestures == 0 && history.openGestureDepth() > 0 && ! history.closeGesture())
    {
        strandedGesture = true;
        return;
    }
    strandedGesture = false;
}

} // namespace gstk

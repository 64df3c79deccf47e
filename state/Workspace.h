#pragma once

#include "state/CompareHistory.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace gstk
{

struct Preset;

// Sets "value" of the first child whose "id" is the parameter id; nothing when there is none.
void setParamValue (juce::ValueTree& tree, const juce::String& parameterId, double value);

// The state beyond the parameter values: the compare registers with their undo and redo, the tree
// that the host state carries for them, the change counter the editor polls and the count of open
// edit gestures. Works on a parameter tree and leaves one parameter (the processor passes "power")
// out of everything it captures and applies, so registers, undo and presets never switch the amp
// on or off.
//
// Message thread, except restore() and stateTree(), which any host thread may call.
class Workspace : private juce::Timer
{
public:
    Workspace (juce::AudioProcessorValueTreeState& parameters, const char* excludedParameterId);
    ~Workspace() override;

    // Every 100 ms: records settled edits and refreshes the tree the host state saves.
    void timerCallback() override;

    juce::ValueTree captureState() const;
    void applyState (const juce::ValueTree& state);
    void updateSavedState();

    // A copy of the Workspace tree for the host state; invalid while a load of a host state
    // without one is pending.
    juce::ValueTree stateTree() const;

    // Takes the "Workspace" child of a loaded host state (invalid when it had none) and applies it
    // on the message thread: at once when called there, else posted. The caller has already set
    // the parameters from the same state; the restore brings back the registers only and never
    // writes a parameter, so it cannot undo a change the host makes after the load.
    void restore (const juce::ValueTree& tree);
    void applyRestore (const juce::ValueTree& tree);

    // One edit gesture of the editor (a control drag); the label names the undo step it records.
    void beginGesture (const juce::String& label);
    void endGesture();

    // Presets (WorkspacePresets.cpp). A load or a save goes into the active register as one undo
    // step and keeps the power setting; the current preset is what the live state's stamps say.
    struct PresetInfo
    {
        int kind = 0;           // quorvane::appkit::presetmenu::PresetKind
        int factoryIndex = -1;  // into factoryPresets() when kind is Factory
        juce::String name;
    };

    juce::String presetName() const;
    PresetInfo currentPreset() const;
    bool isModified() const;
    // The file stem a user preset loads by: its "presetFile" stamp, else its name; empty unless
    // the current preset is a user preset.
    juce::String userPresetStem() const;
    bool reloadPreset();
    juce::ValueTree defaultState() const;
    void loadDefaultPreset();
    void loadFactoryPreset (int index);
    bool loadUserPreset (const juce::String& name);   // on false, lastError says why
    bool savePresetAs (const juce::String& name);
    juce::File presetsFolder() const;
    bool ensurePresetsFolder() const;
    juce::StringArray userPresetNames() const;
    static juce::ValueTree stampPreset (juce::ValueTree tree, const juce::String& name, const juce::String& kind,
                                        const juce::String& file, const Preset* preset);

    juce::AudioProcessorValueTreeState& parameters;
    const juce::String excludedId;
    quorvane::appkit::CompareHistory history;
    std::atomic<int> changeCount { 0 };
    int openGestures = 0;
    juce::String lastError;

private:
    void closeStrandedGesture();
    juce::ValueTree savedWorkspaceTree() const;

    // The parameter tree's type, read once at construction: a host thread may replace the tree
    // at any moment, so it is never read from the live tree again.
    const juce::Identifier stateType;

    juce::CriticalSection lock; // guards savedTree, pendingTree and pendingCount only
    juce::ValueTree savedTree;
    juce::ValueTree pendingTree;
    int pendingCount = 0;
    // A gesture the history could not close because it was busy; closed at the next tick.
    bool strandedGesture = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Workspace)
    JUCE_DECLARE_NON_COPYABLE (Workspace)
};

} // namespace gstk

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace gstk
{

// The version every saved state is written as. States without "stateVersion" are version 1 and
// may lack the parameters added in version 2.
inline constexpr int currentStateVersion = 2;

// The deepest nesting of elements a saved state may have. The deepest the plug-in writes is 6
// (GlowstackState > Workspace > Snaps > Snap > GlowstackState > PARAM); JUCE's reader recurses
// once per level, and this keeps it far from the end of the smallest stack a host thread has.
inline constexpr int maxSavedStateDepth = 32;

// Orders the children of a saved state by their "id" text, byte for byte (juce::String::compare).
// Children without an "id" count as the empty text and come first; give it to a stable sort.
struct ParamIdOrder
{
    static int compareElements (const juce::ValueTree& first, const juce::ValueTree& second);
};

// The tree a host-state blob holds, made from a private copy of the parameter tree: children
// sorted by id, "stateVersion", "editorHeight" when above 0, and the Workspace tree last when valid.
juce::ValueTree makeSavedState (juce::ValueTree parameterCopy, int editorHeight, const juce::ValueTree& workspaceTree);

// The tree of a blob written by makeSavedState (or an older version), or empty when the blob is
// not JUCE's binary XML (too short, other magic, a length field <= 0, text that is not valid
// UTF-8, not XML or nested deeper than maxSavedStateDepth) or its root is not of the given type.
// A length field larger than the data is cut to the data; the text ends at its first zero byte.
std::optional<juce::ValueTree> parseSavedState (const void* data, int sizeInBytes, const juce::Identifier& stateType);

struct LoadedState
{
    juce::ValueTree parameters; // only "PARAM" children, upgraded to the current version
    juce::ValueTree workspace;  // the "Workspace" child, or invalid
    int editorHeight = 0;       // 0 = none
};

// Takes a parsed state apart for loading: splits off the Workspace, drops every other child that
// is not a "PARAM" and every "PARAM" whose value is not a finite number (its parameter takes its
// default), adds the parameters a version-1 state lacks and takes out the editor height.
LoadedState splitSavedState (juce::ValueTree tree);

} // namespace gstk

#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace gstk::treeids
{

// Names in the parameter tree "GlowstackState" as the host state, the Workspace and the presets
// read and write it: one child "PARAM" per parameter with "id" and "value", the preset reference
// child, and the Workspace child of a saved state.
// The parameter tree's own type. A host-state load compares a blob's root with it, never with the
// live tree's type: another host thread may be replacing that tree at the same moment.
inline const juce::Identifier stateType { "GlowstackState" };
inline const juce::Identifier parameterType { "PARAM" };
inline const juce::Identifier idProperty { "id" };
inline const juce::Identifier valueProperty { "value" };
inline const juce::Identifier presetRefType { "PresetRef" };
inline const juce::Identifier workspaceType { "Workspace" };

} // namespace gstk::treeids

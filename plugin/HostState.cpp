#include "plugin/HostState.h"
#include "state/StateTreeIds.h"

namespace gstk
{
namespace
{
using namespace treeids;
const juce::Identifier stateVersionProperty { "stateVersion" };
const juce::Identifier editorHeightProperty { "editorHeight" };

// The parameters added in version 2, with the values that keep a version-1 project sounding as
// it did before they existed (tight off, supply M, iron XL).
struct AddedParameter
{
    const char* id;
    double value;
};
constexpr AddedParameter addedInVersion2[] { { "tight", 0.0 }, { "supply", 1.0 }, { "iron", 3.0 } };
} // namespace

int ParamIdOrder::compareElements (const juce::ValueTree& first, const juce::ValueTree& second)
{
    return first[idProperty].toString().compare (second[idProperty].toString());
}

juce::ValueTree makeSavedState (juce::ValueTree parameterCopy, int editorHeight, const juce::ValueTree& workspaceTree)
{
    ParamIdOrder order;
    parameterCopy.sort (order, nullptr, true);
    parameterCopy.setProperty (stateVersionProperty, currentStateVersion, nullptr);

    if (editorHeight > 0)
        parameterCopy.setProperty (editorHeightProperty, editorHeight, nullptr);

    if (workspaceTree.isValid())
        parameterCopy.appendChild (workspaceTree, nullptr);

    return parameterCopy;
}

std::optional<juce::ValueTree> parseSavedState (const void* data, int sizeInBytes, const juce::Identifier& stateType)
{
    if (data == nullptr)
        return std::nullopt;

    // JUCE checks the size, the magic and a positive length field, and cuts a length larger than
    // the data to the data.
    const auto xml = juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr || ! xml->hasTagName (stateType.toString()))
        return std::nullopt;

    auto tree = juce::ValueTree::fromXml (*xml);
    if (! tree.isValid())
        return std::nullopt;
    return tree;
}

LoadedState splitSavedState (juce::ValueTree tree)
{
    LoadedState loaded;

    loaded.workspace = tree.getChildWithName (workspaceType);
    if (loaded.workspace.isValid())
        tree.removeChild (loaded.workspace, nullptr);

    for (int i = tree.getNumChildren() - 1; i >= 0; --i)
        if (! tree.getChild (i).hasType (parameterType))
            tree.removeChild (i, nullptr);

    if (static_cast<int> (tree.getProperty (stateVersionProperty, 1)) < currentStateVersion)
    {
        for (const auto& added : addedInVersion2)
        {
            if (! tree.getChildWithProperty (idProperty, added.id).isValid())
            {
                juce::ValueTree parameter (parameterType);
                parameter.setProperty (idProperty, added.id, nullptr);
                parameter.setProperty (valueProperty, added.value, nullptr);
                tree.appendChild (parameter, nullptr);
            }
        }
    }
    tree.setProperty (stateVersionProperty, currentStateVersion, nullptr);

    loaded.editorHeight = juce::jmax (0, static_cast<int> (tree.getProperty (editorHeightProperty, 0)));
    tree.removeProperty (editorHeightProperty, nullptr);

    loaded.parameters = tree;
    return loaded;
}

} // namespace gstk

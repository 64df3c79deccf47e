#include "plugin/HostState.h"
#include "plugin/ReadableXml.h"
#include "state/ParameterValue.h"
#include "state/StateTreeIds.h"
#include "state/TomlUtf8.h"

#include <string_view>
#include <vector>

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

constexpr juce::uint32 binaryXmlMagic = 0x21324356; // "VC2!", as juce::AudioProcessor writes it

// The text of JUCE's binary XML, found as juce::AudioProcessor::getXmlFromBinary finds it, up to
// its first zero byte, where that reader's text ends too; empty when there is none.
std::string_view binaryXmlText (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != binaryXmlMagic)
        return {};

    const auto length = static_cast<juce::int32> (juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4)));
    if (length <= 0)
        return {};

    const std::string_view text (static_cast<const char*> (data) + 8, static_cast<std::size_t> (juce::jmin (length, sizeInBytes - 8)));
    return text.substr (0, text.find ('\0'));
}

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
    // JUCE's reader runs past the end of text that is not valid UTF-8, and recurses once per
    // level of nesting, so it only ever sees checked text, copied with a terminating zero.
    const auto text = binaryXmlText (data, sizeInBytes);
    if (text.empty() || ! isValidUtf8 (text, text.size()) || ! isReadableXml (text, maxSavedStateDepth))
        return std::nullopt;

    const auto xml = juce::parseXML (juce::String::fromUTF8 (text.data(), static_cast<int> (text.size())));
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

    // Taken out together and the rest put back: removing children one by one moves all those
    // after each, which for a blob of many thousands takes minutes.
    std::vector<juce::ValueTree> kept;
    for (const auto& child : tree)
        if (child.hasType (parameterType) && ! hasNonFiniteValue (child))
            kept.push_back (child);
    tree.removeAllChildren (nullptr);
    for (auto& child : kept)
        tree.appendChild (child, nullptr);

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

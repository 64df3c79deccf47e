// The preset operations of the Workspace: loading the Default, factory and user presets, saving
// user presets, and telling which preset is current and whether the settings still equal it.
#include "state/Workspace.h"

#include "appkit/ProductIdentity.h"
#include "state/FactoryPresets.h"
#include "state/PresetFiles.h"
#include "state/PresetMenu.h"
#include "state/PresetText.h"
#include "state/StateTreeIds.h"

namespace gstk
{

namespace
{
using namespace treeids;

using quorvane::appkit::presetmenu::PresetKind;

// The stamps that a load or a save writes into the parameter tree.
const juce::Identifier presetProperty ("preset");
// A kind is one of the three strings below. It decides how the two other stamps are read, so the
// three are written together by stampPreset.
const juce::Identifier presetKindProperty ("presetKind");
// For a factory preset this holds the file of its entry in factoryPresets(), for a user preset the
// file stem. The Default has none.
const juce::Identifier presetFileProperty ("presetFile");

const juce::String factoryKind ("factory");
const juce::String userKind ("user");
const juce::String defaultKind ("default");
// Also the name reported for a tree that carries no name stamp at all.
const juce::String defaultName ("Default");

const juce::String cannotOpen ("cannot open the file");

// The length is passed along because a string_view need not end in a zero byte.
juce::String fromUtf8 (std::string_view text)
{
    return juce::String::fromUTF8 (text.data(), static_cast<int> (text.size()));
}

juce::String paramIdOf (const PresetField& field)
{
    return fromUtf8 (field.paramId);
}

// The value as the parameter would hold it once set: its float, through its own range.
double asParameterHolds (const juce::RangedAudioParameter& parameter, double value)
{
    // The way through 0..1 and back applies the range's limits and steps as well as the float
    // rounding, so a value read from a preset compares equal to the one the parameter reports.
    return parameter.convertFrom0to1 (parameter.convertTo0to1 (static_cast<float> (value)));
}

// A row the preset leaves empty keeps the value already in the tree. A preset that names only some
// parameters therefore changes only those.
void setPresetValues (juce::ValueTree& state, const Preset& preset)
{
    for (std::size_t row = 0; row < PresetSchema.size(); ++row)
        if (preset.values[row].has_value())
            setParamValue (state, paramIdOf (PresetSchema[row]), *preset.values[row]);
}

} // namespace

// An id without a child in the tree is skipped silently, and no child is added for it. The null
// undo manager keeps the write out of any juce::UndoManager.
void setParamValue (juce::ValueTree& tree, const juce::String& parameterId, double value)
{
    auto child = tree.getChildWithProperty (idProperty, parameterId);
    if (child.isValid())
        child.setProperty (valueProperty, value, nullptr);
}

// Although the tree comes by value, a ValueTree is a handle to shared data, so the caller's tree
// is changed too. Callers pass a freshly captured state. A null preset means the Default, which
// gets no reference child because isModified compares it with the parameters' own defaults.
juce::ValueTree Workspace::stampPreset (juce::ValueTree tree, const juce::String& name, const juce::String& kind,
                                        const juce::String& file, const Preset* preset)
{
    tree.setProperty (presetProperty, name, nullptr);
    tree.setProperty (presetKindProperty, kind, nullptr);

    // The tree was captured from the current settings and may still carry the stamp of the preset
    // loaded before, so an empty file has to remove it.
    if (file.isNotEmpty())
        tree.setProperty (presetFileProperty, file, nullptr);
    else
        tree.removeProperty (presetFileProperty, nullptr);

    // The old reference goes first. With two of them, isModified would find the earlier one and
    // compare with the wrong preset.
    tree.removeChild (tree.getChildWithName (presetRefType), nullptr);

    if (preset != nullptr)
    {
        juce::ValueTree reference (presetRefType);
        // The values are stored as the preset gives them, without rounding. isModified rounds them
        // when it compares.
        for (std::size_t row = 0; row < PresetSchema.size(); ++row)
            if (preset->values[row].has_value())
                reference.setProperty (juce::Identifier (paramIdOf (PresetSchema[row])), *preset->values[row], nullptr);
        tree.appendChild (reference, nullptr);
    }
    return tree;
}

// The stamps are read from a copy taken under the parameter tree's lock: a host thread may
// replace the tree's state at any moment.
juce::String Workspace::presetName() const
{
    const auto state = parameters.copyState();
    return state.hasProperty (presetProperty) ? state.getProperty (presetProperty).toString() : defaultName;
}

// Turns the stamps back into a kind. A tree without a kind stamp still counts as the Default if
// its name is "Default" or if it has no name. Any other unknown kind keeps the value PresetInfo
// starts with.
Workspace::PresetInfo Workspace::currentPreset() const
{
    const auto state = parameters.copyState();

    PresetInfo info;
    info.name = state.hasProperty (presetProperty) ? state.getProperty (presetProperty).toString() : defaultName;

    const auto kind = state.getProperty (presetKindProperty).toString();
    if (kind == factoryKind)
    {
        // The index is looked up by file, not stored, so a saved state still finds its preset
        // after the list is reordered. If no entry has that file, the kind is left as it was.
        const auto file = state.getProperty (presetFileProperty).toString();
        const auto& presets = factoryPresets();
        for (std::size_t i = 0; i < presets.size(); ++i)
        {
            if (fromUtf8 (presets[i].file) == file)
            {
                info.kind = static_cast<int> (PresetKind::Factory);
                info.factoryIndex = static_cast<int> (i);
                break;
            }
        }
    }
    else if (kind == userKind)
        info.kind = static_cast<int> (PresetKind::User);
    else if (kind == defaultKind || (kind.isEmpty() && info.name == defaultName))
        info.kind = static_cast<int> (PresetKind::Default);

    return info;
}

// Fills two presets row by row, what was loaded and what the parameters hold now, and lets
// presetsDiffer judge. A row without a parameter stays empty in both. With no current preset there
// is nothing to differ from, hence false.
bool Workspace::isModified() const
{
    const auto info = currentPreset();
    if (info.kind == static_cast<int> (PresetKind::None))
        return false;

    const auto reference = parameters.copyState().getChildWithName (presetRefType);
    const bool isDefault = info.kind == static_cast<int> (PresetKind::Default);

    Preset wanted, current;
    for (std::size_t row = 0; row < PresetSchema.size(); ++row)
    {
        const auto id = paramIdOf (PresetSchema[row]);
        auto* parameter = parameters.getParameter (id);
        if (parameter == nullptr)
            continue;

        // Read from the parameter itself, not from the tree copy, in the parameter's own units
        // instead of 0..1.
        current.values[row] = parameter->convertFrom0to1 (parameter->getValue());

        if (isDefault)
            wanted.values[row] = parameter->convertFrom0to1 (parameter->getDefaultValue());
        else if (reference.hasProperty (juce::Identifier (id)))
            // Compared as the parameter holds it: a depth of 2.675 becomes the float 2.67499995,
            // which must not count as a change right after loading.
            wanted.values[row] = asParameterHolds (*parameter, reference.getProperty (juce::Identifier (id)));
    }

    return presetsDiffer (wanted, current);
}

// Gives the name loadUserPreset needs to find the file again, or an empty string if the current
// preset is not a user preset. A state without a file stamp falls back to its preset name.
juce::String Workspace::userPresetStem() const
{
    const auto state = parameters.copyState();
    if (state.getProperty (presetKindProperty).toString() != userKind)
        return {};
    const auto file = state.getProperty (presetFileProperty).toString();
    if (file.isNotEmpty())
        return file;
    return state.hasProperty (presetProperty) ? state.getProperty (presetProperty).toString() : defaultName;
}

// Loads the current preset once more, which discards changes made since. It returns false if there
// is none or if a user preset's file can't be loaded, in which case lastError tells why.
bool Workspace::reloadPreset()
{
    const auto info = currentPreset();
    switch (static_cast<PresetKind> (info.kind))
    {
        case PresetKind::Default:
            loadDefaultPreset();
            return true;
        case PresetKind::Factory:
            loadFactoryPreset (info.factoryIndex);
            return true;
        case PresetKind::User:
            return loadUserPreset (userPresetStem());
        case PresetKind::None:
            break;
    }
    return false;
}

// Starts from the captured state, so whatever else the tree holds is kept. The loop variable is a
// handle, so its writes reach the state. Children whose id names no parameter are passed over.
juce::ValueTree Workspace::defaultState() const
{
    auto state = captureState();
    for (auto child : state)
        if (auto* parameter = parameters.getParameter (child.getProperty (idProperty).toString()))
            child.setProperty (valueProperty, static_cast<double> (parameter->convertFrom0to1 (parameter->getDefaultValue())),
                               nullptr);
    return state;
}

// The empty file and the null preset make stampPreset drop the file stamp and the reference that
// the captured state may have brought along.
void Workspace::loadDefaultPreset()
{
    history.store (history.activeRegister(), stampPreset (defaultState(), defaultName, defaultKind, {}, nullptr),
                   defaultName);
    ++changeCount;
}

// An index outside the list is ignored: nothing is stored and changeCount stays as it is.
void Workspace::loadFactoryPreset (int index)
{
    const auto& presets = factoryPresets();
    if (index < 0 || index >= static_cast<int> (presets.size()))
        return;

    const auto& factory = presets[static_cast<std::size_t> (index)];
    const auto name = fromUtf8 (factory.preset.name);

    // The preset is laid over the current state, so parameters it doesn't mention keep their
    // present values.
    auto state = captureState();
    setPresetValues (state, factory.preset);
    history.store (history.activeRegister(),
                   stampPreset (state, name, factoryKind, fromUtf8 (factory.file), &factory.preset), "Load " + name);
    ++changeCount;
}

// Nothing is stored before the file has been read and parsed. On failure the active register and
// changeCount stay untouched, lastError holds the reason and the result is false.
bool Workspace::loadUserPreset (const juce::String& name)
{
    lastError.clear();

    // The name as listed first; a state from an older build may hold the name as typed, whose
    // file was saved under its cleaned form.
    const auto folder = presetsFolder();
    auto file = presetfiles::fileFor (folder, name);
    if (! presetfiles::isRegularFile (file))
        file = presetfiles::fileFor (folder, juce::File::createLegalFileName (name));

    const auto text = presetfiles::read (file);
    if (! text)
    {
        lastError = cannotOpen;
        return false;
    }

    // The result holds either the errors or a Preset. The error branch returns, so the std::get
    // below finds the Preset.
    auto result = parsePresetText (*text, true);
    if (const auto* errors = std::get_if<std::vector<PresetError>> (&result))
    {
        lastError = fromUtf8 (formatPresetError (*errors));
        return false;
    }

    // Named after the file actually read, so the menu ticks the entry it lists.
    const auto& preset = std::get<Preset> (result);
    const auto stem = file.getFileNameWithoutExtension();

    auto state = captureState();
    setPresetValues (state, preset);
    history.store (history.activeRegister(), stampPreset (state, stem, userKind, stem, &preset), "Load " + stem);
    ++changeCount;
    return true;
}

// Writes the file first and stamps the state only after that has worked, so the state never names
// a file this save failed to write. An unusable name, a missing folder or a failed write returns
// false with nothing stored.
bool Workspace::savePresetAs (const juce::String& name)
{
    const auto stem = presetfiles::stemForSaving (name);
    if (stem.isEmpty())
        return false;

    Preset preset;
    // The text keeps the typed name in cleaned form, while the file, the stamps and the history
    // label use the stem. The two may differ.
    preset.name = presetfiles::cleanTypedName (name).toStdString();

    // One copy serves all rows, so they come from the same moment. A parameter without a stored
    // value leaves its row empty.
    const auto live = parameters.copyState();
    for (std::size_t row = 0; row < PresetSchema.size(); ++row)
    {
        const auto child = live.getChildWithProperty (idProperty, paramIdOf (PresetSchema[row]));
        if (child.isValid() && child.hasProperty (valueProperty))
            preset.values[row] = static_cast<double> (child.getProperty (valueProperty));
    }

    // Empty text counts as a failure, so no existing preset is replaced by an empty file.
    const auto text = writePresetText (preset);
    if (text.empty() || ! ensurePresetsFolder())
        return false;

    const auto file = presetfiles::fileFor (presetsFolder(), stem);
    if (file == juce::File() || ! presetfiles::writeReplacing (file, text))
        return false;

    // Stamped with the stem actually written, which is what the listing shows.
    history.store (history.activeRegister(), stampPreset (captureState(), stem, userKind, stem, &preset),
                   "Save as " + stem);
    ++changeCount;
    return true;
}

juce::File Workspace::presetsFolder() const
{
    const auto& identity = quorvane::appkit::productIdentity;
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
        .getChildFile (fromUtf8 (identity.makerName))
        .getChildFile (fromUtf8 (identity.productName))
        .getChildFile ("Presets");
}

// createDirectory also makes the parent folders, so the first save works where neither the maker's
// nor the product's folder exists yet.
bool Workspace::ensurePresetsFolder() const
{
    const auto folder = presetsFolder();
    return folder.isDirectory() || folder.createDirectory().wasOk();
}

// Only reads. A missing folder gives an empty list and is not created here.
juce::StringArray Workspace::userPresetNames() const
{
    juce::StringArray names;
    const auto folder = presetsFolder();
    if (! folder.isDirectory())
        return names;

    // Only what a load finds again: regular files whose stem is usable (hidden files are not).
    for (const auto& file : folder.findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, false,
                                                   "*" + presetfiles::extension))
    {
        // Building the path again from the stem must lead to the same file. Otherwise the menu
        // would list a name from which loadUserPreset would open something else.
        const auto stem = file.getFileNameWithoutExtension();
        if (presetfiles::isUsableStem (stem) && presetfiles::fileFor (folder, stem) == file
            && presetfiles::isRegularFile (file))
            names.add (stem);
    }

    // Natural order compares numbers by value: "Lead 2" comes before "Lead 10".
    names.sortNatural();
    return names;
}

} // namespace gstk

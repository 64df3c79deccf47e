// What the header's preset slot and compare cell do: the preset menu and arrows, the "Save
// preset" dialog, and register selection, copy, undo and redo. Every action ends with refresh().
#include "editor/Header.h"

#include "state/FactoryPresets.h"
#include "state/PresetFiles.h"
#include "state/Workspace.h"

namespace gstk::ui
{

namespace
{

namespace presetmenu = quorvane::appkit::presetmenu;
using presetmenu::PresetKind;

// The preset menu's strings are UTF-8, while juce::String's plain char constructor takes ASCII
// only, so a name with an accent has to come through here.
juce::String fromUtf8 (const std::string& text) { return juce::String::fromUTF8 (text.c_str()); }

// Counts up from 'A': index 0 gives "A", index 2 gives "C". The index is not range-checked.
juce::String registerLetter (int index)
{
    return juce::String::charToString (static_cast<juce::juce_wchar> ('A' + index));
}

} // namespace

// Register actions and the arrows wait while a control is dragged: they would switch or replace
// the state under the open edit.
bool Header::gestureOpen() const
{
    // With no workspace there is nothing to hold back, so the answer is false; the callers test
    // for a null workspace themselves.
    return workspace != nullptr && workspace->openGestures > 0;
}

// Wires the two controls to the workspace's history and to the preset code below. The callbacks
// are stored inside productHeader, a member of this header, so they can capture a plain this; the
// menus and the dialog, which finish later, hold a SafePointer instead.
void Header::installCallbacks()
{
    auto& compare = productHeader.compareCell.callbacks;
    compare.onSelect = [this] (int index)
    {
        // The gesture is tested when the click arrives, not when the callback is installed. A
        // held-back click changes nothing in the history, yet refresh() still runs, so the cell is
        // brought back to the real state. Copy, undo and redo follow the same pattern.
        if (workspace != nullptr && ! gestureOpen())
            workspace->history.select (index);
        refresh();
    };
    compare.onCopy = [this] (int from, int to)
    {
        if (workspace != nullptr && ! gestureOpen())
            workspace->history.copy (from, to);
        refresh();
    };
    compare.onUndo = [this]
    {
        if (workspace != nullptr && ! gestureOpen())
            workspace->history.undo();
        refresh();
    };
    compare.onRedo = [this]
    {
        if (workspace != nullptr && ! gestureOpen())
            workspace->history.redo();
        refresh();
    };
    compare.onRegisterMenu = [this] (int index) { showRegisterMenu (index); };

    auto& slot = productHeader.presetSlot.callbacks;
    slot.onOpenMenu = [this] (juce::Component& anchor) { showPresetMenuAt (anchor); };
    slot.onStep = [this] (const presetmenu::Step& step)
    {
        if (gestureOpen())
            return;
        // The step's index counts into the list the slot holds, so the names are taken from the
        // slot's own model. A new listing of the folder might have gained or lost a file, and the
        // same index would then mean another preset.
        juce::StringArray names;
        for (const auto& name : productHeader.presetSlot.model().user)
            names.add (fromUtf8 (name));
        applyStep (step, names);
    };
}

// Gathers what the preset menu is built from. The factory part needs no workspace, so without one
// the menu still gets its folders and factory names, and the fields for the current preset keep
// their defaults.
presetmenu::Model Header::buildPresetModel() const
{
    presetmenu::Model model;
    model.folders = factoryFolders();
    for (const auto& preset : factoryPresets())
        model.factory.push_back ({ static_cast<int> (preset.folder), preset.preset.name });
    if (workspace == nullptr)
        return model;

    // The order of this list matters: a user item's id is its position here plus firstUserId, and
    // showPresetMenuAt copies the names in the same order.
    for (const auto& name : workspace->userPresetNames())
        model.user.push_back (name.toStdString());

    const auto current = workspace->currentPreset();
    // The kind is a plain int in the workspace. A number that is none of these three is passed on
    // as None, so the menu builder never sees a value outside the enum.
    const bool known = current.kind == static_cast<int> (PresetKind::Default)
                       || current.kind == static_cast<int> (PresetKind::Factory)
                       || current.kind == static_cast<int> (PresetKind::User);
    model.kind = known ? current.kind : static_cast<int> (PresetKind::None);
    model.factoryIndex = current.factoryIndex;
    model.currentName = current.name.toStdString();
    model.modified = workspace->isModified();
    return model;
}

// Calls itself for submenus, so nesting may go to any depth and every level gets the header's
// look. Item ids are passed through unchanged; they are what handlePresetMenuResult later decodes.
juce::PopupMenu Header::toPopupMenu (const std::vector<presetmenu::Item>& items)
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&productHeader.menuLook);
    for (const auto& item : items)
    {
        const auto text = fromUtf8 (item.text);
        switch (item.kind)
        {
            case presetmenu::Item::Kind::Action:
                menu.addItem (item.id, text, item.enabled, item.ticked);
                break;
            case presetmenu::Item::Kind::Submenu:
                menu.addSubMenu (text, toPopupMenu (item.children), item.enabled, juce::Image(), item.ticked);
                break;
            case presetmenu::Item::Kind::Separator:
                menu.addSeparator();
                break;
            case presetmenu::Item::Kind::Header:
                menu.addSectionHeader (text);
                break;
        }
    }
    return menu;
}

// Opens the menu and returns at once; the choice arrives later. The names and the stem are
// therefore copied into the callback, so an id is decoded against the list the menu was built
// from, even if the folder has changed by then.
void Header::showPresetMenuAt (juce::Component& anchor)
{
    const auto model = buildPresetModel();
    juce::StringArray userNames;
    for (const auto& name : model.user)
        userNames.add (fromUtf8 (name));
    // The preset the menu names: Delete acts on it even when the state moves on meanwhile.
    const auto presetStem = workspace != nullptr ? workspace->userPresetStem() : juce::String();

    const juce::Component::SafePointer<Header> self (this);
    toPopupMenu (presetmenu::build (model))
        .showMenuAsync (menuOptions (anchor), [self, userNames, presetStem] (int id)
        {
            if (self != nullptr)
                self->handlePresetMenuResult (id, userNames, presetStem);
        });
}

// Decodes a menu id: the fixed actions first, then the two open-ended ranges. The user range must
// be tested before the factory range, because a user id also passes the factory test. For example,
// firstUserId + 2 loads userNames[2].
void Header::handlePresetMenuResult (int id, const juce::StringArray& userNames, const juce::String& presetStem)
{
    if (id == 0 || workspace == nullptr)
        return;

    if (id == presetmenu::loadDefaultId)
        workspace->loadDefaultPreset();
    else if (id == presetmenu::saveAsId)
        savePresetAs();
    else if (id == presetmenu::deleteCurrentId)
    {
        // Only the file the menu named, and only while it is still a listed preset.
        if (presetStem.isNotEmpty() && workspace->userPresetNames().contains (presetStem))
            presetfiles::fileFor (workspace->presetsFolder(), presetStem).deleteFile();
        // Counted up whether or not a file was deleted, so a change of the count does not prove
        // that a file went.
        ++workspace->changeCount;
    }
    else if (id == presetmenu::showFolderId)
    {
        // The folder is revealed only once ensurePresetsFolder() has reported success. An empty
        // revealFolder is skipped, since calling an empty std::function throws.
        if (workspace->ensurePresetsFolder() && revealFolder)
            revealFolder (workspace->presetsFolder());
    }
    else if (id == presetmenu::revertId)
    {
        // Nothing is current any more (the state changed while the menu was open): no load ran,
        // and lastError would belong to an older failure.
        if (workspace->currentPreset().kind != static_cast<int> (PresetKind::None))
        {
            // Read before the reload, so that a failure message names the preset that was asked
            // for, whatever the reload does to the state.
            const auto name = workspace->presetName();
            if (! workspace->reloadPreset())
                showLoadFailure (name);
        }
    }
    else if (id >= presetmenu::firstUserId)
        applyStep ({ static_cast<int> (PresetKind::User), id - presetmenu::firstUserId }, userNames);
    else if (id >= presetmenu::firstFactoryId)
        applyStep ({ static_cast<int> (PresetKind::Factory), id - presetmenu::firstFactoryId }, userNames);

    // savePresetAs() only opens its dialog, so for that id this runs before a name has been
    // entered; the dialog's own callback refreshes again after saving.
    refresh();
}

// The common path of the arrows and the menu's preset items. The step's index is a position in the
// list of its kind, and userNames must be the list that index was counted in.
void Header::applyStep (const presetmenu::Step& step, const juce::StringArray& userNames)
{
    if (workspace != nullptr)
    {
        switch (static_cast<PresetKind> (step.kind))
        {
            case PresetKind::Default:
                workspace->loadDefaultPreset();
                break;
            case PresetKind::Factory:
                workspace->loadFactoryPreset (step.index);
                break;
            case PresetKind::User:
                // The list can be shorter than the index expects. StringArray returns an empty
                // string for an index out of range, so without this test a load of an empty name
                // would be tried and reported as a failure.
                if (step.index >= 0 && step.index < userNames.size())
                {
                    const auto name = userNames[step.index];
                    if (! workspace->loadUserPreset (name))
                        showLoadFailure (name);
                }
                break;
            case PresetKind::None:
            default:
                break;
        }
    }
    refresh();
}

// Call this straight after the failed load: the reason is read from lastError now, and a later
// workspace call may replace it. The box is asynchronous, so the caller goes on and refreshes
// while it is open.
void Header::showLoadFailure (const juce::String& name)
{
    const auto options = juce::MessageBoxOptions()
                             .withIconType (juce::MessageBoxIconType::WarningIcon)
                             .withTitle ("Preset not loaded")
                             .withMessage ("\"" + name + "\": " + workspace->lastError)
                             .withButton ("OK")
                             .withAssociatedComponent (this);
    // A bare nullptr would fit both the callback-pointer and the std::function overload; the cast
    // picks one.
    juce::AlertWindow::showAsync (options, static_cast<juce::ModalComponentManager::Callback*> (nullptr));
}

void Header::savePresetAs()
{
    // Not leaked: the final true passed to enterModalState has the modal manager delete the dialog
    // when it is dismissed.
    auto* dialog = new juce::AlertWindow ("Save preset", "A name for the preset:", juce::MessageBoxIconType::NoIcon, this);
    const auto current = workspace != nullptr ? workspace->presetName() : juce::String();
    // "Default" is not offered as a name, so the field starts empty for it; any other current name
    // is proposed as it is.
    dialog->addTextEditor ("name", current == "Default" ? juce::String() : current);
    dialog->addButton ("Save", 1, juce::KeyPress (juce::KeyPress::returnKey));
    dialog->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    // The modal manager runs the callback before it deletes the dialog, so the text is still there.
    const juce::Component::SafePointer<Header> self (this);
    const juce::Component::SafePointer<juce::AlertWindow> window (dialog);
    // Returns at once; saving happens in the callback. Only the Save button gives 1, so Cancel and
    // any other way out leave the workspace untouched. Header, dialog and workspace are all
    // checked again because time has passed.
    dialog->enterModalState (true, juce::ModalCallbackFunction::create ([self, window] (int result)
    {
        if (result != 1 || self == nullptr || window == nullptr || self->workspace == nullptr)
            return;
        self->workspace->savePresetAs (window->getTextEditorContents ("name"));
        self->refresh();
    }), true);
    // The window would hand its focus to the Save button; the name is what one types, and it
    // starts selected, so typing replaces it.
    if (auto* field = dialog->getTextEditor ("name"))
        field->grabKeyboardFocus();
}

// An item's id is the target register plus one, since 0 means the menu was dismissed. With three
// registers, the menu of register 1 (B) offers "Copy to A" with id 1 and "Copy to C" with id 3.
juce::PopupMenu Header::registerMenu (int registerIndex)
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&productHeader.menuLook);
    menu.addSectionHeader ("Register " + registerLetter (registerIndex));
    const int count = workspace != nullptr ? workspace->history.registerCount() : 0;
    for (int i = 0; i < count; ++i)
        if (i != registerIndex)
            menu.addItem (i + 1, "Copy to " + registerLetter (i), true, false);
    return menu;
}

void Header::showRegisterMenu (int registerIndex)
{
    auto& compare = productHeader.compareCell;
    const juce::Component::SafePointer<Header> self (this);
    registerMenu (registerIndex)
        .showMenuAsync (menuOptions (compare.registerButton (registerIndex)), [self, registerIndex] (int id)
        {
            if (self != nullptr)
                self->handleRegisterMenuResult (registerIndex, id);
        });
}

// The gesture is tested here and not when the menu opens, because an edit may have begun in
// between. Taking one off the id gives back the target register: id 3 copies into index 2,
// register C.
void Header::handleRegisterMenuResult (int registerIndex, int id)
{
    if (id == 0 || workspace == nullptr || gestureOpen())
        return;
    workspace->history.copy (registerIndex, id - 1);
    refresh();
}

} // namespace gstk::ui

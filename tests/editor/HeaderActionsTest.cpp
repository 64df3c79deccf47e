// The header's preset and register actions over a real Workspace and real preset files: the menus
// as JUCE builds them, what each result does, the gesture guard, the alert, the save dialog, and
// one round trip through the real menu and dialog under the real pointer.
#include "HeaderFixture.h"

#include "state/FactoryPresets.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace gstk::test
{
namespace
{

namespace presetmenu = quorvane::appkit::presetmenu;
using Access = ui::HeaderTestAccess;

// One line per entry of a menu, submenus indented below their entry.
void describe (const juce::PopupMenu& menu, std::vector<std::string>& lines, const std::string& indent = {})
{
    // The iterator stays on one level by default, which is why submenus are walked by the
    // recursive call below. Were it set to search recursively as well, their entries would come
    // out twice.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        std::string line = indent;
        if (item.isSeparator)
            line += "---";
        else if (item.isSectionHeader)
            line += "[" + item.text.toStdString() + "]";
        else
        {
            // An entry that opens a submenu is printed without its id, so "> User" stands beside
            // "1 Default". A plain entry shows the id that presetMenuResult or registerMenuResult
            // would be given, which ties the wording of a menu to the action behind it.
            line += item.subMenu != nullptr ? "> " : std::to_string (item.itemID) + " ";
            line += item.text.toStdString();
            if (! item.isEnabled)
                line += " (off)";
            if (item.isTicked)
                line += " (ticked)";
        }
        // Added before the recursion, so a submenu's entries follow their parent, two spaces
        // further in.
        lines.push_back (line);
        if (item.subMenu != nullptr)
            describe (*item.subMenu, lines, indent + "  ");
    }
}

std::vector<std::string> describe (const juce::PopupMenu& menu)
{
    std::vector<std::string> lines;
    describe (menu, lines);
    return lines;
}

// An alert's message: JUCE keeps it only in the accessible description, after the title.
juce::String messageOf (const juce::AlertWindow& alert)
{
    // If the description does not begin as expected, the search finds nothing and the result is an
    // empty string, so a comparison with a real message fails instead of passing by chance.
    return alert.getDescription().fromFirstOccurrenceOf (alert.getName() + ". ", false, false);
}

// No range check is made here: the index must lie within the factory list, so the tests that aim
// past its end do so through menu ids and not through this function.
std::string factoryName (int index) { return factoryPresets()[(size_t) index].preset.name; }

// The factory submenus as they should read with the preset of that index ticked (-1: none).
std::vector<std::string> factoryLines (int ticked)
{
    // Rebuilt from the factory tables, so the expected menus follow when presets are added or
    // renamed. The folder order is that of factoryFolders, and inside a folder the presets keep
    // their order in the full list.
    std::vector<std::string> lines;
    const auto& folders = factoryFolders();
    for (size_t f = 0; f < folders.size(); ++f)
    {
        bool folderTicked = false;
        std::vector<std::string> children;
        for (size_t i = 0; i < factoryPresets().size(); ++i)
            if (factoryPresets()[i].folder == (int) f)
            {
                // The id is 100 plus the index in the whole list, not the position within the
                // folder: preset 4 reads "104" wherever its folder stands. With ticked at -1 no
                // index matches, so no line gets a tick.
                children.push_back ("  " + std::to_string (100 + i) + " " + factoryName ((int) i)
                                    + ((int) i == ticked ? " (ticked)" : ""));
                folderTicked = folderTicked || (int) i == ticked;
            }
        // The folder line waits until its presets have been scanned, since it carries a tick when
        // one of them does. The children are held back in their own list so that they still come
        // after it.
        lines.push_back ("> " + folders[f] + (folderTicked ? " (ticked)" : ""));
        lines.insert (lines.end(), children.begin(), children.end());
    }
    return lines;
}

class HeaderActions : public HeaderFixture
{
public:
    void SetUp() override
    {
        // Emptied before the base SetUp, so that whatever it builds starts without user presets
        // left by an earlier test.
        workspace().presetsFolder().deleteRecursively();
        HeaderFixture::SetUp();
    }

    // What the header shows, as opposed to workspace().presetName(), which is what is loaded.
    // Several tests let the two drift apart on purpose and then read from this name whether the
    // header was refreshed.
    juce::String slotName() { return juce::String (header->productHeader.presetSlot.model().currentName); }
    juce::StringArray userNames() { return workspace().userPresetNames(); }

    // Leaves the parameters as they are but stamps a name that belongs to no factory preset and no
    // file. The stamp goes on a copy, which has no effect on the processor until replaceState puts
    // it in.
    void stampNothing()
    {
        auto state = host.processor->parameters.copyState();
        Workspace::stampPreset (state, "Gone", "", "", nullptr);
        host.processor->parameters.replaceState (state);
    }
};

// Each case puts the workspace into one state and compares the whole menu with a list of lines, so
// the order, ids, ticks and disabled entries are all checked together.
TEST_F (HeaderActions, PresetMenuReadsBackAsJuceBuiltIt)
{
    struct Case
    {
        const char* name;
        std::function<void (HeaderActions&)> setUp;
        std::vector<std::string> expected;
    };

    // Lets an expected menu be written as fixed lines around the generated factory block.
    auto join = [] (std::vector<std::vector<std::string>> parts)
    {
        std::vector<std::string> all;
        for (auto& p : parts)
            all.insert (all.end(), p.begin(), p.end());
        return all;
    };

    // Index 4 is also the preset the first case loads. The lambda and the expected lines have to
    // agree on it.
    const std::string crunch = factoryName (4);
    const Case cases[] {
        { "a modified factory preset, two user presets",
          [] (HeaderActions& t)
          {
              // Written in the opposite order to the one expected: the menu sorts the names, so
              // "Lead #2" gets 100000 and "Lead 2" gets 100001, whichever file came first.
              t.writePreset ("Lead 2", "depth = 4.00\n");
              t.writePreset ("Lead #2", "depth = 3.00\n");
              t.workspace().loadFactoryPreset (4);
              t.setPlain ("depth", 9.25f);
          },
          join ({ { "1 Default", "---", "[Factory]" }, factoryLines (4),
                  { "---", "> User", "  100000 Lead #2", "  100001 Lead 2", "---", "5 Revert to \"" + crunch + "\"",
                    "2 Save as...", "3 Delete \"" + crunch + "\" (off)", "4 Show the presets folder" } }) },
        { "an unmodified user preset",
          [] (HeaderActions& t)
          {
              t.writePreset ("Lead #2", "depth = 3.00\n");
              // A failing ASSERT returns from the lambda and not from the test, so the case would
              // still go on to the menu comparison below.
              ASSERT_TRUE (t.workspace().loadUserPreset ("Lead #2"));
          },
          join ({ { "1 Default", "---", "[Factory]" }, factoryLines (-1),
                  { "---", "> User (ticked)", "  100000 Lead #2 (ticked)", "---", "5 Revert to \"Lead #2\" (off)",
                    "2 Save as...", "3 Delete \"Lead #2\"", "4 Show the presets folder" } }) },
        { "the default, no user presets",
          [] (HeaderActions& t) { t.workspace().loadDefaultPreset(); },
          join ({ { "1 Default (ticked)", "---", "[Factory]" }, factoryLines (-1),
                  { "---", "> User", "  -1 (none saved yet) (off)", "---", "5 Revert to \"Default\" (off)", "2 Save as...",
                    "3 Delete \"Default\" (off)", "4 Show the presets folder" } }) },
        { "no preset current",
          [] (HeaderActions& t) { t.stampNothing(); },
          join ({ { "1 Default", "---", "[Factory]" }, factoryLines (-1),
                  { "---", "> User", "  -1 (none saved yet) (off)", "---", "5 Revert (off)", "2 Save as...", "3 Delete (off)",
                    "4 Show the presets folder" } }) },
    };

    for (const auto& c : cases)
    {
        // All cases share one workspace. Without this, the files of the first case would turn up
        // in the later menus.
        workspace().presetsFolder().deleteRecursively();
        c.setUp (*this);
        // The test calls no refresh after setUp, so the menu has to describe the workspace as it
        // is now and not what the slot last showed.
        const auto menu = Access::presetMenu (*header);
        EXPECT_EQ (describe (menu), c.expected) << c.name;
    }
}

// Each result against a state changed behind the header's back: a refresh shows the change.
TEST_F (HeaderActions, EachMenuIdDoesItsOneThingAndRefreshes)
{
    writePreset ("Solo", "depth = 6.00\n");
    // The list as the menu had it when it opened. A user id is an offset into this list and not
    // into the folder: firstUserId + 0 means "Solo", and firstUserId + 1 lies past the end.
    const juce::StringArray names { "Solo" };

    struct Case
    {
        int id;
        juce::String presetAfter;
        bool refreshed;
    };
    // Three outcomes are told apart: a dismissal does nothing at all, an id without a match keeps
    // the preset but still refreshes, and a matching id loads and refreshes.
    const Case cases[] {
        { 0, factoryName (1), false },                        // dismissed
        { 7, factoryName (1), true },                         // not an action
        { 99, factoryName (1), true },
        { presetmenu::firstUserId + 1, factoryName (1), true }, // beyond the list the menu had
        { presetmenu::firstUserId + 0, "Solo", true },
        { presetmenu::loadDefaultId, "Default", true },
        { presetmenu::firstFactoryId + 3, factoryName (3), true },
        { presetmenu::firstFactoryId + 99, factoryName (1), true },
    };
    for (const auto& c : cases)
    {
        // The slot is left showing preset 0 while preset 1 is loaded. Afterwards preset 0 in the
        // slot means no refresh took place, as for id 0; for id 7 the slot moves on to preset 1
        // although nothing was loaded.
        workspace().loadFactoryPreset (0);
        header->refresh();
        workspace().loadFactoryPreset (1);
        setPlain ("depth", 9.1f);   // modified: a load still goes ahead without a question
        Access::presetMenuResult (*header, c.id, names, {});
        EXPECT_EQ (workspace().presetName(), c.presetAfter) << c.id;
        EXPECT_EQ (slotName(), juce::String (c.refreshed ? c.presetAfter : juce::String (factoryName (0)))) << c.id;
        EXPECT_EQ (modalAlert(), nullptr) << c.id;
    }

    // A step of another kind, or a user step beyond its list, loads nothing; both refresh.
    workspace().loadFactoryPreset (2);
    // The first step has a kind that matches no preset list. The second is of the user kind, but
    // its index 1 is past the single name in the list.
    Access::applyStep (*header, { 9, 0 }, names);
    Access::applyStep (*header, { static_cast<int> (presetmenu::PresetKind::User), 1 }, names);
    EXPECT_EQ (workspace().presetName(), juce::String (factoryName (2)));
    EXPECT_EQ (slotName(), juce::String (factoryName (2)));

    juce::File revealed;
    // Replaced so that the folder to be shown arrives in a variable and the test opens no window
    // for it. The lambda refers to a local, so it must not be called after this test ends.
    Access::revealFolder (*header) = [&revealed] (const juce::File& f) { revealed = f; };
    // Removed first, so that finding a directory afterwards proves the action created it.
    workspace().presetsFolder().deleteRecursively();
    Access::presetMenuResult (*header, presetmenu::showFolderId, names, {});
    EXPECT_EQ (revealed, workspace().presetsFolder());
    EXPECT_TRUE (revealed.isDirectory()) << "made before it is shown";
}

TEST_F (HeaderActions, RegisterMenuCopiesToTheOthers)
{
    // Registers count from 0 and menu ids from 1, because 0 is the answer of a dismissed menu. The
    // menu for register 1 is therefore headed B, offers A as id 1, and leaves out id 2, which
    // would be B itself.
    EXPECT_EQ (describe (Access::registerMenu (*header, 1)),
               (std::vector<std::string> { "[Register B]", "1 Copy to A", "3 Copy to C", "4 Copy to D" }));
    EXPECT_EQ (describe (Access::registerMenu (*header, 0)),
               (std::vector<std::string> { "[Register A]", "2 Copy to B", "3 Copy to C", "4 Copy to D" }));

    // B holds depth 8; A (live) is at 2. Copy B to A while a knob is held: nothing, no refresh.
    setPlain ("depth", 8.0f);
    auto& history = workspace().history;
    // The stored state is what the later copy must bring back. Setting depth to 2 afterwards
    // changes the live state and leaves the 8 in B, so the two registers can be told apart by that
    // value.
    history.store (1, workspace().captureState(), {});
    setPlain ("depth", 2.0f);
    workspace().loadFactoryPreset (0);
    // Loading a preset may move depth, so it is put back to 2 after each load to keep the later
    // comparisons exact.
    setPlain ("depth", 2.0f);
    header->refresh();
    // Loaded without a refresh: the slot keeps the name of preset 0 until the header refreshes,
    // which is how the checks below tell a refused copy from one that was carried out.
    workspace().loadFactoryPreset (1);
    setPlain ("depth", 2.0f);

    workspace().beginGesture ("Depth");
    // The arguments are the source register and the chosen id: B as 1, and id 1 for the target A.
    // With the gesture open the call has to leave both the value and the slot alone.
    Access::registerMenuResult (*header, 1, 1);
    EXPECT_EQ (plain ("depth"), 2.0f);
    EXPECT_EQ (slotName(), juce::String (factoryName (0))) << "not refreshed";
    workspace().endGesture();

    Access::registerMenuResult (*header, 1, 0);
    EXPECT_EQ (plain ("depth"), 2.0f) << "dismissed";
    Access::registerMenuResult (*header, 1, 1);
    EXPECT_EQ (plain ("depth"), 8.0f) << "B copied into the live register A";
    EXPECT_NE (slotName(), juce::String (factoryName (0))) << "refreshed";
}

// While a control is dragged the registers, undo, redo and the arrows hold still, and the cell is
// refreshed all the same; loading from the menu does not wait.
TEST_F (HeaderActions, OpenGestureHoldsRegistersAndArrows)
{
    auto& history = workspace().history;
    auto& cell = header->productHeader.compareCell.callbacks;
    auto& slot = header->productHeader.presetSlot.callbacks;
    workspace().loadFactoryPreset (0);
    // B gets the default state, which differs from the live preset, so that a copy from A to B
    // that slipped through would show as a change in B.
    history.store (1, workspace().defaultState(), {});
    header->refresh();
    // Undo must have something to take back. With an empty history it would do nothing in any
    // case, and the undo case would prove nothing about the gesture.
    ASSERT_TRUE (history.canUndo());

    struct Case
    {
        const char* action;
        std::function<void()> run;
    };
    const Case cases[] {
        { "select C", [&] { cell.onSelect (2); } },
        { "copy A to B", [&] { cell.onCopy (0, 1); } },
        { "undo", [&] { cell.onUndo(); } },
        { "redo", [&] { cell.onRedo(); } },
        { "next preset", [&] { slot.onStep (presetmenu::step (header->productHeader.presetSlot.model(), 1)); } },
    };

    // Stays open through the loop and the two checks after it, until endGesture.
    workspace().beginGesture ("Depth");
    for (const auto& c : cases)
    {
        // Taken anew for each action, so a failure is reported against the action that caused it.
        // The states are compared by content, since captureState may hand back a different tree
        // each time.
        const auto before = workspace().captureState();
        const auto storedB = history.storedState (1);
        c.run();
        EXPECT_EQ (history.activeRegister(), 0) << c.action;
        EXPECT_TRUE (workspace().captureState().isEquivalentTo (before)) << c.action;
        ASSERT_TRUE (history.storedState (1).has_value());
        EXPECT_TRUE (history.storedState (1)->isEquivalentTo (*storedB)) << c.action;
        EXPECT_EQ (workspace().presetName(), juce::String (factoryName (0))) << c.action;
    }

    // Refreshed although refused: a change made meanwhile shows.
    workspace().loadFactoryPreset (5);
    cell.onSelect (2);
    EXPECT_EQ (slotName(), juce::String (factoryName (5)));
    EXPECT_EQ (history.activeRegister(), 0);

    // A factory id needs neither the user names nor a stem, so both are passed empty.
    Access::presetMenuResult (*header, presetmenu::firstFactoryId + 3, {}, {});
    EXPECT_EQ (workspace().presetName(), juce::String (factoryName (3))) << "the menu loads during a gesture";
    workspace().endGesture();

    cell.onSelect (2);
    EXPECT_EQ (history.activeRegister(), 2) << "free again";

    // The arrows step through the order the slot shows: from the first Clean preset to the next.
    workspace().loadFactoryPreset (0);
    // A step is worked out from the slot's model, so the model has to be current before the first
    // one. The step back in turn relies on onStep having refreshed the slot: only from preset 1
    // does -1 lead to preset 0.
    header->refresh();
    slot.onStep (presetmenu::step (header->productHeader.presetSlot.model(), 1));
    EXPECT_EQ (workspace().presetName(), juce::String (factoryName (1)));
    slot.onStep (presetmenu::step (header->productHeader.presetSlot.model(), -1));
    EXPECT_EQ (workspace().presetName(), juce::String (factoryName (0)));
}

TEST_F (HeaderActions, APresetThatFailsToLoadIsReportedWithItsName)
{
    // Text where a number belongs, so the file can be listed by name and fails when it is loaded.
    writePreset ("Broken", "depth = \"deep\"\n");
    writePreset ("Fine", "depth = 3.00\n");
    workspace().loadFactoryPreset (2);
    const auto names = userNames();
    // Checked because the id below picks by position: firstUserId + 0 must be "Broken".
    ASSERT_EQ (names, (juce::StringArray { "Broken", "Fine" }));

    Access::presetMenuResult (*header, presetmenu::firstUserId + 0, names, {});
    auto* alert = modalAlert();
    ASSERT_NE (alert, nullptr) << "an alert is up";
    EXPECT_EQ (alert->getName(), "Preset not loaded");
    ASSERT_TRUE (workspace().lastError.isNotEmpty());
    // The expected text is put together from lastError, so the test fixes the shape, quoted name,
    // colon and reason, without fixing the wording of the reason.
    EXPECT_EQ (messageOf (*alert), "\"Broken\": " + workspace().lastError);
    EXPECT_EQ (alert->getNumButtons(), 1);
    EXPECT_EQ (workspace().presetName(), juce::String (factoryName (2))) << "state untouched";
    // Closed before the next part, so that the alert found there is a new one.
    dismissModals();

    // Revert of a user preset whose file went bad meanwhile: the same alert.
    ASSERT_TRUE (workspace().loadUserPreset ("Fine"));
    // The file is spoiled after a good load, so the error can only come from Revert reading it
    // again.
    ASSERT_TRUE (presetFile ("Fine").replaceWithText ("depth = [\n"));
    Access::presetMenuResult (*header, presetmenu::revertId, names, {});
    alert = modalAlert();
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (messageOf (*alert), "\"Fine\": " + workspace().lastError);
    dismissModals();

    // A Revert chosen for a preset that is no longer current: nothing loads, nothing is shown.
    stampNothing();
    // A leftover error text is planted, so that an alert raised merely because lastError is not
    // empty would be caught.
    workspace().lastError = "stale";
    const auto before = workspace().captureState();
    Access::presetMenuResult (*header, presetmenu::revertId, names, {});
    // Gives an alert that opens a little later time to appear before its absence is checked.
    pump (50);
    EXPECT_EQ (modalAlert(), nullptr);
    EXPECT_TRUE (workspace().captureState().isEquivalentTo (before));
}

// The dialog as the modal manager holds it: its field starts with the preset's name (empty for
// Default), Save writes and selects the preset, Cancel does nothing.
TEST_F (HeaderActions, SaveDialogWritesThePresetItIsGiven)
{
    struct Case
    {
        std::function<void (HeaderActions&)> setUp;
        juce::String initialText;
        juce::String typed;
        const char* button;
        // The stem can differ from what was typed, as the characters a file name may not hold are
        // dropped: "Lead: #2?" becomes "Lead 2".
        juce::String fileStem;   // empty: nothing written
    };
    const Case cases[] {
        { [] (HeaderActions& t) { t.workspace().loadFactoryPreset (1); }, factoryName (1), "Warm Lead", "Save", "Warm Lead" },
        { [] (HeaderActions& t) { t.workspace().loadDefaultPreset(); }, "", "Default", "Save", "Default" },
        { [] (HeaderActions& t) { t.workspace().loadDefaultPreset(); }, "", "Lead: #2?", "Save", "Lead 2" },
        { [] (HeaderActions& t) { t.workspace().loadDefaultPreset(); }, "", "Not kept", "Cancel", "" },
        { [] (HeaderActions& t) { t.workspace().loadDefaultPreset(); }, "", "   ", "Save", "" },
    };
    // The folder is emptied for each case, so the list read at the end holds just what this dialog
    // wrote.
    for (const auto& c : cases)
    {
        workspace().presetsFolder().deleteRecursively();
        c.setUp (*this);
        Access::presetMenuResult (*header, presetmenu::saveAsId, userNames(), {});
        auto* dialog = modalAlert();
        ASSERT_NE (dialog, nullptr) << c.typed;
        EXPECT_EQ (dialog->getName(), "Save preset");
        EXPECT_EQ (messageOf (*dialog), "A name for the preset:");
        auto* field = dialog->getTextEditor ("name");
        ASSERT_NE (field, nullptr);
        // Compared before the field is overwritten, since the suggested name is lost after
        // setText.
        EXPECT_EQ (field->getText(), c.initialText);
        field->setText (c.typed);

        // Found by its label among the dialog's children. If several matched, the last would be
        // taken; if none did, the assertion below stops the test before the click.
        juce::Button* button = nullptr;
        for (auto* child : dialog->getChildren())
            if (auto* b = dynamic_cast<juce::Button*> (child); b != nullptr && b->getButtonText() == c.button)
                button = b;
        ASSERT_NE (button, nullptr) << c.button;
        // triggerClick posts the click instead of running it at once, so the dialog is still up
        // when the call returns and its closing has to be polled for.
        button->triggerClick();
        ASSERT_TRUE (pollUntil ([] { return modalAlert() == nullptr; })) << "the dialog closes";
        // The dialog can vanish before its answer has been handled. The extra time matters most
        // for the cases that expect no file, where reading too early would pass without proof.
        pump (50);

        const auto saved = userNames();
        if (c.fileStem.isEmpty())
        {
            EXPECT_TRUE (saved.isEmpty()) << c.typed << ": " << saved.joinIntoString (", ");
            continue;
        }
        EXPECT_EQ (saved, juce::StringArray { c.fileStem }) << c.typed;
        // After a save the current preset goes by the file's stem, not by the typed text, so both
        // the workspace and the slot read "Lead 2" in the third case.
        EXPECT_EQ (workspace().presetName(), c.fileStem);
        EXPECT_EQ (slotName(), c.fileStem) << "refreshed";
    }
}

// Delete acts on the preset the menu named when it opened, by the stem it was loaded from, and
// only while it is still listed; the change count rises in every case.
TEST_F (HeaderActions, DeleteRemovesOnlyThePresetTheMenuNamed)
{
    struct Case
    {
        const char* name;
        // Runs between the moment the menu would have opened and its answer, standing in for
        // changes made in the meantime.
        std::function<void (HeaderActions&)> whileOpen;
        std::vector<juce::String> left;
    };
    const Case cases[] {
        { "as it was", [] (HeaderActions&) {}, { "Lead 2" } },
        { "another loaded meanwhile", [] (HeaderActions& t) { ASSERT_TRUE (t.workspace().loadUserPreset ("Lead 2")); },
          { "Lead 2" } },
        { "its file gone meanwhile", [] (HeaderActions& t) { t.presetFile ("Lead #2").deleteFile(); }, { "Lead 2" } },
    };
    for (const auto& c : cases)
    {
        workspace().presetsFolder().deleteRecursively();
        writePreset ("Lead #2", "depth = 3.00\n");
        writePreset ("Lead 2", "depth = 4.00\n");
        ASSERT_TRUE (workspace().loadUserPreset ("Lead #2"));
        header->refresh();

        // Names and stem are taken before whileOpen, as the menu takes them on opening. In the
        // second case "Lead 2" is current by the time the answer comes, yet the stem still says
        // "Lead #2", and that is the file to go.
        const auto names = userNames();
        const auto stem = workspace().userPresetStem();
        EXPECT_EQ (stem, "Lead #2");
        c.whileOpen (*this);
        // Read after whileOpen, so that a load made there is not counted. The one step expected
        // then belongs to the delete, and it comes even when the file was already gone.
        const int count = workspace().changeCount.load();
        Access::presetMenuResult (*header, presetmenu::deleteCurrentId, names, stem);

        juce::StringArray expected;
        for (const auto& n : c.left)
            expected.add (n);
        EXPECT_EQ (userNames(), expected) << c.name;
        EXPECT_EQ (workspace().changeCount.load(), count + 1) << c.name;
    }

    // The state still names the deleted preset; its Delete is off now that no file lists it.
    const auto lines = describe (Access::presetMenu (*header));
    EXPECT_NE (std::find (lines.begin(), lines.end(), "3 Delete \"Lead #2\" (off)"), lines.end());
    ASSERT_TRUE (workspace().loadUserPreset ("Lead 2"));
    const auto listed = describe (Access::presetMenu (*header));
    EXPECT_NE (std::find (listed.begin(), listed.end(), "3 Delete \"Lead 2\""), listed.end());

    // A factory preset names no file: nothing goes.
    writePreset ("Lead #2", "depth = 3.00\n");
    // The current preset is a factory one while two user files are listed, so a delete that fell
    // back on some listed name would be noticed.
    workspace().loadFactoryPreset (0);
    Access::presetMenuResult (*header, presetmenu::deleteCurrentId, userNames(), workspace().userPresetStem());
    EXPECT_EQ (userNames(), (juce::StringArray { "Lead #2", "Lead 2" }));
}

// The item with that text in a menu on screen.
juce::AccessibilityHandler* menuItem (const juce::String& text)
{
    // JUCE shows a menu as a window of its own on the desktop, with its items as direct children.
    // The first showing match wins. The handler belongs to its item, so it must not be kept once
    // the menu has closed.
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = desktop.getComponent (i); window != nullptr && window->isShowing())
            for (auto* child : window->getChildren())
                if (auto* handler = child->getAccessibilityHandler(); handler != nullptr && handler->getTitle() == text)
                    return handler;
    return nullptr;
}

// Printed when a press fails: the titles found in all showing windows, with a star after those
// that accept a press, which separates a missing item from one that cannot be pressed.
juce::String menuTitles()
{
    juce::StringArray titles;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = desktop.getComponent (i); window != nullptr && window->isShowing())
            for (auto* child : window->getChildren())
                if (auto* handler = child->getAccessibilityHandler())
                    titles.add (handler->getTitle() + (handler->getActions().contains (juce::AccessibilityActionType::press) ? "*" : ""));
    return titles.joinIntoString (" | ");
}

bool showsMenuItem (const juce::String& text) { return menuItem (text) != nullptr; }

// Pressed as a screen reader would press it.
bool pressMenuItem (const juce::String& text)
{
    auto* handler = menuItem (text);
    // invoke answers false when the item offers no press action, so a missing item and one that
    // cannot be pressed both end the calling test at its assertion.
    return handler != nullptr && handler->getActions().invoke (juce::AccessibilityActionType::press);
}

// The menu names the preset when it opens; a load while it is open does not move Delete.
TEST_F (HeaderActions, TheOpenMenuDeletesThePresetItNamed)
{
    writePreset ("Lead #2", "depth = 3.00\n");
    writePreset ("Lead 2", "depth = 4.00\n");
    ASSERT_TRUE (workspace().loadUserPreset ("Lead #2"));
    header->refresh();

    Access::showPresetMenuAt (*header, header->productHeader.presetSlot.nameItem);
    ASSERT_TRUE (pollUntil ([] { return showsMenuItem ("Save as..."); })) << "the menu opens";
    pump (100);
    ASSERT_TRUE (workspace().loadUserPreset ("Lead 2"));
    // Counted after the load above, so the single step checked at the end is the delete's own.
    const int count = workspace().changeCount.load();
    // The item is looked up under the old name although "Lead 2" is current now: the open menu
    // keeps the text it was built with.
    ASSERT_TRUE (pressMenuItem ("Delete \"Lead #2\"")) << menuTitles();
    ASSERT_TRUE (pollUntil ([] { return ! showsMenuItem ("Save as..."); }));
    pump (50);
    EXPECT_EQ (userNames(), juce::StringArray { "Lead 2" });
    EXPECT_EQ (workspace().changeCount.load(), count + 1);
}

// A menu or dialog that answers after the header is gone changes nothing.
TEST_F (HeaderActions, AnswersAfterTheHeaderIsGoneAreDropped)
{
    workspace().loadFactoryPreset (1);

    // The preset menu goes with its anchor.
    Access::showPresetMenuAt (*header, header->productHeader.presetSlot.nameItem);
    ASSERT_TRUE (pollUntil ([] { return showsMenuItem ("Save as..."); }));
    // Destroyed while the menu is still on screen, so an answer that arrives afterwards must not
    // reach into the old header.
    header.reset();
    pump (200);
    juce::PopupMenu::dismissAllActiveMenus();
    pump (50);
    EXPECT_EQ (workspace().presetName(), juce::String (factoryName (1)));

    // The save dialog stays up; its Save then writes nothing.
    makeHeader();
    Access::presetMenuResult (*header, presetmenu::saveAsId, {}, {});
    auto* dialog = modalAlert();
    ASSERT_NE (dialog, nullptr);
    dialog->getTextEditor ("name")->setText ("Orphan");
    header.reset();
    // Ends the dialog with the result of its Save button while no header exists. The typed name is
    // valid, so an empty preset list shows that the answer was dropped and not that the name was
    // refused.
    dialog->exitModalState (1);
    ASSERT_TRUE (pollUntil ([] { return modalAlert() == nullptr; }));
    pump (50);
    EXPECT_TRUE (userNames().isEmpty());

    // The gear menu: its result reaches the caller while the header lives, and only then.
    makeHeader();
    // Declared outside the callbacks, which hold a reference to it, so it has to outlive both
    // menus.
    std::vector<int> results;
    juce::PopupMenu gear;
    gear.addItem (40, "75 %");
    header->showGearMenu (gear, [&results] (int id) { results.push_back (id); });
    ASSERT_TRUE (pollUntil ([] { return showsMenuItem ("75 %"); }));
    ASSERT_TRUE (pressMenuItem ("75 %"));
    ASSERT_TRUE (pollUntil ([&results] { return ! results.empty(); }));
    EXPECT_EQ (results, std::vector<int> { 40 });

    header->showGearMenu (gear, [&results] (int id) { results.push_back (id); });
    ASSERT_TRUE (pollUntil ([] { return showsMenuItem ("75 %"); }));
    header.reset();
    juce::PopupMenu::dismissAllActiveMenus();
    pump (200);
    // Still the one 40 from the first menu. The dismissal of the second one was not delivered
    // either, as that would have added another entry.
    EXPECT_EQ (results, std::vector<int> { 40 });
}

// The real menu and dialog under the real pointer and keyboard, with xdotool.
class HeaderRoundTrip : public ::testing::Test
{
protected:
    // Xlib's default handler ends the process on a protocol error, for instance when a request
    // names a window that has just closed. This one ignores such errors for the whole process, so
    // they cannot abort the test run.
    void SetUp() override { XSetErrorHandler ([] (::Display*, XErrorEvent*) { return 0; }); }

    // A longer limit than the in-process tests need, since the input passes through another
    // process and the X server.
    static bool untilInputDone (const std::function<bool()>& done) { return pollUntil (done, 5000); }

    static bool xdotool (const juce::StringArray& arguments)
    {
        juce::ChildProcess process;
        juce::StringArray command { "xdotool" };
        command.addArray (arguments);
        if (! process.start (command))
            return false;
        // Polled and not simply waited for, because the editor under test runs in this process and
        // has to go on handling events while the tool sends them. A tool that cannot start, runs
        // past ten seconds or exits with an error gives false.
        return pollUntil ([&] { return ! process.isRunning(); }, 10000) && process.getExitCode() == 0;
    }

    // The open menu window's item with that text, in screen coordinates.
    static std::optional<juce::Point<int>> menuItem (const juce::String& text)
    {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* window = desktop.getComponent (i); window != nullptr && window->isShowing())
                for (auto* child : window->getChildren())
                    if (auto* handler = child->getAccessibilityHandler(); handler != nullptr && handler->getTitle() == text)
                        return child->getScreenBounds().getCentre();
        return std::nullopt;
    }
};

TEST_F (HeaderRoundTrip, SaveAsThroughTheRealMenuAndDialog)
{
    // Declared before the host, which in turn comes before the window. They are destroyed in
    // reverse, so the editor goes before its processor and the home outlasts both.
    EditorHome home ({}, PackSetup::none);
    ProcessorHost host;
    host.processor->workspace->presetsFolder().deleteRecursively();
    host.processor->workspace->loadFactoryPreset (2);
    EditorWindow window (*host.processor);
    auto* editor = window.editor();
    ASSERT_NE (editor, nullptr);
    window.window->toFront (true);
    pump (200);
    auto& header = *editor->header;
    header.refresh();

    auto& name = header.productHeader.presetSlot.nameItem;
    const auto at = name.getScreenBounds().getCentre();
    // One chained command: move, wait 0.2 seconds, then press the left button, so the name has
    // time to notice the pointer before the click.
    ASSERT_TRUE (xdotool ({ "mousemove", juce::String (at.x), juce::String (at.y), "sleep", "0.2", "click", "1" }));

    std::optional<juce::Point<int>> saveItem;
    // The condition also stores the point it finds, so saveItem is set once the wait has
    // succeeded.
    ASSERT_TRUE (untilInputDone ([&] { return (saveItem = menuItem ("Save as...")).has_value(); }))
        << "the preset menu opens";
    ASSERT_TRUE (xdotool ({ "mousemove", juce::String (saveItem->x), juce::String (saveItem->y), "sleep", "0.3", "click", "1" }));

    juce::AlertWindow* dialog = nullptr;
    ASSERT_TRUE (untilInputDone ([&]
    {
        auto& modal = *juce::ModalComponentManager::getInstance();
        // Index 0 is the front modal component. The pointer is reassigned on each pass and holds
        // only while the dialog is open, so nothing uses it after Return is sent.
        dialog = modal.getNumModalComponents() > 0 ? dynamic_cast<juce::AlertWindow*> (modal.getModalComponent (0)) : nullptr;
        return dialog != nullptr && dialog->isShowing();
    })) << "the dialog opens";
    auto* field = dialog->getTextEditor ("name");
    ASSERT_NE (field, nullptr);
    EXPECT_EQ (field->getText(), juce::String (factoryPresets()[2].preset.name));
    // With no window manager nobody hands the new window the input focus it asked for while it was
    // still being mapped; here the test does what a window manager would.
    ASSERT_NE (dialog->getPeer(), nullptr);
    // On Linux the native handle is the X window id itself in the form of a pointer. It is turned
    // into a number because the tool expects the id as decimal text.
    const auto dialogWindow = juce::String ((juce::int64) (juce::pointer_sized_uint) dialog->getPeer()->getNativeHandle());
    ASSERT_TRUE (xdotool ({ "windowfocus", dialogWindow }));
    // The focus change comes back as an event, so it is waited for. Keys sent sooner would go to
    // whichever window had the keyboard.
    ASSERT_TRUE (untilInputDone ([&] { return field->hasKeyboardFocus (false); }))
        << "the field has the keyboard, not "
        << (juce::Component::getCurrentlyFocusedComponent() != nullptr ? juce::Component::getCurrentlyFocusedComponent()->getName() : "nothing")
        << " " << (dialog->getPeer()->isFocused() ? "in a focused window" : "in an unfocused window");

    // The field starts with the name of the current preset. Selecting it all first makes the typed
    // text replace that name instead of being added to it.
    ASSERT_TRUE (xdotool ({ "key", "ctrl+a", "type", "--delay", "20", "Round Trip" }));
    // Return waits until the whole name has arrived, otherwise a part of it could be saved.
    ASSERT_TRUE (untilInputDone ([&] { return field->getText() == "Round Trip"; })) << field->getText();
    ASSERT_TRUE (xdotool ({ "key", "Return" }));

    const auto file = host.processor->workspace->presetsFolder().getChildFile ("Round Trip.glowstack");
    // The file is polled for, since the key press and the save it leads to run after the tool has
    // already exited. The two names below are read once it exists.
    EXPECT_TRUE (untilInputDone ([&] { return file.existsAsFile(); })) << "saved";
    EXPECT_EQ (host.processor->workspace->presetName(), "Round Trip");
    EXPECT_EQ (juce::String (header.productHeader.presetSlot.model().currentName), "Round Trip");
}

} // namespace
} // namespace gstk::test

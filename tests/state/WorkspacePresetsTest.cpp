/*
 * Drives a Workspace through loading, saving, listing and reverting presets, against real
 * parameters and real files. The tests change knobs with setPlain, call the Workspace, then look
 * at the outcome from several sides: parameter values, the stamps and the PresetRef child in the
 * state tree, undo labels, changeCount and the files on disk. Stamps say which preset is current,
 * while PresetRef holds the values that a loaded preset is compared with, so one can be present
 * without the other. The last two tests cover a second thread replacing the state and a full file
 * system, the latter by running this program again as a child process.
 */
#include "state/Workspace.h"

#include "ProcessorParametersFixture.h"
#include "state/FactoryPresets.h"
#include "state/PresetMenu.h"
#include "state/PresetText.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

namespace presetmenu = quorvane::appkit::presetmenu;

const juce::Identifier idProperty ("id");
const juce::Identifier valueProperty ("value");

// currentPreset gives the kind as a plain int, so the enum is cast for comparing.
constexpr int kindOf (presetmenu::PresetKind kind) { return static_cast<int> (kind); }

// The ASSERT ends only this helper: the calling test is marked as failed but goes on. Binary mode
// keeps the bytes as given, which the size and position checks rely on.
void writeBytes (const juce::File& file, const std::string& bytes)
{
    file.getParentDirectory().createDirectory();
    std::ofstream out (file.getFullPathName().toStdString(), std::ios::binary | std::ios::trunc);
    out << bytes;
    ASSERT_TRUE (out.good()) << file.getFullPathName();
}

// A file that cannot be opened reads as an empty string, not as an error.
std::string readBytes (const juce::File& file)
{
    std::ifstream in (file.getFullPathName().toStdString(), std::ios::binary);
    return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}

// Every file below a folder, as paths.
std::set<std::string> filesBelow (const juce::File& folder)
{
    std::set<std::string> files;
    // Hidden files are included, so a leftover temporary file whose name starts with a dot shows
    // up too.
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
        files.insert (file.getFullPathName().toStdString());
    return files;
}

// The real twelve-parameter tree of the processor, with a Workspace over it leaving out "power",
// and an empty presets folder in the temporary home.
class WorkspacePresets : public gstk::testing::ProcessorParametersFixture
{
protected:
    // Must stay declared before folder, whose initialiser calls it.
    gstk::Workspace workspace { parameters, "power" };
    juce::File folder = workspace.presetsFolder();

    void SetUp() override
    {
        folder.deleteRecursively();
    }

    void TearDown() override
    {
        folder.deleteRecursively();
    }

    // Reads from a copy of the state. A missing property gives a void value, which toString turns
    // into an empty string.
    juce::var stamp (const char* name) { return parameters.copyState().getProperty (name); }

    juce::String newestUndoLabel()
    {
        const auto& undo = workspace.history.registerHistory (workspace.history.activeRegister()).undo;
        return undo.empty() ? juce::String() : undo.back().label;
    }

    std::size_t undoCount()
    {
        return workspace.history.registerHistory (workspace.history.activeRegister()).undo.size();
    }

    // The user entry the menu would tick for the Workspace as it is now.
    std::string tickedUserEntry()
    {
        // Feeds the Workspace's own list and current preset into the menu builder, so a name that
        // differs between the two leaves nothing ticked and gives an empty result.
        presetmenu::Model model;
        for (const auto& name : workspace.userPresetNames())
            model.user.push_back (name.toStdString());
        const auto info = workspace.currentPreset();
        model.kind = info.kind;
        model.factoryIndex = info.factoryIndex;
        model.currentName = info.name.toStdString();

        for (const auto& item : presetmenu::build (model))
            if (item.text == "User")
                for (const auto& child : item.children)
                    if (child.ticked)
                        return child.text;
        return {};
    }

    juce::File presetFile (const juce::String& stem) { return folder.getChildFile (stem + ".glowstack"); }
};

} // namespace

TEST_F (WorkspacePresets, FreshInstanceIsTheUnmodifiedDefault)
{
    EXPECT_EQ (workspace.presetName(), "Default");
    EXPECT_EQ (workspace.currentPreset().kind, kindOf (presetmenu::PresetKind::Default));
    EXPECT_FALSE (workspace.isModified());

    setPlain ("power", 0.0f);
    setPlain ("volume", 8.0f);
    EXPECT_TRUE (workspace.isModified());

    // Loading announces itself through changeCount, so the count is taken after the knob moves and
    // compared after the load.
    const int changes = workspace.changeCount;
    workspace.loadDefaultPreset();
    EXPECT_FALSE (workspace.isModified());
    EXPECT_EQ (plain ("volume"), parameters.getParameter ("volume")->convertFrom0to1 (
                                     parameters.getParameter ("volume")->getDefaultValue()));
    EXPECT_EQ (plain ("power"), 0.0f) << "a preset never switches the amp";
    EXPECT_EQ (newestUndoLabel(), "Default");
    EXPECT_GE (undoCount(), 2u) << "the knob's own step comes before";
    EXPECT_GT (workspace.changeCount.load(), changes);
    EXPECT_EQ (stamp ("presetKind").toString(), "default");
    // The Default has no file to name and stores no reference values in the state.
    EXPECT_FALSE (parameters.copyState().hasProperty ("presetFile"));
    EXPECT_FALSE (parameters.copyState().getChildWithName ("PresetRef").isValid());
}

TEST_F (WorkspacePresets, FactoryPresetLoadsAsOneStepAndTracksChanges)
{
    setPlain ("power", 0.0f);
    const auto before = workspace.captureState();
    workspace.loadFactoryPreset (3);

    EXPECT_EQ (workspace.presetName(), "Class A Glow");
    EXPECT_EQ (stamp ("presetKind").toString(), "factory");
    EXPECT_EQ (stamp ("presetFile").toString(), "Crunch/01-class-a-glow.toml");
    const auto info = workspace.currentPreset();
    EXPECT_EQ (info.kind, kindOf (presetmenu::PresetKind::Factory));
    EXPECT_EQ (info.factoryIndex, 3);
    EXPECT_EQ (plain ("tube"), 2.0f);
    EXPECT_EQ (plain ("class"), 1.0f);
    EXPECT_EQ (plain ("volume"), 6.5f);
    EXPECT_EQ (plain ("power"), 0.0f);
    EXPECT_FALSE (workspace.isModified());
    EXPECT_EQ (newestUndoLabel(), "Load Class A Glow");

    const auto reference = parameters.copyState().getChildWithName ("PresetRef");
    // The twelve parameters without power, in a fixed order that the loop below checks.
    ASSERT_EQ (reference.getNumProperties(), 11);
    const char* order[] { "tube", "class", "mode", "depth", "contour", "volume", "tight", "supply", "iron",
                          "evenHarmonics", "blocking" };
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ (reference.getPropertyName (i).toString(), order[i]);

    const auto steps = undoCount();
    // Loading the same preset again changes no value, so it adds no undo step, yet it still counts
    // as one change.
    const int changes = workspace.changeCount;
    workspace.loadFactoryPreset (3);
    EXPECT_EQ (undoCount(), steps) << "the same preset again adds no step";
    EXPECT_EQ (workspace.changeCount.load(), changes + 1);

    // The two indices just outside the valid range of 0 to 9; both are ignored without a change
    // being counted.
    for (int index : { -1, 10 })
    {
        workspace.loadFactoryPreset (index);
        EXPECT_EQ (workspace.changeCount.load(), changes + 1) << index;
    }

    // Values are compared at the two decimals a preset file holds: 5.004 still rounds to 5.00,
    // while 5.01 does not.
    setPlain ("depth", 5.004f);
    EXPECT_FALSE (workspace.isModified()) << "below the written precision";
    setPlain ("depth", 5.01f);
    EXPECT_TRUE (workspace.isModified());
    setPlain ("supply", 1.0f);
    ASSERT_TRUE (workspace.reloadPreset());
    EXPECT_FALSE (workspace.isModified());
    EXPECT_EQ (plain ("supply"), 0.0f);

    // A host state load drops the reference; the stamps stay.
    auto loaded = parameters.copyState();
    loaded.removeChild (loaded.getChildWithName ("PresetRef"), nullptr);
    gstk::setParamValue (loaded, "depth", 9.0);
    parameters.replaceState (loaded);
    EXPECT_EQ (workspace.currentPreset().factoryIndex, 3);
    EXPECT_FALSE (workspace.isModified()) << "no reference, so never modified";

    // Loading stores a new PresetRef, so the same depth of 9 that went unnoticed above now counts
    // as a modification.
    workspace.loadFactoryPreset (3);
    EXPECT_FALSE (workspace.isModified());
    setPlain ("depth", 9.0f);
    EXPECT_TRUE (workspace.isModified());

    // Undo all the way brings the old stamps back with the old values.
    while (workspace.history.undo()) {}
    EXPECT_EQ (workspace.presetName(), "Default");
    // Stamps are part of each undo step. If they were not, the old values would come back under
    // the name of the factory preset.
    EXPECT_TRUE (workspace.captureState().isEquivalentTo (before));
}

TEST_F (WorkspacePresets, UnknownStampsGiveNoPreset)
{
    struct Case
    {
        const char* kind;
        const char* file;
        int expected;
    };

    // Kinds are matched with their case, so "Factory" is unknown, and a factory stamp also needs a
    // file that is in the list. A user stamp without a file still counts as a user preset, because
    // the name can stand in for it.
    const Case cases[] {
        { "factory", "Crunch/99-gone.toml", kindOf (presetmenu::PresetKind::None) },
        { "Factory", "Crunch/01-class-a-glow.toml", kindOf (presetmenu::PresetKind::None) },
        { "user", "", kindOf (presetmenu::PresetKind::User) },
        { "", "", kindOf (presetmenu::PresetKind::None) },   // named "X", never stamped as Default
    };

    for (const auto& c : cases)
    {
        auto state = parameters.copyState();
        gstk::Workspace::stampPreset (state, "X", c.kind, c.file, nullptr);
        parameters.replaceState (state);
        EXPECT_EQ (workspace.currentPreset().kind, c.expected) << c.kind << " " << c.file;
        if (c.expected == kindOf (presetmenu::PresetKind::None))
        {
            EXPECT_FALSE (workspace.isModified());
            // Without a known preset there is nothing to compare with and nothing to read again.
            EXPECT_FALSE (workspace.reloadPreset());
        }
    }
}

TEST_F (WorkspacePresets, UserFilesThatFailLeaveTheLiveStateAlone)
{
    std::string huge = "volume = 1.0\n";
    // The first line takes 13 bytes, so # and 1048562 x's bring the text to 1048576. The line feed
    // added next makes it one byte too long, and removing it later gives the largest file that
    // still loads.
    huge += "#" + std::string (0x100000 - huge.size() - 1, 'x');   // 1 MiB exactly, then one byte more
    huge += "\n";
    ASSERT_EQ (huge.size(), 0x100001u);

    struct Case
    {
        const char* stem;
        std::string text;
        const char* error;   // a prefix of lastError
    };

    // Positions are line:column. In Deep the value follows the 8 characters of "depth = ", hence
    // 5:9, while an unknown key is reported where the key starts. Deep has valid lines before the
    // bad one, which shows that a file is applied whole or not at all.
    const Case cases[] {
        { "Empty", "", "Refused at 1:1" },
        { "Deep", "name = \"x\"\ntube = \"6L6\"\nclass = \"Push-Pull\"\nmode = \"Pentode\"\ndepth = 12.00\n",
          "OutOfRange depth at 5:9" },
        { "Drive", "[options]\ndrive = 1.0\n", "UnknownKey options.drive at 2:1" },
        { "Huge", huge, "DocumentLimit at " },
        { "Bom", "\xEF\xBB\xBFvolume = 1.0\n", "Bom at 1:1" },
    };

    for (const auto& c : cases)
        writeBytes (presetFile (c.stem), c.text);
    ASSERT_TRUE (presetFile ("Folder").createDirectory());
    // Opening a pipe for reading normally blocks until a writer appears, so the load has to turn
    // it down without waiting, or the test would hang here.
    ASSERT_EQ (mkfifo (presetFile ("Pipe").getFullPathName().toRawUTF8(), 0600), 0);

    setPlain ("depth", 3.0f);
    workspace.lastError = "stale";

    // State and count are taken afresh for each stem, so a change made by one failing load is not
    // blamed on the next.
    const auto check = [this] (const juce::String& stem, const juce::String& error)
    {
        SCOPED_TRACE (stem.toStdString());
        const auto before = parameters.copyState();
        const int changes = workspace.changeCount;
        EXPECT_FALSE (workspace.loadUserPreset (stem));
        EXPECT_TRUE (workspace.lastError.startsWith (error)) << workspace.lastError;
        EXPECT_TRUE (parameters.copyState().isEquivalentTo (before));
        EXPECT_EQ (workspace.changeCount.load(), changes);
    };

    for (const auto& c : cases)
        check (c.stem, c.error);
    // Empty exists and would fail with "Refused at 1:1" if it were read. The path leading to it
    // must give the open error instead, which shows that a stem with a folder part is not
    // followed.
    for (const char* stem : { "Missing", "Folder", "Pipe", "", "../Presets/Empty", ".hidden" })
        check (stem, "cannot open the file");

    EXPECT_EQ (workspace.userPresetNames(), (juce::StringArray { "Bom", "Deep", "Drive", "Empty", "Huge" }))
        << "neither the folder nor the pipe is a preset";

    // Exactly 1 MiB is still read whole.
    huge.pop_back();
    writeBytes (presetFile ("Exact"), huge);
    EXPECT_TRUE (workspace.loadUserPreset ("Exact")) << workspace.lastError;
    // A load that succeeds clears the error left by the failures before it.
    EXPECT_EQ (workspace.lastError, "");
    EXPECT_EQ (plain ("volume"), 1.0f);
    EXPECT_EQ (plain ("depth"), 3.0f) << "values the preset does not name stay live";
}

TEST_F (WorkspacePresets, ValuesAreComparedAsTheParametersHoldThem)
{
    // Rounded as decimal text, 2.675 could become 2.68, while the float just below it becomes
    // 2.67. Comparing the file's number directly with the live value would then report a change
    // right after loading.
    writeBytes (presetFile ("Odd"), "depth = 2.675\nvolume = 7.126\n[options]\nblocking_pct = 12.35\n");
    ASSERT_TRUE (workspace.loadUserPreset ("Odd")) << workspace.lastError;
    EXPECT_FALSE (workspace.isModified()) << "2.675 is held as the float 2.67499995";

    setPlain ("tight", 9.0f);
    EXPECT_FALSE (workspace.isModified()) << "the preset does not name tight";
    setPlain ("volume", 7.14f);
    EXPECT_TRUE (workspace.isModified());
}

TEST_F (WorkspacePresets, SaveListLoadAndOverwrite)
{
    EXPECT_TRUE (workspace.userPresetNames().isEmpty()) << "no folder yet";

    setPlain ("power", 0.0f);
    setPlain ("depth", 7.25f);
    setPlain ("tube", 3.0f);
    const int changes = workspace.changeCount;
    // The spaces around the typed name are dropped from the file name, the stamps and the undo
    // label alike.
    ASSERT_TRUE (workspace.savePresetAs ("  My Sound  "));
    EXPECT_GT (workspace.changeCount.load(), changes);

    const auto file = presetFile ("My Sound");
    ASSERT_TRUE (file.existsAsFile());
    const auto text = readBytes (file);
    // rfind with position 0 tests for a prefix.
    EXPECT_EQ (text.rfind ("name = \"My Sound\"\ntube = \"KT88\"\n", 0), 0u) << text;
    EXPECT_NE (text.find ("depth = 7.25\n"), std::string::npos);
    EXPECT_EQ (text.find ("power"), std::string::npos);

    EXPECT_EQ (workspace.userPresetNames(), juce::StringArray { "My Sound" });
    EXPECT_EQ (workspace.presetName(), "My Sound");
    EXPECT_EQ (stamp ("presetKind").toString(), "user");
    EXPECT_EQ (stamp ("presetFile").toString(), "My Sound");
    EXPECT_EQ (newestUndoLabel(), "Save as My Sound");
    EXPECT_EQ (tickedUserEntry(), "My Sound");
    EXPECT_FALSE (workspace.isModified());

    setPlain ("depth", 1.0f);
    EXPECT_TRUE (workspace.isModified());
    // Reverting reads the file again and leaves power as it is, since the file does not hold it.
    ASSERT_TRUE (workspace.reloadPreset());
    EXPECT_EQ (plain ("depth"), 7.25f);
    EXPECT_EQ (plain ("power"), 0.0f);
    EXPECT_EQ (newestUndoLabel(), "Load My Sound");

    setPlain ("depth", 2.5f);
    ASSERT_TRUE (workspace.savePresetAs ("My Sound")) << "overwrites without asking";
    EXPECT_NE (readBytes (file).find ("depth = 2.50\n"), std::string::npos);
    EXPECT_EQ (workspace.userPresetNames(), juce::StringArray { "My Sound" });
    EXPECT_EQ (filesBelow (folder).size(), 1u) << "no temporary file is left behind";

    // Moves the knob away first, so that 2.5 can only come from the overwritten file.
    setPlain ("depth", 9.0f);
    ASSERT_TRUE (workspace.loadUserPreset ("My Sound"));
    EXPECT_EQ (plain ("depth"), 2.5f);
}

TEST_F (WorkspacePresets, ListingShowsOnlyPresetsInNaturalOrder)
{
    // Natural order compares digits as numbers and ignores case, so Lead 2 and lead 3 come before
    // Lead 10. Files in subfolders, hidden files, other extensions and folders that carry the
    // preset extension are left out.
    for (const char* name : { "Lead 10", "Lead 2", "lead 3", "Alpha" })
        writeBytes (presetFile (name), "volume = 1.0\n");
    writeBytes (folder.getChildFile ("notes.txt"), "volume = 1.0\n");
    writeBytes (folder.getChildFile ("Sub/Inner.glowstack"), "volume = 1.0\n");
    writeBytes (folder.getChildFile (".Hidden.glowstack"), "volume = 1.0\n");
    writeBytes (folder.getChildFile (".saving-1234.tmp"), "volume = 1.0\n");
    ASSERT_TRUE (folder.getChildFile ("Dir.glowstack").createDirectory());

    EXPECT_EQ (workspace.userPresetNames(), (juce::StringArray { "Alpha", "Lead 2", "lead 3", "Lead 10" }));
}

TEST_F (WorkspacePresets, TypedNamesAndTheFilesTheyBecome)
{
    struct Case
    {
        juce::String typed;
        juce::String stem;   // empty: refused
    };

    const juce::String longName = juce::String::repeatedString ("abcdefghij", 30);
    // Slashes, ?, # and control characters are removed, and 300 characters are cut to 128. A
    // leading dot is not stripped but refused, so "../../outside" does not turn into "outside".
    // Letters beyond ASCII stay.
    const Case cases[] {
        { " a ", "a" },
        { "a/b", "ab" },
        { "a?b", "ab" },
        { "/etc/passwd", "etcpasswd" },
        { "..", "" },
        { ".x", "" },
        { "???", "" },
        { "../../outside", "" },
        { "   ", "" },
        { longName, longName.substring (0, 128) },
        { juce::String ("ctl\tname\x01") + juce::String::charToString (0x7f), "ctlname" },
        { juce::String::fromUTF8 ("Gr\xc3\xbcn #2"), juce::String::fromUTF8 ("Gr\xc3\xbcn 2") },
    };

    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    // The folder is made before the first listing, so the set starts from what the home holds
    // anyway.
    ASSERT_TRUE (workspace.ensurePresetsFolder());
    auto outside = filesBelow (home);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed.toStdString());
        const auto stamps = parameters.copyState();
        const int changes = workspace.changeCount;

        // In the refused cases volume is already 4, because the last saved case ended by reloading
        // it. The setting therefore changes nothing there, and changeCount has to stay the same.
        setPlain ("volume", 4.0f);
        const bool saved = workspace.savePresetAs (c.typed);
        ASSERT_EQ (saved, c.stem.isNotEmpty());

        if (! saved)
        {
            EXPECT_EQ (workspace.changeCount.load(), changes);
            EXPECT_EQ (parameters.copyState().getProperty ("preset"), stamps.getProperty ("preset"));
            continue;
        }

        EXPECT_TRUE (presetFile (c.stem).existsAsFile());
        EXPECT_EQ (workspace.presetName(), c.stem);
        EXPECT_EQ (stamp ("presetFile").toString(), c.stem);
        EXPECT_TRUE (workspace.userPresetNames().contains (c.stem));
        EXPECT_EQ (tickedUserEntry(), c.stem.toStdString()) << "the saved preset is the one ticked";

        setPlain ("volume", 9.0f);
        ASSERT_TRUE (workspace.reloadPreset()) << workspace.lastError;
        EXPECT_EQ (plain ("volume"), 4.0f);
        // Only the file a save is expected to make joins the set, so the comparison at the end
        // catches an extra file anywhere in the home.
        outside.insert (presetFile (c.stem).getFullPathName().toStdString());
    }

    EXPECT_EQ (filesBelow (home), outside) << "nothing is written outside the presets folder";
    EXPECT_FALSE (folder.getParentDirectory().getParentDirectory().getChildFile ("outside.glowstack").exists());
}

TEST_F (WorkspacePresets, FilesMadeElsewhereLoadByTheirListedNames)
{
    // Saving would strip # from a name, so such files can only come from elsewhere. Loading must
    // use the listed name unchanged, or Lead #2 would be looked up as Lead 2.
    for (const char* name : { "Lead #2", "x,y" })
        writeBytes (presetFile (name), "depth = 6.00\n");

    EXPECT_EQ (workspace.userPresetNames(), (juce::StringArray { "Lead #2", "x,y" }));
    for (const auto& name : workspace.userPresetNames())
    {
        setPlain ("depth", 1.0f);
        ASSERT_TRUE (workspace.loadUserPreset (name)) << name << ": " << workspace.lastError;
        EXPECT_EQ (plain ("depth"), 6.0f);
        EXPECT_EQ (workspace.presetName(), name);
        EXPECT_EQ (tickedUserEntry(), name.toStdString());
    }

    // A state from an older build holds the name as typed; its file has the cleaned name.
    writeBytes (presetFile ("Solo 3"), "depth = 3.00\n");
    ASSERT_TRUE (workspace.loadUserPreset ("Solo #3")) << workspace.lastError;
    EXPECT_EQ (plain ("depth"), 3.0f);
    // The stamp takes the name of the file that was found, not the one asked for, so the menu can
    // tick it.
    EXPECT_EQ (workspace.presetName(), "Solo 3");
    EXPECT_EQ (tickedUserEntry(), "Solo 3");
}

// The stem a user preset is found by: the file stamp, else the name; nothing for other kinds.
// Revert reads through the same rule, so "Lead #2" never reloads "Lead 2".
TEST_F (WorkspacePresets, UserPresetStemFollowsTheFileStamp)
{
    struct Case
    {
        const char* name;
        const char* kind;
        const char* file;
        const char* expected;
    };

    const Case cases[] {
        { "Lead #2", "user", "Lead #2", "Lead #2" },
        { "Shown name", "user", "On disk", "On disk" },
        { "Solo #3", "user", "", "Solo #3" },   // an older build's stamp: the name alone
        { "Clean", "factory", "Clean/01-glass.toml", "" },
        { "Default", "default", "", "" },
        { "X", "", "", "" },
    };

    for (const auto& c : cases)
    {
        auto state = parameters.copyState();
        gstk::Workspace::stampPreset (state, c.name, c.kind, c.file, nullptr);
        parameters.replaceState (state);
        EXPECT_EQ (workspace.userPresetStem(), juce::String (c.expected)) << c.name << " " << c.kind;
    }

    // Both files exist with different depths, so the value after reverting tells which one was
    // read: 2 for the exact name, 7 for the cleaned one.
    writeBytes (presetFile ("Lead #2"), "depth = 2.00\n");
    writeBytes (presetFile ("Lead 2"), "depth = 7.00\n");
    ASSERT_TRUE (workspace.loadUserPreset ("Lead #2")) << workspace.lastError;
    setPlain ("depth", 9.0f);
    ASSERT_TRUE (workspace.reloadPreset()) << workspace.lastError;
    EXPECT_EQ (plain ("depth"), 2.0f);
    EXPECT_EQ (workspace.userPresetStem(), "Lead #2");
}

TEST_F (WorkspacePresets, StampsReadWhileAHostThreadReplacesTheState)
{
    // The first and last factory presets give two states whose index and name cannot be confused.
    workspace.loadFactoryPreset (0);
    const auto a = parameters.copyState();
    workspace.loadFactoryPreset (9);
    const auto b = parameters.copyState();

    std::atomic<bool> stop { false };
    // Each turn hands over its own copy, because ValueTree objects share their data and the next
    // rounds need a and b unchanged.
    std::thread host ([&]
    {
        for (int i = 0; ! stop; ++i)
            parameters.replaceState ((i % 2 == 0 ? a : b).createCopy());
    });

    for (int i = 0; i < 2000; ++i)
    {
        // The index and the name come from separate reads, and the state may be replaced in
        // between, so each is checked alone and not against the other. These are EXPECTs because
        // an ASSERT would leave the function with the thread still joinable, which ends the
        // program.
        const auto info = workspace.currentPreset();
        EXPECT_TRUE (info.factoryIndex == 0 || info.factoryIndex == 9) << info.factoryIndex;
        const auto name = workspace.presetName();
        EXPECT_TRUE (name == "Clean Headroom" || name == "Low End Thump") << name;
        workspace.isModified();
    }
    stop = true;
    host.join();
}

// A full file system under the presets folder: the save fails, says so, and the old file stays.
// Runs in a child process with a private mount namespace, so the mount is nobody else's business.
TEST_F (WorkspacePresets, WriteFailureKeepsTheOldFile)
{
    // The variable marks the child run. The parent skips this block, starts the program again with
    // the variable set and judges the exit code.
    if (std::getenv ("GSTK_PRIVATE_MOUNTS") != nullptr)
    {
        ASSERT_TRUE (workspace.ensurePresetsFolder());
        const auto path = folder.getFullPathName().toStdString();
        // Code 77 tells the parent to skip. Exiting at once also avoids reporting a failure for a
        // system that merely forbids the mount.
        if (mount ("tmpfs", path.c_str(), "tmpfs", 0, "size=64k") != 0)
            std::_Exit (77);

        setPlain ("depth", 4.0f);
        ASSERT_TRUE (workspace.savePresetAs ("Old"));
        const auto old = readBytes (presetFile ("Old"));

        {
            std::ofstream fill (path + "/.fill", std::ios::binary);
            const std::string block (4096, '\0');
            // flush makes each block reach the file system at once; otherwise the stream's buffer
            // would hide the moment it is full. At most 16 such blocks fit into 64k.
            while (fill.write (block.data(), static_cast<std::streamsize> (block.size())) && fill.flush()) {}
        }

        setPlain ("depth", 8.0f);
        const int changes = workspace.changeCount;
        // Covers both ways to fail: replacing a file, which must keep its old bytes, and making a
        // new one, which must leave nothing behind.
        EXPECT_FALSE (workspace.savePresetAs ("Old"));
        EXPECT_FALSE (workspace.savePresetAs ("New"));
        EXPECT_EQ (readBytes (presetFile ("Old")), old);
        EXPECT_EQ (filesBelow (folder), (std::set<std::string> { path + "/.fill", path + "/Old.glowstack" }))
            << "the temporary files are gone";
        EXPECT_EQ (workspace.changeCount.load(), changes);
        EXPECT_EQ (workspace.userPresetNames(), juce::StringArray { "Old" });

        // Detaches the mount even if something still uses it, so that TearDown deletes the real
        // folder and not a mount point.
        umount2 (path.c_str(), MNT_DETACH);
        return;
    }

    const std::string self = "/proc/self/exe";
    const std::string filter = "--gtest_filter=WorkspacePresets.WriteFailureKeepsTheOldFile";
    std::vector<std::string> environment { "GSTK_PRIVATE_MOUNTS=1" };
    for (char** e = environ; *e != nullptr; ++e)
        environment.emplace_back (*e);
    std::vector<char*> envp;
    // Runs only after environment is complete: adding strings could move them and leave these
    // pointers dangling. execve also needs the closing null pointer.
    for (auto& e : environment)
        envp.push_back (e.data());
    envp.push_back (nullptr);
    char* argv[] { const_cast<char*> (self.c_str()), const_cast<char*> (filter.c_str()), nullptr };

    const pid_t child = fork();
    ASSERT_GE (child, 0);
    // The memory for the arguments was set up before fork, because another thread may have held
    // the allocator's lock at that moment. Making the mounts private recursively keeps the later
    // tmpfs from spreading to the parent's namespace; without the right to do so the child exits
    // with 77.
    if (child == 0)
    {
        // Only system calls between fork and exec: the parent has other threads.
        if (unshare (CLONE_NEWNS) != 0 || mount (nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            _exit (77);
        // Returns only on failure, so the next line is reached only if the program could not be
        // started.
        execve (self.c_str(), argv, envp.data());
        _exit (127);
    }

    int status = 0;
    ASSERT_EQ (waitpid (child, &status, 0), child);
    // A child killed by a signal has no exit code, so this has to hold before the code is read.
    ASSERT_TRUE (WIFEXITED (status));
    // Comes either from the child before it restarts the program or from the failed tmpfs mount
    // after it.
    if (WEXITSTATUS (status) == 77)
        GTEST_SKIP() << "no private mount namespace with a tmpfs here";
    EXPECT_EQ (WEXITSTATUS (status), 0) << "the save on a full file system failed its checks";
}

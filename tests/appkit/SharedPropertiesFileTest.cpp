/*
 * Checks a settings file that several processes can hold open at once. Each change must reach the
 * disk immediately, merged with what others have written since, instead of replacing the file with
 * one process's copy. The tests open one or more SharedPropertiesFile objects on the same path,
 * change or damage the file between calls, and compare the result with what a plain JUCE reader
 * finds on disk. They also cover files that cannot be read, moved aside or written, where values
 * must survive in memory until a later write succeeds.
 */
#include "appkit/SharedPropertiesFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

namespace
{

using quorvane::appkit::SharedPropertiesFile;

// A settings file in a fresh folder of the temporary home, opened the way the settings store
// opens it (XML, with an inter-process lock).
class SharedPropertiesFileTest : public testing::Test
{
protected:
    // A new name for each test keeps its files apart from those of other tests. The file below is
    // built from this member, so the folder must stay declared first.
    juce::File folder = juce::File ("~").getChildFile ("props-" + juce::Uuid().toString());
    juce::File file = folder.getChildFile ("Test.settings");
    juce::InterProcessLock lock { "Glowstack.test." + juce::Uuid().toString() };

    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
    void TearDown() override { folder.deleteRecursively(); }

    juce::PropertiesFile::Options options()
    {
        juce::PropertiesFile::Options o;
        o.applicationName = "Test";
        o.filenameSuffix = "settings";
        // Only a pointer is handed over, so a settings object must be closed before the fixture
        // and its lock go. Objects opened in one test share this lock.
        o.processLock = &lock;
        return o;
    }

    std::unique_ptr<SharedPropertiesFile> open (const juce::File& f)
    {
        return std::make_unique<SharedPropertiesFile> (f, options());
    }
    std::unique_ptr<SharedPropertiesFile> open() { return open (file); }

    // What is on disk now, read by plain JUCE.
    juce::StringPairArray disk (const juce::File& f)
    {
        // The reader takes no lock and is barred from saving, so looking at the file can neither
        // wait for a writer nor change what is checked.
        auto o = options();
        o.processLock = nullptr;
        o.doNotSave = true;
        juce::PropertiesFile plain (f, o);
        return plain.getAllProperties();
    }
    juce::StringPairArray disk() { return disk (file); }

    void writeDisk (std::initializer_list<std::pair<const char*, const char*>> values,
                    juce::PropertiesFile::StorageFormat format = juce::PropertiesFile::storeAsXML)
    {
        auto o = options();
        o.processLock = nullptr;
        // A negative delay turns off JUCE's automatic saving, so the values are written together
        // by the explicit save() below.
        o.millisecondsBeforeSaving = -1;
        o.storageFormat = format;
        juce::PropertiesFile plain (file, o);
        for (const auto& [key, value] : values)
            plain.setValue (key, value);
        ASSERT_TRUE (plain.save());
    }
};

// The fault: each process saving its whole in-memory copy writes over the other's changes.
TEST_F (SharedPropertiesFileTest, TwoWritersKeepEachOthersSetsAndRemovals)
{
    // Both objects load z and kept before any change, so each later holds a copy that the other
    // has made stale.
    writeDisk ({ { "z", "1" }, { "kept", "yes" } });
    auto a = open();
    auto b = open();

    a->setValue ("x", "from a");
    b->setValue ("y", "from b");
    // b still has z in memory, and must not bring it back when it closes.
    a->removeValue ("z");

    const auto onDisk = disk();
    EXPECT_EQ (onDisk["x"], "from a");
    EXPECT_EQ (onDisk["y"], "from b");
    EXPECT_EQ (onDisk["kept"], "yes");
    EXPECT_FALSE (onDisk.containsKey ("z"));

    // A local write also brings in what the other process wrote.
    EXPECT_EQ (a->getValue ("y"), "from b");

    // Closing either file must not write its stale copy over the other's keys.
    b.reset();
    a.reset();
    // The three left are x, y and kept.
    EXPECT_EQ (disk().size(), 3);
    EXPECT_FALSE (disk().containsKey ("z"));
}

TEST_F (SharedPropertiesFileTest, EveryChangeIsOnDiskAtOnceAndNeverLeftToJuceSave)
{
    auto settings = open();
    settings->setValue ("quality", "8x");
    EXPECT_EQ (disk()["quality"], "8x");
    settings->setValue ("animation", false);
    EXPECT_EQ (disk()["animation"], "0");
    settings->removeValue ("quality");
    EXPECT_FALSE (disk().containsKey ("quality"));

    // JUCE's own flag must stay clear, or its delayed save or its destructor would write the whole
    // in-memory copy over other processes' changes. The second check covers the changes this class
    // tracks itself.
    EXPECT_FALSE (settings->needsToBeSaved());
    EXPECT_FALSE (settings->hasPendingChanges());
}

TEST_F (SharedPropertiesFileTest, BinaryFileIsReadAndItsKeysKept)
{
    for (auto format : { juce::PropertiesFile::storeAsBinary, juce::PropertiesFile::storeAsCompressedBinary })
    {
        writeDisk ({ { "old", "value" } }, format);
        auto settings = open();
        EXPECT_EQ (settings->getValue ("old"), "value");
        // The first write after loading a binary file must carry its old keys along, although the
        // file was opened with options for XML.
        settings->setValue ("new", "1");
        EXPECT_EQ (disk()["old"], "value");
        EXPECT_EQ (disk()["new"], "1");
        settings.reset();
        // Without this, the plain file in writeDisk would load the first format's keys on the next
        // pass.
        file.deleteFile();
    }
}

TEST_F (SharedPropertiesFileTest, UnreadableFileIsMovedAsideBeforeTheFirstWrite)
{
    const struct Case
    {
        const char* name;
        const char* content;
    } cases[] {
        { "not xml", "this is not a settings file" },
        { "empty", "" },
        { "other xml", "<SOMETHING><VALUE name=\"quality\" val=\"8x\"/></SOMETHING>" },
        { "cut short", "<?xml version=\"1.0\"?>\n<PROPERTIES>\n  <VALUE name=\"quality\" val=" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The null line ending leaves the newlines of the last case as they are, so the file moved
        // aside can be compared with the same text.
        ASSERT_TRUE (file.replaceWithText (c.content, false, false, nullptr));

        auto settings = open();
        // The default must come back even for the row with another root tag, which holds 8x under
        // this very name.
        EXPECT_EQ (settings->getValue ("quality", "16x"), "16x");
        settings->setValue ("view", "spectrum");

        const auto aside = folder.getChildFile ("Test.settings.unreadable");
        ASSERT_TRUE (aside.existsAsFile());
        EXPECT_EQ (aside.loadFileAsString(), c.content);
        EXPECT_EQ (disk()["view"], "spectrum");
        // Nothing from the unreadable file may slip into the new one.
        EXPECT_EQ (disk().size(), 1);

        settings.reset();
        // An emptied folder frees the .unreadable name that the next case expects.
        folder.deleteRecursively();
        folder.createDirectory();
    }
}

// The file is damaged under a process that has set values; its next change must not write only
// itself over what was lost.
TEST_F (SharedPropertiesFileTest, ValuesSetBeforeTheFileWasDamagedAreWrittenAgain)
{
    const struct Case
    {
        const char* name;
        void (*damage) (const juce::File&);
        // False only for the deleted file, which leaves nothing to move; an emptied file is still
        // kept.
        bool keptAside;
    } cases[] {
        { "cut in the middle",
          [] (const juce::File& f) { std::filesystem::resize_file (f.getFullPathName().toStdString(), (std::uintmax_t) f.getSize() / 2); },
          true },
        // Quotes break the markup; bytes that leave it well-formed would read as values another
        // process wrote.
        { "bytes overwritten inside",
          [] (const juce::File& f) {
              juce::MemoryBlock bytes;
              ASSERT_TRUE (f.loadFileAsData (bytes));
              // Damages 24 bytes from one third of the way in, leaving the start and the length of
              // the file as they were.
              for (size_t i = bytes.getSize() / 3; i < bytes.getSize() / 3 + 24; ++i)
                  bytes[i] = '"';
              ASSERT_TRUE (f.replaceWithData (bytes.getData(), bytes.getSize()));
          },
          true },
        { "emptied", [] (const juce::File& f) { ASSERT_TRUE (f.replaceWithText ("")); }, true },
        { "deleted", [] (const juce::File& f) { ASSERT_TRUE (f.deleteFile()); }, false },
        { "random bytes",
          [] (const juce::File& f) {
              // The fixed seed gives the same bytes on each run.
              juce::Random random (29);
              juce::MemoryBlock bytes ((size_t) f.getSize());
              random.fillBitsRandomly (bytes.getData(), bytes.getSize());
              ASSERT_TRUE (f.replaceWithData (bytes.getData(), bytes.getSize()));
          },
          true },
        { "another root tag",
          [] (const juce::File& f) { ASSERT_TRUE (f.replaceWithText (f.loadFileAsString().replace ("PROPERTIES", "SETTINGS"))); },
          true },
    };

    // A reload between the damage and the next change (a new instance's release check does one)
    // must not drop the values either.
    for (const bool reloadFirst : { false, true })
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.name) + (reloadFirst ? ", reloaded" : ""));
        auto settings = open();
        for (int i = 1; i <= 5; ++i)
        {
            settings->setValue ("key" + juce::String (i), "value " + juce::String (i));
            settings->saveIfNeeded();
        }
        // Makes sure that all five values were on disk before the damage, so none of them is
        // merely waiting to be written.
        ASSERT_EQ (disk().size(), 5);

        c.damage (file);
        // Taken after the damage and before the next change, to compare with the file moved aside.
        // For the deleted file the block stays empty and is not used.
        juce::MemoryBlock damaged;
        file.loadFileAsData (damaged);
        if (reloadFirst)
            settings->reloadFromDisk();

        // One new key must trigger a write of all six: the other five can now come only from
        // memory.
        settings->setValue ("key6", "value 6");
        settings->saveIfNeeded();

        const auto onDisk = disk();
        EXPECT_EQ (onDisk.size(), 6);
        for (int i = 1; i <= 6; ++i)
            EXPECT_EQ (onDisk["key" + juce::String (i)], "value " + juce::String (i)) << i;

        const auto aside = folder.getChildFile ("Test.settings.unreadable");
        EXPECT_EQ (aside.existsAsFile(), c.keptAside);
        if (c.keptAside)
        {
            juce::MemoryBlock kept;
            ASSERT_TRUE (aside.loadFileAsData (kept));
            EXPECT_EQ (kept, damaged);
        }

        settings.reset();
        folder.deleteRecursively();
        folder.createDirectory();
    }
}

TEST_F (SharedPropertiesFileTest, SecondUnreadableFileTakesAFreeName)
{
    const auto first = folder.getChildFile ("Test.settings.unreadable");
    ASSERT_TRUE (first.replaceWithText ("older"));
    ASSERT_TRUE (file.replaceWithText ("newer"));

    // The temporary object is closed at the end of this statement, so the folder below is seen
    // after both the write and the close.
    open()->setValue ("a", "1");

    EXPECT_EQ (first.loadFileAsString(), "older");
    const auto all = folder.findChildFiles (juce::File::findFiles, false, "*.unreadable");
    ASSERT_EQ (all.size(), 2);
    // The name given to the second file is left open; it only has to end in .unreadable and leave
    // the older file alone.
    for (const auto& f : all)
    {
        if (f != first)
        {
            EXPECT_EQ (f.loadFileAsString(), "newer");
        }
    }
}

// When the unreadable file cannot be moved aside, nothing is written over it and the value stays
// in memory.
TEST_F (SharedPropertiesFileTest, UnreadableFileThatCannotBeMovedIsNeverOverwritten)
{
    // Stands in for a move that the system refuses, by overriding the step that would rename the
    // file.
    struct Unmovable : SharedPropertiesFile
    {
        using SharedPropertiesFile::SharedPropertiesFile;
        bool moveAside (const juce::File&, const juce::File&) const override { return false; }
    };

    ASSERT_TRUE (file.replaceWithText ("damaged"));
    auto settings = std::make_unique<Unmovable> (file, options());
    settings->setValue ("view", "spectrum");
    settings->setValue ("quality", "8x");

    EXPECT_EQ (file.loadFileAsString(), "damaged");
    EXPECT_EQ (settings->getValue ("view"), "spectrum");
    // The values can be read back but are still marked as unwritten, so the refusal is not
    // mistaken for a save.
    EXPECT_TRUE (settings->hasPendingChanges());
    // Just the damaged file: no copy and no leftover of an attempted write beside it.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 1);
}

// A write that fails (here the folder cannot be made, a file is in its place) is tried again.
TEST_F (SharedPropertiesFileTest, FailedWriteIsRetried)
{
    const struct Case
    {
        const char* name;
        bool byNextChange; // else by the destructor
    } cases[] { { "at the next change", true }, { "when closed", false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A plain file takes the name of the parent folder, so the folder cannot be created and
        // the write fails on any platform.
        const auto blocked = folder.getChildFile ("blocked");
        ASSERT_TRUE (blocked.replaceWithText ("a file where the folder should be"));
        const auto target = blocked.getChildFile ("Test.settings");

        auto settings = open (target);
        settings->setValue ("first", "1");
        EXPECT_TRUE (settings->hasPendingChanges());
        EXPECT_FALSE (target.exists());

        // With the obstacle gone, either the next change or the closing below must create the
        // folder and write the value that failed.
        ASSERT_TRUE (blocked.deleteFile());
        if (c.byNextChange)
            settings->setValue ("second", "2");
        settings.reset();

        EXPECT_EQ (disk (target)["first"], "1");
        // The second key exists only in the case that set it; the first must be there in both.
        EXPECT_EQ (disk (target).containsKey ("second"), c.byNextChange);
        // By now this is a folder holding the settings file, and the next case needs a plain file
        // in its place.
        blocked.deleteRecursively();
    }
}

// JUCE's reload() only adds and overwrites keys; a reload must also take another process's
// removals and become the base of the next merge.
TEST_F (SharedPropertiesFileTest, ReloadFromDiskTakesOtherProcessesRemovalsAndChanges)
{
    writeDisk ({ { "updateLastSeenLatest", "v9" }, { "quality", "8x" } });
    auto a = open();
    auto b = open();

    // a loaded both keys before this, so its memory is out of date until it reloads.
    b->removeValue ("updateLastSeenLatest");
    b->setValue ("quality", "32x");

    ASSERT_TRUE (a->reloadFromDisk());
    EXPECT_FALSE (a->containsKey ("updateLastSeenLatest"));
    EXPECT_EQ (a->getValue ("quality"), "32x");

    // If the reload had not replaced the base of the merge, this write could restore the removed
    // key or the old quality.
    a->setValue ("view", "amp");
    EXPECT_FALSE (disk().containsKey ("updateLastSeenLatest"));
    EXPECT_EQ (disk()["quality"], "32x");
}

TEST_F (SharedPropertiesFileTest, ReloadKeepsChangesNotWrittenYet)
{
    const auto blocked = folder.getChildFile ("blocked");
    ASSERT_TRUE (blocked.replaceWithText ("x"));
    auto settings = open (blocked.getChildFile ("Test.settings"));
    settings->setValue ("unwritten", "1");

    // The reload succeeds although there is no settings file at this path, and must not take that
    // as a removal of the unwritten key.
    EXPECT_TRUE (settings->reloadFromDisk());
    EXPECT_EQ (settings->getValue ("unwritten"), "1");
    EXPECT_TRUE (settings->hasPendingChanges());
}

} // namespace

#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace quorvane::appkit
{

// A properties file that several processes share. Every change is merged into what is on disk
// under the inter-process lock instead of writing the whole file over another process's keys.
//
// JUCE's own whole-file saves (its timer, saveIfNeeded(), its destructor) never run, because
// propertyChanged() does the merge-write itself and never marks the base class as needing a save.
// A merge-write that fails is remembered and tried again at the next change, by
// writePendingChanges() and by the destructor.
class SharedPropertiesFile : public juce::PropertiesFile
{
public:
    SharedPropertiesFile (const juce::File& fileToOpen, const Options& fileOptions);
    ~SharedPropertiesFile() override;

    // Reads the file from disk again and makes what it holds the base of later merges. Use this,
    // never juce::PropertiesFile::reload(), which only adds and overwrites keys in memory.
    // Changes that could not be written yet are kept on top of what was read; a missing file keeps
    // all of memory, to be written again.
    bool reloadFromDisk();

    // Tries again to write changes whose merge-write failed. True when nothing is left unwritten.
    bool writePendingChanges();

    bool hasPendingChanges() const;

protected:
    void propertyChanged() override;

    // Moves an unreadable settings file to the free name next to it; false when it cannot.
    virtual bool moveAside (const juce::File& unreadable, const juce::File& aside) const;

private:
    struct Changes
    {
        juce::StringPairArray set;
        juce::StringArray removed;
    };

    enum class DiskRead { missing, read, unreadable };

    Changes changesSinceSnapshot() const;
    void applyChanges (const Changes& changes, juce::StringPairArray& into) const;
    DiskRead readDisk (juce::StringPairArray& into) const;
    bool readBinary (juce::InputStream& input, juce::StringPairArray& into) const;
    bool writeDisk (const juce::StringPairArray& values) const;
    bool moveUnreadableFileAside() const;
    bool mergeWithDisk();

    const juce::File settingsFile;
    const Options settingsOptions;

    // What the file held after the last read or merge-write; memory minus this is what this
    // process changed. Guarded by the property set's lock, like the values themselves.
    juce::StringPairArray snapshot;
    bool unwrittenChanges = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SharedPropertiesFile)
};

} // namespace quorvane::appkit

#include "appkit/SharedPropertiesFile.h"

#include <memory>
#include <mutex>

namespace quorvane::appkit
{
namespace
{
// The tags and magic numbers of JUCE's properties file formats, which this class reads and writes.
constexpr const char* fileTag = "PROPERTIES";
constexpr const char* valueTag = "VALUE";
constexpr const char* nameAttribute = "name";
constexpr const char* valueAttribute = "val";
const int binaryMagic = (int) juce::ByteOrder::makeInt ('P', 'R', 'O', 'P');
const int compressedMagic = (int) juce::ByteOrder::makeInt ('C', 'P', 'R', 'P');

// JUCE's inter-process lock is re-entrant within one process, so it does not keep two files of
// one process (an old store still closing, a new one opening) from merging at the same time.
std::mutex& inProcessFileMutex()
{
    static std::mutex mutex;
    return mutex;
}

using ProcessLock = std::unique_ptr<juce::InterProcessLock::ScopedLockType>;

// Null when the options name no lock; check isLocked() otherwise.
ProcessLock takeProcessLock (const juce::PropertiesFile::Options& options)
{
    if (options.processLock == nullptr)
        return nullptr;
    return std::make_unique<juce::InterProcessLock::ScopedLockType> (*options.processLock);
}

bool lockFailed (const ProcessLock& lock)
{
    return lock != nullptr && ! lock->isLocked();
}
} // namespace

SharedPropertiesFile::SharedPropertiesFile (const juce::File& fileToOpen, const Options& fileOptions)
    : juce::PropertiesFile (fileToOpen, fileOptions),
      settingsFile (fileToOpen),
      settingsOptions (fileOptions),
      snapshot (fileOptions.ignoreCaseOfKeyNames)
{
    // The base class has just read the file (or found it missing, unreadable or locked: then
    // memory is empty, and the first merge-write reads the disk again under the lock).
    const juce::ScopedLock sl (getLock());
    snapshot = getAllProperties();
}

SharedPropertiesFile::~SharedPropertiesFile()
{
    writePendingChanges();
}

bool SharedPropertiesFile::reloadFromDisk()
{
    const juce::ScopedLock sl (getLock());
    const std::lock_guard<std::mutex> inProcess (inProcessFileMutex());
    const auto processLock = takeProcessLock (settingsOptions);
    if (lockFailed (processLock))
        return false;

    juce::StringPairArray disk (settingsOptions.ignoreCaseOfKeyNames);
    const auto read = readDisk (disk);
    if (read == DiskRead::unreadable)
        return false;

    // A file that went away takes none of this process's values with it: memory stays, and all of
    // it counts as unwritten, so the next write puts every value back.
    if (read == DiskRead::missing)
    {
        snapshot.clear();
        unwrittenChanges = getAllProperties().size() > 0;
        return true;
    }

    auto memory = disk;
    applyChanges (changesSinceSnapshot(), memory);
    getAllProperties() = memory;
    snapshot = disk;
    return true;
}

bool SharedPropertiesFile::writePendingChanges()
{
    const juce::ScopedLock sl (getLock());
    return ! unwrittenChanges || mergeWithDisk();
}

bool SharedPropertiesFile::hasPendingChanges() const
{
    const juce::ScopedLock sl (getLock());
    return unwrittenChanges;
}

// JUCE calls this from setValue() and removeValue() (under the property set's lock) whenever a
// value really changed. The base version is not called: it would schedule a whole-file save.
void SharedPropertiesFile::propertyChanged()
{
    const juce::ScopedLock sl (getLock());
    unwrittenChanges = true;
    mergeWithDisk();
    sendChangeMessage();
}

SharedPropertiesFile::Changes SharedPropertiesFile::changesSinceSnapshot() const
{
    const auto ignoreCase = settingsOptions.ignoreCaseOfKeyNames;
    const auto& memory = const_cast<SharedPropertiesFile*> (this)->getAllProperties();
    Changes changes;

    for (int i = 0; i < memory.size(); ++i)
    {
        const auto& key = memory.getAllKeys()[i];
        const auto& value = memory.getAllValues()[i];
        const auto before = snapshot.getAllKeys().indexOf (key, ignoreCase);
        if (before < 0 || snapshot.getAllValues()[before] != value)
            changes.set.set (key, value);
    }

    for (const auto& key : snapshot.getAllKeys())
        if (! memory.containsKey (key))
            changes.removed.add (key);

    return changes;
}

void SharedPropertiesFile::applyChanges (const Changes& changes, juce::StringPairArray& into) const
{
    for (const auto& key : changes.removed)
        into.remove (juce::StringRef (key));
    for (int i = 0; i < changes.set.size(); ++i)
        into.set (changes.set.getAllKeys()[i], changes.set.getAllValues()[i]);
}

SharedPropertiesFile::DiskRead SharedPropertiesFile::readDisk (juce::StringPairArray& into) const
{
    if (! settingsFile.exists())
        return DiskRead::missing;
    if (settingsFile.isDirectory())
        return DiskRead::unreadable;

    {
        juce::FileInputStream stream (settingsFile);
        if (! stream.openedOk())
            return DiskRead::unreadable;

        const auto magic = stream.readInt();
        if (magic == compressedMagic)
        {
            juce::SubregionStream compressed (&stream, 4, -1, false);
            juce::GZIPDecompressorInputStream gzip (compressed);
            return readBinary (gzip, into) ? DiskRead::read : DiskRead::unreadable;
        }
        if (magic == binaryMagic)
            return readBinary (stream, into) ? DiskRead::read : DiskRead::unreadable;
    }

    const auto document = juce::parseXMLIfTagMatches (settingsFile, fileTag);
    if (document == nullptr)
        return DiskRead::unreadable;

    for (auto* element : document->getChildWithTagNameIterator (valueTag))
    {
        const auto name = element->getStringAttribute (nameAttribute);
        if (name.isEmpty())
            continue;

        // A value that is itself XML is stored as a child element, as JUCE writes it.
        const auto* child = element->getFirstChildElement();
        into.set (name, child != nullptr ? child->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
                                         : element->getStringAttribute (valueAttribute));
    }
    return DiskRead::read;
}

bool SharedPropertiesFile::readBinary (juce::InputStream& input, juce::StringPairArray& into) const
{
    juce::BufferedInputStream in (input, 2048);
    auto count = in.readInt();

    while (--count >= 0 && ! in.isExhausted())
    {
        const auto key = in.readString();
        const auto value = in.readString();
        if (key.isNotEmpty())
            into.set (key, value);
    }
    return true;
}

// Always writes JUCE's XML form; both forms are read.
bool SharedPropertiesFile::writeDisk (const juce::StringPairArray& values) const
{
    if (settingsFile == juce::File() || settingsFile.isDirectory()
        || ! settingsFile.getParentDirectory().createDirectory())
        return false;

    juce::XmlElement document (fileTag);
    for (int i = 0; i < values.size(); ++i)
    {
        auto* element = document.createNewChildElement (valueTag);
        element->setAttribute (nameAttribute, values.getAllKeys()[i]);

        if (auto xml = juce::parseXML (values.getAllValues()[i]))
            element->addChildElement (xml.release());
        else
            element->setAttribute (valueAttribute, values.getAllValues()[i]);
    }
    return document.writeTo (settingsFile, {});
}

// A file that is there but parses as neither format is kept under a new name next to it, so that
// the next write does not destroy what may be the user's only copy.
bool SharedPropertiesFile::moveUnreadableFileAside() const
{
    if (settingsFile.isDirectory())
        return false;
    const auto aside = settingsFile.getSiblingFile (settingsFile.getFileName() + ".unreadable").getNonexistentSibling();
    return moveAside (settingsFile, aside);
}

bool SharedPropertiesFile::moveAside (const juce::File& unreadable, const juce::File& aside) const
{
    return unreadable.moveFileTo (aside);
}

// Called with the property set's lock held. Takes what this process changed since the last
// snapshot, applies it to what is on disk now, writes that, and adopts it as memory and snapshot,
// so values that other processes wrote become visible here too. A missing or unreadable file has
// nothing to merge with: then all of memory is written.
bool SharedPropertiesFile::mergeWithDisk()
{
    if (settingsOptions.doNotSave)
    {
        unwrittenChanges = false;
        return true;
    }

    const std::lock_guard<std::mutex> inProcess (inProcessFileMutex());
    const auto processLock = takeProcessLock (settingsOptions);
    if (lockFailed (processLock))
        return false;

    juce::StringPairArray merged (settingsOptions.ignoreCaseOfKeyNames);
    const auto read = readDisk (merged);
    if (read == DiskRead::unreadable && ! moveUnreadableFileAside())
        return false;

    // With nothing on disk to merge with, every value this process holds is written, not only its
    // latest changes, so none that it set before the file was lost goes with it.
    if (read == DiskRead::read)
        applyChanges (changesSinceSnapshot(), merged);
    else
        merged = getAllProperties();

    if (! writeDisk (merged))
        return false;

    getAllProperties() = merged;
    snapshot = merged;
    unwrittenChanges = false;
    return true;
}

} // namespace quorvane::appkit

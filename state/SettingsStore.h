#pragma once

#include "appkit/SharedPropertiesFile.h"

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace gstk::prefs
{

// The per-user settings file, open once per process and shared by every plug-in instance in it.
// Every write is setValue()/removeValue() followed by saveIfNeeded(); the file merges each change
// into what is on disk at once, under the inter-process lock, so hosts running at the same time
// keep each other's keys.
class Store
{
public:
    Store();
    ~Store();

    Store (const Store&) = delete;
    Store& operator= (const Store&) = delete;

    // Declared first so that the file, which uses it, goes first.
    std::unique_ptr<juce::InterProcessLock> lock;
    // Test for null before use; null means no settings (reads give defaults, writes are skipped).
    std::unique_ptr<quorvane::appkit::SharedPropertiesFile> file;
};

// The process-wide store: the live one while any holder keeps it, else a new one read from disk.
// Callable from any thread; never empty.
std::shared_ptr<Store> sharedStore();

// Kestrune/Glowstack/Glowstack.settings in the user's application-data folder.
juce::File settingsFile();

// The name of the inter-process lock. Per user: on Linux JUCE keeps the lock file in a folder all
// users share, and a second user who cannot open the first user's lock file locks nothing at all.
juce::String lockName();

juce::PropertiesFile::Options settingsOptions();

} // namespace gstk::prefs

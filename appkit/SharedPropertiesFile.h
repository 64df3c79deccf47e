#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace quorvane::appkit
{

// A properties file that several processes share. Every change is merged into what is on disk
// under the inter-process lock instead of writing the whole file over another process's keys.
class SharedPropertiesFile : public juce::PropertiesFile
{
public:
    SharedPropertiesFile (const juce::File& file, const Options& options);
    ~SharedPropertiesFile() override;

    // Reads the file from disk again and makes what it holds the base of later merges. Use this,
    // never juce::PropertiesFile::reload(), which only adds and overwrites keys in memory.
    bool reloadFromDisk();
};

} // namespace quorvane::appkit

#pragma once

// A release checker over an in-memory settings file, for widgets that ask whether a newer release
// is known. No request is ever made.
#include "appkit/UpdateChecker.h"

#include <memory>

namespace gstk::test
{

struct MemoryChecker
{
    // A file of its own that is never written, so that no test sees another's release.
    std::unique_ptr<juce::PropertiesFile> settings = std::make_unique<juce::PropertiesFile> (
        juce::File::getSpecialLocation (juce::File::userHomeDirectory).getNonexistentChildFile ("widgets", ".settings"),
        juce::PropertiesFile::Options());
    quorvane::appkit::UpdateChecker checker;

    explicit MemoryChecker (const juce::String& version = "v0.5.5") : checker (config (version)) {}
    ~MemoryChecker() { settings->setNeedsToBeSaved (false); }

    quorvane::appkit::UpdateChecker::Config config (const juce::String& version)
    {
        quorvane::appkit::UpdateChecker::Config c;
        c.productName = "Glowstack";
        c.currentVersion = version;
        c.settingsProvider = [this] { return settings.get(); };
        c.lastSeenKey = "updateLastSeenLatest";
        c.lastCheckKey = "updateLastCheckEpoch";
        c.autoCheckKey = "updateAutoCheck";
        c.apiBase = "https://kestrune.example";
        return c;
    }

    // Records, or forgets, a newer release as the checker would after a check.
    void newerRelease (bool known)
    {
        if (known)
            settings->setValue ("updateLastSeenLatest", "v0.9.0");
        else
            settings->removeValue ("updateLastSeenLatest");
    }
};

} // namespace gstk::test

/*
 * Runs an update checker against a real JUCE properties file and scripted replies, and turns the
 * message loop until the checker's callback has arrived. SetUp deletes the file before opening it,
 * so stored keys never pass from one test to the next. The checker reaches the live settings
 * object through a lambda in the config, while onDisk() opens a second object on the same file and
 * so sees only what has really been written.
 */
#pragma once

#include "appkit/UpdateChecker.h"
#include "tests/appkit/ScriptedRequest.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace gstk::test
{

// A checker over a real properties file in the temporary home, with scripted replies.
class CheckerFixture : public testing::Test
{
protected:
    using UpdateChecker = quorvane::appkit::UpdateChecker;

    static constexpr const char* productPage = "https://kestrune.example/audio-tools/glowstack";

    std::shared_ptr<RequestLog> log = std::make_shared<RequestLog>();
    std::unique_ptr<juce::PropertiesFile> settings;

    void SetUp() override
    {
        settingsFile().deleteFile();
        settings = openSettings();
    }

    static juce::File settingsFile()
    {
        return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("checker.settings");
    }

    static std::unique_ptr<juce::PropertiesFile> openSettings()
    {
        juce::PropertiesFile::Options options;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        // JUCE writes a changed value only after this delay unless the file is saved explicitly,
        // so a key that onDisk() finds sooner was saved on purpose.
        options.millisecondsBeforeSaving = 3000;
        return std::make_unique<juce::PropertiesFile> (settingsFile(), options);
    }

    // What another reader would find on disk right now.
    static juce::String onDisk (const char* key)
    {
        // The fallback text tells a missing key from one stored with an empty value.
        return openSettings()->getValue (key, "<absent>");
    }

    UpdateChecker::Config config()
    {
        UpdateChecker::Config c;
        c.productName = "Glowstack";
        c.currentVersion = "v0.5.5";
        // The pointer is fetched at each call, so the checker sees whatever settings holds at that
        // moment, null included. The lambda captures this, so the fixture must still exist
        // whenever it is called.
        c.settingsProvider = [this] { return settings.get(); };
        c.lastSeenKey = "updateLastSeenLatest";
        c.lastCheckKey = "updateLastCheckEpoch";
        c.autoCheckKey = "updateAutoCheck";
        c.intervalMs = 86400000;
        c.timeoutMs = 5000;
        c.productId = "glowstack";
        c.apiBase = "https://kestrune.example";
        c.productPage = productPage;
        return c;
    }

    std::unique_ptr<UpdateChecker> makeChecker (ReplyScript script, UpdateChecker::Config c)
    {
        return std::make_unique<UpdateChecker> (std::move (c), ScriptedRequest::factory (std::move (script), log));
    }

    std::unique_ptr<UpdateChecker> makeChecker (ReplyScript script = {})
    {
        return makeChecker (std::move (script), config());
    }

    // Runs the message loop until the predicate holds or the time is up.
    template <typename Predicate>
    static bool pumpUntil (Predicate done, int timeoutMs = 10000)
    {
        const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);
        // The predicate is tested before the clock: if it already holds, the result is true
        // without running the loop, even with a timeout of 0.
        while (! done())
        {
            if (juce::Time::getMillisecondCounter() >= end)
                return false;
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        }
        return true;
    }

    static void pumpFor (int ms)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
    }

    // One check through the message loop; empty when no result arrived in time.
    static std::optional<UpdateChecker::Result> checkOnce (UpdateChecker& checker)
    {
        std::optional<UpdateChecker::Result> got;
        checker.check ([&got] (UpdateChecker::Result r) { got = r; });
        if (! pumpUntil ([&] { return got.has_value(); }))
            return std::nullopt;
        return got;
    }
};

} // namespace gstk::test

#include "state/SettingsKeys.h"
#include "state/SettingsStore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include <unistd.h>

namespace
{

namespace keys = gstk::prefs::keys;

// Each test starts without a settings folder and without a live store.
class SettingsStore : public testing::Test
{
protected:
    void SetUp() override { gstk::prefs::settingsFile().getParentDirectory().deleteRecursively(); }
    void TearDown() override { gstk::prefs::settingsFile().getParentDirectory().deleteRecursively(); }

    static juce::StringPairArray disk()
    {
        auto options = gstk::prefs::settingsOptions();
        options.doNotSave = true;
        juce::PropertiesFile plain (gstk::prefs::settingsFile(), options);
        return plain.getAllProperties();
    }
};

TEST_F (SettingsStore, FileLivesUnderMakerAndProductInTheUsersApplicationData)
{
    const auto expected = juce::File ("~").getChildFile (".config/Kestrune/Glowstack/Glowstack.settings");
    EXPECT_EQ (gstk::prefs::settingsFile().getFullPathName(), expected.getFullPathName());
    EXPECT_EQ (gstk::prefs::sharedStore()->file->getFile(), expected);
}

TEST_F (SettingsStore, EveryKeyReadsItsDefaultWithoutAFileAndReadsCreateNothing)
{
    auto store = gstk::prefs::sharedStore();
    ASSERT_NE (store->file, nullptr);
    auto& file = *store->file;

    const struct TextCase { const char* key; const char* fallback; } texts[] {
        { keys::quality, keys::defaultQuality },
        { keys::view, keys::defaultView },
        { keys::updateLastCheckEpoch, keys::defaultUpdateLastCheckEpoch },
        { keys::updateLastSeenLatest, keys::defaultUpdateLastSeenLatest },
    };
    for (const auto& c : texts)
        EXPECT_EQ (file.getValue (c.key, c.fallback), c.fallback) << c.key;

    const struct BoolCase { const char* key; bool fallback; } flags[] {
        { keys::animation, keys::defaultAnimation },
        { keys::responseLine, keys::defaultResponseLine },
        { keys::fullScreen, keys::defaultFullScreen },
        { keys::updateAutoCheck, keys::defaultUpdateAutoCheck },
    };
    for (const auto& c : flags)
    {
        EXPECT_EQ (file.getBoolValue (c.key, c.fallback), c.fallback) << c.key;
        EXPECT_FALSE (file.containsKey (c.key)) << c.key;
    }
    EXPECT_EQ (file.getIntValue (keys::windowHeight, keys::defaultWindowHeight), keys::defaultWindowHeight);

    EXPECT_EQ (std::string (keys::defaultQuality), "16x");
    EXPECT_EQ (std::string (keys::defaultUpdateLastCheckEpoch), "0");
    EXPECT_FALSE (gstk::prefs::settingsFile().exists());
}

TEST_F (SettingsStore, AWriteIsOnDiskAtOnceAndAFreshStoreReadsItBack)
{
    {
        auto store = gstk::prefs::sharedStore();
        store->file->setValue (keys::quality, "8x");
        store->file->saveIfNeeded();
        store->file->setValue (keys::windowHeight, 900);
        store->file->saveIfNeeded();

        EXPECT_EQ (disk()[keys::quality], "8x");
        EXPECT_EQ (disk()[keys::windowHeight], "900");
    }
    auto fresh = gstk::prefs::sharedStore();
    EXPECT_EQ (fresh->file->getValue (keys::quality), "8x");
    EXPECT_EQ (fresh->file->getIntValue (keys::windowHeight), 900);
}

TEST_F (SettingsStore, RacingThreadsShareOneStoreAndTheLastHolderLetsItGo)
{
    constexpr int threadCount = 8;
    std::vector<std::shared_ptr<gstk::prefs::Store>> got (threadCount);
    std::atomic<int> ready { 0 };
    std::vector<std::thread> threads;
    for (int i = 0; i < threadCount; ++i)
        threads.emplace_back ([&, i]
        {
            ++ready;
            while (ready.load() < threadCount)
                std::this_thread::yield();
            got[static_cast<size_t> (i)] = gstk::prefs::sharedStore();
        });
    for (auto& t : threads)
        t.join();

    for (const auto& store : got)
        EXPECT_EQ (store, got.front());

    std::weak_ptr<gstk::prefs::Store> first = got.front();
    got.clear();
    EXPECT_TRUE (first.expired());

    // Written by another process while no store was open: only a fresh store sees it.
    {
        juce::PropertiesFile other (gstk::prefs::settingsFile(), gstk::prefs::settingsOptions());
        other.setValue (keys::view, "spectrum");
        ASSERT_TRUE (other.save());
    }
    EXPECT_EQ (gstk::prefs::sharedStore()->file->getValue (keys::view), "spectrum");
}

// Holders come and go on several threads while values are written: every holder sees a live,
// complete store, and every write reaches the disk.
TEST_F (SettingsStore, StoresComingAndGoingOnManyThreads)
{
    constexpr int threadCount = 6;
    constexpr int rounds = 40;
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t)
        threads.emplace_back ([t]
        {
            for (int round = 0; round < rounds; ++round)
            {
                auto store = gstk::prefs::sharedStore();
                ASSERT_NE (store->file, nullptr);
                store->file->setValue ("thread" + juce::String (t), round);
                store->file->saveIfNeeded();
            }
        });
    for (auto& t : threads)
        t.join();

    const auto onDisk = disk();
    for (int t = 0; t < threadCount; ++t)
        EXPECT_EQ (onDisk["thread" + juce::String (t)], juce::String (rounds - 1)) << t;
}

TEST_F (SettingsStore, UnreadableFileIsKeptAsideAndEveryKeyReadsItsDefault)
{
    const auto file = gstk::prefs::settingsFile();
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (file.replaceWithText ("<PROPERTIES><VALUE name=\"quality\" val=\"8x\""));

    auto store = gstk::prefs::sharedStore();
    EXPECT_EQ (store->file->getValue (keys::quality, keys::defaultQuality), "16x");
    EXPECT_EQ (store->file->getAllProperties().size(), 0);

    store->file->setValue (keys::view, "spectrum");
    const auto aside = file.getSiblingFile ("Glowstack.settings.unreadable");
    EXPECT_TRUE (aside.loadFileAsString().startsWith ("<PROPERTIES>"));
    EXPECT_EQ (disk()[keys::view], "spectrum");
}

TEST_F (SettingsStore, LockNameIsPerUser)
{
    const auto name = gstk::prefs::lockName();
    EXPECT_TRUE (name.startsWith ("Glowstack.settings"));
    EXPECT_EQ (name, "Glowstack.settings." + juce::String (static_cast<juce::int64> (getuid())));
}

} // namespace

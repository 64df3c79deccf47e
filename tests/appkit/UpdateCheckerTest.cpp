/*
 * Tests the update checker against scripted replies instead of a network, with a settings file
 * supplied by the fixture. A check makes its request on a worker thread, and the result then waits
 * for the message loop, which runs the callback. Tests therefore pump that loop to receive a
 * result, or hold it back to catch the moment in between. The shared log counts requests made and
 * cancelled, and onDisk reads what was really saved rather than the copy in memory.
 */
#include "appkit/SharedPropertiesFile.h"
#include "tests/appkit/CheckerFixture.h"

#include <limits>
#include <string>
#include <vector>

namespace
{

using gstk::test::ReplyScript;
using quorvane::appkit::UpdateChecker;

// 24 x 60 x 60 x 1000 milliseconds, the interval between automatic checks.
constexpr std::int64_t day = 86400000;

// The version is pasted into the JSON without escaping, so it must hold no quotes or backslashes.
ReplyScript replyWith (const char* latest)
{
    ReplyScript s;
    s.body = std::string (R"({"schema":1,"latest":")") + latest + R"(","outdated":true})";
    return s;
}

class Checker : public gstk::test::CheckerFixture {};

TEST_F (Checker, TimeoutIsClampedAndTheThreadNamed)
{
    struct Case
    {
        int given, used;
    };
    // The timeout is held between 1000 and 30000 ms: 999 is raised to 1000, 60000 lowered to
    // 30000, and values in between stay.
    for (const auto& c : std::vector<Case> { { 0, 1000 }, { -5, 1000 }, { 999, 1000 }, { 5000, 5000 }, { 30000, 30000 }, { 60000, 30000 } })
    {
        auto cfg = config();
        cfg.timeoutMs = c.given;
        EXPECT_EQ (makeChecker ({}, std::move (cfg))->config.timeoutMs, c.used) << c.given;
    }

    juce::String threadName;
    // The request is made on the checker's thread; the factory sees which one that is.
    auto cfg = config();
    auto named = std::make_unique<UpdateChecker> (std::move (cfg), [&threadName, this] (const UpdateChecker::RequestSpec& requestSpec) {
        threadName = juce::Thread::getCurrentThread()->getThreadName();
        return gstk::test::ScriptedRequest::factory (replyWith ("0.5.6"), log) (requestSpec);
    });
    // The name is written on the worker thread, so it may be read only once the check has reported
    // back.
    ASSERT_TRUE (checkOnce (*named).has_value());
    EXPECT_EQ (threadName, "Glowstack UpdateChecker");
}

TEST_F (Checker, TheRequestAsksForThisProductAndVersion)
{
    auto checker = makeChecker (replyWith ("0.5.6"));
    ASSERT_TRUE (checkOnce (*checker).has_value());

    ASSERT_EQ (log->specs.size(), 1u);
    const auto& requestSpec = log->specs.front();
    // Passing true includes the query parameters in the text.
    EXPECT_EQ (requestSpec.url.toString (true), "https://kestrune.example/api/latest?product=glowstack&v=0.5.5");
    EXPECT_EQ (requestSpec.extraHeaders, "User-Agent: Glowstack-UpdateChecker\r\nAccept: application/json\r\n");
    EXPECT_EQ (requestSpec.timeoutMs, 5000);
    EXPECT_EQ (requestSpec.maximumRedirects, 3);
}

TEST_F (Checker, NoRequestForAnUnacceptableProductIdOrServer)
{
    struct Case
    {
        std::string productId;
        const char* apiBase;
    };
    // The ids fail for being empty, starting with a hyphen, or holding a capital, a space or an
    // "&"; one is a character too long. The servers fail for plain http, a path, a port, or being
    // empty.
    const std::vector<Case> cases {
        { "", "https://kestrune.example" },
        { "-glowstack", "https://kestrune.example" },
        { "Glowstack", "https://kestrune.example" },
        { "glow stack", "https://kestrune.example" },
        { "glow&x=1", "https://kestrune.example" },
        { std::string (65, 'g'), "https://kestrune.example" },
        { "glowstack", "http://kestrune.example" },
        { "glowstack", "https://kestrune.example/api" },
        { "glowstack", "https://kestrune.example:8443" },
        { "glowstack", "" },
    };

    // A refused check must leave this marker alone, since no server was reached.
    settings->setValue ("updateLastCheckEpoch", "12345");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.productId + " " + c.apiBase);
        auto cfg = config();
        cfg.productId = c.productId;
        cfg.apiBase = c.apiBase;
        auto checker = makeChecker (replyWith ("0.5.6"), std::move (cfg));
        const auto result = checkOnce (*checker);
        // Even without a request the callback is called, with a result that is neither ok nor
        // reached.
        ASSERT_TRUE (result.has_value());
        EXPECT_FALSE (result->ok);
        EXPECT_FALSE (result->reached);
        EXPECT_EQ (settings->getValue ("updateLastCheckEpoch"), "12345");
    }
    // The log is shared by the whole loop, so this covers all the refused cases together.
    EXPECT_EQ (log->made.load(), 0);

    auto longest = config();
    // 64 characters is the longest id accepted; the 65 above were refused.
    longest.productId = std::string (64, 'g');
    auto checker = makeChecker (replyWith ("0.5.6"), std::move (longest));
    ASSERT_TRUE (checkOnce (*checker).has_value());
    EXPECT_EQ (log->made.load(), 1);
}

TEST_F (Checker, ConstructorForgetsAStoredReleaseThatIsNotNewer)
{
    struct Case
    {
        const char* stored;
        bool kept;
    };
    const std::vector<Case> cases {
        { "0.5.5", false }, { "0.5.4", false }, { "0.0.0", false }, { "not a version", false },
        { "0.5.6.1", false }, { "0.5.6", true }, { "1.0.0", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored);
        settings->setValue ("updateLastSeenLatest", c.stored);
        settings->saveIfNeeded();

        auto checker = makeChecker();
        EXPECT_EQ (checker->lastSeenLatest(), c.kept ? juce::String (c.stored) : juce::String());
        EXPECT_EQ (checker->isUpdateAvailable(), c.kept);
        // Forgetting has to reach the file too, or the next start would read the old value again.
        EXPECT_EQ (onDisk ("updateLastSeenLatest"), c.kept ? juce::String (c.stored) : "<absent>");
    }
}

TEST_F (Checker, ConstructorReadsWhatAnotherWriterSavedMeanwhile)
{
    // A second object on the same file: the fixture's own settings still hold the old values in
    // memory, so the checker sees these only if it reloads.
    auto other = openSettings();
    other->setValue ("updateLastSeenLatest", "0.9.0");
    other->setValue ("updateAutoCheck", false);
    other->saveIfNeeded();

    auto checker = makeChecker();
    EXPECT_TRUE (checker->isUpdateAvailable());
    EXPECT_FALSE (checker->isAutoCheckEnabled());
}

// With the store's file, the checker's reload must also renew the base that later writes are
// merged against; otherwise its next write would put the value read here back over a newer one.
TEST_F (Checker, ConstructorReloadKeepsLaterWritesFromOverwritingOtherProcesses)
{
    using quorvane::appkit::SharedPropertiesFile;
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;

    SharedPropertiesFile mine (settingsFile(), options);
    // The temporary is gone at the end of the statement, and by then its value has to be in the
    // file, where the checker's constructor reads it.
    SharedPropertiesFile (settingsFile(), options).setValue ("quality", "8x"); // another process

    auto cfg = config();
    cfg.settingsProvider = [&mine] { return &mine; };
    auto checker = makeChecker (replyWith ("0.5.6"), std::move (cfg));
    EXPECT_EQ (mine.getValue ("quality"), "8x");

    // From here "mine" holds the outdated 8x while the file says 4x. The check below saves only
    // its own keys; since 8x is also the base after the reload, it counts as unchanged and 4x
    // survives.
    SharedPropertiesFile (settingsFile(), options).setValue ("quality", "4x"); // and once more
    ASSERT_TRUE (checkOnce (*checker).has_value());

    EXPECT_EQ (onDisk ("quality"), "4x");
    EXPECT_EQ (onDisk ("updateLastSeenLatest"), "0.5.6");
    EXPECT_NE (onDisk ("updateLastCheckEpoch"), "<absent>");
}

TEST_F (Checker, DueOncePerIntervalWhileTheSwitchIsOn)
{
    const auto now = juce::Time::currentTimeMillis();
    struct Case
    {
        const char* name;
        juce::String lastCheck;  // empty: absent
        juce::var autoCheck;     // void: absent
        bool due;
    };
    // A check is due once a full interval has passed, with the boundary included. The 60000 ms
    // margin keeps a slow run from crossing it. A time in the future is not due. Numbers too long
    // for 64 bits count by their sign, and the most negative one must not overflow when subtracted
    // from now. Text without leading digits counts as never checked, while "ms" after digits is
    // ignored.
    const std::vector<Case> cases {
        { "never checked", {}, {}, true },
        { "zero", "0", {}, true },
        { "exactly one interval ago", juce::String (now - day), {}, true },
        { "just under one interval ago", juce::String (now - day + 60000), {}, false },
        { "just now", juce::String (now), {}, false },
        { "in the future", juce::String (now + day), {}, false },
        { "far in the future, more digits than 64 bits hold", "99999999999999999999999", {}, false },
        { "most negative that fits", juce::String (std::numeric_limits<juce::int64>::min()), {}, true },
        { "far in the past, more digits than 64 bits hold", "-99999999999999999999999", {}, true },
        { "not a number", "soon", {}, true },
        { "leading digits", juce::String (now) + "ms", {}, false },
        { "switch on", "0", true, true },
        { "switch off", "0", false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        settings->clear();
        if (c.lastCheck.isNotEmpty())
            settings->setValue ("updateLastCheckEpoch", c.lastCheck);
        // With the key left out, automatic checks are on, as the first cases expect.
        if (! c.autoCheck.isVoid())
            settings->setValue ("updateAutoCheck", c.autoCheck);
        settings->saveIfNeeded();

        const auto requestsBefore = log->made.load();
        auto checker = makeChecker (replyWith ("0.5.6"));
        bool called = false;
        // The return value says whether a check was started; the callback and the request count
        // below must agree with it.
        EXPECT_EQ (checker->checkIfDue ([&called] (UpdateChecker::Result) { called = true; }), c.due);
        if (c.due)
            EXPECT_TRUE (pumpUntil ([&] { return called; }));
        else
            pumpFor (50);
        EXPECT_EQ (called, c.due);
        // Counted as a difference because the log keeps adding up over the cases.
        EXPECT_EQ (log->made.load() - requestsBefore, c.due ? 1 : 0);
    }
}

TEST_F (Checker, WithoutSettingsNothingIsDueButACheckStillReports)
{
    auto cfg = config();
    // Here the provider exists but returns null, while further down the provider itself is empty;
    // both must be handled.
    cfg.settingsProvider = [] { return static_cast<juce::PropertiesFile*> (nullptr); };
    auto checker = makeChecker (replyWith ("0.5.6"), std::move (cfg));
    EXPECT_FALSE (checker->checkIfDue ({}));
    // Without settings the switch reads as off, unlike a missing key in existing settings, which
    // reads as on.
    EXPECT_FALSE (checker->isAutoCheckEnabled());
    EXPECT_FALSE (checker->isUpdateAvailable());
    EXPECT_EQ (checker->lastSeenLatest(), juce::String());

    const auto result = checkOnce (*checker);
    ASSERT_TRUE (result.has_value());
    EXPECT_TRUE (result->ok);
    EXPECT_TRUE (result->newer);

    auto empty = config();
    empty.settingsProvider = nullptr;
    auto noProvider = makeChecker (replyWith ("0.5.6"), std::move (empty));
    EXPECT_FALSE (noProvider->checkIfDue ({}));
    EXPECT_TRUE (checkOnce (*noProvider).has_value());
}

TEST_F (Checker, ANewerReleaseIsRememberedAndAnOlderOneForgotten)
{
    auto newer = makeChecker (replyWith ("0.6.0"));
    ASSERT_TRUE (checkOnce (*newer).has_value());
    EXPECT_TRUE (newer->isUpdateAvailable());
    EXPECT_EQ (newer->lastSeenLatest(), "0.6.0");
    EXPECT_EQ (onDisk ("updateLastSeenLatest"), "0.6.0");

    // This checker is built while the file still holds 0.6.0. Its reply names the running version,
    // so the remembered release is removed, but the time of the check is kept.
    auto same = makeChecker (replyWith ("0.5.5"));
    ASSERT_TRUE (same->isUpdateAvailable()); // still remembered from the check above
    ASSERT_TRUE (checkOnce (*same).has_value());
    EXPECT_FALSE (same->isUpdateAvailable());
    EXPECT_EQ (onDisk ("updateLastSeenLatest"), "<absent>");
    EXPECT_NE (onDisk ("updateLastCheckEpoch"), "<absent>");
}

TEST_F (Checker, TwoChecksInARowMakeOneRequestAndCallOnlyTheSecondCallback)
{
    ReplyScript slow = replyWith ("0.5.6");
    // Each read takes 200 ms, so the first request is still under way when the second check
    // arrives. That check joins it and replaces the callback.
    slow.msPerRead = 200;
    auto checker = makeChecker (slow);

    int firstCalls = 0, secondCalls = 0;
    checker->check ([&] (UpdateChecker::Result) { ++firstCalls; });
    checker->check ([&] (UpdateChecker::Result) { ++secondCalls; });
    ASSERT_TRUE (pumpUntil ([&] { return secondCalls > 0; }));
    // Leaves time for a wrong late call to the first callback to show up.
    pumpFor (100);

    EXPECT_EQ (firstCalls, 0);
    EXPECT_EQ (secondCalls, 1);
    EXPECT_EQ (log->made.load(), 1);
}

// Holds the worker thread after it has handed over its result, as a busy machine may, so that
// the result callback runs while the thread still counts as running.
class LingeringChecker : public UpdateChecker
{
public:
    using UpdateChecker::UpdateChecker;

    // Lets a waiting worker go before the base class is destroyed, so destruction is not held up
    // for the full wait.
    ~LingeringChecker() override { release->signal(); }

    // Created with manual reset: once signalled it stays so. A signal given before the worker
    // waits is not lost, and a second run passes straight through.
    std::shared_ptr<juce::WaitableEvent> release = std::make_shared<juce::WaitableEvent> (true);

protected:
    void run() override
    {
        const auto gate = release; // the thread may outlive this part of the object
        UpdateChecker::run();
        // The limit lets the thread end even if nobody signals.
        gate->wait (2000);
    }
};

TEST_F (Checker, ACheckFromTheResultCallbackStartsANewCheck)
{
    LingeringChecker checker (config(), gstk::test::ScriptedRequest::factory (replyWith ("0.5.6"), log));

    int firstCalls = 0, secondCalls = 0;
    checker.check ([&] (UpdateChecker::Result) {
        ++firstCalls;
        // Has to come before the inner check, which would otherwise wait for a worker that is
        // itself waiting for this signal.
        checker.release->signal(); // the thread finishes only now, while check() waits for it
        checker.check ([&] (UpdateChecker::Result) { ++secondCalls; });
    });

    ASSERT_TRUE (pumpUntil ([&] { return secondCalls > 0; }));
    EXPECT_EQ (firstCalls, 1);
    EXPECT_EQ (secondCalls, 1);
    // The first result was already being delivered, so the inner check could not share it and made
    // its own request.
    EXPECT_EQ (log->made.load(), 2);
}

TEST_F (Checker, ACheckWhileTheResultIsPendingGetsThatResult)
{
    LingeringChecker checker (config(), gstk::test::ScriptedRequest::factory (replyWith ("0.5.6"), log));

    int firstCalls = 0, secondCalls = 0;
    checker.check ([&] (UpdateChecker::Result) { ++firstCalls; });
    // Wait, without running the message loop, until the worker has delivered and lingers.
    for (int i = 0; i < 500 && log->made.load() == 0; ++i)
        juce::Thread::sleep (2);
    // The count only shows that the request was made; this pause gives the worker time to read the
    // reply and hand over its result.
    juce::Thread::sleep (100);

    checker.release->signal();
    // The result is queued but not yet delivered, so this check takes it over: its callback
    // replaces the first and no second request is made.
    checker.check ([&] (UpdateChecker::Result) { ++secondCalls; });
    ASSERT_TRUE (pumpUntil ([&] { return secondCalls > 0; }));
    pumpFor (100);

    EXPECT_EQ (firstCalls, 0);
    EXPECT_EQ (secondCalls, 1);
    EXPECT_EQ (log->made.load(), 1);
}

TEST_F (Checker, DestroyingDuringAHangingRequestCancelsItPromptlyWithoutACallback)
{
    ReplyScript hanging;
    hanging.hangsUntilCancelled = true;
    auto cfg = config();
    cfg.timeoutMs = 1000;
    auto checker = makeChecker (hanging, std::move (cfg));

    bool called = false;
    checker->check ([&called] (UpdateChecker::Result) { called = true; });
    // Destroying earlier could come before the request exists, and then there would be nothing to
    // cancel.
    ASSERT_TRUE (pumpUntil ([&] { return log->made.load() == 1; }));
    pumpFor (50);

    const auto start = juce::Time::getMillisecondCounterHiRes();
    checker.reset();
    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;
    pumpFor (100);

    // The timeout of 1000 ms plus 3000 ms of slack for a busy machine.
    EXPECT_LT (elapsed, 1000.0 + 3000.0);
    EXPECT_EQ (log->cancelled.load(), 1);
    EXPECT_FALSE (called);
    // A cancelled check must not count as one, so no time is stored.
    EXPECT_EQ (onDisk ("updateLastCheckEpoch"), "<absent>");
}

TEST_F (Checker, DestroyingWithAResultPendingDeliversNothing)
{
    auto checker = makeChecker (replyWith ("0.6.0"));
    bool called = false;
    checker->check ([&called] (UpdateChecker::Result) { called = true; });
    for (int i = 0; i < 500 && log->made.load() == 0; ++i)
        juce::Thread::sleep (2);
    juce::Thread::sleep (100); // the result is handed over but the message loop has not run

    // Destroys the checker between the hand-over and the delivery. The message loop runs only
    // afterwards and must find nothing to call.
    checker.reset();
    pumpFor (100);
    EXPECT_FALSE (called);
    // The release is stored on delivery, not by the worker, so 0.6.0 never reaches the file.
    EXPECT_EQ (onDisk ("updateLastSeenLatest"), "<absent>");
}

} // namespace

// The checker over real HTTPS against the local test server that run_https_test.sh starts on
// 127.0.0.1:443 (trusted certificate) and 127.0.0.2:443 (untrusted certificate). Run outside that
// script, the tests skip.
#include "tests/appkit/CheckerFixture.h"

#include <cstdlib>
#include <vector>

namespace
{

using quorvane::appkit::UpdateChecker;

// Runs the shared fixture's set-up only when the server is announced through the environment.
class CheckerOverHttps : public gstk::test::CheckerFixture
{
protected:
    void SetUp() override
    {
        // The skip macro returns from SetUp at once, so the base set-up and the test body are not
        // run.
        if (std::getenv ("GLOWSTACK_TEST_RELEASE_SERVER") == nullptr)
            GTEST_SKIP() << "needs the local test server of run_https_test.sh";
        CheckerFixture::SetUp();
    }
};

TEST_F (CheckerOverHttps, RealRepliesGiveTheirResultsAndSettings)
{
    struct Case
    {
        const char* name;
        const char* apiBase;
        const char* productId;
        // "reached" means that a server answered over an accepted connection, "ok" that the answer
        // was usable. A 404 is reached but not ok.
        bool ok, reached;
    };

    // Three and four redirects sit on either side of the limit.
    const std::vector<Case> cases {
        { "good reply", "https://127.0.0.1", "good", true, true },
        { "three redirects are followed", "https://127.0.0.1", "three-redirects", true, true },
        { "a chain of four redirects is refused", "https://127.0.0.1", "four-redirects", false, true },
        { "status 404", "https://127.0.0.1", "not-found", false, true },
        { "body cut before the announced length", "https://127.0.0.1", "cut-off", false, true },
        { "body without a length, ended by closing", "https://127.0.0.1", "no-length", true, true },
        { "untrusted certificate", "https://127.0.0.2", "good", false, false },
        { "nothing listening", "https://127.0.0.3", "good", false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        settings->clear();
        // A marker value: it must be replaced when a server was reached and survive when none was,
        // so that a failed connection does not count as a check.
        settings->setValue ("updateLastCheckEpoch", "12345");
        settings->saveIfNeeded();

        auto cfg = config();
        cfg.apiBase = c.apiBase;
        cfg.productId = c.productId;
        cfg.timeoutMs = 2000;
        UpdateChecker checker (std::move (cfg)); // the real request

        const auto result = checkOnce (checker);
        ASSERT_TRUE (result.has_value());
        EXPECT_EQ (result->ok, c.ok);
        EXPECT_EQ (result->reached, c.reached);
        EXPECT_EQ (onDisk ("updateLastCheckEpoch") != "12345", c.reached);

        if (c.ok)
        {
            EXPECT_TRUE (result->newer);
            EXPECT_EQ (result->version, "0.5.6");
            EXPECT_EQ (result->url, "https://127.0.0.1/download");
            EXPECT_EQ (result->notes, "Fixes");
            EXPECT_EQ (onDisk ("updateLastSeenLatest"), "0.5.6");
        }
        else
        {
            // The settings were cleared for this case, so a stored version here could only come
            // from the failed reply.
            EXPECT_EQ (onDisk ("updateLastSeenLatest"), "<absent>");
        }
    }
}

} // namespace

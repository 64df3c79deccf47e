/*
 * Checks which links and server addresses the release checker accepts. Links are put into a JSON
 * reply and passed straight to parseSiteReply; a refused link is replaced by the product page
 * while the reply itself stays valid. The host that links are compared with comes from apiBase, so
 * a refused apiBase leaves no link acceptable. The fixture supplies the default settings and
 * builds the checkers.
 */
#include "appkit/ReleaseLink.h"
#include "tests/appkit/CheckerFixture.h"

#include <string>
#include <vector>

namespace
{

std::string jsonQuoted (const std::string& text)
{
    std::string out = "\"";
    // The cast below matters where char is signed: the bytes of a non-ASCII letter would be
    // negative there, and be escaped as control characters.
    for (const auto ch : text)
    {
        if (ch == '"' || ch == '\\')
            out += std::string ("\\") + ch;
        else if (static_cast<unsigned char> (ch) < 0x20)
            out += "\\u00" + std::string (1, "0123456789abcdef"[ch >> 4]) + "0123456789abcdef"[ch & 15];
        else
            out += ch;
    }
    return out + "\"";
}

class ReleaseLink : public gstk::test::CheckerFixture {};

// The server's link goes to the browser through a shell on Linux: anything but a plain link to
// the release host must fall back to the product page.
TEST_F (ReleaseLink, OnlyPlainLinksToTheReleaseHostAreOpened)
{
    struct Case
    {
        const char* name;
        std::string link;
        bool accepted;
    };

    const std::string host = "https://kestrune.example";
    // The host text is 24 bytes long, so the longest accepted link is 24 + 1 + 2023 = 2048 bytes,
    // and the row with 2024 letters is one too long.
    const std::vector<Case> cases {
        { "scheme and host", host, true },
        { "host, path and query", host + "/audio-tools/glowstack/0.5.6?from=plugin&x=%20#notes", true },
        { "host in upper case", "https://KESTRUNE.EXAMPLE/download", true },
        { "fragment right after the host", host + "#top", true },
        { "query right after the host", host + "?a=1", true },
        { "longest link", host + "/" + std::string (2048 - host.size() - 1, 'a'), true },
        { "plain http", "http://kestrune.example/download", false },
        { "scheme in upper case", "HTTPS://kestrune.example/", false },
        { "a port", host + ":8443/download", false },
        { "a longer host", host + ".evil.test/download", false },
        { "a host that only ends like it", "https://evilkestrune.example/", false },
        { "user information", host + "@evil.test/", false },
        { "another host", "https://evil.test/", false },
        { "a space", host + "/a b", false },
        { "a double quote", host + "/a\"b", false },
        { "a single quote", host + "/a'b", false },
        { "command substitution", host + "/$(reboot)", false },
        { "a backtick", host + "/`id`", false },
        { "a semicolon", host + "/a;b", false },
        { "a backslash", host + "/a\\b", false },
        { "a newline", host + "/a\nb", false },
        { "a non-ASCII byte", host + "/\xc3\xa9", false },
        { "2049 bytes", host + "/" + std::string (2049 - host.size() - 1, 'a'), false },
        { "shorter than the host", "https://kestrune.exam", false },
        { "empty", "", false },
    };

    auto checker = makeChecker();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto reply = R"({"schema":1,"latest":"0.5.6","outdated":true,"url":)" + jsonQuoted (c.link) + "}";
        const auto result = checker->parseSiteReply (reply);
        ASSERT_TRUE (result.ok);
        EXPECT_EQ (result.url, c.accepted ? juce::String::fromUTF8 (c.link.data(), (int) c.link.size())
                                          : juce::String (productPage));
        // The check called on its own must agree with what the parser did with the same link.
        EXPECT_EQ (quorvane::appkit::isAcceptedReleaseLink (c.link, "kestrune.example"), c.accepted);
    }
}

TEST_F (ReleaseLink, EndpointHostFollowsTheHostRules)
{
    struct Case
    {
        std::string apiBase;
        std::string host;
    };

    const std::vector<Case> cases {
        { "https://kestrune.example", "kestrune.example" },
        { "https://127.0.0.1", "127.0.0.1" },
        { "https://a", "a" },
        { "https://" + std::string (253, 'a'), std::string (253, 'a') },
        { "https://" + std::string (254, 'a'), "" },
        { "https://", "" },
        { "http://kestrune.example", "" },
        { "https://Kestrune.example", "" },
        { "https://kestrune.example/", "" },
        { "https://kestrune.example:443", "" },
        { "https://.kestrune.example", "" },
        { "https://-kestrune.example", "" },
        { "https://kestrune.example.", "" },
        { "https://kestrune_example", "" },
        { " https://kestrune.example", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.apiBase);
        auto cfg = config();
        cfg.apiBase = c.apiBase;
        auto checker = makeChecker ({}, std::move (cfg));
        EXPECT_EQ (checker->endpointHost(), juce::String (c.host));
    }
}

TEST_F (ReleaseLink, NoLinkIsAcceptedWhenTheReleaseHostIsNotAcceptable)
{
    auto cfg = config();
    // The capital K makes the host unacceptable, so even a link that starts with this very address
    // falls back to the product page.
    cfg.apiBase = "https://Kestrune.example";
    auto checker = makeChecker ({}, std::move (cfg));
    const auto result = checker->parseSiteReply (R"({"schema":1,"latest":"0.5.6","outdated":true,"url":"https://Kestrune.example/"})");
    ASSERT_TRUE (result.ok);
    EXPECT_EQ (result.url, juce::String (productPage));
}

TEST_F (ReleaseLink, ReleasesPageFallsBackToTheServerAddress)
{
    auto cfg = config();
    // Without a product page, the releases page is the server address; the default settings below
    // still give the product page.
    cfg.productPage = {};
    auto checker = makeChecker ({}, std::move (cfg));
    EXPECT_EQ (checker->releasesPageUrl(), "https://kestrune.example");
    EXPECT_EQ (makeChecker()->releasesPageUrl(), productPage);
}

} // namespace

// Every reply the release server could send, through the checker with a scripted request: the
// result the checker reports and what it leaves in the settings.
#include "tests/appkit/CheckerFixture.h"

#include <string>
#include <vector>

namespace
{

using gstk::test::ReplyScript;

// The baseline reply: 0.5.6 is newer than the v0.5.5 under test, and a null url and null notes are
// accepted. The status, padding and broken-transfer cases reuse it, so only the one thing they
// change can alter the outcome.
const std::string goodReply = R"({"schema":1,"latest":"0.5.6","outdated":true,"url":null,"notes":null})";

// Pastes extraMember unescaped after the three required members. It has to be whole "key":value
// text without a leading comma; several members may be joined by commas, as the
// "channel","size","beta" case does.
std::string withExtra (const std::string& extraMember)
{
    return R"({"schema":1,"latest":"0.5.6","outdated":true,)" + extraMember + "}";
}

// The text goes in as raw JSON, so a caller brings its own quotes: R"("0.5.5")" makes a string,
// while a plain 1 makes a number for the wrong-kind case.
std::string withLatest (const std::string& latest)
{
    return R"({"schema":1,"latest":)" + latest + R"(,"outdated":true})";
}

// Builds an object with count members, for count of 3 or more: the three required ones plus k3 up
// to k(count - 1). For 32 it adds k3 to k31, which is 29 more; for 33 it also adds k32 and passes
// the limit.
std::string thirtyTwoMembers (int count)
{
    std::string body = R"({"schema":1,"latest":"0.5.6","outdated":true)";
    for (int i = 3; i < count; ++i)
        body += ",\"k" + std::to_string (i) + "\":0";
    return body + "}";
}

// Trailing spaces are legal JSON whitespace, so only the size of the reply changes. The size must
// not be below goodReply's own length, because resize would then cut the object short.
std::string paddedTo (std::size_t size)
{
    auto body = goodReply;
    body.resize (size, ' ');
    return body;
}

// Selects the expectations in the loop below: the first two values mean ok, and unreached alone
// means the server was not contacted and the stored check time must stay.
enum class Outcome
{
    newer,        // accepted, newer than v0.5.5
    notNewer,     // accepted, not newer
    refused,      // reached the server, reply not accepted
    unreached     // never reached the server
};

// One table row. version and notes default to empty because a reply that is not accepted must
// report neither, so the refused and unreached rows leave them out.
struct Case
{
    const char* name;
    ReplyScript script;
    Outcome outcome;
    // Compared with the result and, for a newer release, also with the value saved in the
    // settings.
    const char* version = "";
    const char* notes = "";
};

// Leaves the remaining script fields at their defaults, which stand for a request that succeeds:
// the "good reply" row is accepted with nothing else set.
ReplyScript body (std::string text)
{
    ReplyScript s;
    s.body = std::move (text);
    return s;
}

// Sends a body that would be accepted with a good status, so a refusal can only come from the
// code.
ReplyScript status (int code)
{
    ReplyScript s;
    s.status = code;
    s.body = goodReply;
    return s;
}

std::vector<Case> cases()
{
    // These scripts need a flag besides a body or a status. Those that carry a body carry the good
    // one, so the flag alone decides the outcome.
    ReplyScript notConnected = body (goodReply);
    notConnected.connects = false;
    ReplyScript cutOff = body (goodReply);
    cutOff.complete = false;
    ReplyScript throwsOnConnect;
    throwsOnConnect.throwsOnConnect = true;
    ReplyScript throwsOnRead = body (goodReply);
    throwsOnRead.throwsOnRead = true;

    // Limits are tested from both sides: 32 and 33 members, 9007199254740991 and 9007199254740992,
    // 1048575 and 1048576 bytes. The integer limit spares numbers with a fraction or exponent, so
    // 1e400 in an unknown member passes. Escapes in raw strings reach the parser as written; the
    // NUL row joins std::string pieces because a plain literal would end at the NUL.
    return {
        { "good reply", body (goodReply), Outcome::newer, "0.5.6" },
        { "whitespace around every token", body (" \t\r\n{ \"schema\" : 1 , \"latest\" : \"0.6.0\" , \"outdated\" : false } \n"), Outcome::newer, "0.6.0" },
        { "same version", body (withLatest (R"("0.5.5")")), Outcome::notNewer, "0.5.5" },
        { "older version", body (withLatest (R"("0.4.9")")), Outcome::notNewer, "0.4.9" },
        { "numeric, not text order", body (withLatest (R"("0.10.0")")), Outcome::newer, "0.10.0" },
        { "single zeros and a one with zeros", body (withLatest (R"("0.0.1")")), Outcome::notNewer, "0.0.1" },
        { "a one with zeros", body (withLatest (R"("100000.0.0")")), Outcome::newer, "100000.0.0" },
        { "own outdated flag is ignored", body (R"({"schema":1,"latest":"0.5.6","outdated":false})"), Outcome::newer, "0.5.6" },
        { "unknown scalar members ignored", body (withExtra (R"("channel":"stable","size":12,"beta":false)")), Outcome::newer, "0.5.6" },
        { "huge number with a fraction is another kind", body (withExtra (R"("x":99999999999999999999.5)")), Outcome::newer, "0.5.6" },
        { "huge number with an exponent", body (withExtra (R"("x":1e400)")), Outcome::newer, "0.5.6" },
        { "largest exact integer", body (withExtra (R"("x":9007199254740991,"y":-9007199254740991)")), Outcome::newer, "0.5.6" },
        { "url of another kind is ignored", body (withExtra (R"("url":5)")), Outcome::newer, "0.5.6" },
        { "notes with control characters cleaned", body (withExtra (R"("notes":"  \tFixes\r\n\u0007Crash\u202e\u200b  ")")), Outcome::newer, "0.5.6", "Fixes \nCrash" },
        { "notes with a surrogate pair", body (withExtra (R"("notes":"\ud83c\udfb8 \u00e9")")), Outcome::newer, "0.5.6", "\xf0\x9f\x8e\xb8 \xc3\xa9" },
        { "empty object", body ("{}"), Outcome::refused },
        { "32 members", body (thirtyTwoMembers (32)), Outcome::newer, "0.5.6" },

        { "33rd member", body (thirtyTwoMembers (33)), Outcome::refused },
        { "duplicate key", body (R"({"schema":1,"latest":"0.5.6","outdated":true,"latest":"0.5.7"})"), Outcome::refused },
        { "second empty key", body (withExtra (R"("":1,"":2)")), Outcome::refused },
        { "nested object", body (withExtra (R"("x":{})")), Outcome::refused },
        { "nested array", body (withExtra (R"("x":[1])")), Outcome::refused },
        { "trailing comma", body (R"({"schema":1,"latest":"0.5.6","outdated":true,})"), Outcome::refused },
        { "text after the closing brace", body (goodReply + " x"), Outcome::refused },
        { "second object", body (goodReply + "{}"), Outcome::refused },
        { "byte-order mark", body ("\xef\xbb\xbf" + goodReply), Outcome::refused },
        { "raw control byte in a string", body (withExtra ("\"notes\":\"a\tb\"")), Outcome::refused },
        { "raw NUL byte", body (withExtra (std::string ("\"notes\":\"a") + '\0' + "b\"")), Outcome::refused },
        { "escaped NUL", body (withExtra (R"("notes":"a\u0000b")")), Outcome::refused },
        { "lone low surrogate", body (withExtra (R"("notes":"\udc00")")), Outcome::refused },
        { "lone high surrogate", body (withExtra (R"("notes":"\ud83cx")")), Outcome::refused },
        { "high surrogate and a non-surrogate", body (withExtra (R"("notes":"\ud83c\u0041")")), Outcome::refused },
        { "short unicode escape", body (withExtra (R"("notes":"\u12")")), Outcome::refused },
        { "unknown escape", body (withExtra (R"("notes":"\x41")")), Outcome::refused },
        { "overlong UTF-8", body (withExtra ("\"notes\":\"\xc0\x80\"")), Outcome::refused },
        { "UTF-8 surrogate", body (withExtra ("\"notes\":\"\xed\xa0\x80\"")), Outcome::refused },
        { "UTF-8 above U+10FFFF", body (withExtra ("\"notes\":\"\xf4\x90\x80\x80\"")), Outcome::refused },
        { "cut UTF-8 sequence", body (withExtra ("\"notes\":\"\xe2\x82\"")), Outcome::refused },
        { "stray continuation byte", body (withExtra ("\"notes\":\"\x80\"")), Outcome::refused },
        { "integer above 2^53 - 1", body (withExtra (R"("x":9007199254740992)")), Outcome::refused },
        { "negative integer below -(2^53 - 1)", body (withExtra (R"("x":-9007199254740992)")), Outcome::refused },
        { "leading zero", body (withExtra (R"("x":01)")), Outcome::refused },
        { "fraction without digits", body (withExtra (R"("x":1.)")), Outcome::refused },
        { "bare word", body (withExtra (R"("x":yes)")), Outcome::refused },
        { "cut literal", body (withExtra (R"("x":tru)")), Outcome::refused },
        { "unterminated string", body (R"({"schema":1,"latest":"0.5.6)"), Outcome::refused },
        { "schema 2", body (R"({"schema":2,"latest":"0.5.6","outdated":true})"), Outcome::refused },
        { "schema as a string", body (R"({"schema":"1","latest":"0.5.6","outdated":true})"), Outcome::refused },
        { "schema with a fraction", body (R"({"schema":1.0,"latest":"0.5.6","outdated":true})"), Outcome::refused },
        { "schema missing", body (R"({"latest":"0.5.6","outdated":true})"), Outcome::refused },
        { "outdated missing", body (R"({"schema":1,"latest":"0.5.6"})"), Outcome::refused },
        { "outdated as a string", body (R"({"schema":1,"latest":"0.5.6","outdated":"true"})"), Outcome::refused },
        { "latest with a v", body (withLatest (R"("v0.5.6")")), Outcome::refused },
        { "latest with four parts", body (withLatest (R"("0.5.6.1")")), Outcome::refused },
        { "latest with two parts", body (withLatest (R"("0.6")")), Outcome::refused },
        { "latest with a leading zero", body (withLatest (R"("0.05.6")")), Outcome::refused },
        { "latest with seven digits", body (withLatest (R"("1234567.0.0")")), Outcome::refused },
        { "latest 0.0.0", body (withLatest (R"("0.0.0")")), Outcome::refused },
        { "latest as a number", body (withLatest ("1")), Outcome::refused },
        { "notes as a number", body (withExtra (R"("notes":42)")), Outcome::refused },
        { "body of 1 MiB - 1 bytes", body (paddedTo (1048575)), Outcome::newer, "0.5.6" },
        { "body of exactly 1 MiB", body (paddedTo (1048576)), Outcome::refused },
        { "body of 1 MiB + 1 bytes", body (paddedTo (1048577)), Outcome::refused },
        { "empty body", body (""), Outcome::refused },
        { "body cut off", cutOff, Outcome::refused },
        { "status 404", status (404), Outcome::refused },
        { "status 500", status (500), Outcome::refused },
        { "redirect status left over", status (302), Outcome::refused },
        { "exception while reading", throwsOnRead, Outcome::refused },

        { "connection failed", notConnected, Outcome::unreached },
        { "stream connected but no status (DNS, TCP or TLS failed)", status (0), Outcome::unreached },
        { "exception while connecting", throwsOnConnect, Outcome::unreached },
    };
}

class UpdateReply : public gstk::test::CheckerFixture {};

// Runs one check per row from the same starting settings, then compares both the reported result
// and the saved file. The rows don't depend on each other, so a new one can go anywhere in the
// table.
TEST_F (UpdateReply, EachReplyGivesItsResultAndLeavesTheSettingsAsPromised)
{
    // Far below any current time in milliseconds, so a check time that was not rewritten fails the
    // comparison with before.
    const juce::String earlierCheck = "12345";
    // No row expects this version, so finding it on disk afterwards proves the setting was left
    // alone.
    const juce::String earlierLatest = "0.7.0";

    for (const auto& c : cases())
    {
        // Adds the row's name to any failure, since every row fails on the same lines.
        SCOPED_TRACE (c.name);
        // Seeded anew for each row, because an accepted reply overwrites or removes these values.
        settings->setValue ("updateLastCheckEpoch", earlierCheck);
        settings->setValue ("updateLastSeenLatest", earlierLatest);
        // Writes the seeds out now, so the reads from disk find them even when the check itself
        // saves nothing.
        settings->saveIfNeeded();

        auto checker = makeChecker (c.script);
        // Taken before the check starts, so a time stored during it can't be smaller.
        const auto before = juce::Time::currentTimeMillis();
        const auto result = checkOnce (*checker);
        // The result is dereferenced below. A missing one ends the whole test, so the later rows
        // don't run.
        ASSERT_TRUE (result.has_value());

        const bool accepted = c.outcome == Outcome::newer || c.outcome == Outcome::notNewer;
        EXPECT_EQ (result->ok, accepted);
        EXPECT_EQ (result->newer, c.outcome == Outcome::newer);
        // reached is separate from ok: a 404 or a malformed body fails the check but still counts
        // as contact with the server.
        EXPECT_EQ (result->reached, c.outcome != Outcome::unreached);
        EXPECT_EQ (result->version, juce::String (c.version));
        // The address comes from the configuration, not the reply: the rows with a null or a
        // numeric url expect the same product page.
        EXPECT_EQ (result->url, accepted ? juce::String (productPage) : juce::String());
        EXPECT_EQ (result->notes, juce::String::fromUTF8 (c.notes));

        const auto latestOnDisk = onDisk ("updateLastSeenLatest");
        const auto checkOnDisk = onDisk ("updateLastCheckEpoch");
        // A newer release replaces the stored 0.7.0, an accepted reply that is not newer removes
        // it, and a failed check keeps it, so an error can't wipe out a release found earlier.
        switch (c.outcome)
        {
            case Outcome::newer:    EXPECT_EQ (latestOnDisk, juce::String (c.version)); break;
            case Outcome::notNewer: EXPECT_EQ (latestOnDisk, "<absent>"); break;
            case Outcome::refused:
            case Outcome::unreached: EXPECT_EQ (latestOnDisk, earlierLatest); break;
        }
        // A refused reply still moves the check time forward; only a server that was not reached
        // leaves 12345 in place.
        if (c.outcome == Outcome::unreached)
            EXPECT_EQ (checkOnDisk, earlierCheck);
        else
            EXPECT_GE (checkOnDisk.getLargeIntValue(), before);
    }
}

// Covers a server that keeps sending, but too slowly: each read delivers something, so only a
// limit on the total reading time can end it.
TEST_F (UpdateReply, ASlowDripStopsAtTwiceTheTimeoutAndCountsAsReached)
{
    ReplyScript drip;
    // At 10 bytes per 50 ms the 4000 bytes need 400 reads, about 20 seconds. The 2000 ms deadline
    // therefore strikes after roughly 40 reads, long before the body is complete.
    drip.body = paddedTo (4000);
    drip.bytesPerRead = 10;
    drip.msPerRead = 50;

    auto c = config();
    c.timeoutMs = 1000; // the reading deadline is 2000 ms
    auto checker = makeChecker (drip, std::move (c));

    const auto start = juce::Time::getMillisecondCounterHiRes();
    const auto result = checkOnce (*checker);
    // Measured before the assertions and the disk read, so their time doesn't count towards the
    // upper bound.
    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;

    ASSERT_TRUE (result.has_value());
    EXPECT_FALSE (result->ok);
    EXPECT_TRUE (result->reached);
    EXPECT_GE (elapsed, 2000.0);
    EXPECT_LT (elapsed, 2000.0 + 1000.0); // one read of the drip, plus a loaded machine's slack
    // The check failed, but the server was reached, so its time is recorded all the same.
    EXPECT_NE (onDisk ("updateLastCheckEpoch"), "<absent>");
}

} // namespace

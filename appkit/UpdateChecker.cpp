#include "appkit/UpdateChecker.h"

#include "appkit/LatestReply.h"
#include "appkit/ReleaseLink.h"
#include "appkit/ReleaseNotes.h"
#include "appkit/SharedPropertiesFile.h"
#include "appkit/UpdateWebRequest.h"
#include "appkit/VersionCompare.h"

#include <algorithm>
#include <limits>

namespace quorvane::appkit
{
namespace
{

constexpr int shortestTimeoutMs = 1000;
constexpr int longestTimeoutMs = 30000;
constexpr int stopGraceMs = 3000;          // on top of the time-out when the checker is destroyed
constexpr int maximumRedirects = 3;
constexpr std::size_t maximumBodyBytes = 1048576;
constexpr int readBufferBytes = 1024;

using Int64Limits = std::numeric_limits<std::int64_t>;

// Leading decimal digits with an optional sign; saturates instead of wrapping, since a damaged
// settings file may hold any number of digits.
std::int64_t parseEpochMs (const juce::String& text)
{
    auto p = text.getCharPointer();
    while (p.isWhitespace())
        ++p;

    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;

    std::int64_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
    {
        const auto digit = static_cast<std::int64_t> (*p - '0');
        if (value > (Int64Limits::max() - digit) / 10)
            return negative ? Int64Limits::min() : Int64Limits::max();
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

std::int64_t saturatingDifference (std::int64_t a, std::int64_t b)
{
    std::int64_t difference = 0;
    if (__builtin_sub_overflow (a, b, &difference))
        return b < 0 ? Int64Limits::max() : Int64Limits::min();
    return difference;
}

bool isAcceptableProductId (const juce::String& id)
{
    const auto bytes = id.toStdString();
    if (bytes.empty() || bytes.size() > 64 || bytes.front() == '-')
        return false;
    return std::all_of (bytes.begin(), bytes.end(), [] (char ch) {
        return (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '-';
    });
}

std::int64_t nowMs()
{
    return juce::Time::currentTimeMillis();
}

juce::String fromUtf8 (const std::string& bytes)
{
    return juce::String::fromUTF8 (bytes.data(), static_cast<int> (bytes.size()));
}

void writeSetting (juce::PropertiesFile& file, const juce::String& key, const juce::var& value)
{
    file.setValue (key, value);
    file.saveIfNeeded();
}

void removeSetting (juce::PropertiesFile& file, const juce::String& key)
{
    file.removeValue (key);
    file.saveIfNeeded();
}

} // namespace

UpdateChecker::UpdateChecker (Config&& configToUse, RequestFactory requestFactory)
    : juce::Thread (configToUse.productName + " UpdateChecker"),
      config (std::move (configToUse)),
      makeRequest (std::move (requestFactory))
{
    config.timeoutMs = std::clamp (config.timeoutMs, shortestTimeoutMs, longestTimeoutMs);

    if (! makeRequest)
        makeRequest = [] (const RequestSpec& requestSpec) -> std::unique_ptr<Request> {
            return std::make_unique<WebRequest> (requestSpec);
        };

    if (auto* file = settings())
        reloadSettings (*file);
    forgetStaleLatest();
}

UpdateChecker::~UpdateChecker()
{
    signalThreadShouldExit();
    {
        const juce::ScopedLock lock (requestLock);
        if (currentRequest != nullptr)
            currentRequest->cancel();
    }
    stopThread (config.timeoutMs + stopGraceMs);
    cancelPendingUpdate();
}

juce::PropertiesFile* UpdateChecker::settings() const
{
    return config.settingsProvider ? config.settingsProvider() : nullptr;
}

// The store's file merges every write with what is on disk; its own reload also renews the base of
// that merge. The plain reload would leave the base behind, and the next write would put values
// read here back over newer ones from other processes.
void UpdateChecker::reloadSettings (juce::PropertiesFile& file)
{
    if (auto* shared = dynamic_cast<SharedPropertiesFile*> (&file))
        shared->reloadFromDisk();
    else
        file.reload();
}

// A stored release that is not newer than the running one (the user has updated, or the text is
// damaged) must not keep showing an update mark.
void UpdateChecker::forgetStaleLatest()
{
    auto* file = settings();
    if (file == nullptr)
        return;

    const auto stored = file->getValue (config.lastSeenKey, {});
    if (stored.isNotEmpty() && ! isNewerVersion (config.currentVersion.toStdString(), stored.toStdString()))
        removeSetting (*file, config.lastSeenKey);
}

void UpdateChecker::check (std::function<void (Result)> callback)
{
    pendingCallback = std::move (callback);

    if (isThreadRunning())
    {
        if (! delivered.load())
            return; // the running check delivers to the new callback

        // The worker has handed over its result and is only returning from run(); it exits at
        // once, and this check must not be lost to it.
        waitForThreadToExit (config.timeoutMs + stopGraceMs);
        if (isThreadRunning())
            return;
    }

    if (isUpdatePending())
        return; // the finished check delivers to the new callback

    delivered.store (false);
    if (! startThread())
    {
        auto waiting = std::move (pendingCallback);
        pendingCallback = nullptr;
        if (waiting)
            waiting (Result {});
    }
}

bool UpdateChecker::checkIfDue (std::function<void (Result)> callback)
{
    auto* file = settings();
    if (file == nullptr || ! file->getBoolValue (config.autoCheckKey, true))
        return false;

    const auto lastCheck = parseEpochMs (file->getValue (config.lastCheckKey, "0"));
    if (saturatingDifference (nowMs(), lastCheck) < config.intervalMs)
        return false;

    check (std::move (callback));
    return true;
}

bool UpdateChecker::isAutoCheckEnabled() const
{
    auto* file = settings();
    return file != nullptr && file->getBoolValue (config.autoCheckKey, true);
}

bool UpdateChecker::isUpdateAvailable() const
{
    const auto latest = lastSeenLatest();
    return latest.isNotEmpty() && isNewerVersion (config.currentVersion.toStdString(), latest.toStdString());
}

juce::String UpdateChecker::lastSeenLatest() const
{
    auto* file = settings();
    return file != nullptr ? file->getValue (config.lastSeenKey, {}) : juce::String();
}

juce::String UpdateChecker::endpointHost() const
{
    return fromUtf8 (releaseHostOf (config.apiBase.toStdString()));
}

juce::String UpdateChecker::releasesPageUrl() const
{
    return config.productPage.isNotEmpty() ? config.productPage : config.apiBase;
}

void UpdateChecker::run()
{
    Result fetched;
    try
    {
        fetched = fetchLatest();
    }
    catch (...)
    {
        // JUCE would swallow the exception and nobody would hear of the check again.
        fetched = Result {};
        fetched.reached = reachedInFetch;
    }

    if (threadShouldExit())
        return;

    result = fetched;
    delivered.store (true);
    triggerAsyncUpdate();
}

void UpdateChecker::handleAsyncUpdate()
{
    const auto finished = result;

    if (auto* file = settings())
    {
        if (finished.ok)
        {
            if (finished.newer && finished.version.isNotEmpty())
                writeSetting (*file, config.lastSeenKey, finished.version);
            else
                removeSetting (*file, config.lastSeenKey);
        }

        // A check that never reached the server leaves the time alone, so the next window tries again.
        if (finished.ok || finished.reached)
            writeSetting (*file, config.lastCheckKey, juce::String (nowMs()));
    }

    auto waiting = std::move (pendingCallback);
    pendingCallback = nullptr;
    if (waiting)
        waiting (finished);
}

UpdateChecker::Result UpdateChecker::fetchLatest()
{
    reachedInFetch = false;

    const auto host = endpointHost();
    if (! isAcceptableProductId (config.productId) || host.isEmpty())
        return {};

    RequestSpec requestSpec;
    requestSpec.url = juce::URL (config.apiBase + "/api/latest?product=" + config.productId
                          + "&v=" + fromUtf8 (formatVersion (config.currentVersion.toStdString())));
    requestSpec.extraHeaders = "User-Agent: " + config.productName.removeCharacters (" ") + "-UpdateChecker\r\n"
                        "Accept: application/json\r\n";
    requestSpec.timeoutMs = config.timeoutMs;
    requestSpec.maximumRedirects = maximumRedirects;

    // Clears currentRequest under the lock before the request dies, also when an exception
    // unwinds, so the destructor's cancel never reaches a deleted request.
    struct Registration
    {
        UpdateChecker& owner;
        std::unique_ptr<Request> request;

        ~Registration()
        {
            const juce::ScopedLock lock (owner.requestLock);
            owner.currentRequest = nullptr;
        }
    };

    bool complete = false;
    std::string body;
    {
        Registration registration { *this, makeRequest (requestSpec) };
        auto* request = registration.request.get();
        if (request == nullptr)
            return {};

        {
            const juce::ScopedLock lock (requestLock);
            if (threadShouldExit())
                return {};
            currentRequest = request;
        }

        // JUCE's curl stream reports a connection also when name lookup, TCP or TLS failed; only
        // an HTTP status shows that the server answered.
        const auto connected = request->connect();
        const auto status = connected ? request->statusCode() : 0;
        reachedInFetch = connected && status > 0;

        if (reachedInFetch && status == 200)
        {
            const auto deadline = juce::Time::getMillisecondCounterHiRes() + 2.0 * config.timeoutMs;
            char buffer[readBufferBytes];

            for (;;)
            {
                if (threadShouldExit() || juce::Time::getMillisecondCounterHiRes() >= deadline)
                    break;

                const auto room = static_cast<int> (std::min<std::size_t> (sizeof (buffer), maximumBodyBytes - body.size()));
                const auto count = request->read (buffer, room);
                if (count <= 0)
                {
                    complete = request->isComplete() && juce::Time::getMillisecondCounterHiRes() < deadline;
                    break;
                }

                body.append (buffer, static_cast<std::size_t> (std::min (count, room)));
                if (body.size() >= maximumBodyBytes)
                    break; // a reply this large is not a release record
            }
        }
    }

    if (threadShouldExit() || body.empty())
    {
        Result failed;
        failed.reached = reachedInFetch;
        return failed;
    }

    if (! complete)
    {
        Result failed;
        failed.reached = true;
        return failed;
    }

    auto accepted = parseSiteReply (body);
    accepted.reached = true;
    return accepted;
}

UpdateChecker::Result UpdateChecker::parseSiteReply (std::string_view body) const
{
    const auto reply = parseLatestReply (body);
    if (! reply.ok)
        return {};

    Result accepted;
    accepted.ok = true;
    accepted.version = fromUtf8 (reply.latest);
    accepted.url = isAcceptedReleaseLink (reply.url, endpointHost().toStdString()) ? fromUtf8 (reply.url)
                                                                                    : releasesPageUrl();
    accepted.notes = fromUtf8 (sanitizeNotes (reply.notes));
    accepted.newer = isNewerVersion (config.currentVersion.toStdString(), reply.latest);
    return accepted;
}

} // namespace quorvane::appkit

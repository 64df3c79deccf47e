#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace quorvane::appkit
{

// Asks the maker's release server, once a day or when the user asks, whether a newer version
// exists, and remembers the answer in the per-user settings so that every window can show it
// without asking again. The request runs on the checker's own thread; the settings are read and
// written only on the message thread.
class UpdateChecker : private juce::Thread, private juce::AsyncUpdater
{
public:
    struct Config
    {
        juce::String productName;                          // thread name, and the User-Agent without spaces
        juce::String currentVersion;                       // the running version, such as "v0.5.5"
        std::function<juce::PropertiesFile*()> settingsProvider; // empty or null: no settings
        juce::String lastSeenKey;                          // newest version seen, while it is newer
        juce::String lastCheckKey;                         // ms since 1970 of the last check, as text
        juce::String autoCheckKey;                         // whether the daily check runs
        std::int64_t intervalMs = 0;                       // least time between automatic checks
        int timeoutMs = 0;                                 // connection time-out; clamped to 1000..30000
        juce::String productId;                            // "product" in the request's query
        juce::String apiBase;                              // "https://" and the server's host, nothing more
        juce::String productPage;                          // download page when the server gives no good link
    };

    struct Result
    {
        bool ok = false;        // a reply was fetched and accepted
        bool newer = false;     // the reported version is newer than the running one
        juce::String version;   // as the server wrote it, digits and dots
        juce::String url;       // the page to open for the download
        juce::String notes;     // cleaned release notes, may be empty
        bool reached = false;   // the server answered with an HTTP status
    };

    // What the server's reply says, once it has passed the strict reader.
    struct LatestReply
    {
        bool ok = false;
        std::string latest;
        bool outdated = false;
        std::string url;
        std::string notes;
    };

    // One HTTP request as the checker uses it; owned by the worker thread for one check.
    class Request
    {
    public:
        virtual ~Request() = default;
        virtual bool connect() = 0;                          // false when cancelled or not connected
        virtual int statusCode() = 0;
        virtual int read (void* buffer, int maximumBytes) = 0; // 0 or less at the end, on error or cancelled
        virtual bool isComplete() = 0;                       // the whole body has arrived
        virtual void cancel() = 0;                           // from another thread: unblocks and stops
    };

    class WebRequest;

    // What a request is made from; the factory lets tests answer with scripted replies.
    struct RequestSpec
    {
        juce::URL url;
        juce::String extraHeaders;  // lines ended by CR LF
        int timeoutMs = 0;
        int maximumRedirects = 0;
    };
    using RequestFactory = std::function<std::unique_ptr<Request> (const RequestSpec&)>;

    // An empty factory makes real web requests.
    explicit UpdateChecker (Config&& config, RequestFactory requestFactory = {});
    ~UpdateChecker() override;

    UpdateChecker (const UpdateChecker&) = delete;
    UpdateChecker& operator= (const UpdateChecker&) = delete;

    // Message thread. The callback is called once with the result, unless a later check replaces
    // it or the checker is destroyed first.
    void check (std::function<void (Result)> callback);
    bool checkIfDue (std::function<void (Result)> callback);

    bool isAutoCheckEnabled() const;
    bool isUpdateAvailable() const;
    juce::String lastSeenLatest() const;
    juce::String endpointHost() const;
    juce::String releasesPageUrl() const;

    Result parseSiteReply (std::string_view body) const;

    Config config;

protected:
    void run() override;
    void handleAsyncUpdate() override;

private:
    Result fetchLatest();

    juce::PropertiesFile* settings() const;
    void reloadSettings (juce::PropertiesFile& file);
    void forgetStaleLatest();

    std::function<void (Result)> pendingCallback;
    Result result;
    juce::CriticalSection requestLock;
    Request* currentRequest = nullptr; // guarded by requestLock; not owned

    RequestFactory makeRequest;
    // Set by the worker just before it hands over a result, so that a check made from the result
    // callback while the thread is still returning knows it may start a new one.
    std::atomic<bool> delivered { false };
    bool reachedInFetch = false; // worker thread only: whether the current check got a status
};

} // namespace quorvane::appkit

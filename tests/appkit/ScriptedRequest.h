#pragma once

#include "appkit/UpdateChecker.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace gstk::test
{

// How a scripted server answers one release check.
struct ReplyScript
{
    bool connects = true;
    int status = 200;            // 0: the stream "connected" but no server answered
    std::string body;
    int bytesPerRead = 1024;
    int msPerRead = 0;           // a slow drip
    bool complete = true;        // what isComplete says once the body is read
    bool hangsUntilCancelled = false;
    bool throwsOnConnect = false;
    bool throwsOnRead = false;
};

// What the checker asked for, shared between the test and the requests it makes.
struct RequestLog
{
    std::atomic<int> made { 0 };
    std::atomic<int> cancelled { 0 };
    juce::CriticalSection lock;
    std::vector<quorvane::appkit::UpdateChecker::RequestSpec> specs;
};

// A request that answers from a script instead of the network.
class ScriptedRequest final : public quorvane::appkit::UpdateChecker::Request
{
public:
    ScriptedRequest (ReplyScript s, std::shared_ptr<RequestLog> l) : script (std::move (s)), log (std::move (l)) {}

    bool connect() override
    {
        if (script.throwsOnConnect)
            throw std::runtime_error ("scripted failure");
        if (script.hangsUntilCancelled)
            wake.wait (-1);
        return ! isCancelled.load() && script.connects;
    }

    int statusCode() override { return script.status; }

    int read (void* buffer, int maximumBytes) override
    {
        if (script.throwsOnRead)
            throw std::runtime_error ("scripted failure");
        if (isCancelled.load())
            return 0;
        if (script.msPerRead > 0)
            wake.wait (script.msPerRead);

        const auto count = std::min<std::size_t> ({ static_cast<std::size_t> (maximumBytes),
                                                    static_cast<std::size_t> (script.bytesPerRead),
                                                    script.body.size() - position });
        std::memcpy (buffer, script.body.data() + position, count);
        position += count;
        return static_cast<int> (count);
    }

    bool isComplete() override { return ! isCancelled.load() && script.complete && position == script.body.size(); }

    void cancel() override
    {
        isCancelled.store (true);
        ++log->cancelled;
        wake.signal();
    }

    // Makes requests from one script and records what was asked for.
    static quorvane::appkit::UpdateChecker::RequestFactory factory (ReplyScript script, std::shared_ptr<RequestLog> log)
    {
        return [script, log] (const quorvane::appkit::UpdateChecker::RequestSpec& requestSpec)
                   -> std::unique_ptr<quorvane::appkit::UpdateChecker::Request> {
            ++log->made;
            {
                const juce::ScopedLock sl (log->lock);
                log->specs.push_back (requestSpec);
            }
            return std::make_unique<ScriptedRequest> (script, log);
        };
    }

private:
    ReplyScript script;
    std::shared_ptr<RequestLog> log;
    std::size_t position = 0;
    std::atomic<bool> isCancelled { false };
    juce::WaitableEvent wake;
};

} // namespace gstk::test

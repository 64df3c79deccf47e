#pragma once

#include "appkit/UpdateChecker.h"

#include <atomic>

namespace quorvane::appkit
{

// The release check's request over JUCE's web input stream (a GET).
class UpdateChecker::WebRequest final : public UpdateChecker::Request
{
public:
    explicit WebRequest (const RequestSpec& requestSpec);

    bool connect() override;
    int statusCode() override;
    int read (void* buffer, int maximumBytes) override;
    bool isComplete() override;
    void cancel() override;

private:
    juce::WebInputStream stream;
    std::atomic<bool> cancelled { false };
    juce::int64 bytesRead = 0;
};

} // namespace quorvane::appkit

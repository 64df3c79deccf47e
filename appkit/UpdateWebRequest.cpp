#include "appkit/UpdateWebRequest.h"

#include <algorithm>

namespace quorvane::appkit
{
namespace
{

// JUCE's curl stream returns from a read only once the whole requested size has arrived or the
// transfer has ended. Small pieces let the caller look at its deadline between them, so a server
// that drips its reply cannot hold the read much past it.
constexpr int readPiece = 64;

} // namespace

UpdateChecker::WebRequest::WebRequest (const RequestSpec& requestSpec)
    : stream (requestSpec.url, false)
{
    stream.withConnectionTimeout (requestSpec.timeoutMs)
          .withNumRedirectsToFollow (requestSpec.maximumRedirects)
          .withExtraHeaders (requestSpec.extraHeaders);
}

bool UpdateChecker::WebRequest::connect()
{
    if (cancelled.load())
        return false;
    return stream.connect (nullptr);
}

int UpdateChecker::WebRequest::statusCode()
{
    return stream.getStatusCode();
}

int UpdateChecker::WebRequest::read (void* buffer, int maximumBytes)
{
    if (cancelled.load())
        return 0;

    const auto count = stream.read (buffer, std::min (maximumBytes, readPiece));
    if (count > 0)
        bytesRead += count;
    return count;
}

bool UpdateChecker::WebRequest::isComplete()
{
    if (cancelled.load() || ! stream.connect (nullptr) || ! stream.isExhausted())
        return false;

    const auto totalLength = stream.getTotalLength();
    const auto encoding = stream.getResponseHeaders()["Content-Encoding"].trim();

    // A compressed body arrives in fewer or more bytes than announced, so only its end counts.
    return totalLength < 0
        || (encoding.isNotEmpty() && ! encoding.equalsIgnoreCase ("identity"))
        || bytesRead >= totalLength;
}

void UpdateChecker::WebRequest::cancel()
{
    cancelled.store (true);
    stream.cancel();
}

} // namespace quorvane::appkit

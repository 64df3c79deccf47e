#pragma once

#include <string>
#include <string_view>

namespace quorvane::appkit
{

// Whether a release server's host name is one the checker talks to: at most 253 characters of
// a to z (lower case), 0 to 9, "-" and ".", not beginning with "." or "-", not ending with ".".
bool isAcceptableReleaseHost (std::string_view host);

// The host of an "https://host" server address, or empty when the address is not exactly that
// with an acceptable host.
std::string releaseHostOf (std::string_view apiBase);

// Whether a download link from the server may be opened: "https://", the release host (ASCII case
// ignored), then the end or "/", "?" or "#", at most 2048 bytes, and only letters, digits and
// "#%&+,-./:=?@_~". On Linux links are opened through a shell, so that byte list is what keeps
// quotes, blanks, "$" and backticks of a hostile reply away from it.
bool isAcceptedReleaseLink (std::string_view link, std::string_view host);

} // namespace quorvane::appkit

/*
 * Decides which server host and which download links are acceptable, using plain byte comparisons
 * instead of a URL parser. releaseHostOf extracts the host from the server address, and
 * isAcceptedReleaseLink holds a link against such a host. Both rest on the same host check, so a
 * bad host yields an empty string in one and a refusal in the other.
 */
#include "appkit/ReleaseLink.h"

namespace quorvane::appkit
{
namespace
{

constexpr std::string_view scheme = "https://";
constexpr std::size_t maximumHostLength = 253;
constexpr std::size_t maximumLinkLength = 2048;

bool isLowerAlnum (char ch) { return (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9'); }

bool isLinkByte (char ch)
{
    if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9'))
        return true;
    return std::string_view ("#%&+,-./:=?@_~").find (ch) != std::string_view::npos;
}

char lowerAscii (char ch) { return (ch >= 'A' && ch <= 'Z') ? static_cast<char> (ch - 'A' + 'a') : ch; }

} // namespace

bool isAcceptableReleaseHost (std::string_view host)
{
    if (host.empty() || host.size() > maximumHostLength)
        return false;
    if (host.front() == '.' || host.front() == '-' || host.back() == '.')
        return false;
    for (const auto ch : host)
        if (! isLowerAlnum (ch) && ch != '-' && ch != '.')
            return false;
    return true;
}

std::string releaseHostOf (std::string_view apiBase)
{
    // An address with nothing after the scheme fails here; a port, path or trailing slash fails
    // the host check, which allows neither ":" nor "/".
    if (apiBase.size() <= scheme.size() || apiBase.substr (0, scheme.size()) != scheme)
        return {};
    const auto host = apiBase.substr (scheme.size());
    return isAcceptableReleaseHost (host) ? std::string (host) : std::string();
}

bool isAcceptedReleaseLink (std::string_view link, std::string_view host)
{
    if (! isAcceptableReleaseHost (host))
        return false;
    // The lower bound also keeps the indexing in the host comparison inside the link.
    if (link.size() > maximumLinkLength || link.size() < scheme.size() + host.size())
        return false;
    if (link.substr (0, scheme.size()) != scheme)
        return false;

    for (const auto ch : link)
        if (! isLinkByte (ch))
            return false;

    // Only the link's side is lowered, as the host check has already ruled out capitals.
    for (std::size_t i = 0; i < host.size(); ++i)
        if (lowerAscii (link[scheme.size() + i]) != host[i])
            return false;

    // The host must end here. Otherwise a longer name that merely begins with it, or a following
    // "@", could lead to another server.
    const auto rest = link.substr (scheme.size() + host.size());
    return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

} // namespace quorvane::appkit

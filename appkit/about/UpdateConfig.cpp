/*
 * Fills the release checker's settings from the product identity and the build's web host, taking
 * over the caller's version text by move.
 */
#include "appkit/about/UpdateConfig.h"

#include "appkit/ProductIdentity.h"

#ifndef GLOWSTACK_WEB_HOST
 #error "GLOWSTACK_WEB_HOST names the maker's web host; the build defines it"
#endif

namespace gstk::about
{

quorvane::appkit::UpdateChecker::Config updateConfig (juce::String currentVersion)
{
    const auto& identity = quorvane::appkit::productIdentity;
    const auto text = [] (std::string_view utf8) { return juce::String::fromUTF8 (utf8.data(), static_cast<int> (utf8.size())); };

    quorvane::appkit::UpdateChecker::Config config;
    config.productName = text (identity.productName);
    config.currentVersion = std::move (currentVersion);
    config.lastSeenKey = "updateLastSeenLatest";
    config.lastCheckKey = "updateLastCheckEpoch";
    config.autoCheckKey = "updateAutoCheck";
    config.intervalMs = 86400000; // one day
    config.timeoutMs = 5000;
    config.productId = text (identity.productId);
    // The host macro must carry no scheme of its own; wrapping the first literal in juce::String
    // makes the + a string join.
    config.apiBase = juce::String ("https://") + GLOWSTACK_WEB_HOST; // the release server shares the maker's host
    config.productPage = text (identity.productPage);
    return config;
}

} // namespace gstk::about

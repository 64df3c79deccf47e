#include "appkit/about/UpdateConfig.h"

#ifndef GLOWSTACK_WEB_HOST
 #error "GLOWSTACK_WEB_HOST names the maker's web host; the build defines it"
#endif

namespace gstk::about
{

quorvane::appkit::UpdateChecker::Config updateConfig (juce::String currentVersion)
{
    const juce::String site = juce::String ("https://") + GLOWSTACK_WEB_HOST;

    quorvane::appkit::UpdateChecker::Config config;
    config.productName = "Glowstack";
    config.currentVersion = std::move (currentVersion);
    config.lastSeenKey = "updateLastSeenLatest";
    config.lastCheckKey = "updateLastCheckEpoch";
    config.autoCheckKey = "updateAutoCheck";
    config.intervalMs = 86400000; // one day
    config.timeoutMs = 5000;
    config.productId = "glowstack";
    config.apiBase = site;
    config.productPage = site + "/audio-tools/glowstack";
    return config;
}

} // namespace gstk::about

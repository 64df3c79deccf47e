/*
 * Pins the values that updateConfig hands to the update checker, then builds a real UpdateChecker
 * from them to see that it takes the host and the product page.
 */
#include "appkit/about/UpdateConfig.h"

#include <gtest/gtest.h>

namespace
{

TEST (UpdateConfig, ProductValuesAndAServerTheCheckerTalksTo)
{
    const auto config = gstk::about::updateConfig ("v0.5.5");

    EXPECT_EQ (config.productName, "Glowstack");
    EXPECT_EQ (config.currentVersion, "v0.5.5");
    EXPECT_FALSE (config.settingsProvider);
    EXPECT_EQ (config.lastSeenKey, "updateLastSeenLatest");
    EXPECT_EQ (config.lastCheckKey, "updateLastCheckEpoch");
    EXPECT_EQ (config.autoCheckKey, "updateAutoCheck");
    // One day: 24 * 60 * 60 * 1000 ms.
    EXPECT_EQ (config.intervalMs, 86400000);
    EXPECT_EQ (config.timeoutMs, 5000);
    EXPECT_EQ (config.productId, "glowstack");
    EXPECT_EQ (config.apiBase, juce::String ("https://") + GLOWSTACK_WEB_HOST);
    EXPECT_EQ (config.productPage, config.apiBase + "/audio-tools/glowstack");

    // The configured host passes the checker's own rules, so the check is never silently off.
    auto copy = config;
    // The copy is what gets moved away, so config.productPage is still there to compare below.
    quorvane::appkit::UpdateChecker checker (std::move (copy));
    EXPECT_EQ (checker.endpointHost(), GLOWSTACK_WEB_HOST);
    EXPECT_EQ (checker.releasesPageUrl(), config.productPage);
}

} // namespace

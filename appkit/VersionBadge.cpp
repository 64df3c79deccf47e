/*
 * Prepares a version badge before it is shown: fills the configuration's default texts, settles
 * the product name, builds the tooltip and makes panels on request. The name has to be settled
 * first, because both the tooltip and the panels take it from the stored configuration. The
 * tooltip is built once, so a later change to the configuration or the format does not reach it.
 */
#include "appkit/VersionBadge.h"

#include "appkit/AboutOverlay.h"
#include "appkit/AboutPanel.h"
#include "appkit/UiTexts.h"
#include "appkit/VersionTexts.h"

#include "SiteAddresses.h"

namespace quorvane::appkit
{

// These pointers are constant-initialised, so even a Config built during static initialisation
// finds them set.
const char* const VersionBadge::defaultPrivacyShort = "Asks the project's release page for the latest release.";
const char* const VersionBadge::defaultPrivacyLong =
    "The request goes to the project's release page, which sees your IP address. Nothing else is sent, and the "
    "versions are compared here on your machine.";
const char* const VersionBadge::defaultDonationQuestion = "Like the app?";
const char* const VersionBadge::defaultDonationLabel = "Feed Kestrune";

VersionBadge::Config::Config()
    : privacyShort (defaultPrivacyShort),
      privacyLong (defaultPrivacyLong),
      donationQuestion (defaultDonationQuestion),
      donationLabel (defaultDonationLabel),
      donationUrl (GLOWSTACK_DONATION_URL)
{
}

VersionBadge::VersionBadge (UpdateChecker& checkerToUse, Config&& configToUse, juce::String formatName)
    : checker (checkerToUse), config (std::move (configToUse)), format (std::move (formatName))
{
    // A name set by the product wins over the identity's; with neither, the name stays empty.
    if (config.identity.has_value() && config.productName.isEmpty())
    {
        const auto name = typographicApostrophes (config.identity->productName);
        config.productName = juce::String::fromUTF8 (name.data(), static_cast<int> (name.size()));
    }

    // These locals own the characters that the c_str() pointers below refer to until the
    // placeholders are filled.
    const auto product = config.productName.toStdString();
    const auto version = versionTag (checker.config.currentVersion).toStdString();
    const auto formatText = format.toStdString();
    setTooltip (fillPlaceholders (lookupTranslation ("{product} {version} ({format}). Click for updates"),
                                  { { "product", product.c_str() }, { "version", version.c_str() }, { "format", formatText.c_str() } }));
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

VersionBadge::~VersionBadge()
{
    // Runs while the badge's own members still exist, since the overlay's panel was built with a
    // reference to this badge.
    overlay.reset();
}

std::unique_ptr<VersionBadge::Panel> makePanel (VersionBadge& badge, const VersionBadge::Config& config,
                                                const juce::String& format,
                                                juce::ReferenceCountedObjectPtr<juce::Typeface> typeface)
{
    return std::make_unique<VersionBadge::Panel> (badge, config, format, std::move (typeface));
}

} // namespace quorvane::appkit

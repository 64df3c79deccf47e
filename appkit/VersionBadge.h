#pragma once

#include "appkit/ProductIdentity.h"
#include "appkit/UpdateChecker.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quorvane::appkit
{

// The header's version badge: it holds the product's about configuration and opens the about
// panel. Message thread.
class VersionBadge : public juce::Component, public juce::SettableTooltipClient
{
public:
    // One line of the about panel's version table.
    struct Library
    {
        juce::String name;
        juce::String version;
        juce::String commit;  // replaces the commit parsed from the version when not empty
        juce::String state;   // replaces the parsed state when not empty
    };

    // Everything the about panel shows about one product.
    struct Config
    {
        Config();

        juce::String productName;   // empty: the identity's product name
        juce::String productPage;   // with its query
        juce::String commit;        // short hash of the build, without "g"
        std::int64_t buildTime = 0; // UTC as YYYYMMDDhhmmss
        bool dirty = false;
        juce::String platform;
        juce::String architecture;
        juce::String compiler;
        juce::String edition;
        std::vector<Library> libraries;
        std::function<void (juce::Graphics&, float centreX, float centreY, float size)> markDrawer;
        std::optional<ProductIdentity> identity;
        juce::Colour markPrimary { 0xffac93ff };
        juce::Colour markSecondary { 0xffffffff };
        std::optional<juce::Colour> markAccent;
        juce::Colour accentColour { 0xff7c4dff };
        juce::Colour linkColour { 0xff9778ff };
        juce::Colour warmColour { 0xffff8822 };
        juce::Colour textColour { 0xffd8d8d8 };
        juce::Colour surfaceColour { 0xff111119 };
        juce::String privacyShort;
        juce::String privacyLong;
        juce::String imageCredit;
        juce::String donationQuestion;
        juce::String donationLabel;
        juce::String donationUrl;   // empty hides the donation row
    };

    // The kit's default texts, which the panel tells from a product's own.
    static const char* const defaultPrivacyShort;
    static const char* const defaultPrivacyLong;
    static const char* const defaultDonationQuestion;
    static const char* const defaultDonationLabel;

    class Panel;
    class AboutOverlay;

    VersionBadge (UpdateChecker& checker, Config&& config, juce::String format);
    ~VersionBadge() override;

    UpdateChecker& checker;
    Config config;
    juce::String format;
    juce::ReferenceCountedObjectPtr<juce::Typeface> panelTypeface;
    std::unique_ptr<AboutOverlay> overlay; // at most one open overlay, deleted before the rest of the badge
};

// A new about panel for the badge, from a copy of the configuration; the caller owns it.
std::unique_ptr<VersionBadge::Panel> makePanel (VersionBadge& badge, const VersionBadge::Config& config,
                                                const juce::String& format,
                                                juce::ReferenceCountedObjectPtr<juce::Typeface> typeface);

} // namespace quorvane::appkit

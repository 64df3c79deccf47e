/*
 * Gathers everything the about panel shows into one Config, returned by value. Names and addresses
 * come from the product identity, build facts from macros, and library versions are literals kept
 * here, except JUCE's, which versionAfterName cuts out of the text JUCE reports. The mark's drawer
 * is set only when loadProductMark succeeds.
 */
#include "appkit/about/BadgeConfig.h"

#include "appkit/NamedResource.h"

#include "BuildFacts.h"
#include "SiteAddresses.h"

namespace gstk::about
{

namespace
{

juce::String text (std::string_view utf8)
{
    return juce::String::fromUTF8 (utf8.data(), static_cast<int> (utf8.size()));
}

} // namespace

// "JUCE v1.2.3" gives "v1.2.3"; only the first blank splits, so later ones stay in the result.
juce::String versionAfterName (const juce::String& text)
{
    return text.containsChar (' ') ? text.fromFirstOccurrenceOf (" ", false, false) : juce::String();
}

std::shared_ptr<juce::Drawable> loadProductMark()
{
    int size = 0;
    const char* data = gstk::findNamedResource ("Glowstackmark_svg", size);
    if (data == nullptr)
        return {};
    const auto svg = juce::String::fromUTF8 (data, size);
    auto xml = juce::parseXML (svg);
    if (xml == nullptr)
        return {};
    // Shared because badgeConfig captures it in a std::function, which needs copyable captures; a
    // null drawable becomes an empty pointer.
    return std::shared_ptr<juce::Drawable> (juce::Drawable::createFromSVG (*xml));
}

quorvane::appkit::VersionBadge::Config badgeConfig()
{
    using Library = quorvane::appkit::VersionBadge::Library;
    const auto& identity = quorvane::appkit::productIdentity;

    quorvane::appkit::VersionBadge::Config config;
    config.identity = identity;
    // The product page must have no query of its own, as the first parameter is joined with "?".
    config.productPage = text (identity.productPage) + "?utm_source=" + text (identity.slug) + "&utm_medium=plugin";
    config.commit = GLOWSTACK_BUILD_COMMIT;
    config.buildTime = GLOWSTACK_BUILD_TIME;
    config.dirty = false;
    config.platform = "Linux";
    config.architecture = GLOWSTACK_BUILD_ARCHITECTURE;
    config.compiler = GLOWSTACK_BUILD_COMPILER;
    config.edition = "Freeware";

    if (auto mark = loadProductMark())
    {
        // The captured pointer keeps the drawing alive as long as a copy of the drawer exists. A
        // centre of 50, 50 and a size of 20 give a square from 40 to 60.
        config.markDrawer = [mark] (juce::Graphics& g, float cx, float cy, float size) {
            mark->drawWithin (g, { cx - size / 2.0f, cy - size / 2.0f, size, size }, juce::RectanglePlacement::centred, 1.0f);
        };
    }

    config.imageCredit = juce::String::fromUTF8 ("Sky: NASA/Goddard Space Flight Center Scientific Visualization Studio; "
                                                 "Gaia DR2: ESA/Gaia/DPAC \xe2\x80\x94 ")
                       + GLOWSTACK_SKY_SOURCE_URL;

    config.libraries = {
        Library { "quorvane-core", "v0.71.0", {}, "pin" },
        Library { "quorvane-guitar-core", "v0.21.0", {}, "pin" },
        Library { "quorvane-appkit", "v0.33.0", {}, "pin" },
        Library { "quorvane-juce", "v9.0.5-6", {}, "pin" },
        Library { "JUCE", versionAfterName (juce::SystemStats::getJUCEVersion()), {}, {} },
    };
    return config;
}

} // namespace gstk::about

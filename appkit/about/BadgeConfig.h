#pragma once

#include "appkit/VersionBadge.h"

#include <memory>

namespace gstk::about
{

// This product's about panel: its page, build facts, library rows, image credit and mark.
quorvane::appkit::VersionBadge::Config badgeConfig();

// The product mark from the embedded SVG; empty when it is missing or does not parse.
std::shared_ptr<juce::Drawable> loadProductMark();

// The version part of a "NAME VERSION" text: everything after its first blank, or empty.
juce::String versionAfterName (const juce::String& text);

} // namespace gstk::about

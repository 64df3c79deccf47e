#pragma once

#include "appkit/UpdateChecker.h"

namespace gstk::about
{

// This product's release check: names, settings keys, daily interval, time-out and the maker's
// server. The caller fills in the settings provider.
quorvane::appkit::UpdateChecker::Config updateConfig (juce::String currentVersion);

} // namespace gstk::about

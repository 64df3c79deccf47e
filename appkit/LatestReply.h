#pragma once

#include "appkit/UpdateChecker.h"

#include <string_view>

namespace quorvane::appkit
{

// Reads the release server's reply: a flat JSON object with "schema" 1, a strict three-part
// "latest" (no "v", no leading zeros, not 0.0.0), a boolean "outdated", and optional "url" and
// "notes". Anything else is refused as a whole (ok false, everything empty).
UpdateChecker::LatestReply parseLatestReply (std::string_view body);

} // namespace quorvane::appkit

#include "appkit/ProductIdentity.h"

// The maker's web host comes from the build (the CMake cache variable GLOWSTACK_WEB_HOST); the
// release server lives on the same host.
#ifndef GLOWSTACK_WEB_HOST
 #error "GLOWSTACK_WEB_HOST must name the maker's web host"
#endif

namespace quorvane::appkit
{

const ProductIdentity productIdentity {
    "Kestrune",
    "Glowstack",
    "glowstack",
    "https://" GLOWSTACK_WEB_HOST "/audio-tools/glowstack",
    "glowstack",
    "Glowstack",
};

} // namespace quorvane::appkit

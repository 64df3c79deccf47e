#include "appkit/ProductIdentity.h"

// The maker's web host comes from the build (the CMake cache variable GLOWSTACK_MAKER_HOST); the
// release server lives on the same host.
#ifndef GLOWSTACK_MAKER_HOST
 #error "GLOWSTACK_MAKER_HOST must name the maker's web host"
#endif

namespace quorvane::appkit
{

const ProductIdentity productIdentity {
    "Kestrune",
    "Glowstack",
    "glowstack",
    "https://" GLOWSTACK_MAKER_HOST "/audio-tools/glowstack",
    "glowstack",
    "Glowstack",
};

} // namespace quorvane::appkit

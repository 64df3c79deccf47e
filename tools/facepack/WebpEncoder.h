#pragma once

#include "Pixels.h"

#include <string>

namespace facepack
{

// Lossless WebP with fixed settings (same bytes on every run and thread count); empty on failure.
std::string encodeLosslessWebp (const Pixels& pixels);

} // namespace facepack

#pragma once

#include "tests/support/TemporaryHome.h"

#include <filesystem>

namespace gstk::test
{

// The face pack the build generated (build/facepack/Face).
std::filesystem::path builtFacePack();

// Copies the built face pack into the user's face folder of a temporary home
// (~/.config/Kestrune/Glowstack/Face) and returns that folder. Tests that read the pack work on
// this copy, so they may damage it freely.
std::filesystem::path installFacePack (const TemporaryHome& home);

} // namespace gstk::test

#pragma once

#include "stage/FacePackInternal.h"
#include "tests/support/FacePackHome.h"

#include <filesystem>

namespace gstk::test
{

// One temporary home holding a copy of the generated face pack for the whole test program,
// installed before the pack is first located.
inline const std::filesystem::path& packFolder()
{
    static TemporaryHome home;
    static const auto folder = [] {
        auto f = installFacePack (home);
        gstk::face::detail::resetFacePackState();
        return f;
    }();
    return folder;
}

} // namespace gstk::test

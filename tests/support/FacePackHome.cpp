/*
 * Replaces a temporary home's face folder with a recursive copy of the pack the build generated,
 * and throws when the copy has no FACE file.
 */
#include "tests/support/FacePackHome.h"

#include <stdexcept>

namespace gstk::test
{

std::filesystem::path builtFacePack()
{
    return std::filesystem::path (GLOWSTACK_FACEPACK_DIR) / "Face";
}

std::filesystem::path installFacePack (const TemporaryHome& home)
{
    const auto target = std::filesystem::path (home.path()) / ".config" / "Kestrune" / "Glowstack" / "Face";
    std::filesystem::remove_all (target);
    // The recursive copy makes the Face folder itself but not its parents.
    std::filesystem::create_directories (target.parent_path());
    std::filesystem::copy (builtFacePack(), target, std::filesystem::copy_options::recursive);
    if (! std::filesystem::exists (target / "FACE"))
        throw std::runtime_error ("the built face pack has no FACE file");
    return target;
}

} // namespace gstk::test

#include "tests/support/TemporaryHome.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

namespace gstk::test
{

TemporaryHome::TemporaryHome()
{
    auto pattern = (std::filesystem::temp_directory_path() / "glowstack-test-XXXXXX").string();
    if (mkdtemp (pattern.data()) == nullptr)
        throw std::runtime_error ("cannot create a temporary home folder");
    root = pattern;

    const std::pair<const char*, const char*> folders[] {
        { "HOME", "" }, { "XDG_CONFIG_HOME", "/.config" }, { "XDG_DATA_HOME", "/.local/share" },
        { "XDG_CACHE_HOME", "/.cache" }, { "XDG_STATE_HOME", "/.local/state" }
    };
    for (const auto& [name, suffix] : folders)
    {
        const auto folder = root + suffix;
        std::filesystem::create_directories (folder);
        setenv (name, folder.c_str(), 1);
    }

    // Without DISPLAY, JUCE connects to ":0.0", which may be another test's X server that goes
    // away mid-test. A program that is not a window test gets a name no server answers to.
    if (const auto* display = std::getenv ("DISPLAY"); display == nullptr || *display == 0)
        setenv ("DISPLAY", "no-display", 1);
}

TemporaryHome::~TemporaryHome()
{
    std::error_code ignored;
    std::filesystem::remove_all (root, ignored);
}

} // namespace gstk::test

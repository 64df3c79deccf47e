#pragma once

#include "tests/support/TemporaryHome.h"

#include <filesystem>
#include <map>
#include <string>

namespace gstk::test
{

// A temporary home for a test that loads a built module or runs the built program, with the
// generated face pack and the settings file in place before the plug-in reads them. The settings
// are written as the plug-in's own file (~/.config/Kestrune/Glowstack/Glowstack.settings) by the
// test itself, so the test needs none of the plug-in's code; "updateAutoCheck" is false unless
// given, so no test asks the network.
class ModuleHome
{
public:
    using Settings = std::map<std::string, std::string>;

    explicit ModuleHome (const Settings& settings = {}, bool withFacePack = true);

    std::filesystem::path settingsFile() const;

    TemporaryHome home;
};

} // namespace gstk::test

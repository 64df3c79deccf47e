#pragma once

#include "state/PresetSchema.h"
#include "state/TomlDocument.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gstk
{

// One row of the built-in table: the preset's folder, its path (the "presetFile" stamp of a loaded
// factory preset) and its pre-parsed text.
struct FactoryPresetSource
{
    std::int32_t folder;   // index into factoryFolders()
    std::string_view path;
    const TomlDocument* document;
};

struct FactoryPreset
{
    std::int32_t folder;
    std::string file;
    Preset preset;
};

// The ten rows in factory-index order; the order is the index that the stamps and the menu ids use.
extern const std::array<FactoryPresetSource, 10> factoryPresetSources;

// Validates every built-in document as a factory preset; a row that fails is left out.
std::vector<FactoryPreset> buildFactoryPresets();

// Built once, on first use, and kept for the life of the module.
const std::vector<FactoryPreset>& factoryPresets();
const std::vector<std::string>& factoryFolders();

} // namespace gstk

/*
 * Turns a fixed table of pre-parsed documents into validated presets. buildFactoryPresets walks
 * the table in order, converts each document to a table and keeps those that pass validation;
 * factoryPresets holds the result of one such run.
 */
#include "state/FactoryPresets.h"

#include "state/PresetText.h"

namespace gstk
{

// Built from resources/presets by tools/presetdocs.
extern const TomlDocument cleanHeadroomDocument;
extern const TomlDocument bigCleanDocument;
extern const TomlDocument triodeWarmthDocument;
extern const TomlDocument classAGlowDocument;
extern const TomlDocument chimeCrunchDocument;
extern const TomlDocument britishCrunchDocument;
extern const TomlDocument brownSagDocument;
extern const TomlDocument tightModernDocument;
extern const TomlDocument modern6L6Document;
extern const TomlDocument lowEndThumpDocument;

// The first number of a row selects its name in factoryFolders(), so 1 means "Crunch".
const std::array<FactoryPresetSource, 10> factoryPresetSources { {
    { 0, "Clean/01-clean-headroom.toml", &cleanHeadroomDocument },
    { 0, "Clean/02-big-clean.toml", &bigCleanDocument },
    { 0, "Clean/03-triode-warmth.toml", &triodeWarmthDocument },
    { 1, "Crunch/01-class-a-glow.toml", &classAGlowDocument },
    { 1, "Crunch/02-chime-crunch.toml", &chimeCrunchDocument },
    { 1, "Crunch/03-british-crunch.toml", &britishCrunchDocument },
    { 1, "Crunch/04-brown-sag.toml", &brownSagDocument },
    { 2, "High Gain/01-tight-modern.toml", &tightModernDocument },
    { 2, "High Gain/02-modern-6l6.toml", &modern6L6Document },
    { 2, "High Gain/03-low-end-thump.toml", &lowEndThumpDocument },
} };

std::vector<FactoryPreset> buildFactoryPresets()
{
    constexpr int builtInOrigin = 1;
    std::vector<FactoryPreset> presets;

    for (const auto& source : factoryPresetSources)
    {
        // The null test must come first, as the second one reads the document; rows without
        // entries are skipped too.
        if (source.document == nullptr || source.document->entryCount == 0)
            continue;

        const auto table = documentToTable ({ source.document, 0, true }, builtInOrigin, 0);
        auto result = validatePreset (table, false);
        // get_if gives null when validation returned something other than a Preset, which leaves
        // the row out.
        if (auto* preset = std::get_if<Preset> (&result))
            presets.push_back ({ source.folder, std::string (source.path), std::move (*preset) });
    }
    return presets;
}

const std::vector<FactoryPreset>& factoryPresets()
{
    // A local static is initialised once, even with several threads calling, and the returned
    // reference stays valid afterwards.
    static const std::vector<FactoryPreset> presets = buildFactoryPresets();
    return presets;
}

const std::vector<std::string>& factoryFolders()
{
    // The order must match the folder numbers in factoryPresetSources; a new folder belongs at the
    // end, or existing rows would change folder.
    static const std::vector<std::string> folders { "Clean", "Crunch", "High Gain" };
    return folders;
}

} // namespace gstk

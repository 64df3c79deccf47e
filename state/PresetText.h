#pragma once

#include "state/PresetSchema.h"
#include "state/TomlDocument.h"
#include "state/TomlValue.h"

#include <optional>
#include <string>
#include <string_view>

namespace gstk
{

// The limits of every preset text, read or written: 1 MiB of text, 64 KiB per string.
inline constexpr TomlLimits presetTextLimits { 0x100000, 0x10000 };

// The name of a parse failure as the user sees it; "Unknown" outside the list.
std::string_view tomlErrorKindName (TomlErrorKind kind) noexcept;

// Reads a preset text: a parse failure gives one error named after it, else the schema decides.
PresetResult parsePresetText (std::string_view text, bool userFile);

// The preset as a file text: the name, the root keys, then the [options] section, each value in its
// written form. Empty when the writer refuses (for instance a name over 64 KiB).
std::string writePresetText (const Preset& preset);

// A value in the exact form it is written: clamped to the row's range, a choice as its text, a
// number with the row's digits after the point (halves away from zero). Nothing for NaN or infinity.
std::optional<TomlValue> toTomlValue (const PresetField& field, double value);

// True when a value that the reference sets would be written differently for the current preset
// (or is missing there). Values the reference leaves unset and the names are never compared.
bool presetsDiffer (const Preset& reference, const Preset& current);

// A table of a built-in document as the reader would have built it, positions included; every
// value, table and key position gets the origin tag. Tables nested 16 deep come back empty.
TomlTable documentToTable (TomlNodeRef table, int origin, unsigned depth);

} // namespace gstk

#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string>

// User preset files: how a typed name becomes a file name, which files count as presets, and
// reading and writing them so that a failure never passes for success or leaves half a file.
namespace gstk::presetfiles
{

inline const juce::String extension (".glowstack");

// Files are read up to 1 MiB and one byte, so that a longer file reaches the reader's limit.
constexpr juce::int64 readCap = 0x100001;

// A typed name without control characters and without blanks at both ends.
juce::String cleanTypedName (const juce::String& typedName);

// The file stem a typed name is saved under: control characters removed, blanks trimmed, the
// characters file names refuse removed (at most 128 characters). Empty when nothing usable is
// left or the stem would start with "." (a hidden file, never listed).
juce::String stemForSaving (const juce::String& typedName);

// A stem that the folder's listing can show and a load can find: not empty, no path separator,
// not starting with ".".
bool isUsableStem (const juce::String& stem);

// The file of a usable stem directly inside the folder; an empty File otherwise.
juce::File fileFor (const juce::File& folder, const juce::String& stem);

// A regular file (no directory, pipe or device), following symbolic links.
bool isRegularFile (const juce::File& file);

// The whole file up to readCap bytes; nothing when it is not a regular file, cannot be opened, a
// read fails, or fewer bytes arrive than the file holds.
std::optional<std::string> read (const juce::File& file);

// Writes a temporary file beside the target, checks that every byte reached the disk, then
// renames it over the target in one step. On any failure the target is untouched, the temporary
// file is gone and the result is false.
bool writeReplacing (const juce::File& target, const std::string& text);

} // namespace gstk::presetfiles

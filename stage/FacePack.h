#pragma once

// Locating, checking and reading the face pack: the folder of WebP layer images installed beside
// the program. Message thread only; the process-wide state is shared by every plug-in instance.

#include "stage/FacePackRows.h"

#include <juce_core/juce_core.h>

#include <string_view>
#include <vector>

namespace gstk::face
{

enum class FacePackStatus
{
    Ok = 0,
    Missing = 1,      // no candidate folder exists
    WrongVersion = 2, // a folder exists but its FACE stamp does not match this build
    Damaged = 3       // found, but a file could not be read as the manifest describes
};

struct FacePackLocation
{
    FacePackStatus status = FacePackStatus::Missing;
    juce::String folder;
};

// <special folder>/Kestrune/Glowstack/Face.
juce::File faceFolder (juce::File::SpecialLocationType location);

// The user's face folder, then the one of all users.
std::vector<juce::File> candidateFaceFolders();

FacePackLocation locateFacePack();

// The same search over given candidates and stamp (what tests feed it).
FacePackLocation locateFacePack (const std::vector<juce::File>& candidates, std::string_view stamp);

// Locates the pack on the first call of the process; Damaged replaces Ok once a read failed.
FacePackStatus facePackStatus();

// The whole file `name` of face `faceId`, exactly as the manifest lists it. False with an empty
// block for an unlisted name, a pack that is not Ok, or a file that disagrees with the manifest
// (the last marks the pack damaged for the rest of the process).
bool loadFaceFile (std::uint64_t faceId, std::string_view name, juce::MemoryBlock& out);

// The first row with exactly this name (case-sensitive, no prefix match), or null.
const LayoutItem* findLayoutItem (const FaceLayout& layout, std::string_view name);

// How much of the sky shows through the tube bay during a tube lift: 1 at rest, falling by 1/11
// a frame to 0 at frame 10.
float liftFade (int frame);

} // namespace gstk::face

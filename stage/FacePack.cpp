#include "stage/FacePack.h"
#include "stage/BoundedFileRead.h"
#include "stage/FacePackInternal.h"

#include <algorithm>

namespace gstk::face
{

namespace
{

// One per process, message thread only (every instance of a process shares that thread).
struct PackState
{
    bool located = false;
    FacePackLocation location;
    bool damaged = false;
};

PackState& packState()
{
    static PackState state;
    return state;
}

bool sameName (std::string_view a, std::string_view b) noexcept
{
    return a.size() == b.size() && std::equal (a.begin(), a.end(), b.begin());
}

const FaceFile* findFaceFile (std::uint64_t faceId, std::string_view name)
{
    for (std::size_t i = 0; i < faceFileCount; ++i)
        if (faceFiles[i].faceId == faceId && sameName (faceFiles[i].name, name))
            return &faceFiles[i];
    return nullptr;
}

// The stamp's 16 digits with room for a line break and stray white space; a longer FACE is
// another file, read no further.
constexpr std::size_t largestStampFile = 64;

bool isSpace (char c) noexcept
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// FACE with white space trimmed at both ends; empty when it is missing, unreadable, not a regular
// file or too long for a stamp.
std::string_view readStamp (const juce::File& folder, juce::MemoryBlock& bytes)
{
    if (! readBoundedRegularFile (folder.getChildFile ("FACE"), largestStampFile, bytes))
        return {};
    std::string_view text (static_cast<const char*> (bytes.getData()), bytes.getSize());
    while (! text.empty() && isSpace (text.front()))
        text.remove_prefix (1);
    while (! text.empty() && isSpace (text.back()))
        text.remove_suffix (1);
    return text;
}

bool markDamaged (juce::MemoryBlock& out)
{
    out.reset();
    packState().damaged = true;
    return false;
}

} // namespace

juce::File faceFolder (juce::File::SpecialLocationType location)
{
    return juce::File::getSpecialLocation (location)
        .getChildFile ("Kestrune")
        .getChildFile ("Glowstack")
        .getChildFile ("Face");
}

std::vector<juce::File> candidateFaceFolders()
{
    return { faceFolder (juce::File::userApplicationDataDirectory),
             faceFolder (juce::File::commonApplicationDataDirectory) };
}

FacePackLocation locateFacePack()
{
    return locateFacePack (candidateFaceFolders(), std::string_view (packStamp));
}

FacePackLocation locateFacePack (const std::vector<juce::File>& candidates, std::string_view stamp)
{
    FacePackLocation result;
    bool foundDirectory = false;

    for (const auto& folder : candidates)
    {
        if (! folder.isDirectory())
            continue;

        foundDirectory = true;
        juce::MemoryBlock bytes;
        if (sameName (readStamp (folder, bytes), stamp))
            return { FacePackStatus::Ok, folder.getFullPathName() };

        if (result.folder.isEmpty() || ! juce::File (result.folder).isDirectory())
            result.folder = folder.getFullPathName();
    }

    result.status = foundDirectory ? FacePackStatus::WrongVersion : FacePackStatus::Missing;
    return result;
}

FacePackStatus facePackStatus()
{
    auto& state = packState();
    if (! state.located)
    {
        state.location = locateFacePack();
        state.located = true;
    }
    if (state.location.status == FacePackStatus::Ok && state.damaged)
        return FacePackStatus::Damaged;
    return state.location.status;
}

bool loadFaceFile (std::uint64_t faceId, std::string_view name, juce::MemoryBlock& out)
{
    out.reset();

    const auto* row = findFaceFile (faceId, name);
    if (row == nullptr)
        return false;

    // A damaged pack still serves its good files: only a pack that was never usable refuses here.
    const auto status = facePackStatus();
    if (status != FacePackStatus::Ok && status != FacePackStatus::Damaged)
        return false;

    if (row->relativePath.empty() || row->bytes < 0)
        return markDamaged (out);

    const auto file = juce::File (packState().location.folder)
                          .getChildFile (juce::String::fromUTF8 (row->relativePath.data(), (int) row->relativePath.size()));
    // Anything but a regular file, or one larger than listed, is refused before a byte is read.
    const auto expected = (std::size_t) row->bytes;
    if (! readBoundedRegularFile (file, expected, out) || out.getSize() != expected)
        return markDamaged (out);

    return true;
}

const LayoutItem* findLayoutItem (const FaceLayout& layout, std::string_view name)
{
    if (layout.items == nullptr)
        return nullptr;
    for (std::size_t i = 0; i < layout.itemCount; ++i)
        if (sameName (layout.items[i].name, name))
            return &layout.items[i];
    return nullptr;
}

float liftFade (int frame)
{
    if (frame < 0)
        return 1.0f;
    return std::clamp (1.0f - (float) (frame + 1) / 11.0f, 0.0f, 1.0f);
}

namespace detail
{

void resetFacePackState()
{
    packState() = PackState {};
}

} // namespace detail

} // namespace gstk::face

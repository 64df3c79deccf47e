#include "stage/FacePack.h"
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
    const auto expected = juce::String::fromUTF8 (stamp.data(), (int) stamp.size());

    for (const auto& folder : candidates)
    {
        if (! folder.isDirectory())
            continue;

        foundDirectory = true;
        // A missing, unreadable or directory FACE reads as empty text.
        const auto stampFile = folder.getChildFile ("FACE");
        const auto text = stampFile.existsAsFile() ? stampFile.loadFileAsString().trim() : juce::String();
        if (text == expected && text.getNumBytesAsUTF8() == stamp.size())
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

    if (row->relativePath.empty())
        return markDamaged (out);

    const auto file = juce::File (packState().location.folder)
                          .getChildFile (juce::String::fromUTF8 (row->relativePath.data(), (int) row->relativePath.size()));
    // The size comes from the directory entry, so a wrong file costs no read.
    if (file.isDirectory() || ! file.existsAsFile() || file.getSize() != (juce::int64) row->bytes)
        return markDamaged (out);

    juce::FileInputStream stream (file);
    if (! stream.openedOk())
        return markDamaged (out);

    const auto expected = (size_t) row->bytes;
    out.setSize (expected);
    const auto read = expected == 0 ? 0 : stream.read (out.getData(), (int) expected);
    if (read != (int) expected || ! stream.isExhausted() || out.getSize() != expected)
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

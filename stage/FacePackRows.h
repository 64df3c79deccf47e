#pragma once

// The row types of the face-pack tables: the manifest of every file with its size, and the layout
// of every face. Plain C++ without JUCE, so the pack generator and the program share them. The
// tables themselves are generated with the pack (FacePackTables.cpp in the build tree).

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace gstk::face
{

// One file of the pack as a face asks for it. Rows of several faces may point at one file, stored
// in the folder of the first face that uses it.
struct FaceFile
{
    std::uint64_t faceId;
    std::string_view name;
    std::string_view relativePath;
    std::int32_t bytes;
};

// The rectangle of one image or anchor on the face canvas (2560x1440, the strip 2104x252).
struct LayoutItem
{
    std::string_view name;
    std::int32_t x, y, w, h;
};

// An engine nozzle of a ship sprite: centre, radius and exhaust direction in sprite pixels.
struct NozzlePoint
{
    std::string_view name;
    std::int32_t x, y, radius, dirX, dirY;
};

struct FaceLayout
{
    std::string_view folder;
    const LayoutItem* items;
    std::size_t itemCount;
    const NozzlePoint* extra;
    std::size_t extraCount;
};

inline constexpr std::size_t faceCount = 11;

// Layout index of the faces: 0 shared, 1..8 the tube faces (face key + 1), 9 ships, 10 strip.
inline constexpr std::uint64_t sharedFaceId = 0;
inline constexpr std::uint64_t shipsFaceId = 9;
inline constexpr std::uint64_t stripFaceId = 10;

extern const FaceFile faceFiles[];
extern const std::size_t faceFileCount;
extern const FaceLayout faceLayouts[faceCount];

// The stamp of the pack this build expects: 16 lower-case hex digits, equal to the pack's FACE.
extern const char packStamp[17];

} // namespace gstk::face

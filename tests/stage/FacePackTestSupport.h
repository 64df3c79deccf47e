/*
 * Builds small WebP files in memory and looks up rows of the pack's compiled-in tables, so tests
 * can feed the decoder without shipping image files. solidWebp fills a pixel buffer and passes it
 * to encodeWebp, whose bytes decode() hands to the decoder under test. The lookups differ on an
 * unknown name: manifestRow gives null, row an empty item.
 */
#pragma once

// Helpers of the face-pack tests: WebP files made on the spot, and the pack's tables by name.

#include "stage/FaceImage.h"
#include "stage/FacePack.h"
#include "stage/FacePackInternal.h"

#include <webp/encode.h>

#include <cstdint>
#include <string>
#include <vector>

namespace gstk::test
{

// Unpremultiplied BGRA pixels to a lossless WebP that keeps the colour under alpha 0.
inline std::vector<std::uint8_t> encodeWebp (int width, int height, const std::vector<std::uint8_t>& bgra)
{
    WebPConfig config;
    WebPConfigInit (&config);
    config.lossless = 1;
    config.exact = 1;
    config.method = 0;
    WebPPicture picture;
    WebPPictureInit (&picture);
    // Set before the import, which would otherwise convert the pixels to YUV and lose exact
    // colours.
    picture.use_argb = 1;
    picture.width = width;
    picture.height = height;
    WebPPictureImportBGRA (&picture, bgra.data(), width * 4);
    WebPMemoryWriter writer;
    WebPMemoryWriterInit (&writer);
    picture.writer = WebPMemoryWrite;
    picture.custom_ptr = &writer;
    const bool ok = WebPEncode (&config, &picture) != 0;
    WebPPictureFree (&picture);
    std::vector<std::uint8_t> bytes;
    // A failed encode returns an empty vector.
    if (ok)
        bytes.assign (writer.mem, writer.mem + writer.size);
    // The writer owns its buffer, so it is freed only after the bytes are copied out.
    WebPMemoryWriterClear (&writer);
    return bytes;
}

inline std::vector<std::uint8_t> solidWebp (int width, int height, std::uint32_t argb = 0xff204060)
{
    std::vector<std::uint8_t> bgra ((size_t) width * (size_t) height * 4);
    for (size_t i = 0; i < bgra.size(); i += 4)
    {
        // Lowest byte first gives BGRA order: 0xff204060 becomes 60 40 20 ff.
        bgra[i] = (std::uint8_t) argb;
        bgra[i + 1] = (std::uint8_t) (argb >> 8);
        bgra[i + 2] = (std::uint8_t) (argb >> 16);
        bgra[i + 3] = (std::uint8_t) (argb >> 24);
    }
    return encodeWebp (width, height, bgra);
}

inline juce::Image decode (const std::vector<std::uint8_t>& bytes)
{
    return face::decodeWebp (bytes.data(), bytes.size());
}

inline const face::FaceFile* manifestRow (std::uint64_t faceId, std::string_view name)
{
    for (std::size_t i = 0; i < face::faceFileCount; ++i)
        if (face::faceFiles[i].faceId == faceId && face::faceFiles[i].name == name)
            return &face::faceFiles[i];
    return nullptr;
}

inline const face::LayoutItem& row (std::uint64_t faceId, std::string_view name)
{
    // Static, because a reference to it is returned. An unknown name thus yields a zero-sized
    // rectangle; faceId itself must be a valid index into faceLayouts.
    static const face::LayoutItem none { "", 0, 0, 0, 0 };
    const auto* item = face::findLayoutItem (face::faceLayouts[faceId], name);
    return item != nullptr ? *item : none;
}

// A face image read and decoded from the located pack (null when anything fails).
inline juce::Image loadPackImage (std::uint64_t faceId, std::string_view name)
{
    juce::MemoryBlock bytes;
    if (! face::loadFaceFile (faceId, name, bytes))
        return {};
    return face::decodeFaceImage (faceId, name, bytes.getData(), bytes.getSize());
}

inline juce::Rectangle<int> rectOf (const face::LayoutItem& item) { return { item.x, item.y, item.w, item.h }; }

} // namespace gstk::test

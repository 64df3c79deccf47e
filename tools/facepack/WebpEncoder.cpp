/*
 * Compresses one drawing into an in-memory lossless WebP file with libwebp, returning an empty
 * string as soon as a step fails.
 */
#include "WebpEncoder.h"

#include <webp/encode.h>

namespace facepack
{

std::string encodeLosslessWebp (const Pixels& pixels)
{
    if (pixels.width < 1 || pixels.height < 1)
        return {};

    WebPConfig config;
    if (! WebPConfigInit (&config))
        return {};
    config.lossless = 1;
    config.exact = 1;       // keep the colour under alpha 0 as drawn
    config.method = 2;
    config.quality = 50;
    config.thread_level = 0;
    if (! WebPValidateConfig (&config))
        return {};

    WebPPicture picture;
    if (! WebPPictureInit (&picture))
        return {};
    // Must be set before the import, which would otherwise convert the pixels to YUV and lose
    // colour precision.
    picture.use_argb = 1;
    picture.width = pixels.width;
    picture.height = pixels.height;
    if (! WebPPictureImportBGRA (&picture, pixels.bgra.data(), pixels.width * 4))
        return {};

    WebPMemoryWriter writer;
    WebPMemoryWriterInit (&writer);
    picture.writer = WebPMemoryWrite;
    picture.custom_ptr = &writer;
    const bool ok = WebPEncode (&config, &picture) != 0;
    // The picture and the writer own separate memory: the encoded bytes outlive this call and are
    // released by WebPMemoryWriterClear once copied.
    WebPPictureFree (&picture);

    std::string bytes;
    if (ok)
        bytes.assign (reinterpret_cast<const char*> (writer.mem), writer.size);
    WebPMemoryWriterClear (&writer);
    return bytes;
}

} // namespace facepack

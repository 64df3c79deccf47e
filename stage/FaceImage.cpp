#include "stage/FaceImage.h"

#include "stage/FacePack.h"

#include <webp/decode.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace gstk::face
{

namespace
{

constexpr int maxSide = 16383;

struct FreeDeleter
{
    void operator() (void* p) const noexcept { std::free (p); }
};

bool startsWith (std::string_view text, std::string_view prefix) noexcept
{
    return text.substr (0, prefix.size()) == prefix;
}

// An image whose pixels could not be allocated (JUCE's heap block does not throw) has no data.
juce::Image makeImage (int width, int height) noexcept
{
    try
    {
        juce::Image image (juce::Image::ARGB, width, height, false, juce::NativeImageType());
        juce::Image::BitmapData probe (image, 0, 0, 1, 1, juce::Image::BitmapData::writeOnly);
        if (probe.data == nullptr)
            return {};
        return image;
    }
    catch (...)
    {
        return {};
    }
}

// BGRA as decoded to premultiplied BGRA: opaque stays, clear becomes all 0, the rest rounds.
inline void premultiply (const uint8_t* in, uint8_t* out) noexcept
{
    const uint32_t a = in[3];
    if (a == 255)
    {
        if (in != out)
            std::memcpy (out, in, 4);
        return;
    }
    if (a == 0)
    {
        std::memset (out, 0, 4);
        return;
    }
    for (int c = 0; c < 3; ++c)
        out[c] = (uint8_t) ((in[c] * a + 127) >> 8);
    out[3] = (uint8_t) a;
}

} // namespace

juce::Image decodeWebp (const void* data, std::size_t size)
{
    if (data == nullptr || size == 0)
        return {};

    WebPBitstreamFeatures features;
    if (WebPGetFeatures (static_cast<const uint8_t*> (data), size, &features) != VP8_STATUS_OK)
        return {};
    if (features.has_animation != 0)
        return {};
    const int width = features.width, height = features.height;
    if (width < 1 || height < 1 || width > maxSide || height > maxSide)
        return {};

    auto image = makeImage (width, height);
    if (! image.isValid())
        return {};

    try
    {
        juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
        if (pixels.data == nullptr)
            return {};

        const auto* bytes = static_cast<const uint8_t*> (data);
        const auto stride = (std::size_t) width * 4;
        const auto lineStride = (std::size_t) pixels.lineStride;
       #if JUCE_LITTLE_ENDIAN
        // WebP's BGRA bytes are JUCE's ARGB pixels on this byte order: decode straight into the
        // image, then premultiply what is not opaque.
        if (pixels.pixelStride == 4 && lineStride >= stride)
        {
            if (WebPDecodeBGRAInto (bytes, size, pixels.data, lineStride * (std::size_t) height, (int) lineStride) == nullptr)
                return {};
            for (int y = 0; y < height; ++y)
            {
                auto* p = pixels.getLinePointer (y);
                for (int x = 0; x < width; ++x, p += 4)
                    premultiply (p, p);
            }
            return image;
        }
       #endif

        // Any other pixel layout goes through a zero-filled staging buffer.
        const auto bufferSize = stride * (std::size_t) height;
        std::unique_ptr<uint8_t, FreeDeleter> buffer (static_cast<uint8_t*> (std::calloc (bufferSize, 1)));
        if (buffer == nullptr)
            return {};
        if (WebPDecodeBGRAInto (bytes, size, buffer.get(), bufferSize, (int) stride) == nullptr)
            return {};
        for (int y = 0; y < height; ++y)
        {
            const uint8_t* source = buffer.get() + (std::size_t) y * stride;
            auto* line = pixels.getLinePointer (y);
            for (int x = 0; x < width; ++x, source += 4)
            {
                uint8_t pixel[4];
                premultiply (source, pixel);
                reinterpret_cast<juce::PixelARGB*> (line + (std::size_t) x * (std::size_t) pixels.pixelStride)
                    ->setARGB (pixel[3], pixel[2], pixel[1], pixel[0]);
            }
        }
    }
    catch (...)
    {
        return {};
    }
    return image;
}

bool faceImageGrid (std::uint64_t faceId, std::string_view name, FaceImageGrid& grid)
{
    grid = { 1, 1, name };
    const bool knobSheet = (faceId == sharedFaceId || faceId == stripFaceId) && startsWith (name, "knob_")
                           && name != "knob_tube.webp";
    if (knobSheet)
        grid = { 8, 16, name };
    else if (faceId == stripFaceId && (name == "knob_tube.webp" || startsWith (name, "slider_")))
        grid = { 4, 1, name };
    else if (faceId == stripFaceId && startsWith (name, "toggle_"))
        grid = { 2, 1, name };
    else if (faceId >= 1 && faceId <= 8 && startsWith (name, "liftsize_"))
        grid = { 11, 1, name };
    else if (faceId >= 1 && faceId <= 8 && name == "sil_lift.webp")
        grid = { 10, 1, name };
    else if (faceId >= 1 && faceId <= 8 && startsWith (name, "lift_f"))
        grid = { 1, 1, "lift_f00..f09.webp" };

    return faceId < faceCount && findLayoutItem (faceLayouts[faceId], grid.rowName) != nullptr;
}

juce::Image decodeFaceImage (std::uint64_t faceId, std::string_view name, const void* data, std::size_t size)
{
    if (data == nullptr || size == 0)
        return {};

    FaceImageGrid grid;
    if (! faceImageGrid (faceId, name, grid))
        return {};
    const auto* row = findLayoutItem (faceLayouts[faceId], grid.rowName);

    WebPBitstreamFeatures features;
    if (WebPGetFeatures (static_cast<const uint8_t*> (data), size, &features) != VP8_STATUS_OK)
        return {};
    if ((std::int64_t) features.width > (std::int64_t) row->w * grid.columns
        || (std::int64_t) features.height > (std::int64_t) row->h * grid.rows)
        return {};

    return decodeWebp (data, size);
}

juce::Image halveImage (const juce::Image& image)
{
    if (! image.isValid())
        return {};

    try
    {
        const auto source = image.getFormat() == juce::Image::ARGB ? image : image.convertedToFormat (juce::Image::ARGB);
        if (! source.isValid() || source.getFormat() != juce::Image::ARGB)
            return {};

        const int width = source.getWidth() / 2, height = source.getHeight() / 2;
        if (width < 1 || height < 1)
            return {};

        auto result = makeImage (width, height);
        if (! result.isValid())
            return {};

        const juce::Image::BitmapData in (source, juce::Image::BitmapData::readOnly);
        juce::Image::BitmapData out (result, juce::Image::BitmapData::writeOnly);
        if (in.data == nullptr || out.data == nullptr)
            return {};

        // Four channels at once: even and odd bytes in two 16-bit lanes each (a sum of four bytes
        // fits in 10 bits).
        auto load = [] (const uint8_t* p) { uint32_t v; std::memcpy (&v, p, 4); return v; };
        const auto inStride = (std::size_t) in.pixelStride, outStride = (std::size_t) out.pixelStride;
        for (int y = 0; y < height; ++y)
        {
            const auto* top = in.getLinePointer (2 * y);
            const auto* bottom = in.getLinePointer (2 * y + 1);
            auto* target = out.getLinePointer (y);
            for (int x = 0; x < width; ++x)
            {
                const auto left = (std::size_t) (2 * x) * inStride;
                const uint32_t p[4] { load (top + left), load (top + left + inStride), load (bottom + left), load (bottom + left + inStride) };
                uint32_t even = 0x00020002u, odd = 0x00020002u;
                for (auto v : p)
                {
                    even += v & 0x00ff00ffu;
                    odd += (v >> 8) & 0x00ff00ffu;
                }
                const uint32_t packed = ((even >> 2) & 0x00ff00ffu) | (((odd >> 2) & 0x00ff00ffu) << 8);
                std::memcpy (target + (std::size_t) x * outStride, &packed, 4);
            }
        }
        return result;
    }
    catch (...)
    {
        return {};
    }
}

} // namespace gstk::face

// The sky's pixel work of the backdrop: the sky picture with its planet, the half-size face mask,
// the sky's visibility and the sky-light layer.
#include "stage/Backdrop.h"
#include "stage/BackdropSky.h"
#include "stage/FaceImage.h"
#include "stage/FacePack.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace gstk
{
namespace
{

using Rect = juce::Rectangle<int>;
constexpr int fullWidth = 2560;

juce::Image loadSharedImage (std::string_view name)
{
    juce::MemoryBlock bytes;
    if (! face::loadFaceFile (face::sharedFaceId, name, bytes))
        return {};
    auto image = face::decodeFaceImage (face::sharedFaceId, name, bytes.getData(), bytes.getSize());
    if (image.isValid() && image.getFormat() != juce::Image::ARGB)
        image = image.convertedToFormat (juce::Image::ARGB);
    return image;
}

bool usablePanel (const juce::Image* image)
{
    return image != nullptr && image->isValid() && image->getFormat() == juce::Image::ARGB && image->getWidth() >= 1280
           && image->getHeight() >= 590;
}

// A read-only view of a sprite that may be laid into the sky, or nothing.
struct SpriteView
{
    Rect bounds;
    std::optional<juce::Image::BitmapData> data;

    SpriteView (const SpriteImage* sprite, bool skyOn)
    {
        if (skyOn && sprite != nullptr && sprite->image.isValid() && ! sprite->bounds.isEmpty())
        {
            bounds = sprite->bounds;
            data.emplace (const_cast<juce::Image&> (sprite->image), juce::Image::BitmapData::readOnly);
        }
    }

    const uint8_t* at (int x, int y) const
    {
        return data && bounds.contains (x, y) ? data->getPixelPointer (x - bounds.getX(), y - bounds.getY()) : nullptr;
    }
};

} // namespace

void layPlanet (juce::Image& skyImage, const juce::Image& cover, const juce::Image& skybg, const juce::Image& light,
                Rect row)
{
    if (skyImage.isNull() || cover.isNull() || skybg.isNull() || light.isNull())
        return;
    if (skyImage.getFormat() != juce::Image::ARGB)
        skyImage = skyImage.convertedToFormat (juce::Image::ARGB);
    const int w = std::min ({ cover.getWidth(), skybg.getWidth(), light.getWidth() });
    const int h = std::min ({ cover.getHeight(), skybg.getHeight(), light.getHeight() });
    const Rect rect = row.getIntersection (skyImage.getBounds()).getIntersection ({ row.getX(), row.getY(), w, h });
    if (rect.isEmpty())
        return;

    juce::Image::BitmapData out (skyImage, juce::Image::BitmapData::readWrite);
    const juce::Image::BitmapData c (const_cast<juce::Image&> (cover), juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData b (const_cast<juce::Image&> (skybg), juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData l (const_cast<juce::Image&> (light), juce::Image::BitmapData::readOnly);
    for (int y = rect.getY(); y < rect.getBottom(); ++y)
    {
        for (int x = rect.getX(); x < rect.getRight(); ++x)
        {
            const int u = x - row.getX(), v = y - row.getY();
            const float a = static_cast<float> (c.getPixelPointer (u, v)[2]) / 255.0f;
            auto* p = out.getPixelPointer (x, y);
            const auto* bg = b.getPixelPointer (u, v);
            const auto* li = l.getPixelPointer (u, v);
            for (int k = 0; k < 3; ++k) // B, G, R alike; alpha stays
            {
                const float value = static_cast<float> (bg[k]) * a + static_cast<float> (p[k]) * (1.0f - a)
                                    + static_cast<float> (li[k]) * 0.4f;
                p[k] = static_cast<uint8_t> (std::min (std::lround (value), 255L));
            }
        }
    }
}

std::vector<uint8_t> skyPixels (const juce::Image& skyImage, int width, int height)
{
    std::vector<uint8_t> sky;
    if (! skyImage.isValid() || skyImage.getWidth() < width || skyImage.getHeight() < height)
        return sky;
    sky.resize (static_cast<std::size_t> (width) * static_cast<std::size_t> (height) * 3);
    const juce::Image::BitmapData data (const_cast<juce::Image&> (skyImage), juce::Image::BitmapData::readOnly);
    auto* out = sky.data();
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            const auto* p = data.getPixelPointer (x, y);
            *out++ = static_cast<uint8_t> (std::lround (static_cast<float> (p[2]) * 0.55f));
            *out++ = static_cast<uint8_t> (std::lround (static_cast<float> (p[1]) * 0.55f));
            *out++ = static_cast<uint8_t> (std::lround (static_cast<float> (p[0]) * 0.55f));
        }
    }
    return sky;
}

void Backdrop::buildSky()
{
    auto image = loadSharedImage ("sky_a.webp");
    if (const auto* row = face::findLayoutItem (face::faceLayouts[face::sharedFaceId], "planet_cover.webp"))
        layPlanet (image, loadSharedImage ("planet_cover.webp"), loadSharedImage ("planet_skybg.webp"),
                   loadSharedImage ("planet_light.webp"), { row->x, row->y, row->w, row->h });
    // The planet is laid at full resolution, before the halving.
    if (image.isValid() && halfResolution)
        image = face::halveImage (image);
    sky = skyPixels (image, width, height);
}

const uint8_t* Backdrop::maskRows (const Request& req)
{
    const auto& mask = *req.faceMask;
    if (! halfResolution)
        return mask.data();

    const std::array<int32_t, 6> key { req.faceKey, req.supplySize, req.ironSize,
                                       req.liftFrame, req.supplySwapFrame, req.ironSwapFrame };
    if (! halfMask.empty() && halfMaskSource == req.faceMask && halfMaskKey == key)
        return halfMask.data();

    halfMaskKey = key;
    halfMaskSource = req.faceMask;
    halfMask.resize (static_cast<std::size_t> (width) * static_cast<std::size_t> (skyBottomScaled));
    for (int y = 0; y < skyBottomScaled; ++y)
    {
        const auto* top = mask.data() + static_cast<std::size_t> (2 * y) * fullWidth;
        const auto* below = top + fullWidth;
        auto* out = halfMask.data() + static_cast<std::size_t> (y) * static_cast<std::size_t> (width);
        for (int x = 0; x < width; ++x)
            out[x] = static_cast<uint8_t> ((top[2 * x] + top[2 * x + 1] + below[2 * x] + below[2 * x + 1] + 2) >> 2);
    }
    return halfMask.data();
}

void Backdrop::updateVisibility (const Request& req, Rect r)
{
    r = r.getIntersection ({ 0, 0, width, skyBottomScaled });
    if (r.isEmpty() || skyVisibility.empty())
        return;
    const int s = halfResolution ? 2 : 1;
    const auto* mask = maskRows (req);
    const int maskStride = halfResolution ? width : fullWidth;
    const auto sb = static_cast<float> (skyBottom);
    for (int y = r.getY(); y < r.getBottom(); ++y)
    {
        // The sky fades out between row 1100 and the sky bottom, unless it reaches the bottom.
        const float fade = skyBottom >= 1440
                               ? 1.0f
                               : std::clamp ((sb - (static_cast<float> (y) + 0.5f) * static_cast<float> (s)) / (sb - 1100.0f),
                                             0.0f, 1.0f);
        const auto* m = mask + static_cast<std::size_t> (y) * static_cast<std::size_t> (maskStride);
        auto* out = skyVisibility.data() + static_cast<std::size_t> (y) * static_cast<std::size_t> (width);
        for (int x = r.getX(); x < r.getRight(); ++x)
            out[x] = static_cast<uint8_t> (std::lround (static_cast<float> (255 - m[x]) * fade));
    }
}

void Backdrop::updateSkyLight (const Request& req, Rect r)
{
    r = r.getIntersection ({ 0, 0, width, skyBottomScaled });
    if (r.isEmpty() || skyLight.empty())
        return;

    const int s = halfResolution ? 2 : 1;
    const bool skyOn = ! sky.empty() && ! skyVisibility.empty();
    const bool spectrumOn = usablePanel (req.spectrum);
    const bool glowOn = spectrumOn && req.spectrumFade > 0.0f && std::isfinite (req.spectrumFade);
    const bool gridOn = usablePanel (req.grid);
    std::optional<juce::Image::BitmapData> spectrum, grid;
    if (spectrumOn)
        spectrum.emplace (const_cast<juce::Image&> (*req.spectrum), juce::Image::BitmapData::readOnly);
    if (gridOn)
        grid.emplace (const_cast<juce::Image&> (*req.grid), juce::Image::BitmapData::readOnly);
    const SpriteView star (req.star, skyOn), lower (req.lowerShip, skyOn), upper (req.upperShip, skyOn);

    const auto* mask = maskRows (req);
    const int maskStride = halfResolution ? width : fullWidth;
    const int x0 = r.getX(), x1 = r.getRight();
    // Vertical blend of two half-size spectrum rows, three to one, per half-size column.
    std::vector<std::array<int, 3>> blended;

    for (int y = r.getY(); y < r.getBottom(); ++y)
    {
        auto* light = skyLight.data() + (static_cast<std::size_t> (y) * static_cast<std::size_t> (width)) * 4;
        std::fill (light + x0 * 4, light + x1 * 4, uint8_t { 0 });

        const int yF = y * s;
        const int32_t W = panelEdgeWeight (yF);
        const int32_t L = W * spectrumLevel / 256; // the glow level

        const uint8_t* spectrumRow = nullptr;
        int c0From = 0;
        if (spectrumOn && yF < 1180 && W > 0)
        {
            if (halfResolution)
            {
                spectrumRow = spectrum->getLinePointer (y);
            }
            else
            {
                const int r0 = y / 2;
                const int r1 = (y % 2 == 1) ? std::min (r0 + 1, 589) : std::max (r0 - 1, 0);
                const auto* a = spectrum->getLinePointer (r0);
                const auto* b = spectrum->getLinePointer (r1);
                c0From = std::max (x0 / 2 - 1, 0);
                const int c0To = std::min ((x1 - 1) / 2 + 1, 1279);
                blended.resize (static_cast<std::size_t> (c0To - c0From + 1));
                for (int c = c0From; c <= c0To; ++c)
                    for (int k = 0; k < 3; ++k)
                        blended[static_cast<std::size_t> (c - c0From)][static_cast<std::size_t> (k)] =
                            3 * a[c * 4 + 2 - k] + b[c * 4 + 2 - k];
                spectrumRow = a; // marks the row as present
            }
        }
        const uint8_t* gridRow = (gridOn && yF < 1180 && W > 0) ? grid->getLinePointer (yF / 2) : nullptr;

        const auto* m = mask + static_cast<std::size_t> (y) * static_cast<std::size_t> (maskStride);
        const auto* vis = skyOn ? skyVisibility.data() + static_cast<std::size_t> (y) * static_cast<std::size_t> (width) : nullptr;
        const auto* skyRow = sky.data() + static_cast<std::size_t> (y) * static_cast<std::size_t> (width) * 3;

        for (int x = x0; x < x1; ++x)
        {
            const int h = 255 - m[x];
            const int a = skyOn ? vis[x] : 0;
            int rgb[3] = { 0, 0, 0 };
            int flag = 0;
            if (a > 0)
            {
                for (int k = 0; k < 3; ++k)
                    rgb[k] = (skyRow[x * 3 + k] * a + 127) / 255;
                flag = (upper.at (x, y) != nullptr || lower.at (x, y) != nullptr) ? 1 : 0;
            }
            if (flag == 1 && h > 0 && glowOn && spectrumRow != nullptr && L > 0)
            {
                const int k = h * L;
                for (int ch = 0; ch < 3; ++ch)
                {
                    int c;
                    if (halfResolution)
                    {
                        c = spectrumRow[x * 4 + 2 - ch];
                    }
                    else
                    {
                        const int cc = x / 2;
                        const int n = (x % 2 == 1) ? std::min (cc + 1, 1279) : std::max (cc - 1, 0);
                        c = (3 * blended[static_cast<std::size_t> (cc - c0From)][static_cast<std::size_t> (ch)]
                             + blended[static_cast<std::size_t> (n - c0From)][static_cast<std::size_t> (ch)] + 8)
                            >> 4;
                    }
                    rgb[ch] += (c * k + 32640) / 65280;
                }
            }
            if (gridRow != nullptr && h > 0)
            {
                const auto* gp = gridRow + ((x * s) / 2) * 4;
                if (gp[3] > 0)
                {
                    const int k = h * W;
                    for (int ch = 0; ch < 3; ++ch)
                        rgb[ch] += (gp[2 - ch] * k + 32640) / 65280;
                }
            }
            if (a > 0)
            {
                if (const auto* sp = star.at (x, y))
                    for (int ch = 0; ch < 3; ++ch)
                        rgb[ch] += (sp[2 - ch] * a + 127) / 255;
                for (const auto* ship : { &lower, &upper })
                {
                    if (const auto* sp = ship->at (x, y))
                    {
                        const int covered = (sp[3] * a + 127) / 255;
                        for (int ch = 0; ch < 3; ++ch)
                            rgb[ch] = (sp[2 - ch] * a + 127) / 255 + (std::min (rgb[ch], 255) * (255 - covered) + 127) / 255;
                    }
                }
            }
            auto* out = light + x * 4;
            out[0] = static_cast<uint8_t> (std::min (rgb[0], 255));
            out[1] = static_cast<uint8_t> (std::min (rgb[1], 255));
            out[2] = static_cast<uint8_t> (std::min (rgb[2], 255));
            out[3] = static_cast<uint8_t> (flag);
        }
    }
}

} // namespace gstk

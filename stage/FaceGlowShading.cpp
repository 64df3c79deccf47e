// The face renderer's glow cache: built once for a static face state, then re-shaded each frame
// with the flicker and blue levels in integer arithmetic.
#include "stage/FaceRenderer.h"

#include "stage/FaceBlend.h"
#include "stage/FaceLayerRows.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace gstk::face
{

namespace
{

enum GlowGroup { heatLeftGroup, heatRightGroup, blueLeftGroup, blueRightGroup };

struct GlowSource
{
    juce::Image image;
    juce::Rectangle<int> row;  // output scale
    GlowGroup group;
    double weight;
};

// The group of a glow kind and the weight it adds with, for the state's heat levels.
void glowGroupOf (uint8_t kind, const FaceState& state, GlowGroup& group, double& weight) noexcept
{
    const bool single = state.singleEnded != 0;
    const double sum = glowSum (state.heatGlimmer, state.heatHalf, state.heatFull);
    switch (static_cast<int> (kind))
    {
        case 3: case 4: group = heatLeftGroup; weight = state.heatGlimmer; break;
        case 5:         group = heatRightGroup; weight = state.heatGlimmer; break;
        case 6: case 7: group = heatLeftGroup; weight = state.heatHalf; break;
        case 8:         group = heatRightGroup; weight = state.heatHalf; break;
        case 9: case 10: group = heatLeftGroup; weight = state.heatFull; break;
        case 11:        group = heatRightGroup; weight = state.heatFull; break;
        case 12:        group = heatLeftGroup; weight = sum; break;
        case 13:        group = single ? heatLeftGroup : heatRightGroup; weight = sum; break;
        case 14: case 15: group = blueLeftGroup; weight = 1.0; break;
        default:        group = blueRightGroup; weight = 1.0; break;
    }
    if (! (std::isfinite (weight) && weight > 0.0))
        weight = 0.0;
}

juce::Rectangle<int> toOutputScale (juce::Rectangle<int> r, int s) noexcept
{
    return s == 2 ? halvedOutward (r) : r;
}

uint32_t readPixel (const uint8_t* p) noexcept
{
    uint32_t v;
    std::memcpy (&v, p, 4);
    return v;
}

// One pass over the cached glow pixels. Everything is read through local pointers: the stores
// into the bitmap go through bytes, which could alias the vectors' own pointers and would make
// the compiler reload them for every pixel.
template <bool withBlue>
void reshadePixels (GlowCache& cache, uint8_t* data, uint32_t l, uint32_t r, uint32_t bl16, uint32_t br16) noexcept
{
    const uint32_t* offsets = cache.offsets.data();
    const uint32_t* baseColours = cache.baseColours.data();
    const uint16_t* pixelCells = cache.pixelCells.data();
    uint8_t* cells = cache.reshadeCells.data();
    const uint16_t* hl = cache.heatLeft.data();
    const uint16_t* hr = cache.heatRight.data();
    const uint8_t* bL = cache.blueLeft.data();
    const uint8_t* bR = cache.blueRight.data();
    const size_t n = cache.offsets.size();
    for (size_t j = 0; j < n; ++j, hl += 3, hr += 3, bL += 3, bR += 3)
    {
        uint32_t sum[3];
        for (int c = 0; c < 3; ++c)
        {
            sum[c] = hl[c] * l + hr[c] * r + 32768u;
            if constexpr (withBlue)
                sum[c] += bL[c] * bl16 + bR[c] * br16;
        }
        const uint32_t baseColour = baseColours[j];
        const uint32_t red = ((baseColour >> 16) & 0xffu) + (sum[0] >> 16);
        const uint32_t green = ((baseColour >> 8) & 0xffu) + (sum[1] >> 16);
        const uint32_t blue = (baseColour & 0xffu) + (sum[2] >> 16);
        const uint32_t shaded = (baseColour & 0xff000000u) | std::min (red, 255u) << 16 | std::min (green, 255u) << 8 | std::min (blue, 255u);

        uint8_t* p = data + offsets[j];
        if (readPixel (p) != shaded)
        {
            std::memcpy (p, &shaded, 4);
            cells[pixelCells[j]] = 1;
        }
    }
}

} // namespace

void FaceRenderer::buildGlowCache (const FaceState& state, int32_t faceKey)
{
    glowCache = GlowCache {};
    glowCache.key = glowStaticKey (state);
    glowCache.faceKey = faceKey;
    const int s = scaleDivisor();

    // Every glow layer the state can show, at unit flicker and blue.
    FaceState lit = state;
    lit.flickerLeft = lit.flickerRight = 1.0f;
    lit.blueLeft = lit.blueRight = glowCacheHoldsBlue (state) ? 1.0f : 0.0f;
    const auto stack = buildLayers (lit);

    juce::Rectangle<int> box;
    for (const auto& layer : stack)
    {
        if (! isGlowKind (layer.kind))
            continue;
        const auto r = rowRect (layerRect (layer.kind, faceKey));
        if (r.getWidth() > 0 && r.getHeight() > 0)
            box = box.isEmpty() ? r : box.getUnion (r);
    }
    box = box.getIntersection (canvasBounds());

    juce::Rectangle<int> knobs;
    for (auto kind = kindValue (LayerKind::knobTight); kind <= kindValue (LayerKind::togglePower); ++kind)
    {
        const auto r = rowRect (layerRect (kind, faceKey)).getIntersection (box);
        if (! r.isEmpty())
            knobs = knobs.isEmpty() ? r : knobs.getUnion (r);
    }
    glowCache.knobRect = knobs;

    const auto scaledBox = toOutputScale (box, s);
    const auto scaledKnobs = toOutputScale (knobs, s);
    if (scaledBox.isEmpty() || ! faceImage.isValid())
        return;

    // What lies below the glow: the stack without glow, knobs, toggles and the tube lift.
    juce::Image base (juce::Image::ARGB, scaledBox.getWidth(), scaledBox.getHeight(), true, juce::SoftwareImageType());
    for (const auto& layer : stack)
    {
        const auto kind = layer.kind;
        if (isGlowKind (kind) || (kind >= kindValue (LayerKind::knobTight) && kind <= kindValue (LayerKind::liftsizeIron))
            || kind == kindValue (LayerKind::pitSupplyTop) || kind == kindValue (LayerKind::pitIronTop))
            continue;
        auto clip = box;
        drawLayer (base, layer, faceKey, clip, scaledBox.getPosition());
    }

    std::vector<GlowSource> sources;
    for (const auto& layer : stack)
    {
        if (! isGlowKind (layer.kind))
            continue;
        const auto* row = layerRect (layer.kind, faceKey);
        if (row == nullptr)
            continue;
        const auto& image = currentImage (faceKey, layerFileName (layer).view());
        if (! image.isValid() || image.getFormat() != juce::Image::ARGB)
            continue;
        GlowSource source { image, { row->x / s, row->y / s, row->w / s, row->h / s }, heatLeftGroup, 0.0 };
        glowGroupOf (layer.kind, state, source.group, source.weight);
        sources.push_back (std::move (source));
    }

    std::vector<std::unique_ptr<juce::Image::BitmapData>> sourcePixels;
    for (const auto& source : sources)
        sourcePixels.push_back (std::make_unique<juce::Image::BitmapData> (source.image, juce::Image::BitmapData::readOnly));
    const juce::Image::BitmapData basePixels (base, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData facePixels (faceImage, juce::Image::BitmapData::readOnly);

    // One row of the box at a time: six heat sums and six blue bytes per pixel.
    const int width = scaledBox.getWidth();
    std::vector<double> heat (static_cast<size_t> (width) * 6);
    std::vector<uint8_t> blue (static_cast<size_t> (width) * 6);

    for (int y = scaledBox.getY(); y < scaledBox.getBottom(); ++y)
    {
        std::fill (heat.begin(), heat.end(), 0.0);
        std::fill (blue.begin(), blue.end(), uint8_t { 0 });

        for (size_t i = 0; i < sources.size(); ++i)
        {
            const auto& source = sources[i];
            const auto& pixels = *sourcePixels[i];
            const int sy = y - source.row.getY();
            if (sy < 0 || sy >= source.row.getHeight() || sy >= pixels.height || pixels.data == nullptr)
                continue;

            // Only where both the row and the image reach.
            const int x0 = std::max (scaledBox.getX(), source.row.getX());
            const int x1 = std::min ({ scaledBox.getRight(), source.row.getRight(), source.row.getX() + pixels.width });
            const bool heatGroup = source.group == heatLeftGroup || source.group == heatRightGroup;
            const size_t side = source.group == heatLeftGroup || source.group == blueLeftGroup ? 0 : 3;
            const uint8_t* line = pixels.getLinePointer (sy);

            for (int x = x0; x < x1; ++x)
            {
                const uint8_t* p = line + static_cast<size_t> (x - source.row.getX()) * static_cast<size_t> (pixels.pixelStride);
                if ((p[0] | p[1] | p[2]) == 0)
                    continue;
                const uint32_t a = p[3];
                const size_t at = static_cast<size_t> (x - scaledBox.getX()) * 6 + side;
                const uint32_t rgb[3] { unpremultiplied (p[2], a), unpremultiplied (p[1], a), unpremultiplied (p[0], a) };
                for (size_t c = 0; c < 3; ++c)
                {
                    if (heatGroup)
                        heat[at + c] += rgb[c] * source.weight;
                    else
                        blue[at + c] = static_cast<uint8_t> (rgb[c]);
                }
            }
        }

        const uint8_t* baseLine = basePixels.getLinePointer (y - scaledBox.getY());
        for (int x = scaledBox.getX(); x < scaledBox.getRight(); ++x)
        {
            if (scaledKnobs.contains (x, y))
                continue;

            const size_t at = static_cast<size_t> (x - scaledBox.getX()) * 6;
            uint16_t weights[6];
            bool any = false;
            for (size_t c = 0; c < 6; ++c)
            {
                weights[c] = static_cast<uint16_t> (std::trunc (std::min (heat[at + c] * 16.0 + 0.5, 65535.0)));
                any = any || weights[c] != 0 || blue[at + c] != 0;
            }
            if (! any)
                continue;

            glowCache.offsets.push_back (static_cast<uint32_t> (y * facePixels.lineStride + x * facePixels.pixelStride));
            glowCache.baseColours.push_back (readPixel (baseLine + static_cast<size_t> (x - scaledBox.getX()) * static_cast<size_t> (basePixels.pixelStride)));
            glowCache.heatLeft.insert (glowCache.heatLeft.end(), weights, weights + 3);
            glowCache.heatRight.insert (glowCache.heatRight.end(), weights + 3, weights + 6);
            glowCache.blueLeft.insert (glowCache.blueLeft.end(), blue.begin() + static_cast<long> (at), blue.begin() + static_cast<long> (at) + 3);
            glowCache.blueRight.insert (glowCache.blueRight.end(), blue.begin() + static_cast<long> (at) + 3, blue.begin() + static_cast<long> (at) + 6);
            glowCache.pixelCells.push_back (static_cast<uint16_t> ((y * s) / cellSize * cellColumns + (x * s) / cellSize));
        }
    }

    glowCache.valid = true;
}

void FaceRenderer::reshadeGlow (const FaceState& state)
{
    auto& cache = glowCache;
    const uint32_t l = static_cast<uint32_t> (glowLevel (state.flickerLeft));
    const uint32_t r = static_cast<uint32_t> (glowLevel (state.flickerRight));
    const uint32_t bl = state.blueLeft > 0.0f ? static_cast<uint32_t> (glowLevel (state.flickerLeft * state.blueLeft)) : 0;
    const uint32_t br = state.singleEnded == 0 && state.blueRight > 0.0f
                      ? static_cast<uint32_t> (glowLevel (state.flickerRight * state.blueRight)) : 0;

    cache.reshadeCells.assign (static_cast<size_t> (cellCount), 0);
    if (! cache.valid || cache.offsets.empty() || ! faceImage.isValid())
        return;

    const juce::Image::BitmapData pixels (faceImage, juce::Image::BitmapData::readWrite);
    // Offsets run in bitmap order; a face image other than the one the cache was built on
    // would not hold them.
    if (pixels.data == nullptr || static_cast<size_t> (cache.offsets.back()) + 4 > pixels.size)
        return;

    // 16 x (blue x level + 2048) is folded into the weights below; the sum stays below 2^32.
    const uint32_t bl16 = 16u * bl, br16 = 16u * br;
    if (bl16 == 0 && br16 == 0)
        reshadePixels<false> (cache, pixels.data, l, r, 0, 0); // no blue light: its terms are all 0
    else
        reshadePixels<true> (cache, pixels.data, l, r, bl16, br16);
}

} // namespace gstk::face

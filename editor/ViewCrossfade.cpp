/*
 * Per-frame pixel routines for fading between two equally sized pictures, working directly on
 * four-byte pixels. The weight from crossfadeWeight sets both the mix and the height of the
 * sliding strip, so the two move in step. blendViewImages overwrites its whole output, so it has
 * to run before the strip and the sprites, which are laid over what it left there. Nothing but
 * that image carries over from one call to the next.
 */
#include "editor/ViewCrossfade.h"

#include <algorithm>
#include <cmath>

namespace gstk
{

namespace
{

constexpr int canvasWidth = 2560, canvasHeight = 1440;
constexpr int stripLeft = 114;  // half of the strip's canvas column
constexpr int stripCut = 688;   // the strip is drawn only above this row while it slides

} // namespace

double crossfadeWeight (double progress) noexcept
{
    // The curve is flat at both ends, so the motion starts and stops softly: 0.25 gives 0.0625 *
    // 2.5 = 0.156, while 0.5 stays 0.5.
    const double s = std::clamp (progress, 0.0, 1.0);
    return s * s * (3.0 - 2.0 * s);
}

void blendViewImages (const juce::Image& from, const juce::Image& to, double weight, juce::Image& out)
{
    const int w = out.getWidth(), h = out.getHeight();
    jassert (from.getBounds() == out.getBounds() && to.getBounds() == out.getBounds());
    // v runs to 256, not 255, so that weight 1 gives back the target byte exactly. Half way from
    // 200 to 100, v is 128 and the step is (-12800 + 128) >> 8 = -50, which gives 150.
    const int v = static_cast<int> (std::round (256.0 * weight));
    const juce::Image::BitmapData a (from, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData b (to, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData d (out, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < h; ++y)
    {
        const uint8_t* pa = a.getLinePointer (y);
        const uint8_t* pb = b.getLinePointer (y);
        uint8_t* pd = d.getLinePointer (y);
        // The difference may be negative: the shift is arithmetic, as g++ does it.
        for (int i = 0; i < w * 4; ++i)
            pd[i] = static_cast<uint8_t> (pa[i] + ((v * (pb[i] - pa[i]) + 128) >> 8));
    }
}

int stripSlideTop (double weight) noexcept
{
    // Rounded in canvas rows first and then halved: weight 0.5 gives 1266 / 2 = 633.
    return static_cast<int> (std::round ((1.0 - weight) * 220.0 + 1156.0)) / 2;
}

void drawStripSlide (juce::Image& out, const juce::Image& halfStrip, double weight)
{
    const int top = stripSlideTop (weight);
    if (top >= stripCut || ! halfStrip.isValid())
        return;
    // At weight 1 the cut leaves at most 688 - 578 = 110 rows; a shorter strip or output image
    // lowers that further.
    const int rows = std::min ({ stripCut - top, halfStrip.getHeight(), out.getHeight() - top });
    const int cols = std::min (halfStrip.getWidth(), out.getWidth() - stripLeft);
    const juce::Image::BitmapData src (halfStrip, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData dst (out, juce::Image::BitmapData::readWrite);
    for (int y = 0; y < rows; ++y)
    {
        const uint8_t* s = src.getLinePointer (y);
        uint8_t* d = dst.getPixelPointer (stripLeft, top + y);
        for (int x = 0; x < cols; ++x, s += 4, d += 4)
        {
            // The source colours already carry their alpha: 100 at alpha 128 over 200 gives 100 +
            // (200 * 127 + 127) / 255 = 200.
            const int keep = 255 - s[3];
            for (int c = 0; c < 4; ++c)
                d[c] = static_cast<uint8_t> (std::min (255, s[c] + (d[c] * keep + 127) / 255));
        }
    }
}

void overlaySpriteOnto (juce::Image& out, const SpriteImage& sprite, const std::vector<uint8_t>* mask, double weight,
                        double progress, bool useAlpha)
{
    if (! sprite.image.isValid())
        return;
    const auto area = sprite.bounds.getIntersection (out.getBounds());
    if (area.isEmpty())
        return;
    const bool haveMask = mask != nullptr && mask->size() >= static_cast<std::size_t> (canvasWidth) * canvasHeight;
    const float hidden = static_cast<float> (1.0 - weight), fade = static_cast<float> (1.0 - progress);
    const juce::Image::BitmapData src (sprite.image, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData dst (out, juce::Image::BitmapData::readWrite);
    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        // The bounds may be larger than the sprite's image; positions past the image are skipped,
        // not stretched.
        const int sy = y - sprite.bounds.getY();
        if (sy < 0 || sy >= sprite.image.getHeight())
            continue;
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const int sx = x - sprite.bounds.getX();
            if (sx < 0 || sx >= sprite.image.getWidth())
                continue;
            const uint8_t* s = src.getPixelPointer (sx, sy);
            uint8_t* d = dst.getPixelPointer (x, y);
            const float m = haveMask && 2 * y < canvasHeight && 2 * x < canvasWidth
                                ? static_cast<float> ((*mask)[static_cast<std::size_t> (2 * y) * canvasWidth
                                                              + static_cast<std::size_t> (2 * x)])
                                : 0.0f;
            // On a fully masked pixel (m = 255) at weight 0.25 and progress 0.25, b is (1 - 0.75)
            // * 0.75 = 0.1875. The output's alpha byte is left as it was.
            const float b = (1.0f - m / 255.0f * hidden) * fade;
            const float c = useAlpha ? static_cast<float> (s[3]) / 255.0f * b : 0.0f;
            for (int k = 0; k < 3; ++k)
                d[k] = static_cast<uint8_t> (std::min (static_cast<float> (s[k]) * b + static_cast<float> (d[k]) * (1.0f - c) + 0.5f,
                                                       255.0f));
        }
    }
}

} // namespace gstk

/*
 * Copies images into plain pixel buffers with straight colour, and joins equal-sized frames into
 * one sheet, filled row by row.
 */
#include "Pixels.h"

namespace facepack
{

Argb pixelAt (const juce::Image::BitmapData& data, int x, int y)
{
    // The cast needs an image stored as ARGB.
    const auto* p = reinterpret_cast<const juce::PixelARGB*> (data.getPixelPointer (x, y));
    return { p->getAlpha(), p->getRed(), p->getGreen(), p->getBlue() };
}

Pixels fromImage (const juce::Image& image)
{
    Pixels out (image.getWidth(), image.getHeight());
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
        {
            const auto p = pixelAt (data, x, y);
            if (p.a == 0)
                continue; // fully transparent pixels carry no colour
            // Undoes the premultiplied alpha with rounding: c 64 at alpha 128 gives (16320 + 64) /
            // 128 = 128.
            const auto un = [&] (int c) { return p.a == 255 ? c : std::min (255, (c * 255 + p.a / 2) / p.a); };
            out.set (x, y, un (p.r), un (p.g), un (p.b), p.a);
        }
    return out;
}

Pixels sheet (const std::vector<Pixels>& frames, int columns)
{
    if (frames.empty())
        return {};
    const int w = frames[0].width, h = frames[0].height;
    // Rounds up, so 10 frames in 4 columns take 3 rows. Columns must be above 0, and each frame
    // must match the first one's size, because the copy below uses it for all.
    const int rows = ((int) frames.size() + columns - 1) / columns;
    Pixels out (w * columns, h * rows);
    for (size_t i = 0; i < frames.size(); ++i)
    {
        const int ox = (int) (i % (size_t) columns) * w, oy = (int) (i / (size_t) columns) * h;
        for (int y = 0; y < h; ++y)
            std::copy (frames[i].at (0, y), frames[i].at (0, y) + (size_t) w * 4, out.at (ox, oy + y));
    }
    return out;
}

} // namespace facepack

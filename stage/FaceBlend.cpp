/*
 * Draws one image onto another by replacing, adding or compositing pixels. Each blend passes a row
 * function to blendRows, which rejects unusable images, brings the source to ARGB, clips both
 * sides and walks the rows. The row functions can therefore rely on four-byte pixels and pointers
 * inside both images, and handle only the arithmetic. The one piece of shared state is a lookup
 * table, built once and only read afterwards.
 */
#include "stage/FaceBlend.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace gstk::face
{

namespace
{

// B, G, R, A in memory (JUCE's PixelARGB on a little-endian machine).
constexpr int blueByte = 0, greenByte = 1, redByte = 2, alphaByte = 3;

// Runs `blendRow` over each row of a clipped blit, with the source as ARGB.
template <typename RowFunction>
void blendRows (juce::Image& destination, const juce::Image& source,
                juce::Rectangle<int> sourceRect, juce::Point<int> destinationPoint, RowFunction&& blendRow)
{
    if (! destination.isValid() || destination.getFormat() != juce::Image::ARGB || ! source.isValid())
        return;

    // An ARGB source shares its pixels here, while any other format is converted whole on each
    // call, even for a small rectangle.
    const juce::Image argb = source.getFormat() == juce::Image::ARGB ? source : source.convertedToFormat (juce::Image::ARGB);
    // Has to come before the pixel access below, which expects rectangles inside the images.
    if (! clipBlit (destination, argb, sourceRect, destinationPoint))
        return;

    const int w = sourceRect.getWidth();
    const int h = sourceRect.getHeight();
    const juce::Image::BitmapData from (argb, sourceRect.getX(), sourceRect.getY(), w, h);
    const juce::Image::BitmapData to (destination, destinationPoint.x, destinationPoint.y, w, h,
                                      juce::Image::BitmapData::readWrite);
    if (from.data == nullptr || to.data == nullptr)
        return;

    for (int y = 0; y < h; ++y)
        blendRow (to.getLinePointer (y), to.pixelStride, from.getLinePointer (y), from.pixelStride, w);
}

} // namespace

const uint8_t* unpremultiplyTable() noexcept
{
    // Built on the first call, which the language makes thread-safe for a local static; the
    // returned pointer stays valid afterwards.
    static const auto table = []
    {
        // Alpha is the high byte of the index and the channel the low byte. Alpha 128 with channel
        // 64 gives 64 x 255 / 128 = 127. Alpha 0 is split off to avoid dividing by zero, and the
        // cap handles channels larger than their alpha.
        std::array<uint8_t, 65536> t {};
        for (uint32_t a = 0; a < 256; ++a)
            for (uint32_t c = 0; c < 256; ++c)
                t[a << 8 | c] = static_cast<uint8_t> (a == 255 ? c : a == 0 ? 0 : std::min (c * 255 / a, 255u));
        return t;
    }();
    return table.data();
}

bool clipBlit (const juce::Image& destination, const juce::Image& source,
               juce::Rectangle<int>& sourceRect, juce::Point<int>& destinationPoint) noexcept
{
    const auto inSource = sourceRect.getIntersection (source.getBounds());
    // Whatever is cut from the source's left or top shifts the destination equally: a source x of
    // -10 moves the destination 10 to the right.
    destinationPoint += inSource.getPosition() - sourceRect.getPosition();

    const juce::Rectangle<int> target (destinationPoint.x, destinationPoint.y, inSource.getWidth(), inSource.getHeight());
    const auto inDestination = target.getIntersection (destination.getBounds());
    // The same in reverse: with destination x -4, source x 10 and width 20, the source starts at
    // 14 and is 16 wide.
    sourceRect = inDestination.withPosition (inSource.getPosition() + (inDestination.getPosition() - target.getPosition()));
    destinationPoint = inDestination.getPosition();

    if (sourceRect.getWidth() <= 0 || sourceRect.getHeight() <= 0)
    {
        sourceRect = {};
        destinationPoint = {};
        return false;
    }
    return true;
}

void copyBlend (juce::Image& destination, const juce::Image& source,
                juce::Rectangle<int> sourceRect, juce::Point<int> destinationPoint)
{
    blendRows (destination, source, sourceRect, destinationPoint,
               [] (uint8_t* d, int dStride, const uint8_t* s, int sStride, int w)
               {
                   if (dStride == 4 && sStride == 4)
                   {
                       // Alpha is copied too, so transparent source pixels erase what was there.
                       std::memcpy (d, s, static_cast<size_t> (w) * 4);
                       return;
                   }
                   for (int x = 0; x < w; ++x, d += dStride, s += sStride)
                       std::memcpy (d, s, 4);
               });
}

void addBlend (juce::Image& destination, const juce::Image& source,
               juce::Rectangle<int> sourceRect, juce::Point<int> destinationPoint, float level)
{
    // NaN would pass through the clamp unchanged, so finiteness is tested first.
    const double l = std::isfinite (level) ? std::clamp (static_cast<double> (level), 0.0, 2.0) : 0.0;

    // What each unpremultiplied channel value adds at this level.
    uint8_t added[256];
    // Rounds to nearest, keeping floating point out of the pixel loop: at level 1.5, 101 adds 152
    // and 200 saturates at 255.
    for (int c = 0; c < 256; ++c)
        added[c] = static_cast<uint8_t> (std::min (255.0, std::trunc (c * l + 0.5)));

    blendRows (destination, source, sourceRect, destinationPoint,
               [&added] (uint8_t* d, int dStride, const uint8_t* s, int sStride, int w)
               {
                   for (int x = 0; x < w; ++x, d += dStride, s += sStride)
                   {
                       if ((s[redByte] | s[greenByte] | s[blueByte]) == 0)
                           continue;
                       const uint32_t a = s[alphaByte];
                       for (const int c : { redByte, greenByte, blueByte })
                       {
                           // Source alpha does not weaken the light: channel 64 at alpha 128 adds
                           // 127 at level 1, taking 100 to 227.
                           const uint32_t sum = d[c] + added[unpremultiplied (s[c], a)];
                           d[c] = static_cast<uint8_t> (std::min (sum, 255u));
                       }
                   }
               });
}

void overBlend (juce::Image& destination, const juce::Image& source,
                juce::Rectangle<int> sourceRect, juce::Point<int> destinationPoint)
{
    blendRows (destination, source, sourceRect, destinationPoint,
               [] (uint8_t* d, int dStride, const uint8_t* s, int sStride, int w)
               {
                   for (int x = 0; x < w; ++x, d += dStride, s += sStride)
                   {
                       uint32_t pixel;
                       // Copying the bytes avoids alignment and aliasing trouble, and the zero
                       // test works in any byte order.
                       std::memcpy (&pixel, s, 4);
                       if (pixel == 0)
                           continue;
                       const uint32_t keep = 255u - s[alphaByte];
                       if (keep == 0)
                       {
                           std::memcpy (d, s, 4);
                           continue;
                       }
                       for (int c = 0; c < 4; ++c)
                       {
                           // Adding 127 rounds the division to nearest. With source 100, alpha 155
                           // and destination 200, keep is 100 and the result 100 + 78 = 178. The
                           // cap matters only when a source channel exceeds its alpha.
                           const uint32_t v = s[c] + (d[c] * keep + 127u) / 255u;
                           d[c] = static_cast<uint8_t> (std::min (v, 255u));
                       }
                   }
               });
}

} // namespace gstk::face

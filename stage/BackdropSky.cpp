// The sky's pixel work of the backdrop: the sky picture with its planet, the half-size face mask,
// the sky's visibility and the sky-light layer.
#include "stage/Backdrop.h"
#include "stage/BackdropSky.h"
#include "stage/FaceImage.h"
#include "stage/FacePack.h"
#include "stage/SpectrumColumnsSse2.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
    #include <emmintrin.h>
    // The SSE2 loops below take the front of a row in pairs or fours, and the plain loops after
    // them finish it from the same index. With 0 here the plain loops do the whole row, so both
    // must give the same numbers.
    #define GSTK_SSE2_SKY 1
#else
    #define GSTK_SSE2_SKY 0
#endif
#include <optional>

namespace gstk
{
namespace
{

using Rect = juce::Rectangle<int>;
// Row stride of the full-resolution face mask, which stays 2560 wide even while the canvas works
// at half resolution.
constexpr int fullWidth = 2560;

// Returns a null image when the file can't be loaded. That passes through quietly: layPlanet then
// does nothing and skyPixels gives an empty sky.
juce::Image loadSharedImage (std::string_view name)
{
    juce::MemoryBlock bytes;
    if (! face::loadFaceFile (face::sharedFaceId, name, bytes))
        return {};
    auto image = face::decodeFaceImage (face::sharedFaceId, name, bytes.getData(), bytes.getSize());
    // The pixel loops below read B, G, R, A at fixed byte offsets, so any other format is
    // converted first.
    if (image.isValid() && image.getFormat() != juce::Image::ARGB)
        image = image.convertedToFormat (juce::Image::ARGB);
    return image;
}

// lround for a value in 0..255, without the library call.
uint8_t roundedByte (float v)
{
    // The cast cuts towards zero, which rounds down only because v is never negative here: 125.9
    // becomes 125 and then 126, while 253.4 stays 253.
    auto whole = static_cast<int> (v);
    if (v - static_cast<float> (whole) >= 0.5f)
        ++whole;
    return static_cast<uint8_t> (whole);
}

// The size test carries the bounds of the row code: it reads spectrum and grid rows up to 589 and
// columns up to 1279 with no further check, four bytes a pixel.
bool usablePanel (const juce::Image* image)
{
    return image != nullptr && image->isValid() && image->getFormat() == juce::Image::ARGB && image->getWidth() >= 1280
           && image->getHeight() >= 590;
}

// A read-only view of a sprite that may be laid into the sky, or nothing.
struct SpriteView
{
    // Pixels are addressed by their offset from the corner of these bounds, so the bounds must not
    // reach past the image.
    Rect bounds;
    std::optional<juce::Image::BitmapData> data;

    // Without a sky, or with a null, invalid or empty sprite, data stays unset. spanOf then gives
    // an empty span on every row, so the sprite is passed over with no further test.
    SpriteView (const SpriteImage* sprite, bool skyOn)
    {
        if (skyOn && sprite != nullptr && sprite->image.isValid() && ! sprite->bounds.isEmpty())
        {
            bounds = sprite->bounds;
            data.emplace (const_cast<juce::Image&> (sprite->image), juce::Image::BitmapData::readOnly);
        }
    }
};

} // namespace

// Blends the planet into skyImage in place, with the top left of row as the origin of the three
// planet pictures. Only skyImage is converted to ARGB here; the other three must already hold B,
// G, R in their first three bytes. A null picture leaves the sky as it was.
void layPlanet (juce::Image& skyImage, const juce::Image& cover, const juce::Image& skybg, const juce::Image& light,
                Rect row)
{
    if (skyImage.isNull() || cover.isNull() || skybg.isNull() || light.isNull())
        return;
    if (skyImage.getFormat() != juce::Image::ARGB)
        skyImage = skyImage.convertedToFormat (juce::Image::ARGB);
    const int w = std::min ({ cover.getWidth(), skybg.getWidth(), light.getWidth() });
    const int h = std::min ({ cover.getHeight(), skybg.getHeight(), light.getHeight() });
    // Clipping to the sky keeps x and y inside the output, and clipping to the smallest of the
    // three pictures keeps u and v inside each of them, even when the layout item is larger.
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
            // The red byte of the cover picture serves as the blend factor; its alpha is not read.
            const float a = static_cast<float> (c.getPixelPointer (u, v)[2]) / 255.0f;
            auto* p = out.getPixelPointer (x, y);
            const auto* bg = b.getPixelPointer (u, v);
            const auto* li = l.getPixelPointer (u, v);
            for (int k = 0; k < 3; ++k) // B, G, R alike; alpha stays
            {
                // The cover mixes background and sky, then 0.4 of the light is added on top, which
                // is why the sum needs the cut at 255. With cover 128, background 100, sky 40 and
                // light 50: 50.2 + 19.9 + 20 gives 90.
                const float value = static_cast<float> (bg[k]) * a + static_cast<float> (p[k]) * (1.0f - a)
                                    + static_cast<float> (li[k]) * 0.4f;
                p[k] = static_cast<uint8_t> (std::min (std::lround (value), 255L));
            }
        }
    }
}

// Copies the top left width x height pixels into packed R, G, B rows. An invalid or too small
// picture gives an empty vector, which updateSkyLight takes as having no sky.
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
            // The picture is stored B, G, R, so the bytes are read backwards. Each is dimmed to
            // 0.55 here, once, so a white pixel enters the sky as 140.
            const auto* p = data.getPixelPointer (x, y);
            *out++ = static_cast<uint8_t> (std::lround (static_cast<float> (p[2]) * 0.55f));
            *out++ = static_cast<uint8_t> (std::lround (static_cast<float> (p[1]) * 0.55f));
            *out++ = static_cast<uint8_t> (std::lround (static_cast<float> (p[0]) * 0.55f));
        }
    }
    return sky;
}

// Fills sky for the current width, height and resolution, so it has to run again when any of these
// changes. If the layout has no planet item, the sky is built without the planet.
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

// Gives the face mask at the current resolution. At full resolution this is the request's own data
// with a stride of 2560; at half it is halfMask with a stride of width, holding only the rows
// above skyBottomScaled. Callers choose the stride to match and stay within those rows.
// req.faceMask must not be null.
const uint8_t* Backdrop::maskRows (const Request& req)
{
    const auto& mask = *req.faceMask;
    if (! halfResolution)
        return mask.data();

    const std::array<int32_t, 6> key { req.faceKey, req.supplySize, req.ironSize,
                                       req.liftFrame, req.supplySwapFrame, req.ironSwapFrame };
    // The mask's contents are not compared, only its address and six values of the request. A mask
    // rewritten in place is noticed only if one of those values changes with it.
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
        // Each half-size byte is the rounded mean of a 2 x 2 block. An edge block of 255, 255, 0,
        // 0 gives (510 + 2) >> 2 = 128, a half-covered pixel.
        for (int x = 0; x < width; ++x)
            out[x] = static_cast<uint8_t> ((top[2 * x] + top[2 * x + 1] + below[2 * x] + below[2 * x + 1] + 2) >> 2);
    }
    return halfMask.data();
}

// Stores how much sky shows at each pixel: the inverse of the face mask times the row's fade.
// updateSkyLight weights the sky, the star and the ships with it, so this has to run first for the
// same rectangle whenever the mask changes.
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
        // For a sky bottom of 1180, row 1140 at full resolution has the fade (1180 - 1140.5) / 80
        // = 0.494, so a fully open pixel is stored as 126. At half resolution the row centre is
        // doubled first, so the fade lies at the same place on the canvas.
        const auto* m = mask + static_cast<std::size_t> (y) * static_cast<std::size_t> (maskStride);
        auto* out = skyVisibility.data() + static_cast<std::size_t> (y) * static_cast<std::size_t> (width);
        for (int x = r.getX(); x < r.getRight(); ++x)
            out[x] = roundedByte (static_cast<float> (255 - m[x]) * fade);
    }
}

// Rebuilds the R, G, B and flag bytes of skyLight over r from sky, skyVisibility, the panels and
// the sprites. composeTiles reads the result, so it has to come after this. Like maskRows, it
// needs req.faceMask.
void Backdrop::updateSkyLight (const Request& req, Rect r)
{
    r = r.getIntersection ({ 0, 0, width, skyBottomScaled });
    if (r.isEmpty() || skyLight.empty())
        return;

    const int s = halfResolution ? 2 : 1;
    // Without a sky the sprites are dropped as well, since they are weighted by its visibility;
    // the grid can still be laid over black.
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
    const int x0 = r.getX(), x1 = r.getRight(), n = r.getWidth();

    // The row's light is built in the order of the layers, each over the columns it can touch:
    // sky, spectrum glow under the ships, grid, star, lower ship, upper ship. Four 16-bit lanes a
    // pixel, R, G, B and the ship flag, in the order of the stored layer.
    std::vector<uint16_t> acc (static_cast<std::size_t> (n) * 4); // at most 4 x 255 before the cut
    // Declared outside the row loop so that its memory is reused from row to row.
    std::vector<uint16_t> blended; // spectrum column sums of one row, B, G, R, A a column

    for (int y = r.getY(); y < r.getBottom(); ++y)
    {
        if (! skyOn)
            std::fill (acc.begin(), acc.end(), uint16_t { 0 }); // else the sky writes every lane
        const int yF = y * s;
        const int32_t W = panelEdgeWeight (yF);
        // Both fades are folded into one factor: an edge weight of 128 with a spectrum level of
        // 128 gives 64. At most 256 may come out, or the 16-bit product with 255 - mask below
        // would overflow.
        const int32_t L = W * spectrumLevel / 256; // the glow level

        const auto* m = mask + static_cast<std::size_t> (y) * static_cast<std::size_t> (maskStride);
        const auto* vis = skyOn ? skyVisibility.data() + static_cast<std::size_t> (y) * static_cast<std::size_t> (width) : nullptr;
        const auto* skyRow = skyOn ? sky.data() + static_cast<std::size_t> (y) * static_cast<std::size_t> (width) * 3 : nullptr;
        // Takes a canvas column, not an index into the span; acc starts at x0.
        const auto lanes = [&] (int x) { return &acc[static_cast<std::size_t> (x - x0) * 4]; };

        // Columns [from, to) of a sprite on this row, within the span.
        const auto spanOf = [&] (const SpriteView& v, int& from, int& to) {
            from = to = x0;
            if (! v.data || y < v.bounds.getY() || y >= v.bounds.getBottom())
                return;
            from = std::max (x0, v.bounds.getX());
            // The outer max makes the span empty, not reversed, when the sprite lies wholly to one
            // side.
            to = std::max (from, std::min (x1, v.bounds.getRight()));
        };
        int starFrom, starTo, lowerFrom, lowerTo, upperFrom, upperTo;
        spanOf (star, starFrom, starTo);
        spanOf (lower, lowerFrom, lowerTo);
        spanOf (upper, upperFrom, upperTo);

        if (skyOn)
        {
            int i = 0;
#if GSTK_SSE2_SKY
            // Two pixels at a time: (sky × a + 127) / 255 in 16-bit lanes, the division as
            // (v + 1 + (v >> 8)) >> 8, exact for every v up to 255 × 255 + 127. The fourth lane of
            // each pixel (the flag) is cleared.
            const auto* skyBytes = skyRow + x0 * 3;
            const auto* visBytes = vis + x0;
            const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16 (127), one = _mm_set1_epi16 (1);
            const __m128i colourLanes = _mm_set_epi16 (0, -1, -1, -1, 0, -1, -1, -1);
            // Steps by two but asks for four pixels, because the second load reads eight bytes
            // starting one pixel later and so reaches into pixel i + 3. Without that margin the
            // end of the sky buffer could be overrun.
            for (; i + 4 <= n; i += 2)
            {
                const __m128i first = _mm_loadl_epi64 (reinterpret_cast<const __m128i*> (skyBytes + i * 3));
                const __m128i second = _mm_loadl_epi64 (reinterpret_cast<const __m128i*> (skyBytes + i * 3 + 3));
                // The two loads start one pixel apart, so their low halves hold R, G, B of pixels
                // i and i + 1, each followed by a byte of the next pixel. colourLanes removes that
                // stray byte below.
                const __m128i skyLanes = _mm_unpacklo_epi8 (_mm_unpacklo_epi32 (first, second), zero);
                const __m128i a16 = _mm_unpacklo_epi8 (_mm_cvtsi32_si128 (visBytes[i] | (visBytes[i + 1] << 8)), zero);
                // Spreads the two visibility bytes so that each fills all four lanes of its own
                // pixel.
                const __m128i a = _mm_unpacklo_epi32 (_mm_unpacklo_epi16 (a16, a16), _mm_unpacklo_epi16 (a16, a16));
                const __m128i v = _mm_add_epi16 (_mm_mullo_epi16 (skyLanes, a), half);
                // Nothing overflows: v is at most 65152, and 65152 + 1 + 254 = 65407 still fits 16
                // bits. Sky 100 at visibility 128 gives v = 12927, and 12978 >> 8 = 50.
                const __m128i q = _mm_srli_epi16 (_mm_add_epi16 (_mm_add_epi16 (v, one), _mm_srli_epi16 (v, 8)), 8);
                _mm_storeu_si128 (reinterpret_cast<__m128i*> (acc.data() + i * 4), _mm_and_si128 (q, colourLanes));
            }
#endif
            for (; i < n; ++i)
            {
                for (int ch = 0; ch < 3; ++ch)
                    acc[static_cast<std::size_t> (i * 4 + ch)] =
                        static_cast<uint16_t> ((skyRow[(x0 + i) * 3 + ch] * vis[x0 + i] + 127) / 255);
                acc[static_cast<std::size_t> (i * 4 + 3)] = 0;
            }
            // The flag follows the ship's rectangle, not its alpha. It hands the glow of these
            // pixels over to this layer, and composeTiles adds none where it is set. It must be
            // written after the sky, which clears the lane, and before the glow, which reads it.
            for (const auto& [from, to] : { std::pair { lowerFrom, lowerTo }, std::pair { upperFrom, upperTo } })
                for (int x = from; x < to; ++x)
                    if (vis[x] > 0)
                        lanes (x)[3] = 1;
        }

        // Spectrum glow, only under a ship (elsewhere it is added when the tiles are composed).
        const bool shipsHere = lowerTo > lowerFrom || upperTo > upperFrom;
        // The glow has to lie beneath the ships to be covered by them, so it can't wait for the
        // tiles here. The limit of 1180 keeps the panel row at 589 or less.
        if (glowOn && shipsHere && yF < 1180 && W > 0 && L > 0)
        {
            const uint8_t* halfRow = nullptr;
            int c0From = 0;
            if (halfResolution)
            {
                halfRow = spectrum->getLinePointer (y);
            }
            else
            {
                // Three parts of row r0 and one of r1 per half-size column, in the image's byte
                // order B, G, R, A.
                const int r0 = y / 2;
                // Odd rows lean towards the next panel row and even rows towards the previous one:
                // row 101 mixes 50 with 51, row 100 mixes 50 with 49. At the panel's edges the row
                // is mixed with itself.
                const int r1 = (y % 2 == 1) ? std::min (r0 + 1, 589) : std::max (r0 - 1, 0);
                const auto* a = spectrum->getLinePointer (r0);
                const auto* b = spectrum->getLinePointer (r1);
                // One extra column on each side is kept for the neighbour in the horizontal blend.
                // Columns 10 to 19 of the canvas need panel columns 4 to 10.
                c0From = std::max (x0 / 2 - 1, 0);
                const int c0To = std::min ((x1 - 1) / 2 + 1, 1279);
                blended.resize (static_cast<std::size_t> (c0To - c0From + 1) * 4);
                for (int c = c0From; c <= c0To; ++c)
                    for (int k = 0; k < 4; ++k)
                        blended[static_cast<std::size_t> ((c - c0From) * 4 + k)] =
                            static_cast<uint16_t> (3 * a[c * 4 + k] + b[c * 4 + k]);
            }
            // The colour of canvas column x in R, G, B order.
            const auto colourAt = [&] (int x, int out[3]) {
                for (int ch = 0; ch < 3; ++ch)
                {
                    if (halfResolution)
                    {
                        out[ch] = halfRow[x * 4 + 2 - ch];
                    }
                    else
                    {
                        const int cc = x / 2;
                        const int nb = (x % 2 == 1) ? std::min (cc + 1, 1279) : std::max (cc - 1, 0);
                        // The weights add up to 16, and the 8 rounds. If both rows hold 200 in
                        // this column and 100 in the neighbour, the sums are 800 and 400, and
                        // (2400 + 400 + 8) >> 4 = 175.
                        out[ch] = (3 * blended[static_cast<std::size_t> ((cc - c0From) * 4 + 2 - ch)]
                                   + blended[static_cast<std::size_t> ((nb - c0From) * 4 + 2 - ch)] + 8)
                                  >> 4;
                    }
                }
            };
            const auto glowAt = [&] (int x) {
                auto* c = lanes (x);
                const int h = 255 - m[x];
                if (c[3] == 0 || h <= 0)
                    return;
                int colour[3];
                colourAt (x, colour);
                // At full level and with no face k is 65280, so the colour is added unchanged.
                // With mask 127, colour 200 and L 256, k is 32768 and the glow is 100.
                const int k = h * L;
                for (int ch = 0; ch < 3; ++ch)
                    c[ch] = static_cast<uint16_t> (c[ch] + (colour[ch] * k + 32640) / 65280);
            };
            // Only the ships' columns can carry the flag.
            const int from = lowerTo > lowerFrom ? (upperTo > upperFrom ? std::min (lowerFrom, upperFrom) : lowerFrom) : upperFrom;
            const int to = std::max (lowerTo, upperTo);
            int x = from;
#if GSTK_SSE2_SKY
            // Two pixels at a time, (c × k + 32640) div 65280 as ((c × k + 32640) div 256) div 255
            // in exact 16-bit steps (as the tile glow does).
            const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi16 (1), bias = _mm_set1_epi16 (127);
            const __m128i full = _mm_set1_epi16 (255), level = _mm_set1_epi16 (static_cast<int16_t> (L));
            const __m128i colourLanes = _mm_set_epi16 (0, -1, -1, -1, 0, -1, -1, -1);
            for (; x + 2 <= to; x += 2)
            {
                auto* c = lanes (x);
                const __m128i old = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (c));
                // Copies each pixel's flag over its four lanes and turns it into an all-ones or
                // all-zeros mask, so that one pixel of a pair can take glow without the other.
                const __m128i flagged = _mm_cmpgt_epi16 (_mm_shufflehi_epi16 (_mm_shufflelo_epi16 (old, _MM_SHUFFLE (3, 3, 3, 3)), _MM_SHUFFLE (3, 3, 3, 3)), zero);
                if (_mm_movemask_epi8 (flagged) == 0)
                    continue;
                __m128i bgra;
                if (halfResolution)
                {
                    bgra = _mm_unpacklo_epi8 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (halfRow + x * 4)), zero);
                }
                else
                {
                    bgra = spectrum::colourPair (blended.data(), c0From, x);
                }
                // Swaps the first and third lanes to get R, G, B, the order of acc, and clears
                // alpha so that it can't leak into the flag.
                const __m128i colour = _mm_and_si128 (
                    _mm_shufflehi_epi16 (_mm_shufflelo_epi16 (bgra, _MM_SHUFFLE (3, 0, 1, 2)), _MM_SHUFFLE (3, 0, 1, 2)), colourLanes);
                if (_mm_movemask_epi8 (_mm_cmpeq_epi16 (colour, zero)) == 0xffff)
                    continue; // black adds nothing
                const __m128i m16 = _mm_unpacklo_epi8 (_mm_cvtsi32_si128 (m[x] | (m[x + 1] << 8)), zero);
                const __m128i mm = _mm_unpacklo_epi32 (_mm_unpacklo_epi16 (m16, m16), _mm_unpacklo_epi16 (m16, m16));
                const __m128i k = _mm_mullo_epi16 (_mm_sub_epi16 (full, mm), level); // up to 255 × 256
                const __m128i lo = _mm_mullo_epi16 (colour, k), hi = _mm_mulhi_epu16 (colour, k);
                // Joins bits 8 to 23 of the 32-bit product, which is the product div 256. As 32640
                // is 127 x 256 + 128, the next line adds 127 plus bit 7 of the low half, the carry
                // that the remaining 128 would cause.
                __m128i v = _mm_or_si128 (_mm_slli_epi16 (hi, 8), _mm_srli_epi16 (lo, 8));
                v = _mm_add_epi16 (_mm_add_epi16 (v, bias), _mm_and_si128 (_mm_srli_epi16 (lo, 7), one));
                const __m128i glow = _mm_srli_epi16 (_mm_add_epi16 (_mm_add_epi16 (v, one), _mm_srli_epi16 (v, 8)), 8);
                // The flag lane survives the addition: its colour is 0, so v is 127 there and the
                // glow comes out as 0.
                _mm_storeu_si128 (reinterpret_cast<__m128i*> (c), _mm_add_epi16 (old, _mm_and_si128 (glow, flagged)));
            }
#endif
            for (; x < to; ++x)
                glowAt (x);
        }

        // The grid is weighted with W, not L, so it keeps its strength while the spectrum fades.
        // It is laid whether or not a ship is flagged, as composeTiles doesn't add it later.
        if (gridOn && yF < 1180 && W > 0)
        {
            const auto* gridRow = grid->getLinePointer (yF / 2);
            const auto layGrid = [&] (int x) {
                const int h = 255 - m[x];
                // At full resolution two canvas columns share a grid pixel; at half resolution
                // each column has its own.
                const auto* gp = gridRow + ((x * s) / 2) * 4;
                if (h <= 0 || gp[3] == 0)
                    return;
                const int k = h * W;
                auto* c = lanes (x);
                for (int ch = 0; ch < 3; ++ch)
                    c[ch] = static_cast<uint16_t> (c[ch] + (gp[2 - ch] * k + 32640) / 65280);
            };
            // Grid lines are thin: runs of grid pixels without alpha are passed over two at a time.
            const int step = halfResolution ? 2 : 4; // canvas columns per two grid pixels
            int x = x0;
            // Single columns up to a multiple of four full-resolution pixels, so that each step
            // below covers exactly two whole grid pixels. From column 5 at full resolution, 5 to 7
            // go singly, and 8 to 11 then use grid pixels 4 and 5.
            while (x < x1 && (x * s) % 4 != 0)
                layGrid (x++);
            for (; x + step <= x1; x += step)
            {
                uint64_t pair;
                std::memcpy (&pair, gridRow + ((x * s) / 2) * 4, 8);
                // Tests the alpha bytes of both grid pixels at once.
                if ((pair & 0xff000000ff000000ull) == 0)
                    continue;
                for (int k = 0; k < step; ++k)
                    layGrid (x + k);
            }
            for (; x < x1; ++x)
                layGrid (x);
        }

        if (skyOn)
        {
            {
                int x = starFrom;
#if GSTK_SSE2_SKY
                // The guard is needed because star.data may be unset when the span is empty.
                if (starTo > starFrom)
                {
                    // Two pixels at a time; without sky a pixel gets (0 + 127) / 255 = 0.
                    const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16 (127), one = _mm_set1_epi16 (1);
                    const __m128i colourLanes = _mm_set_epi16 (0, -1, -1, -1, 0, -1, -1, -1);
                    const auto* sp = star.data->getPixelPointer (x - star.bounds.getX(), y - star.bounds.getY());
                    for (; x + 2 <= starTo; x += 2, sp += 8)
                    {
                        const __m128i bgra = _mm_unpacklo_epi8 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (sp)), zero);
                        const __m128i rgba = _mm_shufflehi_epi16 (_mm_shufflelo_epi16 (bgra, _MM_SHUFFLE (3, 0, 1, 2)), _MM_SHUFFLE (3, 0, 1, 2));
                        const __m128i a16 = _mm_unpacklo_epi8 (_mm_cvtsi32_si128 (vis[x] | (vis[x + 1] << 8)), zero);
                        const __m128i a = _mm_unpacklo_epi32 (_mm_unpacklo_epi16 (a16, a16), _mm_unpacklo_epi16 (a16, a16));
                        const __m128i v = _mm_add_epi16 (_mm_mullo_epi16 (rgba, a), half);
                        const __m128i q = _mm_srli_epi16 (_mm_add_epi16 (_mm_add_epi16 (v, one), _mm_srli_epi16 (v, 8)), 8);
                        auto* c = lanes (x);
                        _mm_storeu_si128 (reinterpret_cast<__m128i*> (c),
                                          _mm_add_epi16 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (c)), _mm_and_si128 (q, colourLanes)));
                    }
                }
#endif
                for (; x < starTo; ++x)
                {
                    const int a = vis[x];
                    if (a <= 0)
                        continue;
                    const auto* sp = star.data->getPixelPointer (x - star.bounds.getX(), y - star.bounds.getY());
                    auto* c = lanes (x);
                    // The star is pure added light: its alpha is not used and nothing below it is
                    // dimmed.
                    for (int ch = 0; ch < 3; ++ch)
                        c[ch] = static_cast<uint16_t> (c[ch] + (sp[2 - ch] * a + 127) / 255);
                }
            }
            // Lays premultiplied ship colour over the light gathered so far, with the ship's alpha
            // scaled by the sky's visibility. That light must therefore be complete before the
            // first call.
            const auto layShip = [&] (const SpriteView& ship, int from, int to) {
                if (from >= to)
                    return;
                const auto* sp = ship.data->getPixelPointer (from - ship.bounds.getX(), y - ship.bounds.getY());
                int x = from;
#if GSTK_SSE2_SKY
                // Two pixels at a time in the lanes R, G, B, flag; a pixel without sky keeps its
                // light as it is.
                const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16 (127), one = _mm_set1_epi16 (1);
                const __m128i full = _mm_set1_epi16 (255);
                const __m128i colourLanes = _mm_set_epi16 (0, -1, -1, -1, 0, -1, -1, -1);
                const auto div255 = [&] (__m128i v) { // (v + 127) / 255 for v up to 255 × 255
                    v = _mm_add_epi16 (v, half);
                    return _mm_srli_epi16 (_mm_add_epi16 (_mm_add_epi16 (v, one), _mm_srli_epi16 (v, 8)), 8);
                };
                for (; x + 2 <= to; x += 2, sp += 8)
                {
                    const __m128i bgra = _mm_unpacklo_epi8 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (sp)), zero);
                    const __m128i rgba = _mm_shufflehi_epi16 (_mm_shufflelo_epi16 (bgra, _MM_SHUFFLE (3, 0, 1, 2)), _MM_SHUFFLE (3, 0, 1, 2));
                    const __m128i a16 = _mm_unpacklo_epi8 (_mm_cvtsi32_si128 (vis[x] | (vis[x + 1] << 8)), zero);
                    const __m128i a = _mm_unpacklo_epi32 (_mm_unpacklo_epi16 (a16, a16), _mm_unpacklo_epi16 (a16, a16));
                    // Alpha sits in the fourth lane and is scaled along with the colours, so this
                    // one product also yields the share of the background that is covered.
                    const __m128i scaled = div255 (_mm_mullo_epi16 (rgba, a)); // R, G, B and the covered share
                    const __m128i covered = _mm_shufflehi_epi16 (_mm_shufflelo_epi16 (scaled, _MM_SHUFFLE (3, 3, 3, 3)), _MM_SHUFFLE (3, 3, 3, 3));
                    auto* c = lanes (x);
                    const __m128i old = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (c));
                    // The light may exceed 255 after the additions. Cutting it first keeps the
                    // product within 16 bits and matches the plain loop below.
                    const __m128i under = div255 (_mm_mullo_epi16 (_mm_min_epi16 (old, full), _mm_sub_epi16 (full, covered)));
                    const __m128i laid = _mm_or_si128 (_mm_and_si128 (_mm_add_epi16 (scaled, under), colourLanes),
                                                       _mm_andnot_si128 (colourLanes, old));
                    const __m128i noSky = _mm_cmpeq_epi16 (a, zero);
                    _mm_storeu_si128 (reinterpret_cast<__m128i*> (c),
                                      _mm_or_si128 (_mm_and_si128 (noSky, old), _mm_andnot_si128 (noSky, laid)));
                }
#endif
                for (; x < to; ++x, sp += 4)
                {
                    const int a = vis[x];
                    if (a <= 0)
                        continue;
                    // With visibility 128, an opaque ship pixel of 200 over light 60 gives covered
                    // = 128, and 100 + 30 = 130.
                    const int covered = (sp[3] * a + 127) / 255;
                    auto* c = lanes (x);
                    for (int ch = 0; ch < 3; ++ch)
                        c[ch] = static_cast<uint16_t> ((sp[2 - ch] * a + 127) / 255
                                                       + (std::min<int> (c[ch], 255) * (255 - covered) + 127) / 255);
                }
            };
            // The upper ship comes second, so it covers the lower one where they overlap.
            layShip (lower, lowerFrom, lowerTo);
            layShip (upper, upperFrom, upperTo);
        }

        auto* light = skyLight.data() + (static_cast<std::size_t> (y) * static_cast<std::size_t> (width) + static_cast<std::size_t> (x0)) * 4;
        int i = 0;
#if GSTK_SSE2_SKY
        // Packing with unsigned saturation is the cut at 255; the flag lane is 0 or 1.
        for (; i + 4 <= n; i += 4)
        {
            // The pack reads its lanes as signed, which is fine because the sums stay far below
            // 32768.
            const __m128i low = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (acc.data() + i * 4));
            const __m128i high = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (acc.data() + i * 4 + 8));
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (light + i * 4), _mm_packus_epi16 (low, high));
        }
#endif
        for (; i < n; ++i)
            for (int ch = 0; ch < 4; ++ch)
                light[i * 4 + ch] = static_cast<uint8_t> (std::min<int> (acc[static_cast<std::size_t> (i * 4 + ch)], 255));
    }
}

} // namespace gstk

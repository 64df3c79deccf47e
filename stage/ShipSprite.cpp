/*
 * Draws one ship pass into a small ARGB image: the decoded sprite and its glow are sampled at
 * sub-pixel offsets and blended, with exhaust light laid under or over the hull. Rendering reloads
 * the pictures and nozzles when the stem or mode changes or no sprite is held, finds the visible
 * area, shifts the plumes into its coordinates and then fills the pixels. The blend has an SSE2
 * path for samples inside the pictures and a scalar path for edges and other processors. Both do
 * the same arithmetic, so a change to one belongs in the other too.
 */
#include "stage/ShipSprite.h"
#include "stage/FaceImage.h"
#include "stage/FacePack.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#if defined(__SSE2__) || defined(_M_X64)
    #include <emmintrin.h>
    // MSVC does not define __SSE2__ for x64 builds, hence the second test above.
    #define GSTK_SSE2_SAMPLES 1
#else
    #define GSTK_SSE2_SAMPLES 0
#endif

namespace gstk
{
namespace
{

// Canvas limits are in full-resolution pixels; render divides them by 2 in half mode.
constexpr int canvasWidth = 2560;
constexpr int canvasHeight = 1440;
constexpr int topRow = 100; // the header band stays free of ships

juce::Image loadShipImage (const std::string& name, int mode)
{
    juce::MemoryBlock bytes;
    // A file that can't be read gives a null image, which render takes as nothing to draw for the
    // sprite and as no added light for the glow.
    if (! face::loadFaceFile (face::shipsFaceId, name, bytes))
        return {};
    auto image = face::decodeFaceImage (face::shipsFaceId, name, bytes.getData(), bytes.getSize());
    // The pixel code below reads four bytes per pixel in the order B, G, R, A, so another format
    // would be misread.
    if (image.isValid() && image.getFormat() != juce::Image::ARGB)
        image = image.convertedToFormat (juce::Image::ARGB);
    // Mode 1 is the one mode that halves, matching the divisor of 2 that render picks for it. The
    // two choices must agree or the sprite and its nozzles drift apart.
    if (image.isValid() && mode == 1)
        image = face::halveImage (image);
    return image;
}

// Bilinear reads of one image through a single bitmap.
class Sampler
{
public:
    explicit Sampler (const juce::Image& image)
    {
        if (image.isValid())
        {
            // The constructor that takes an access mode wants a non-const image; the cast is for
            // that alone, as the mode is readOnly. Without an image data stays empty and sampling
            // yields zeros.
            data.emplace (const_cast<juce::Image&> (image), juce::Image::BitmapData::readOnly);
            width = image.getWidth();
            height = image.getHeight();
        }
    }

    std::array<float, 4> at (float u, float v) const
    {
        // Floor, not a cast, keeps the fraction in 0..1 left of the origin: u = -0.25 gives column
        // -1 and fraction 0.75, so pixel column 0 gets a weight of 0.75.
        const float fi = std::floor (u), fj = std::floor (v);
        return weighted (static_cast<int> (fi), static_cast<int> (fj), u - fi, v - fj);
    }

    // True when the four pixels from (i0, j0) lie inside the image and are all zero: they add
    // exactly nothing, whatever the weights.
    bool blankAt (int i0, int j0) const
    {
        if (! data)
            return true;
        // A block that crosses the edge is reported as not blank without a look at its pixels,
        // because the 8-byte reads below would leave the row. The caller then takes the path that
        // tests pixel by pixel.
        if (i0 < 0 || j0 < 0 || i0 + 1 >= width || j0 + 1 >= height)
            return false;
        uint64_t top, below;
        // Eight bytes are two neighbouring pixels, so two reads cover the whole block.
        std::memcpy (&top, data->getPixelPointer (i0, j0), 8);
        std::memcpy (&below, data->getPixelPointer (i0, j0 + 1), 8);
        return (top | below) == 0;
    }

    // The weighted sum around (i0 + fu, j0 + fv).
    std::array<float, 4> weighted (int i0, int j0, float fu, float fv) const
    {
        std::array<float, 4> sum {};
        if (! data)
            return sum;
        // Order: top left, top right, bottom left, bottom right. For fu = 0.25 and fv = 0.5 the
        // weights are 0.375, 0.125, 0.375 and 0.125, with a sum of 1.
        const float weights[4] = { (1 - fu) * (1 - fv), fu * (1 - fv), (1 - fu) * fv, fu * fv };
        if (i0 >= 0 && j0 >= 0 && i0 + 1 < width && j0 + 1 < height)
        {
            // All four pixels inside: a zero weight adds exactly nothing, so no test is needed.
            const uint8_t* taps[4] = { data->getPixelPointer (i0, j0), data->getPixelPointer (i0 + 1, j0),
                                       data->getPixelPointer (i0, j0 + 1), data->getPixelPointer (i0 + 1, j0 + 1) };
#if GSTK_SSE2_SAMPLES
            // The four channels side by side: the same products and sums, in the same order.
            const __m128i zero = _mm_setzero_si128();
            __m128 total = _mm_setzero_ps();
            for (int k = 0; k < 4; ++k)
            {
                int32_t bytes;
                std::memcpy (&bytes, taps[k], 4);
                // Interleaving with zeros twice widens the four bytes to four 32-bit integers,
                // ready for the conversion to float.
                const __m128i lanes = _mm_unpacklo_epi16 (_mm_unpacklo_epi8 (_mm_cvtsi32_si128 (bytes), zero), zero);
                total = _mm_add_ps (total, _mm_mul_ps (_mm_set1_ps (weights[k]), _mm_cvtepi32_ps (lanes)));
            }
            float bgra[4];
            _mm_storeu_ps (bgra, total);
            // The lanes follow memory order, B, G, R, A; callers expect R first.
            return { bgra[2], bgra[1], bgra[0], bgra[3] };
#else
            for (int k = 0; k < 4; ++k)
            {
                sum[0] += weights[k] * taps[k][2];
                sum[1] += weights[k] * taps[k][1];
                sum[2] += weights[k] * taps[k][0];
                sum[3] += weights[k] * taps[k][3];
            }
            return sum;
#endif
        }
        // At the border the missing pixels are dropped and the other weights are not scaled up, so
        // the sprite's edge fades out smoothly as it moves by fractions of a pixel.
        const int offsets[4][2] = { { 0, 0 }, { 1, 0 }, { 0, 1 }, { 1, 1 } };
        for (int k = 0; k < 4; ++k)
        {
            const int i = i0 + offsets[k][0], j = j0 + offsets[k][1];
            if (weights[k] <= 0.0f || i < 0 || j < 0 || i >= width || j >= height)
                continue;
            const auto* p = data->getPixelPointer (i, j);
            sum[0] += weights[k] * p[2];
            sum[1] += weights[k] * p[1];
            sum[2] += weights[k] * p[0];
            sum[3] += weights[k] * p[3];
        }
        return sum;
    }

    bool holdsImage() const { return data.has_value(); }
    // The four pixels from (i0, j0) lie inside the image.
    bool inside (int i0, int j0) const { return data && i0 >= 0 && j0 >= 0 && i0 + 1 < width && j0 + 1 < height; }
    // Neither this nor lineStride tests for an image; call them after inside has returned true.
    const uint8_t* pixel (int i, int j) const { return data->getPixelPointer (i, j); }
    int lineStride() const { return data->lineStride; }

private:
    // Empty when the sampler was given a null image; width and height are then 0.
    std::optional<juce::Image::BitmapData> data;
    int width = 0, height = 0;
};

#if GSTK_SSE2_SAMPLES
// The weighted sum of the four pixels from top (top + 4 beside it, the row below lineStride
// further) in the lanes B, G, R, A: the same products and sums, in the same order, as the sampler.
__m128 weightedTaps (const uint8_t* top, int lineStride, __m128 weights)
{
    const __m128i zero = _mm_setzero_si128();
    // Each load takes 8 bytes, the left and right pixel of one row, so the whole 2 by 2 block must
    // lie inside the image. The caller tests this with inside first.
    const __m128i upper = _mm_unpacklo_epi8 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (top)), zero);
    const __m128i lower = _mm_unpacklo_epi8 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (top + lineStride)), zero);
    const __m128 taps[4] = { _mm_cvtepi32_ps (_mm_unpacklo_epi16 (upper, zero)), _mm_cvtepi32_ps (_mm_unpackhi_epi16 (upper, zero)),
                             _mm_cvtepi32_ps (_mm_unpacklo_epi16 (lower, zero)), _mm_cvtepi32_ps (_mm_unpackhi_epi16 (lower, zero)) };
    __m128 total = _mm_setzero_ps();
    // Each weight is spread over four lanes and added in the order of the taps. Float sums depend
    // on their order, so changing it could make this path differ from the sampler in the last
    // bits.
    total = _mm_add_ps (total, _mm_mul_ps (_mm_shuffle_ps (weights, weights, _MM_SHUFFLE (0, 0, 0, 0)), taps[0]));
    total = _mm_add_ps (total, _mm_mul_ps (_mm_shuffle_ps (weights, weights, _MM_SHUFFLE (1, 1, 1, 1)), taps[1]));
    total = _mm_add_ps (total, _mm_mul_ps (_mm_shuffle_ps (weights, weights, _MM_SHUFFLE (2, 2, 2, 2)), taps[2]));
    total = _mm_add_ps (total, _mm_mul_ps (_mm_shuffle_ps (weights, weights, _MM_SHUFFLE (3, 3, 3, 3)), taps[3]));
    return total;
}
#endif

// Rounds up: 101 at half resolution gives 51, so a scaled top edge never lies above the
// full-resolution one.
int ceilDiv (int value, int d) { return static_cast<int> (std::ceil (static_cast<double> (value) / d)); }

} // namespace

std::vector<face::NozzlePoint> nozzlesFor (const std::string& stem)
{
    // The closing underscore stops a stem from matching a longer one: "a_40" must not pick up rows
    // of "a_400".
    const std::string prefix = "nozzle_" + stem + "_";
    const auto& layout = face::faceLayouts[face::shipsFaceId];
    std::vector<face::NozzlePoint> taken;
    for (std::size_t i = 0; i < layout.extraCount; ++i)
    {
        const auto& row = layout.extra[i];
        if (row.name.substr (0, prefix.size()) != prefix)
            continue;
        // Plumes add light, so two rows for the same nozzle would make it twice as bright. The
        // first row wins. An offset of (1, 1) is 1.41 and counts as the same nozzle, while (2, 0)
        // is kept as another.
        const bool duplicate = std::any_of (taken.begin(), taken.end(), [&] (const face::NozzlePoint& t) {
            return t.radius == row.radius && t.dirX == row.dirX && t.dirY == row.dirY
                   && std::hypot (static_cast<double> (t.x - row.x), static_cast<double> (t.y - row.y)) <= 1.5;
        });
        if (! duplicate)
            taken.push_back (row);
    }
    return taken;
}

// Opens the bitmap anew at each call, so a loop over many points should hold one Sampler, as
// render does.
std::array<float, 4> sampleBilinear (const juce::Image& image, float u, float v) { return Sampler (image).at (u, v); }

std::vector<ShipPlume> makePlumes (const ShipFleet::PassView& view, const std::vector<face::NozzlePoint>& nozzles,
                                   float x, float y, int divisor, double now)
{
    const auto k = static_cast<float> (divisor);
    std::vector<ShipPlume> plumes;
    plumes.reserve (nozzles.size());
    for (std::size_t i = 0; i < nozzles.size(); ++i)
    {
        const auto& n = nozzles[i];
        ShipPlume p;
        // Half a pixel is added before scaling to reach the centre of the nozzle's pixel. A nozzle
        // at column 100 with divisor 2 and x = 50.25 lands at 50.25 + 50.25 = 100.5.
        p.x = (static_cast<float> (n.x) + 0.5f) / k + x;
        p.y = (static_cast<float> (n.y) + 0.5f) / k + y;
        p.radius = static_cast<float> (n.radius) / k;
        p.dirX = static_cast<float> (n.dirX);
        p.dirY = static_cast<float> (n.dirY);
        p.size = static_cast<float> (view.pass.size) / k;
        p.time = now;
        // The index gives the nozzles of one ship different seeds, so their plumes don't flicker
        // in step: a plume seed of 7 gives 217 and 218. It also makes the flicker depend on the
        // order of the nozzle list.
        p.seed = view.pass.plumeSeed * 31 + i;
        p.turnRate = view.turnRate;
        p.brightness = view.brightness;
        p.lengthFactor = variantOf (view.pass).plumeLength;
        plumes.push_back (p);
    }
    return plumes;
}

// Returns the address of result, which is never null; its contents change at the next render or
// clear.
const SpriteImage* ShipSprite::render (const ShipFleet::PassView& view, double now, int newMode, int skyLimit)
{
    const int k = newMode == 1 ? 2 : 1;
    const auto& p = view.pass;
    const auto newStem = spriteStem (p.type, p.variant, p.leftToRight, p.size);
    if (newStem != stem || newMode != mode || sprite.isNull())
    {
        // A missing or damaged sprite stays null and is tried again at the next render.
        stem = newStem;
        // Stem and mode are stored before the loading, since the glow's file name is built from
        // the new stem. A missing glow doesn't stop the ship from being drawn.
        mode = newMode;
        sprite = loadShipImage (spriteFileName (p.type, p.variant, p.leftToRight, p.size), mode);
        glow = loadShipImage (stem + "_glow.webp", mode);
        nozzles = nozzlesFor (stem);
    }

    // Emptied before the early returns, so a ship that has gone out of view doesn't leave its last
    // picture behind. The visibility test comes after loading, so the images of a hidden pass are
    // decoded already.
    result.bounds = {};
    result.image = {};
    if (! view.visible || sprite.isNull())
        return &result;

    const float x = view.x / static_cast<float> (k), y = view.y / static_cast<float> (k);
    auto plumes = makePlumes (view, nozzles, x, y, k, now);

    const auto sw = static_cast<float> (sprite.getWidth()), sh = static_cast<float> (sprite.getHeight());
    // The first column with any sprite in it is floor(x): at x = 10.25, column 10 samples u =
    // -0.25 and still takes three quarters of the sprite's column 0.
    auto area = juce::Rectangle<int>::leftTopRightBottom (static_cast<int> (std::floor (x)), static_cast<int> (std::floor (y)),
                                                         static_cast<int> (std::ceil (x + sw + 1.0f)),
                                                         static_cast<int> (std::ceil (y + sh + 1.0f)));
    for (const auto& plume : plumes)
    {
        // The clip is far larger than the canvas, so here the plume reports its full extent; the
        // real cut comes after the union.
        const auto b = plume.bounds ({ -10000, -10000, 30000, 30000 });
        if (! b.isEmpty())
            area = area.getUnion (b);
    }
    // The header band above and the face below stay free of ships.
    area = area.getIntersection (juce::Rectangle<int>::leftTopRightBottom (0, ceilDiv (topRow, k), canvasWidth / k,
                                                                          std::min (skyLimit, canvasHeight) / k));
    // Nothing is left when the ship is wholly outside the strip between header and sky limit. The
    // top was rounded up and the bottom down: a skyLimit of 901 at half resolution ends at row
    // 450, which is full row 900.
    if (area.isEmpty())
        return &result;

    result.bounds = area;
    // The image must start cleared, because plumes and glow add to what is there and blank samples
    // leave their pixels untouched.
    result.image = juce::Image (juce::Image::ARGB, area.getWidth(), area.getHeight(), true, juce::SoftwareImageType());
    // Plumes were placed in canvas coordinates to find the area; from here on they draw into an
    // image whose origin is the area's corner.
    for (auto& plume : plumes)
    {
        plume.x -= static_cast<float> (area.getX());
        plume.y -= static_cast<float> (area.getY());
    }

    // A plume behind is drawn first, so the hull's alpha dims it; otherwise it is added over the
    // finished hull.
    const bool behind = variantOf (p).plumeBehind;
    if (behind)
        for (const auto& plume : plumes)
            plume.draw (result.image);

    {
        // The samplers and the writable bitmap live in this block alone, so they are closed before
        // later plumes draw into the same image.
        const Sampler spriteSampler (sprite), glowSampler (glow);
        const float brightness = view.brightness;
        // Can be empty when only a plume reaches the visible area; the loops below then do
        // nothing.
        const auto spriteArea = juce::Rectangle<int>::leftTopRightBottom (
                                    static_cast<int> (std::floor (x - 1.0f)), static_cast<int> (std::floor (y - 1.0f)),
                                    static_cast<int> (std::ceil (x + sw + 1.0f)), static_cast<int> (std::ceil (y + sh + 1.0f)))
                                    .getIntersection (area);
        juce::Image::BitmapData pixels (result.image, juce::Image::BitmapData::readWrite);
        // The sample points move by whole pixels along a row and down a column, so their integer
        // and fractional parts are worked out once per column and once per row.
        struct Split
        {
            int whole;
            float fraction;
        };
        const auto split = [] (float t) {
            const float whole = std::floor (t);
            return Split { static_cast<int> (whole), t - whole };
        };
        // Columns are shared by all rows, so they are split once up front.
        std::vector<Split> columns (static_cast<std::size_t> (std::max (spriteArea.getWidth(), 0)));
        for (int i = spriteArea.getX(); i < spriteArea.getRight(); ++i)
            columns[static_cast<std::size_t> (i - spriteArea.getX())] = split (static_cast<float> (i) - x);
        for (int j = spriteArea.getY(); j < spriteArea.getBottom(); ++j)
        {
            const auto row = split (static_cast<float> (j) - y);
            auto* out = pixels.getPixelPointer (0, j - area.getY()) + (spriteArea.getX() - area.getX()) * 4;
            for (const auto& column : columns)
            {
                // The output pointer moves on before any continue, so a skipped pixel can't shift
                // the rest of the row.
                auto* dst = out;
                out += 4;
                if (spriteSampler.blankAt (column.whole, row.whole) && glowSampler.blankAt (column.whole, row.whole))
                    continue; // nothing to sample: the pixel is left as it is
#if GSTK_SSE2_SAMPLES
                // Both pictures need their full block inside, as the wide loads don't test edges.
                // Otherwise the scalar code below handles the pixel.
                if (spriteSampler.inside (column.whole, row.whole)
                    && (! glowSampler.holdsImage() || glowSampler.inside (column.whole, row.whole)))
                {
                    // The sampler's weights and sums, and the blend below, lane by lane in B, G, R, A.
                    const float fu = column.fraction, fv = row.fraction;
                    // _mm_set_ps takes its highest lane first, so the lanes come out as top left,
                    // top right, bottom left, bottom right.
                    const __m128 weights = _mm_mul_ps (_mm_set_ps (fu, 1 - fu, fu, 1 - fu), _mm_set_ps (fv, fv, 1 - fv, 1 - fv));
                    const __m128 sv = weightedTaps (spriteSampler.pixel (column.whole, row.whole), spriteSampler.lineStride(), weights);
                    const __m128 gv = glowSampler.holdsImage()
                                          ? weightedTaps (glowSampler.pixel (column.whole, row.whole), glowSampler.lineStride(), weights)
                                          : _mm_setzero_ps();
                    float sBgra[4];
                    _mm_storeu_ps (sBgra, sv);
                    // The mask 7 keeps the B, G and R lanes: the glow's own alpha is ignored, as
                    // in the scalar test.
                    if (! (sBgra[3] > 0.0f || (_mm_movemask_ps (_mm_cmpgt_ps (gv, _mm_setzero_ps())) & 7) != 0))
                        continue;
                    int32_t bytes;
                    std::memcpy (&bytes, dst, 4);
                    const __m128i zero = _mm_setzero_si128();
                    const __m128 before = _mm_cvtepi32_ps (_mm_unpacklo_epi16 (_mm_unpacklo_epi8 (_mm_cvtsi32_si128 (bytes), zero), zero));
                    // The share of the earlier light that shows through the hull: a sprite alpha
                    // of 51 keeps 0.8 of it.
                    const __m128 keep = _mm_sub_ps (_mm_set1_ps (1.0f), _mm_div_ps (_mm_set1_ps (sBgra[3]), _mm_set1_ps (255.0f)));
                    const __m128 bright = _mm_set1_ps (brightness);
                    __m128 value = _mm_add_ps (_mm_mul_ps (before, keep), _mm_mul_ps (_mm_mul_ps (sv, _mm_set1_ps (0.9f)), bright));
                    value = _mm_add_ps (_mm_add_ps (value, _mm_mul_ps (gv, bright)), _mm_set1_ps (0.5f));
                    // The value is at least 0.5, so truncation is the floor.
                    const __m128i whole = _mm_cvttps_epi32 (_mm_min_ps (value, _mm_set1_ps (255.0f)));
                    const __m128i packed = _mm_packus_epi16 (_mm_packs_epi32 (whole, zero), zero);
                    std::memcpy (&bytes, &packed, 4);
                    // Three bytes only: the alpha is set apart on the next line, from the sprite
                    // alone.
                    std::memcpy (dst, &bytes, 3);
                    dst[3] = static_cast<uint8_t> (std::min (std::floor (sBgra[3] + 0.5f), 255.0f));
                    continue;
                }
#endif
                const auto s = spriteSampler.weighted (column.whole, row.whole, column.fraction, row.fraction);
                const auto g = glowSampler.weighted (column.whole, row.whole, column.fraction, row.fraction);
                if (! (s[3] > 0.0f || g[0] + g[1] + g[2] > 0.0f))
                    continue;
                const int channel[3] = { 2, 1, 0 };
                for (int c = 0; c < 3; ++c)
                {
                    // The sprite's colour is already premultiplied, so it isn't multiplied by
                    // alpha again. With 100 below, alpha 51, sprite 40, glow 10 and brightness 1
                    // the sum is 80 + 36 + 10 + 0.5 = 126.5, stored as 126.
                    const float value = static_cast<float> (dst[channel[c]]) * (1.0f - s[3] / 255.0f)
                                        + s[static_cast<std::size_t> (c)] * 0.9f * brightness
                                        + g[static_cast<std::size_t> (c)] * brightness + 0.5f;
                    dst[channel[c]] = static_cast<uint8_t> (std::min (std::floor (value), 255.0f));
                }
                // The glow adds colour but no alpha. In a premultiplied blend such a pixel
                // brightens the backdrop without covering it.
                dst[3] = static_cast<uint8_t> (std::min (std::floor (s[3] + 0.5f), 255.0f));
            }
        }
    }

    if (! behind)
        for (const auto& plume : plumes)
            plume.draw (result.image);
    return &result;
}

void ShipSprite::clear()
{
    // The mode can stay as it is, since the null sprite alone makes the next render load
    // everything again.
    stem.clear();
    sprite = {};
    glow = {};
    nozzles.clear();
    result.bounds = {};
    result.image = {};
}

} // namespace gstk

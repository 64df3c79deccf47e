// The tile compositor of the backdrop: face over the sky-light layer plus the spectrum glow, one
// row at a time, four pixels at once with SSE2 where the row is long enough.
#include "stage/Backdrop.h"
#include "stage/SpectrumColumnsSse2.h"

#include <algorithm>
#include <cstring>
#include <optional>

#if defined(__SSE2__) || defined(_M_X64)
    #include <emmintrin.h>
    #define GSTK_SSE2_ROWS 1
#else
    #define GSTK_SSE2_ROWS 0
#endif

namespace gstk
{
namespace
{

using Rect = juce::Rectangle<int>;
constexpr int fullWidth = 2560;

bool usablePanel (const juce::Image* image)
{
    return image != nullptr && image->isValid() && image->getFormat() == juce::Image::ARGB && image->getWidth() >= 1280
           && image->getHeight() >= 590;
}

uint8_t saturated (int v) { return static_cast<uint8_t> (std::min (v, 255)); }

// Everything one row of the composite reads.
struct RowInputs
{
    const uint8_t* face = nullptr;  // B, G, R, A at column x0
    const uint8_t* light = nullptr; // R, G, B, flag at column x0; null below the sky
    const uint8_t* mask = nullptr;  // at column 0
    const uint8_t* spectrum0 = nullptr; // spectrum row (half) or rows r0 and r1 (full); null: no glow
    const uint8_t* spectrum1 = nullptr;
    bool half = false;
    int32_t weight = 0; // panel edge weight W
    int32_t level = 256; // spectrum fade F
    int x0 = 0, count = 0;
};

// The glow of one channel (0 R, 1 G, 2 B) from the upsampled spectrum colour c at mask byte m.
int glowOf (int c, int m, const RowInputs& in)
{
    const int t = (255 - m) * in.weight;
    int glow = std::min ((c * t + 32640) / 65280, 255);
    if (in.level != 256)
        glow = (in.level * glow + 128) >> 8;
    return glow;
}

// The spectrum colour of channel ch under canvas column x: the half-size pixel, or at full
// resolution the blend of two rows and two columns, three to one each way.
int spectrumColour (const RowInputs& in, int x, int ch)
{
    const int byte = 2 - ch;
    if (in.half)
        return in.spectrum0[x * 4 + byte];
    const int c0 = x / 2;
    const int n = (x % 2 == 1) ? std::min (c0 + 1, 1279) : std::max (c0 - 1, 0);
    const int u = 3 * in.spectrum0[c0 * 4 + byte] + in.spectrum1[c0 * 4 + byte];
    const int v = 3 * in.spectrum0[n * 4 + byte] + in.spectrum1[n * 4 + byte];
    return (3 * u + v + 8) >> 4;
}

bool glowsAt (const RowInputs& in, int i)
{
    return in.spectrum0 != nullptr && in.light[i * 4 + 3] == 0 && in.mask[in.x0 + i] < 255;
}

void composeScalar (const RowInputs& in, uint8_t* out)
{
    for (int i = 0; i < in.count; ++i)
    {
        const int x = in.x0 + i;
        int glow[3] = { 0, 0, 0 };
        if (glowsAt (in, i))
            for (int ch = 0; ch < 3; ++ch)
                glow[ch] = glowOf (spectrumColour (in, x, ch), in.mask[x], in);
        const auto* f = in.face + i * 4;
        const auto* l = in.light + i * 4;
        auto* o = out + i * 4;
        o[2] = saturated (saturated (glow[0] + l[0]) + f[2]);
        o[1] = saturated (saturated (glow[1] + l[1]) + f[1]);
        o[0] = saturated (saturated (glow[2] + l[2]) + f[0]);
        o[3] = 255; // the stage is opaque
    }
}

// Row of the face alone, below the sky or without one: the face over black.
void copyOpaque (const uint8_t* face, uint8_t* out, int count)
{
    std::memcpy (out, face, static_cast<std::size_t> (count) * 4);
    for (int i = 0; i < count; ++i)
        out[i * 4 + 3] = 255;
}

#if GSTK_SSE2_ROWS
// The glow of the row as B, G, R, 0 bytes into scratch, the full-resolution column sums (three
// parts of row r0, one of r1) precomputed once per half-size column, four lanes a column in the
// image's byte order.
void glowRow (const RowInputs& in, std::vector<uint16_t>& sums, uint8_t* scratch)
{
    std::memset (scratch, 0, static_cast<std::size_t> (in.count) * 4);
    if (in.spectrum0 == nullptr)
        return;
    int from = 0;
    if (! in.half)
    {
        from = std::max (in.x0 / 2 - 1, 0);
        const int columns = std::min ((in.x0 + in.count - 1) / 2 + 1, 1279) - from + 1;
        sums.resize (static_cast<std::size_t> (columns) * 4);
        const auto* a = in.spectrum0 + from * 4;
        const auto* b = in.spectrum1 + from * 4;
        const __m128i zero = _mm_setzero_si128();
        int c = 0;
        for (; c + 2 <= columns; c += 2)
        {
            const __m128i upper = _mm_unpacklo_epi8 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (a + c * 4)), zero);
            const __m128i lower = _mm_unpacklo_epi8 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (b + c * 4)), zero);
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (sums.data() + c * 4),
                              _mm_add_epi16 (_mm_add_epi16 (upper, _mm_add_epi16 (upper, upper)), lower));
        }
        for (; c < columns; ++c)
            for (int k = 0; k < 4; ++k)
                sums[static_cast<std::size_t> (c * 4 + k)] = static_cast<uint16_t> (3 * a[c * 4 + k] + b[c * 4 + k]);
    }
    // Two pixels at a time in 16-bit lanes. The glow (c × t + 32640) div 65280 is taken as
    // ((c × t + 32640) div 256) div 255: the first from the product's high and low halves, the
    // second as (v + 1 + (v >> 8)) >> 8, exact for v up to 65152 (the largest it reaches).
    const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi16 (1), bias = _mm_set1_epi16 (127);
    const __m128i roundBit = _mm_set1_epi16 (1), full = _mm_set1_epi16 (255);
    const __m128i weight = _mm_set1_epi16 (static_cast<int16_t> (in.weight));
    const __m128i level = _mm_set1_epi16 (static_cast<int16_t> (in.level)), levelHalf = _mm_set1_epi16 (128);
    const __m128i colourLanes = _mm_set_epi16 (0, -1, -1, -1, 0, -1, -1, -1);
    int i = 0;
    for (; i + 2 <= in.count; i += 2)
    {
        const int x = in.x0 + i;
        __m128i colour;
        if (in.half)
        {
            colour = _mm_unpacklo_epi8 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (in.spectrum0 + x * 4)), zero);
        }
        else
        {
            colour = spectrum::colourPair (sums.data(), from, x);
        }
        if (_mm_movemask_epi8 (_mm_cmpeq_epi16 (_mm_and_si128 (colour, colourLanes), zero)) == 0xffff)
            continue; // black: no glow
        const __m128i m16 = _mm_unpacklo_epi8 (_mm_cvtsi32_si128 (in.mask[x] | (in.mask[x + 1] << 8)), zero);
        const __m128i m = _mm_unpacklo_epi32 (_mm_unpacklo_epi16 (m16, m16), _mm_unpacklo_epi16 (m16, m16));
        const __m128i t = _mm_mullo_epi16 (_mm_sub_epi16 (full, m), weight); // up to 255 × 256
        const __m128i lo = _mm_mullo_epi16 (colour, t), hi = _mm_mulhi_epu16 (colour, t);
        __m128i v = _mm_or_si128 (_mm_slli_epi16 (hi, 8), _mm_srli_epi16 (lo, 8));
        v = _mm_add_epi16 (_mm_add_epi16 (v, bias), _mm_and_si128 (_mm_srli_epi16 (lo, 7), roundBit));
        __m128i glow = _mm_srli_epi16 (_mm_add_epi16 (_mm_add_epi16 (v, one), _mm_srli_epi16 (v, 8)), 8);
        if (in.level != 256)
            glow = _mm_srli_epi16 (_mm_add_epi16 (_mm_mullo_epi16 (level, glow), levelHalf), 8);
        // No glow where a ship laid it into the sky light already, nor under a solid face.
        const __m128i keep = _mm_set_epi64x (glowsAt (in, i + 1) ? -1 : 0, glowsAt (in, i) ? -1 : 0);
        glow = _mm_and_si128 (glow, _mm_and_si128 (keep, colourLanes));
        _mm_storel_epi64 (reinterpret_cast<__m128i*> (scratch + i * 4), _mm_packus_epi16 (glow, glow));
    }
    for (; i < in.count; ++i)
    {
        if (! glowsAt (in, i))
            continue;
        const int x = in.x0 + i;
        for (int ch = 0; ch < 3; ++ch)
            scratch[i * 4 + 2 - ch] = static_cast<uint8_t> (glowOf (spectrumColour (in, x, ch), in.mask[x], in));
    }
}

void composeVector (const RowInputs& in, std::vector<uint16_t>& sums, std::vector<uint8_t>& scratch, uint8_t* out)
{
    scratch.resize (static_cast<std::size_t> (in.count) * 4);
    glowRow (in, sums, scratch.data());

    const __m128i low = _mm_set1_epi32 (0xff), middle = _mm_set1_epi32 (0xff00), opaque = _mm_set1_epi32 (static_cast<int> (0xff000000u));
    int i = 0;
    for (; i + 4 <= in.count; i += 4)
    {
        const __m128i light = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (in.light + i * 4));
        // R, G, B, flag → B, G, R, 0.
        const __m128i lightBgr = _mm_or_si128 (_mm_or_si128 (_mm_slli_epi32 (_mm_and_si128 (light, low), 16),
                                                             _mm_and_si128 (light, middle)),
                                               _mm_and_si128 (_mm_srli_epi32 (light, 16), low));
        const __m128i glow = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (scratch.data() + i * 4));
        const __m128i face = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (in.face + i * 4));
        const __m128i sum = _mm_adds_epu8 (_mm_adds_epu8 (glow, lightBgr), face);
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + i * 4), _mm_or_si128 (sum, opaque));
    }
    for (; i < in.count; ++i)
    {
        const auto* g = scratch.data() + i * 4;
        const auto* f = in.face + i * 4;
        const auto* l = in.light + i * 4;
        auto* o = out + i * 4;
        o[2] = saturated (saturated (g[2] + l[0]) + f[2]);
        o[1] = saturated (saturated (g[1] + l[1]) + f[1]);
        o[0] = saturated (saturated (g[0] + l[2]) + f[0]);
        o[3] = 255;
    }
}
#endif

} // namespace

void Backdrop::composeTiles (const juce::Image& face, Rect r, const Request& req)
{
    r = r.getIntersection ({ 0, 0, width, height });
    if (r.isEmpty() || ! face.isValid() || face.getWidth() != width || face.getHeight() != height
        || face.getFormat() != juce::Image::ARGB)
        return;

    const bool half = halfResolution;
    const int s = half ? 2 : 1;
    const bool glowOn = skyLayerActive && usablePanel (req.spectrum) && req.faceMask != nullptr;
    const uint8_t* mask = glowOn ? maskRows (req) : nullptr;
    const int maskStride = half ? width : fullWidth;
    const juce::Image::BitmapData faceData (const_cast<juce::Image&> (face), juce::Image::BitmapData::readOnly);
    std::optional<juce::Image::BitmapData> spectrum;
    if (glowOn)
        spectrum.emplace (const_cast<juce::Image&> (*req.spectrum), juce::Image::BitmapData::readOnly);

    // Each row of r is composed once, then copied into every tile whose image holds it (the
    // tiles' borders overlap their neighbours).
    std::vector<std::optional<juce::Image::BitmapData>> tileData (tiles.size());
    for (std::size_t t = 0; t < tiles.size(); ++t)
        if (tiles[t].imageArea.intersects (r))
            tileData[t].emplace (tiles[t].image, juce::Image::BitmapData::readWrite);
    std::vector<uint8_t> row (static_cast<std::size_t> (r.getWidth()) * 4);

    for (int y = r.getY(); y < r.getBottom(); ++y)
    {
        const auto* src = faceData.getPixelPointer (r.getX(), y);
        if (! skyLayerActive || y >= skyBottomScaled || skyLight.empty())
        {
            copyOpaque (src, row.data(), r.getWidth());
        }
        else
        {
            RowInputs in;
            in.face = src;
            in.light = skyLight.data() + (static_cast<std::size_t> (y) * static_cast<std::size_t> (width) + static_cast<std::size_t> (r.getX())) * 4;
            in.half = half;
            in.weight = panelEdgeWeight (y * s);
            in.level = spectrumLevel;
            in.x0 = r.getX();
            in.count = r.getWidth();
            if (glowOn && y * s < 1180 && in.weight >= 1 && in.level >= 1)
            {
                in.mask = mask + static_cast<std::size_t> (y) * static_cast<std::size_t> (maskStride);
                if (half)
                {
                    in.spectrum0 = spectrum->getLinePointer (y);
                }
                else
                {
                    const int r0 = y / 2;
                    const int r1 = (y % 2 == 1) ? std::min (r0 + 1, 589) : std::max (r0 - 1, 0);
                    in.spectrum0 = spectrum->getLinePointer (r0);
                    in.spectrum1 = spectrum->getLinePointer (r1);
                }
            }
#if GSTK_SSE2_ROWS
            if (useVectorRows && in.count > 3)
                composeVector (in, rowSums, rowScratch, row.data());
            else
#endif
                composeScalar (in, row.data());
        }

        for (std::size_t t = 0; t < tiles.size(); ++t)
        {
            const auto& ia = tiles[t].imageArea;
            if (! tileData[t] || y < ia.getY() || y >= ia.getBottom())
                continue;
            const int from = std::max (ia.getX(), r.getX()), to = std::min (ia.getRight(), r.getRight());
            std::memcpy (tileData[t]->getPixelPointer (from - ia.getX(), y - ia.getY()),
                         row.data() + static_cast<std::size_t> (from - r.getX()) * 4,
                         static_cast<std::size_t> (to - from) * 4);
        }
    }
}

} // namespace gstk

#pragma once

// The spectrum panel is drawn at half resolution and widened to the canvas by a 3:1 blend of
// neighbouring columns and rows. Both the tile compositor and the sky-light layer read it so, from
// column sums 3 × upper row + lower row (16-bit B, G, R, A lanes a column, from column `from`).

#if defined(__SSE2__) || defined(_M_X64)
    #include <emmintrin.h>

    #include <algorithm>
    #include <cstdint>

namespace gstk::spectrum
{

// The widened colour of canvas columns x and x + 1 in two pixels of 16-bit lanes:
// (3 × own column + neighbour column + 8) >> 4, the neighbour being the column on x's far side.
inline __m128i colourPair (const uint16_t* sums, int from, int x) noexcept
{
    const auto column = [&] (int c) {
        return _mm_loadl_epi64 (reinterpret_cast<const __m128i*> (sums + (c - from) * 4));
    };
    const auto sumsFor = [&] (int cx) {
        const int own = cx / 2;
        const int neighbour = (cx % 2 == 1) ? std::min (own + 1, 1279) : std::max (own - 1, 0);
        return std::pair { column (own), column (neighbour) };
    };
    __m128i u, v;
    if (x % 2 == 0)
    {
        // An even column and the odd one after it share their own sum; their neighbours are the
        // columns on either side.
        const int c0 = x / 2;
        const __m128i own = column (c0);
        u = _mm_unpacklo_epi64 (own, own);
        v = _mm_unpacklo_epi64 (column (std::max (c0 - 1, 0)), column (std::min (c0 + 1, 1279)));
    }
    else
    {
        const auto [u0, v0] = sumsFor (x);
        const auto [u1, v1] = sumsFor (x + 1);
        u = _mm_unpacklo_epi64 (u0, u1);
        v = _mm_unpacklo_epi64 (v0, v1);
    }
    const __m128i eight = _mm_set1_epi16 (8);
    return _mm_srli_epi16 (_mm_add_epi16 (_mm_add_epi16 (_mm_add_epi16 (u, _mm_add_epi16 (u, u)), v), eight), 4);
}

} // namespace gstk::spectrum
#endif

#pragma once

// Four float lanes for the FIR inner products whose summation order is fixed: every lane adds its
// own products in order, and the lanes are combined as (l0 + l1) + (l2 + l3). SSE2 is the baseline
// of every x86-64 processor; other targets get a plain version that performs the same operations
// in the same order, so both give the same bits.

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
 #include <emmintrin.h>
 #define GSTK_FLOAT_LANES_SSE2 1
#else
 #define GSTK_FLOAT_LANES_SSE2 0
#endif

namespace gstk::lanes
{

#if GSTK_FLOAT_LANES_SSE2

using Lanes = __m128;

inline Lanes zero() noexcept                        { return _mm_setzero_ps(); }
inline Lanes broadcast (float value) noexcept       { return _mm_set1_ps (value); }
inline Lanes load (const float* source) noexcept    { return _mm_loadu_ps (source); }
inline void store (float* target, Lanes v) noexcept { _mm_storeu_ps (target, v); }
inline Lanes add (Lanes a, Lanes b) noexcept        { return _mm_add_ps (a, b); }
inline Lanes mul (Lanes a, Lanes b) noexcept        { return _mm_mul_ps (a, b); }

// (l0 + l1) + (l2 + l3). Swapping neighbouring lanes first keeps that pairing; the common
// movehl-first reduction would pair l0 with l2 and give other bits.
inline float sum (Lanes v) noexcept
{
    const Lanes pairs = _mm_add_ps (v, _mm_shuffle_ps (v, v, _MM_SHUFFLE (2, 3, 0, 1)));
    return _mm_cvtss_f32 (_mm_add_ss (pairs, _mm_movehl_ps (pairs, pairs)));
}

// sum() of four vectors at once, lane i holding the sum of the i-th argument: the same additions
// on the same pairs, with fewer shuffles than four separate reductions.
inline Lanes sum4 (Lanes a, Lanes b, Lanes c, Lanes d) noexcept
{
    const Lanes ab = _mm_add_ps (_mm_shuffle_ps (a, b, _MM_SHUFFLE (2, 0, 2, 0)),  // a0 a2 b0 b2
                                 _mm_shuffle_ps (a, b, _MM_SHUFFLE (3, 1, 3, 1))); // a1 a3 b1 b3
    const Lanes cd = _mm_add_ps (_mm_shuffle_ps (c, d, _MM_SHUFFLE (2, 0, 2, 0)),
                                 _mm_shuffle_ps (c, d, _MM_SHUFFLE (3, 1, 3, 1)));
    return _mm_add_ps (_mm_shuffle_ps (ab, cd, _MM_SHUFFLE (2, 0, 2, 0)),   // pairs 0+1
                       _mm_shuffle_ps (ab, cd, _MM_SHUFFLE (3, 1, 3, 1)));  // pairs 2+3
}

#else

struct Lanes { float l[4]; };

inline Lanes zero() noexcept                        { return { { 0.0f, 0.0f, 0.0f, 0.0f } }; }
inline Lanes broadcast (float value) noexcept       { return { { value, value, value, value } }; }
inline Lanes load (const float* source) noexcept    { return { { source[0], source[1], source[2], source[3] } }; }
inline void store (float* target, Lanes v) noexcept { for (int i = 0; i < 4; ++i) target[i] = v.l[i]; }

inline Lanes add (Lanes a, Lanes b) noexcept
{
    return { { a.l[0] + b.l[0], a.l[1] + b.l[1], a.l[2] + b.l[2], a.l[3] + b.l[3] } };
}

inline Lanes mul (Lanes a, Lanes b) noexcept
{
    return { { a.l[0] * b.l[0], a.l[1] * b.l[1], a.l[2] * b.l[2], a.l[3] * b.l[3] } };
}

inline float sum (Lanes v) noexcept { return (v.l[0] + v.l[1]) + (v.l[2] + v.l[3]); }

inline Lanes sum4 (Lanes a, Lanes b, Lanes c, Lanes d) noexcept
{
    return { { sum (a), sum (b), sum (c), sum (d) } };
}

#endif

} // namespace gstk::lanes

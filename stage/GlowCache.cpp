/*
 * Reduces a face state to the part a glow cache depends on, tells which states such a cache can
 * show, and turns glow levels into fixed-point factors.
 */
#include "stage/GlowCache.h"

#include <algorithm>
#include <cmath>

namespace gstk::face
{

FaceState glowStaticKey (const FaceState& state) noexcept
{
    FaceState key = state;
    key.tight = key.depth = key.presence = key.volume = 0.0f;
    key.triode = 0;
    key.flickerLeft = key.flickerRight = 1.0f;
    key.blueLeft = key.blueRight = 0.0f;
    // A lever counts only while its lift frame is 0 or more.
    if (key.supplyLiftFrame < 0)
        key.supplyLever = 0;
    if (key.ironLiftFrame < 0)
        key.ironLever = 0;
    return key;
}

bool glowCacheHoldsBlue (const FaceState& state) noexcept
{
    return state.heatGlimmer > 0.0f || state.heatHalf > 0.0f || state.heatFull > 0.0f;
}

bool glowCacheCovers (const FaceState& state) noexcept
{
    return glowCacheHoldsBlue (state) || ! (state.blueLeft > 0.0f || state.blueRight > 0.0f);
}

int glowLevel (float x) noexcept
{
    if (! std::isfinite (x))
        return 0;
    // Adding 0.5 rounds to nearest: 0.5 gives 2048.
    return static_cast<int> (std::trunc (static_cast<double> (std::clamp (x, 0.0f, 2.0f)) * 4096.0 + 0.5));
}

} // namespace gstk::face

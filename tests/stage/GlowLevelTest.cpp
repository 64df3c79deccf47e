/*
 * Pins two rules of the glow cache: how a brightness factor becomes an integer level, and which
 * parts of a face state decide whether cached light can be reused.
 */
#include "stage/GlowCache.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{

TEST (GlowCache, GlowLevelIsFixedPointClampedToTwo)
{
    // 1.0 is 4096, so 1.1 gives 4505.6 and rounds to 4506. Plus infinity gives 0, not the upper
    // limit of 8192.
    struct Case { float x; int level; };
    for (const Case c : { Case { 1.0f, 4096 }, { 0.5f, 2048 }, { 2.5f, 8192 }, { 2.0f, 8192 }, { 1.1f, 4506 },
                          { 0.0f, 0 }, { -1.0f, 0 }, { std::numeric_limits<float>::quiet_NaN(), 0 },
                          { std::numeric_limits<float>::infinity(), 0 }, { -std::numeric_limits<float>::infinity(), 0 } })
        EXPECT_EQ (gstk::face::glowLevel (c.x), c.level) << "x " << c.x;
}

TEST (GlowCache, StaticKeyDropsWhatTheCacheReshadesOrTheRendererRedraws)
{
    gstk::face::FaceState state;
    state.tight = 3.0f;
    state.volume = 9.0f;
    state.triode = 1;
    state.flickerLeft = 1.04f;
    state.flickerRight = 0.97f;
    state.blueLeft = 0.6f;
    state.blueRight = 0.2f;
    state.supplyLever = 2;
    state.ironLever = 0;
    state.heatFull = 0.8f;
    state.ironGlow = 0.5f;

    const auto key = gstk::face::glowStaticKey (state);
    // Fields not set here keep their FaceState defaults, which is what the key must hold for
    // flicker and blue levels.
    gstk::face::FaceState expected;
    expected.tight = expected.depth = expected.presence = expected.volume = 0.0f;
    expected.supplyLever = expected.ironLever = 0;
    expected.heatFull = 0.8f;
    expected.ironGlow = 0.5f;
    EXPECT_EQ (key, expected);

    // A lever is part of the key while its transformer is being swapped.
    state.ironLiftFrame = 4;
    state.ironLever = 2;
    EXPECT_EQ (gstk::face::glowStaticKey (state).ironLever, 2);
    EXPECT_EQ (gstk::face::glowStaticKey (state).ironLiftFrame, 4);
}

} // namespace

#include "stage/SplitMix64.h"

#include <gtest/gtest.h>

namespace
{

// The published output of the generator from state 0; any change to the increment or the mix
// constants breaks the replay of every seeded animation.
TEST (SplitMix64, ReproducesThePublishedSequenceFromStateZero)
{
    gstk::SplitMix64 rng;
    EXPECT_EQ (rng.nextBits(), 0xe220a8397b1dcdafull);
    EXPECT_EQ (rng.nextBits(), 0x6e789e6aa1b965f4ull);
    EXPECT_EQ (rng.nextBits(), 0x06c45d188009454full);
}

TEST (SplitMix64, NextTakesTheTop53Bits)
{
    gstk::SplitMix64 rng;
    EXPECT_EQ (rng.next(), 0.88331080821364261);

    gstk::SplitMix64 same;
    const double uniform = same.uniform (2.0, 4.0);
    EXPECT_EQ (uniform, 2.0 + 2.0 * 0.88331080821364261);
}

} // namespace

/*
 * Pins the shaper's curve to exact values and checks that its even term acts only while the switch
 * is on.
 */
#include "engine/PowerStageShaper.h"

#include <gtest/gtest.h>

namespace
{

TEST (PowerStageShaper, SoftClipsAndTiltsByTheEvenTerm)
{
    // Every expected value is exact in float: quarters and eighths.
    struct Case { float even; float x; float expected; };
    // The values fit s = x / (1 + |x|) plus even * |s|: x = -3 with even 0.5 gives -0.75 + 0.375 =
    // -0.375.
    const Case cases[] {
        { 0.0f, 0.0f, 0.0f },
        { 0.0f, 1.0f, 0.5f },
        { 0.0f, -3.0f, -0.75f },
        { 0.0f, 3.0f, 0.75f },
        { 0.5f, -3.0f, -0.375f },
        { 0.5f, 3.0f, 1.125f },
        { -0.5f, 3.0f, 0.375f },
        { 0.5f, 0.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        gstk::PowerStageShaper shaper;
        shaper.setEvenHarmonics (c.even);
        EXPECT_EQ (shaper.shape (c.x), c.expected) << "even " << c.even << ", x " << c.x;
    }
}

TEST (PowerStageShaper, EvenTermOnlyCountsWhileSwitchedOn)
{
    gstk::PowerStageShaper shaper;
    // The fields are set directly, because setEvenHarmonics sets the switch itself from the value.
    shaper.evenHarmonics = 0.5f;
    shaper.evenOn = false;
    EXPECT_EQ (shaper.shape (3.0f), 0.75f);

    shaper.setEvenHarmonics (-0.25f);
    EXPECT_TRUE (shaper.evenOn);
    shaper.setEvenHarmonics (0.0f);
    EXPECT_FALSE (shaper.evenOn);
}

} // namespace

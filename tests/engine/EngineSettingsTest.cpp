/*
 * Checks how out-of-range selector values from the settings are brought back to usable indices.
 */
#include "engine/EngineSettings.h"

#include <gtest/gtest.h>

namespace
{

TEST (EngineSettings, SlotsOutsideTheFourModelsRunTheSixteenTimesModel)
{
    struct Case { int slot; int model; };
    // Slot 4 goes back to model 0, not to its nearest neighbour 3.
    const Case cases[] { { 0, 0 }, { 1, 1 }, { 2, 2 }, { 3, 3 }, { 4, 0 }, { -1, 0 }, { 1000, 0 } };

    for (const auto& c : cases)
        EXPECT_EQ (gstk::modelSlot (c.slot), c.model) << "slot " << c.slot;
}

TEST (EngineSettings, TubeSupplyAndIronIndicesClampToTheFourSizes)
{
    struct Case { int value; int clamped; };
    // Here the nearest end wins: 7 gives 3.
    const Case cases[] { { -5, 0 }, { 0, 0 }, { 2, 2 }, { 3, 3 }, { 7, 3 } };

    for (const auto& c : cases)
        EXPECT_EQ (gstk::clampedIndex (c.value), c.clamped) << "value " << c.value;
}

} // namespace

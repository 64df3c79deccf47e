/*
 * Drives gstk::ShipFleet with times passed in by hand and checks the ranges a spawned pass is
 * drawn from, the place of a pass at a given time, and when passes start and end. Tests write
 * passes, active and nextTime directly to see one rule alone. Random values are checked as ranges
 * over many seeds.
 */
#include "stage/ShipFleet.h"
#include "tests/stage/DrawsTaken.h"

#include <gtest/gtest.h>

namespace
{

using gstk::ShipFleet;
using gstk::test::drawsTaken;

// A level flight from time 10 to 20, so time 15 is exactly halfway.
ShipFleet::Pass largeAmpPass()
{
    ShipFleet::Pass p;
    p.type = 0;
    p.variant = 0;
    p.large = 1;
    p.size = 200;
    p.leftToRight = true;
    p.start = 10.0;
    p.duration = 10.0;
    p.startY = 300.0f;
    p.endY = 300.0f;
    p.arc = 0.0f;
    return p;
}

// Puts the pass straight into slot 0 without spawn or update, so no random draw shapes it.
ShipFleet flyingFleet (const ShipFleet::Pass& pass)
{
    ShipFleet fleet (1);
    fleet.passes[0] = pass;
    fleet.active[0] = true;
    return fleet;
}

TEST (ShipFleet, SpawnTakesTenDrawsWithinTheViewsBand)
{
    struct Band
    {
        float top, middle, bottom, arcMax;
        int small, large;
    };
    // One row for each spectrumView: the top of the band, the upper limits of startY and endY, the
    // largest arc, then the small and large sprite sizes.
    const Band bands[] { { 170, 330, 430, 40, 110, 200 }, { 260, 860, 960, 80, 220, 400 } };
    for (int view = 0; view < 2; ++view)
    {
        const auto& band = bands[view];
        for (uint64_t seed = 0; seed < 300; ++seed)
        {
            ShipFleet fleet (seed);
            fleet.spectrumView = view;
            const auto p = fleet.spawn (5.0);
            // The count is the same for each ship, so the generator's later draws do not depend on
            // what was spawned.
            ASSERT_EQ (drawsTaken (seed, fleet.rng.state), 10);
            EXPECT_GE (p.type, 0);
            EXPECT_LE (p.type, 2);
            EXPECT_LT (p.variant, gstk::shipTypes[static_cast<std::size_t> (p.type)].count);
            EXPECT_EQ (p.size, p.large ? band.large : band.small);
            // Large ships cross faster: 9 to 12.5 seconds against 12.5 to 16 for small ones.
            EXPECT_GE (p.duration, p.large ? 9.0 : 12.5);
            EXPECT_LT (p.duration, p.large ? 12.5 : 16.0);
            EXPECT_GE (p.startY, band.top);
            EXPECT_LT (p.startY, band.middle);
            EXPECT_GE (p.endY, band.top);
            EXPECT_LT (p.endY, band.bottom);
            EXPECT_GE (p.arc, -band.arcMax);
            EXPECT_LT (p.arc, band.arcMax);
            EXPECT_GE (p.plumeSeed, 1u);
            EXPECT_EQ (p.start, 5.0);
        }
    }
}

TEST (ShipFleet, ALargeAmpPassCrossesTheWholeCanvas)
{
    EXPECT_EQ (gstk::spriteFileName (0, 0, true, 200), "ks31_black_r_200.webp");
    EXPECT_EQ (gstk::spriteStem (2, 1, false, 400), "ks100_pl_400");
    EXPECT_EQ (gstk::spriteStem (7, 9, true, 110), "ks100_pr_110") << "type and variant clamped";

    auto fleet = flyingFleet (largeAmpPass());
    const auto* item = gstk::spriteItem (fleet.passes[0]);
    ASSERT_NE (item, nullptr);
    EXPECT_EQ (item->w, 206);
    EXPECT_EQ (item->h, 48);

    struct Case
    {
        double now;
        float x, y;
    };
    // The sprite is 206 by 48, so y is 300 - 24 = 276, its top edge. The path begins 1.8 sprite
    // widths left of zero, at -370.8, and 1177 is the mean of both ends. Times 5 and 99 lie
    // outside the flight and hold the nearer end.
    const Case cases[] { { 10.0, -370.8f, 276.0f }, { 5.0, -370.8f, 276.0f }, { 15.0, 1177.0f, 276.0f },
                         { 20.0, 2724.8f, 276.0f }, { 99.0, 2724.8f, 276.0f } };
    for (const auto& c : cases)
    {
        const auto view = fleet.passFor (0, c.now);
        ASSERT_TRUE (view.visible);
        EXPECT_NEAR (view.x, c.x, 1e-3) << c.now;
        EXPECT_NEAR (view.y, c.y, 1e-3) << c.now;
        EXPECT_EQ (view.brightness, 1.0f);
        EXPECT_EQ (view.turnRate, 0.0f) << "a straight path does not turn";
    }

    // Only the direction and the large flag change while size stays 200, so the brightness of 0.8
    // follows the flag and not the size.
    fleet.passes[0].leftToRight = false;
    fleet.passes[0].large = 0;
    // "ks31_black_l_200" exists in the pack alike; a right-to-left pass runs the other way.
    if (gstk::spriteItem (fleet.passes[0]) != nullptr)
    {
        EXPECT_NEAR (fleet.passFor (0, 10.0).x, 2724.8f, 1e-3);
        EXPECT_EQ (fleet.passFor (0, 10.0).brightness, 0.8f);
    }
}

TEST (ShipFleet, AnArcLiftsTheMiddleOfThePath)
{
    auto pass = largeAmpPass();
    pass.arc = -40.0f;
    auto fleet = flyingFleet (pass);
    const auto view = fleet.passFor (0, 15.0);
    // Halfway the arc counts in full: the centre is at 300 - 40 = 260 and the top edge at 236.
    EXPECT_NEAR (view.y, 260.0f - 48.0f / 2.0f, 1e-4);
    EXPECT_GT (fleet.passFor (0, 12.0).turnRate, 0.0f) << "over the top of an upward arc the heading turns downwards";
    // Times 12 and 18 are 0.2 and 0.8 of the way, mirrored about the middle of the arc.
    EXPECT_NEAR (fleet.passFor (0, 12.0).turnRate, fleet.passFor (0, 18.0).turnRate, 1e-4);
}

TEST (ShipFleet, PassesOfNoSpriteOrNotFlyingAreInvisible)
{
    auto pass = largeAmpPass();
    pass.size = 333; // no such sprite
    EXPECT_FALSE (flyingFleet (pass).passFor (0, 12.0).visible);

    auto idle = flyingFleet (largeAmpPass());
    idle.active[0] = false;
    const auto view = idle.passFor (0, 12.0);
    EXPECT_FALSE (view.visible);
    EXPECT_EQ (view.pass.size, 200) << "the view still carries its pass";
}

TEST (ShipFleet, SchedulingOfPasses)
{
    for (uint64_t seed = 0; seed < 40; ++seed)
    {
        ShipFleet fleet (seed);
        // Until an interval is set the next start lies out of reach.
        EXPECT_EQ (fleet.nextTime, 1e18);
        // With interval 10, setInterval plans the next start 5 to 15 seconds ahead, and reset 10
        // to 20.
        fleet.setInterval (10, 100.0);
        EXPECT_GE (fleet.nextTime, 105.0);
        EXPECT_LT (fleet.nextTime, 115.0);
        fleet.reset (100.0);
        EXPECT_GE (fleet.nextTime, 110.0);
        EXPECT_LT (fleet.nextTime, 120.0);

        // Busy holds the start; the first update after it starts the pass.
        const double due = fleet.nextTime;
        fleet.update (due - 0.01, true, false);
        EXPECT_FALSE (fleet.active[0]);
        fleet.update (due + 1.0, true, true);
        EXPECT_FALSE (fleet.active[0]);
        // A busy update leaves the due time alone, so the pass is late rather than lost.
        EXPECT_EQ (fleet.nextTime, due);
        fleet.update (due + 2.0, true, false);
        ASSERT_TRUE (fleet.active[0]);
        // The pass starts at the time of the update, not at the due time, so a late ship still
        // enters from the beginning of its path.
        EXPECT_EQ (fleet.passes[0].start, due + 2.0);
        EXPECT_GE (fleet.nextTime, due + 2.0 + 5.0);
        EXPECT_LT (fleet.nextTime, due + 2.0 + 15.0);

        // With a pass active the interval keeps the schedule.
        const double scheduled = fleet.nextTime;
        fleet.setInterval (10, due + 3.0);
        EXPECT_EQ (fleet.nextTime, scheduled);

        // A second ship joins while the first flies, level and clear of it.
        const auto& first = fleet.passes[0];
        // The gap can be up to 15 seconds and a large pass can last as little as 9, so the first
        // ship may be gone by then.
        if (scheduled < first.start + first.duration)
        {
            fleet.update (scheduled, true, false);
            ASSERT_TRUE (fleet.active[1]) << seed;
            const auto& second = fleet.passes[1];
            EXPECT_EQ (second.startY, second.endY);
            EXPECT_EQ (second.arc, 0.0f);
            // Height range of the first path. Ends at 200 and 300 with arc -40 give a middle of
            // 210, so the second ship has to keep to 200 or less, or 300 or more.
            const float mid = (first.startY + first.endY) / 2 + first.arc;
            const float lo = std::min ({ first.startY, first.endY, mid }), hi = std::max ({ first.startY, first.endY, mid });
            EXPECT_TRUE (second.startY <= lo || second.startY >= hi) << seed;
        }

        // Disabled ends both passes and moves the schedule on.
        fleet.update (scheduled + 0.5, false, false);
        EXPECT_FALSE (fleet.active[0]);
        EXPECT_FALSE (fleet.active[1]);
        EXPECT_GE (fleet.nextTime, scheduled + 0.5 + 5.0);

        fleet.active = { true, true };
        // After clear the next ship comes within 1.5 to 3 seconds, whereas reschedule below goes
        // by the interval again.
        fleet.clear (500.0);
        EXPECT_FALSE (fleet.active[0] || fleet.active[1]);
        EXPECT_GE (fleet.nextTime, 501.5);
        EXPECT_LT (fleet.nextTime, 503.0);

        fleet.active = { true, false };
        fleet.reschedule (600.0);
        EXPECT_FALSE (fleet.active[0]);
        EXPECT_GE (fleet.nextTime, 605.0);
        EXPECT_LT (fleet.nextTime, 615.0);
    }
}

TEST (ShipFleet, PassesEndOnTheirOwn)
{
    auto fleet = flyingFleet (largeAmpPass());
    fleet.fixedInterval = 10;
    // A far schedule keeps update from starting a new pass in a slot that has just become free.
    fleet.nextTime = 1e9;
    fleet.passes[1] = largeAmpPass();
    // This pass ends at 10 + 4 = 14, and an update at exactly that time already ends it.
    fleet.passes[1].duration = 4.0;
    fleet.active[1] = true;
    fleet.update (14.0, true, false);
    EXPECT_TRUE (fleet.active[0]);
    EXPECT_FALSE (fleet.active[1]);
    fleet.update (20.0, true, false);
    EXPECT_FALSE (fleet.active[0]);
    EXPECT_EQ (fleet.nextTime, 1e9) << "an ending pass leaves the schedule";
}

} // namespace

/*
 * Drives the stage model with explicit times in seconds and checks the state it reaches, without a
 * window or a real clock. Targets and advances move the state on; look() turns it into the frames,
 * heat shares and glows to draw. The tube's lift and the two slots for supply and iron run through
 * the same states: 0 seated, 1 rising, 2 at the top, 3 lowering. Tube and slots take turns, so a
 * change in one may wait until the other has landed. Heat follows the landing and the power
 * switch, and the glows are scaled by it.
 */
#include "stage/TubeStageModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace
{

using Model = gstk::TubeStageModel;
using Target = gstk::TubeStageModel::Target;

// Serves both as a bad input in the tables below and as the mark for a value that is not checked.
constexpr float nanF = std::numeric_limits<float>::quiet_NaN();
constexpr float any = nanF;  // a column the row does not check

// The animations step at 30 frames a second, so scripts count in frames and convert to seconds
// here.
double frame (int k) { return k / 30.0; }

// The other fields keep their defaults. The face shown for a target is twice the tube plus one for
// single-ended: tube 3 gives face 6, or 7 when single-ended, and the default target gives 2.
Target withTube (int tube, bool singleEnded = false)
{
    Target t;
    t.tube = tube;
    t.singleEnded = singleEnded ? 1 : 0;
    return t;
}

// One row of a script: at frame k, either a new target or a plain advance, then what the model shows.
struct Step
{
    int k;
    std::optional<Target> call;
    int liftState;
    int liftFrame;
    int shownFace;
    float heat = any;
};

// The model is carried from row to row, so rows must be in order of time. Frames may be skipped:
// one advance then has to pass through the steps in between, including a swap at the top. Both the
// fields and look() are checked, since drawing relies on the latter.
void runScript (Model& model, const std::vector<Step>& steps)
{
    for (const auto& s : steps)
    {
        if (s.call)
            model.setTarget (*s.call, frame (s.k));
        else
            model.advance (frame (s.k));

        SCOPED_TRACE ("frame " + std::to_string (s.k));
        EXPECT_EQ (model.liftState, s.liftState);
        EXPECT_EQ (model.liftFrame, s.liftFrame);
        EXPECT_EQ (model.shownFace, s.shownFace);
        EXPECT_EQ (model.look().face, s.shownFace);
        EXPECT_EQ (model.look().liftFrame, s.liftFrame);
        // NaN compares unequal to everything, itself included, so the unchecked column has to be
        // found with isnan.
        if (! std::isnan (s.heat))
        {
            EXPECT_NEAR (model.heat, s.heat, 1e-6);
        }
    }
}

//==============================================================================
TEST (TubeStageModel, TubeChangeLiftsSwapsAtTheTopAndLandsWarmingFromAThird)
{
    Model model;
    // The lift takes ten frames up and ten down, and lands on frame 21. The old face stays through
    // the top frame, and the new one appears on the first frame of the way down. A seated tube
    // reports lift frame -1.
    std::vector<Step> steps { { 0, withTube (0), 1, 0, 2, 0.0f } };
    for (int k = 1; k <= 9; ++k)
        steps.push_back ({ k, {}, 1, k, 2, 0.0f });
    steps.push_back ({ 10, {}, 2, 10, 2, 0.0f });
    for (int k = 11; k <= 20; ++k)
        steps.push_back ({ k, {}, 3, 20 - k, 0, 0.0f });  // the new tube from the swap on
    steps.push_back ({ 21, {}, 0, -1, 0, 1.0f / 3.0f });
    // Heat covers the remaining two thirds in two seconds: 30 frames after the landing it is half
    // way, at 2/3, and after 60 it is 1.
    steps.push_back ({ 21 + 30, {}, 0, -1, 0, 1.0f / 3.0f + 2.0f / 3.0f * 0.5f });
    steps.push_back ({ 21 + 60, {}, 0, -1, 0, 1.0f });
    runScript (model, steps);
}

TEST (TubeStageModel, ChangeWhileLoweringGoesBackUpFromItsFrame)
{
    Model model;
    // At frame 15 the tube is at height 5 on its way down. The new target turns it round at that
    // height, so it needs only five more frames to the top instead of starting again from 0.
    runScript (model, { { 0, withTube (0), 1, 0, 2 },
                        { 15, {}, 3, 5, 0 },
                        { 15, withTube (3), 1, 5, 0 },
                        { 16, {}, 1, 6, 0 },
                        { 19, {}, 1, 9, 0 },
                        { 20, {}, 2, 10, 0 },
                        { 21, {}, 3, 9, 6 },
                        { 30, {}, 3, 0, 6 },
                        { 31, {}, 0, -1, 6 } });

}

TEST (TubeStageModel, SwapWhileRisingShowsTheNewestTarget)
{
    Model model;
    // Targets that arrive on the way up do not restart the lift. The face is chosen at the swap,
    // so tube 2 is skipped and face 3 * 2 + 1 = 7 appears at frame 11.
    runScript (model, { { 0, withTube (0), 1, 0, 2 },
                        { 4, withTube (2), 1, 4, 2 },
                        { 7, withTube (3, true), 1, 7, 2 },
                        { 10, {}, 2, 10, 2 },
                        { 11, {}, 3, 9, 7 },
                        { 21, {}, 0, -1, 7 } });
}

TEST (TubeStageModel, TubeWaitsForABusySlotAndStartsAtItsLanding)
{
    Model model;
    Target bigger;
    bigger.supply = 2;
    model.setTarget (bigger, 0.0);
    EXPECT_EQ (model.supplySlot.state, 1);

    // The supply slot is in the air at frame 3, so the tube change is kept as pending while the
    // lift stays seated.
    Target both = bigger;
    both.tube = 0;
    model.setTarget (both, frame (3));
    EXPECT_EQ (model.liftState, 0);
    EXPECT_TRUE (model.tubeChangePending());

    model.advance (frame (20));
    EXPECT_EQ (model.supplySlot.state, 3);
    EXPECT_EQ (model.supplySlot.size, 2);
    EXPECT_EQ (model.liftState, 0);

    // The advance that lands the slot also starts the tube. The lift's step time is the landing
    // time, so one frame later it stands at height 1.
    model.advance (frame (21));
    EXPECT_EQ (model.supplySlot.state, 0);
    EXPECT_EQ (model.liftState, 1);
    EXPECT_EQ (model.liftFrame, 0);
    EXPECT_NEAR (model.liftStepTime, frame (21), 1e-9);
    model.advance (frame (22));
    EXPECT_EQ (model.liftFrame, 1);
}

TEST (TubeStageModel, SlotsWaitForTheTubeToLand)
{
    Model model;
    model.setTarget (withTube (0), 0.0);

    // The reverse order: the tube is already rising, so the iron change has to wait for it.
    Target both = withTube (0);
    both.iron = 0;
    model.setTarget (both, frame (3));
    EXPECT_EQ (model.ironSlot.state, 0);

    model.advance (frame (20));
    EXPECT_EQ (model.ironSlot.state, 0);
    model.advance (frame (21));
    EXPECT_EQ (model.liftState, 0);
    EXPECT_EQ (model.ironSlot.state, 1);
    EXPECT_EQ (model.ironSlot.frame, 0);
    // While the slot rises, look() gives the new size as the target and the old one as the size
    // still standing there.
    EXPECT_EQ (model.look().ironTarget, 0);
    EXPECT_EQ (model.look().ironSize, 3);

    // The slot started at frame 21, so frame 32 is its eleventh: the size has been swapped and it
    // is on its way down. It lands ten frames later.
    model.advance (frame (32));
    EXPECT_EQ (model.ironSlot.state, 3);
    EXPECT_EQ (model.ironSlot.size, 0);
    model.advance (frame (42));
    EXPECT_EQ (model.ironSlot.state, 0);
    EXPECT_NEAR (model.ironSlot.landedTime, frame (42), 1e-9);

    // The glow returns over half a second after the landing.
    EXPECT_NEAR (model.look().ironGlow, 0.0f, 1e-6);
    model.advance (frame (42) + 0.25);
    EXPECT_NEAR (model.look().ironGlow, 0.5f, 1e-6);
    model.advance (frame (42) + 0.5);
    EXPECT_EQ (model.look().ironGlow, 1.0f);
}

TEST (TubeStageModel, SlotGlowFadesOverTheFirstLiftFrames)
{
    Model::SwapSlot slot;
    slot.state = 1;
    struct Case { int frame; float glowAtLift; float glow; };
    // The glow is the smaller of the value at the start of the lift and 1 - frame / 3. In the last
    // case that is min(0.25, 2/3) = 0.25, so a slot lifted while still dim does not brighten
    // first.
    const Case cases[] { { 0, 1.0f, 1.0f }, { 1, 1.0f, 2.0f / 3.0f }, { 2, 1.0f, 1.0f / 3.0f }, { 3, 1.0f, 0.0f },
                         { 9, 1.0f, 0.0f }, { 1, 0.25f, 0.25f } };
    for (const auto& c : cases)
    {
        slot.frame = c.frame;
        slot.glowAtLift = c.glowAtLift;
        EXPECT_NEAR (Model::slotGlow (slot, 0.0), c.glow, 1e-6) << "frame " << c.frame;
    }
    slot.state = 2;
    EXPECT_EQ (Model::slotGlow (slot, 0.0), 0.0f);
    slot.state = 3;
    EXPECT_EQ (Model::slotGlow (slot, 0.0), 0.0f);
}

TEST (TubeStageModel, ReloadHoldsBothSlotsUntilTheTubeLands)
{
    Model model;
    // A reload starts at the top, with the old face still shown and the tube cold, so only the way
    // down is played.
    Target loaded = withTube (3);
    loaded.supply = 0;
    model.reload (loaded, 0.0);
    EXPECT_EQ (model.liftState, 2);
    EXPECT_EQ (model.liftFrame, 10);
    EXPECT_EQ (model.heat, 0.0f);
    for (const auto* slot : { &model.supplySlot, &model.ironSlot })
    {
        EXPECT_EQ (slot->state, 2);
        EXPECT_EQ (slot->frame, 10);
        // A held slot stays at frame 10 while the tube lowers. Without the hold all three would
        // come down together.
        EXPECT_EQ (slot->held, 1);
        EXPECT_EQ (slot->glowAtLift, 0.0f);
    }
    EXPECT_EQ (model.supplySlot.size, 0);  // already the loaded size

    model.advance (frame (1));
    EXPECT_EQ (model.liftState, 3);
    EXPECT_EQ (model.shownFace, 6);
    model.advance (frame (10));
    EXPECT_EQ (model.liftFrame, 0);
    EXPECT_EQ (model.supplySlot.frame, 10);
    EXPECT_EQ (model.ironSlot.frame, 10);

    // The tube's landing releases the slots, but they are still at the top on this frame. They
    // start down on frame 12 and land on frame 22.
    model.advance (frame (11));
    EXPECT_EQ (model.liftState, 0);
    EXPECT_EQ (model.supplySlot.held, 0);
    EXPECT_EQ (model.supplySlot.state, 2);
    model.advance (frame (12));
    EXPECT_EQ (model.supplySlot.state, 3);
    EXPECT_EQ (model.ironSlot.state, 3);
    EXPECT_EQ (model.ironSlot.frame, 9);
    model.advance (frame (22));
    EXPECT_EQ (model.supplySlot.state, 0);
    EXPECT_EQ (model.ironSlot.state, 0);
}

TEST (TubeStageModel, ReloadWithoutAnimationsSnaps)
{
    Model model;
    model.liftAnimations = 0;
    model.swapAnimations = 0;
    // With both animations off there is no lift whose landing would start the warming, so heat
    // goes straight to 1.
    model.reload (withTube (0), 1.0);
    EXPECT_EQ (model.liftState, 0);
    EXPECT_EQ (model.shownFace, 0);
    EXPECT_EQ (model.heat, 1.0f);
    EXPECT_EQ (model.supplySlot.state, 0);
}

//==============================================================================
TEST (TubeStageModel, PowerOffDuringALiftStartsNoCoolDown)
{
    Target off = withTube (0);
    off.powerOn = 0;
    Model model;
    // The landing at frame 21 normally starts the warming, but the power is off by then. As heat
    // is already 0 there is nothing to cool either, so no ramp is set up.
    runScript (model, { { 0, withTube (0), 1, 0, 2, 0.0f },
                        { 5, off, 1, 5, 2, 0.0f },
                        { 21, {}, 0, -1, 0, 0.0f },
                        { 40, {}, 0, -1, 0, 0.0f } });
    EXPECT_EQ (model.heatTo, 0.0f);
    EXPECT_EQ (model.heatDuration, 0.0);
}

TEST (TubeStageModel, PowerRampsUpInFiveSecondsAndDownInThree)
{
    Target off;
    off.powerOn = 0;
    Model model;
    // snapTo takes the target over without a ramp, which gives a cold start for the first
    // measurement.
    model.snapTo (off, 0.0);
    EXPECT_EQ (model.heat, 0.0f);
    model.setTarget (Target {}, 0.0);

    struct Case { double t; float heat; };
    for (const Case c : { Case { 1.0, 0.2f }, { 2.5, 0.5f }, { 5.0, 1.0f }, { 6.0, 1.0f } })
    {
        model.advance (c.t);
        EXPECT_NEAR (model.heat, c.heat, 1e-6) << "t " << c.t;
    }

    model.setTarget (off, 6.0);
    model.advance (7.5);
    EXPECT_NEAR (model.heat, 0.5f, 1e-6);
    model.advance (9.0);
    EXPECT_EQ (model.heat, 0.0f);

    // Half way down and on again: the rest of the way up at the same rate.
    model.setTarget (Target {}, 9.0);
    // No advance comes between these calls, so setTarget itself has to bring the heat up to its
    // time before it turns the ramp round. The duration is the distance left times the five
    // seconds of a full ramp: 0.9 * 5 = 4.5.
    model.setTarget (off, 10.0);  // heat 0.2
    model.setTarget (Target {}, 10.3);  // 0.2 - 0.1 = 0.1
    EXPECT_NEAR (model.heatDuration, 0.9 * 5.0, 1e-6);
}

TEST (TubeStageModel, FlickerStartsOnTheSecondFrameAtFullHeatAndFadesIn)
{
    Target off;
    off.powerOn = 0;
    Model model;
    model.snapTo (off, 0.0);
    model.setTarget (Target {}, 0.0);

    // Two generators with the model's own seeds run beside it and are sampled once per flickering
    // frame, at the same clock, so that they stay in step with it.
    gstk::HeaterFlicker left;
    left.seed (Model::leftHeaterSeed);
    gstk::HeaterFlicker right;
    right.seed (Model::rightHeaterSeed);

    double clock = 0.0;
    for (int k = 1; k <= 200; ++k)
    {
        model.advance (frame (k));
        const auto look = model.look();
        SCOPED_TRACE ("frame " + std::to_string (k));
        if (k <= 150)  // heat reaches 1 at frame 150 (5 s)
        {
            EXPECT_EQ (look.flickerLeft, 1.0f);
            EXPECT_EQ (look.flickerRight, 1.0f);
            continue;
        }

        // This clock starts only after frame 150, as the model's does, and stands still while the
        // heat is rising. The fade reaches its full share after 15 frames: at frame 151 it is 2 /
        // 30, from frame 165 on it is 1.
        clock += 1.0 / 30.0;
        const double fade = std::min (2.0 * (k - 150) / 30.0, 1.0);
        EXPECT_NEAR (look.flickerLeft, 1.0 + (left.sample (clock) - 1.0) * fade, 1e-6);
        EXPECT_NEAR (look.flickerRight, 1.0 + (right.sample (clock) - 1.0) * fade, 1e-6);
        EXPECT_NE (look.flickerLeft, 1.0f);
    }
    // Frames 151 to 200 count, which makes 50.
    EXPECT_NEAR (model.flickerClock, 50.0 / 30.0, 1e-9);
}

//==============================================================================
Model steadyModel()
{
    // Powered, seated and fully hot at time 10, with the meters at their top, so the heat and blue
    // shares start at 1 and a test sees only the factor it changes.
    Model model;
    model.snapTo (Target {}, 10.0);
    model.meterGlow = { 1.0f, 1.0f, 1.0f };
    return model;
}

TEST (TubeStageModelLook, HeatSplitsOverGlimmerHalfAndFull)
{
    struct Case { float heat; float glimmer; float half; float full; };
    // Each third of the heat moves the light to the next layer. Heat 0.2 gives glimmer 0.2 * 3 =
    // 0.6; heat 0.8 is 0.4 of the way through the last third, so full is 0.4 and half 0.6. Heat
    // above 1 counts as 1 and NaN as 0.
    const Case cases[] { { 0.0f, 0.0f, 0.0f, 0.0f }, { 0.2f, 0.6f, 0.0f, 0.0f }, { 1.0f / 3.0f, 1.0f, 0.0f, 0.0f },
                         { 0.5f, 0.5f, 0.5f, 0.0f }, { 0.8f, 0.0f, 0.6f, 0.4f }, { 1.0f, 0.0f, 0.0f, 1.0f },
                         { 1.5f, 0.0f, 0.0f, 1.0f }, { nanF, 0.0f, 0.0f, 0.0f } };
    for (const auto& c : cases)
    {
        auto model = steadyModel();
        model.heat = c.heat;
        const auto look = model.look();
        EXPECT_NEAR (look.heatGlimmer, c.glimmer, 1e-6) << "heat " << c.heat;
        EXPECT_NEAR (look.heatHalf, c.half, 1e-6) << "heat " << c.heat;
        EXPECT_NEAR (look.heatFull, c.full, 1e-6) << "heat " << c.heat;
    }
}

TEST (TubeStageModelLook, TriodeShowsPartOfTheFullGlowAsHalfAndDimsTheBlue)
{
    struct Case { double triode; float half; float full; float blue; };
    // Up to 0.4 of the full glow moves over to half, in proportion to the triode value: 0.5 gives
    // 0.5 * 0.4 = 0.2. The sum of the two stays 1, while the blue falls to 0.
    const Case cases[] { { 0.0, 0.0f, 1.0f, 1.0f }, { 0.5, 0.2f, 0.8f, 0.5f }, { 1.0, 0.4f, 0.6f, 0.0f } };
    for (const auto& c : cases)
    {
        auto model = steadyModel();
        // Equal ends keep the easing at one value whatever the time is.
        model.triodeFrom = model.triodeTo = c.triode;
        const auto look = model.look();
        EXPECT_NEAR (look.heatHalf, c.half, 1e-6);
        EXPECT_NEAR (look.heatFull, c.full, 1e-6);
        EXPECT_NEAR (look.blueLeft, c.blue, 1e-6);
    }

    // The switch eases with a time constant of 0.18 s.
    auto model = steadyModel();
    Target triode;
    triode.triode = 1;
    model.setTarget (triode, 10.0);
    model.advance (10.18);
    // After exactly one time constant the value has covered 1 - 1/e of the way, about 0.632.
    EXPECT_NEAR (model.triodeValueAt (10.18), 1.0 - std::exp (-1.0), 1e-12);
}

TEST (TubeStageModelLook, GlowPopDipsAndReturns)
{
    struct Case { double e; float pop; };
    // The factor falls to 0.4 in 0.1 s and returns over the next 0.35 s. At 0.275 s it is half way
    // back: 0.4 + 0.6 * 0.5 = 0.7. A pop that lies in the future has no effect.
    const Case cases[] { { -0.1, 1.0f }, { 0.0, 1.0f }, { 0.05, 0.7f }, { 0.1, 0.4f }, { 0.275, 0.7f }, { 0.45, 1.0f } };
    for (const auto& c : cases)
    {
        auto model = steadyModel();
        model.popTimes[2] = model.now - c.e;
        const auto look = model.look();
        EXPECT_NEAR (look.heatFull, c.pop, 1e-6) << "e " << c.e;
        EXPECT_NEAR (look.blueLeft, c.pop, 1e-6) << "e " << c.e;
    }

    // Overlapping pops do not multiply: 0.7 and 0.4 give the deeper dip, 0.4, not 0.28.
    auto two = steadyModel();
    two.popTimes[0] = two.now - 0.05;
    two.popTimes[1] = two.now - 0.1;
    EXPECT_NEAR (two.look().heatFull, 0.4f, 1e-6);

    // Five switches within 0.45 s: the fifth takes the oldest entry of the ring.
    auto five = steadyModel();
    Target t;
    for (int i = 0; i < 5; ++i)
    {
        // The triode setting flips on each call, because a pop is recorded when the setting
        // changes.
        t.triode = static_cast<uint8_t> (1 - t.triode);
        five.setTarget (t, 10.0 + 0.01 * i);
    }
    EXPECT_DOUBLE_EQ (five.popTimes[0], 10.04);
    EXPECT_DOUBLE_EQ (five.popTimes[1], 10.01);
    // The ring holds four times. The fifth has overwritten entry 0, so the next one goes to entry
    // 1, now the oldest.
    EXPECT_EQ (five.popIndex, 1u);
}

TEST (TubeStageModelLook, BlueFollowsTheMetersAndFadesWithThePower)
{
    auto model = steadyModel();
    model.meterGlow = { 0.0f, 0.5f, 1.0f };
    auto look = model.look();
    // Blue keeps a floor of 0.45 and the meter adds up to 0.55: a meter at 0.5 gives 0.45 + 0.275
    // = 0.725. The first meter drives the left side, the second the right.
    EXPECT_NEAR (look.blueLeft, 0.45f, 1e-6);
    EXPECT_NEAR (look.blueRight, 0.45f + 0.55f * 0.5f, 1e-6);

    // NaN and negative readings count as 0 and leave the floor.
    model.meterGlow = { nanF, -2.0f, 0.0f };
    look = model.look();
    EXPECT_NEAR (look.blueLeft, 0.45f, 1e-6);
    EXPECT_NEAR (look.blueRight, 0.45f, 1e-6);

    // Single-ended faces take both sides from the third meter.
    auto single = steadyModel();
    Target se = withTube (1, true);
    single.snapTo (se, 10.0);
    single.meterGlow = { 0.0f, 0.0f, 1.0f };
    look = single.look();
    EXPECT_NEAR (look.blueLeft, 1.0f, 1e-6);
    EXPECT_NEAR (look.blueRight, 1.0f, 1e-6);

    // Power off: the blue fades out over 0.3 s while the heat cools.
    auto fading = steadyModel();
    Target off;
    off.powerOn = 0;
    fading.setTarget (off, 10.0);
    fading.advance (10.15);
    EXPECT_NEAR (fading.powerFadeAt (10.15), 0.5f, 1e-6);
    // The meter is at its top, so only heat and power fade remain: the heat has cooled to 1 - 0.15
    // / 3 = 0.95, which makes the blue 0.475.
    EXPECT_NEAR (fading.look().blueLeft, fading.heat * 0.5f, 1e-6);
    fading.advance (10.3);
    EXPECT_EQ (fading.powerFadeAt (10.3), 0.0f);
    EXPECT_EQ (fading.look().blueLeft, 0.0f);
}

TEST (TubeStageModelLook, NothingGlowsWhileTheTubeIsOut)
{
    auto model = steadyModel();
    model.setTarget (withTube (0), 10.0);
    // A tenth of a second is three frames, so the lift is at height 3. A flicker of 1 is the
    // neutral factor, not a glow.
    model.advance (10.1);
    const auto look = model.look();
    EXPECT_EQ (look.heatFull, 0.0f);
    EXPECT_EQ (look.blueLeft, 0.0f);
    EXPECT_EQ (look.flickerLeft, 1.0f);
    EXPECT_EQ (look.liftFrame, 3);
}

//==============================================================================
TEST (TubeStageModel, AnimationsOffShowChangesAtOnce)
{
    Model model;
    model.setLiftAnimations (false, false, 0.0);

    Target next = withTube (3);
    next.supply = 0;
    next.iron = 2;
    model.setTarget (next, 1.0);
    EXPECT_EQ (model.liftState, 0);
    EXPECT_EQ (model.shownFace, 6);
    // The tube change still costs its heat although no lift is played: the tube starts at a third
    // and warms over two seconds, up to time 3. The slots' glow is back at once.
    EXPECT_NEAR (model.heat, 1.0f / 3.0f, 1e-6);
    EXPECT_EQ (model.supplySlot.size, 0);
    EXPECT_EQ (model.ironSlot.size, 2);
    EXPECT_EQ (model.look().supplyGlow, 1.0f);
    model.advance (3.0);
    EXPECT_EQ (model.heat, 1.0f);

    // Switching them off mid-lift settles the lift and the swaps.
    Model running;
    running.setTarget (withTube (0), 0.0);
    running.advance (frame (4));
    running.setLiftAnimations (false, false, frame (4));
    // The old tube was still on its way up; settling takes over the new face straight away instead
    // of waiting for the top.
    EXPECT_EQ (running.liftState, 0);
    EXPECT_EQ (running.shownFace, 0);
}

TEST (TubeStageModel, PausedTakesEveryTargetAtOnce)
{
    Model model;
    model.paused = 1;
    model.setTarget (withTube (2, true), 1.0);
    EXPECT_EQ (model.liftState, 0);
    EXPECT_EQ (model.shownFace, 5);
    // Unlike switching the animations off, a pause skips the warming too, and even a powered stage
    // does not count as animating.
    EXPECT_EQ (model.heat, 1.0f);
    EXPECT_FALSE (model.isAnimating());

    // A leftover flicker value, so that the next advance has to bring it back to neutral.
    model.flickerLeft = 1.03f;
    model.advance (2.0);
    EXPECT_EQ (model.now, 2.0);
    EXPECT_EQ (model.look().flickerLeft, 1.0f);
    model.advance (1.5);  // an earlier time moves now back
    EXPECT_EQ (model.now, 1.5);
}

TEST (TubeStageModel, IsAnimatingWhileSomethingMoves)
{
    Target off;
    off.powerOn = 0;
    Model model;
    model.snapTo (off, 0.0);
    EXPECT_FALSE (model.isAnimating());

    // Heat left in a stage whose power is off means that it is cooling, so it has to be repainted
    // until the heat is 0.
    model.heat = 0.5f;
    EXPECT_TRUE (model.isAnimating());  // cooling down
    model.heat = 0.0f;

    off.supply = 3;
    model.setTarget (off, 0.0);
    EXPECT_TRUE (model.isAnimating());
    model.advance (frame (21));
    EXPECT_EQ (model.supplySlot.state, 0);
    EXPECT_TRUE (model.isAnimating());  // the glow is still returning
    model.advance (frame (21) + 0.5);
    EXPECT_FALSE (model.isAnimating());

    model.setTarget (Target {}, 1.0);
    EXPECT_TRUE (model.isAnimating());  // a powered stage flickers
}

// A non-finite time leaves the model as it was (an infinite one would never finish the
// flicker's dips).
TEST (TubeStageModel, NonFiniteTimeChangesNothing)
{
    auto model = steadyModel();
    model.advance (11.0);
    // Time 11 is past the start of the flicker, so the clock is running and a bad time could
    // disturb it.
    const auto clock = model.flickerClock;
    for (const double t : { std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::quiet_NaN() })
    {
        model.advance (t);
        EXPECT_EQ (model.now, 11.0);
        EXPECT_EQ (model.flickerClock, clock);
    }
    // The next valid time continues from 11.0, so the clock gains exactly half a second.
    model.advance (11.5);
    EXPECT_NEAR (model.flickerClock, clock + 0.5, 1e-12);
}

// Sizes out of range land at the clamped size and stay there.
TEST (TubeStageModel, OutOfRangeSizeSwapsOnce)
{
    Model model;
    Target big;
    big.supply = 7;
    model.setTarget (big, 0.0);
    model.advance (frame (21));
    EXPECT_EQ (model.supplySlot.state, 0);
    EXPECT_EQ (model.supplySlot.size, 3);
    // The request is still 7 while the slot holds 3. Comparing the two unclamped would see a
    // difference and lift the slot again after each landing, which neither an advance nor the same
    // target once more may do.
    model.advance (frame (40));
    EXPECT_EQ (model.supplySlot.state, 0);
    model.setTarget (big, frame (41));
    EXPECT_EQ (model.supplySlot.state, 0);
    EXPECT_EQ (model.look().supplyTarget, 3);
}

} // namespace

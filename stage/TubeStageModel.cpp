/*
 * Runs the animation state of a tube and two transformer slots on a clock supplied by the caller.
 * Changes of target or settings first advance the model to the given time, then start, reverse or
 * finish movements. The advance replays the fixed lift steps that have fallen due, then computes
 * heat and heater flicker for the new time, and look reads the result without altering it. Tube
 * and transformers take turns: a tube lift waits until both slots are idle, and the slots wait
 * until the tube is down and shows its target face. While paused, a new target is applied at once,
 * with no movement.
 */
#include "stage/TubeStageModel.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace gstk
{

namespace
{

// As a pop time this gives an infinite age, for which popShape returns 1, so unused entries have
// no effect.
constexpr double minusInfinity = -std::numeric_limits<double>::infinity();

// Slot sizes are stored clamped, so a target must be clamped before it is compared; a raw size of
// 5 would never equal the stored 3 and the change would stay pending.
int32_t clampSize (int32_t size) noexcept { return std::clamp (size, 0, 3); }

bool slotIdle (const TubeStageModel::SwapSlot& slot) noexcept { return slot.state == 0; }

} // namespace

TubeStageModel::TubeStageModel() noexcept
{
    popTimes.fill (minusInfinity);
    supplySlot.size = 1;
    ironSlot.size = 3;
    heaterLeft.seed (leftHeaterSeed);
    heaterRight.seed (rightHeaterSeed);
}

//==============================================================================
int32_t TubeStageModel::stepLift (int32_t& state, int32_t& frame) noexcept
{
    // State 0 is idle, 1 rising, 2 at the top and 3 descending. From frame 0 it takes ten steps to
    // reach the top at frame 10, one to swap, nine down to frame 0 and one to land, 21 in all.
    switch (state)
    {
        case 1:
            if (frame < 9)
                ++frame;
            else
            {
                state = 2;
                frame = 10;
            }
            return noEvent;

        case 2:
            // The swap is reported on the step that leaves the top, so the new part is the one
            // seen coming down.
            state = 3;
            frame = 9;
            return swapEvent;

        case 3:
            if (frame > 0)
            {
                --frame;
                return noEvent;
            }
            state = 0;
            frame = -1;
            return landingEvent;

        default:
            return noEvent;
    }
}

float TubeStageModel::slotGlow (const SwapSlot& slot, double t) noexcept
{
    // While rising, the glow fades by a third per frame: 1, 0.67, 0.33, then 0 from frame 3. The
    // minimum keeps a slot that was still dim when it started from brightening. After landing the
    // glow returns over half a second.
    if (slot.state == 1)
        return std::min (slot.glowAtLift, std::max (0.0f, 1.0f - static_cast<float> (slot.frame) / 3.0f));
    if (slot.state == 2 || slot.state == 3)
        return 0.0f;
    return static_cast<float> (std::clamp ((t - slot.landedTime) * 2.0, 0.0, 1.0));
}

float TubeStageModel::meterGlowLevel (float x) noexcept
{
    // A reading that is not finite gets the floor of 0.45; finite ones map to 0.45 up to 1, so 0.5
    // gives 0.725.
    if (! std::isfinite (x))
        return 0.45f;
    return 0.45f + 0.55f * std::clamp (x, 0.0f, 1.0f);
}

// True while the tube sits still with the wrong face, as when it waits for a slot to land. A tube
// already moving does not count, since its swap step reads the current target.
bool TubeStageModel::tubeChangePending() const noexcept
{
    return liftState == 0 && targetFace() != shownFace;
}

// Ends a lift without its remaining steps and sets up the same warm-up as a normal landing.
void TubeStageModel::finishLift (double t) noexcept
{
    liftState = 0;
    liftFrame = -1;
    shownFace = targetFace();
    heatStart = t;
    if (powered())
    {
        heatFrom = warmFromLanding;
        heatTo = 1.0f;
        heatDuration = warmAfterLanding;
        heat = warmFromLanding;
    }
    else
    {
        heatFrom = heatTo = 0.0f;
        heatDuration = 0.0;
        heat = 0.0f;
    }
}

void TubeStageModel::startLift (double t) noexcept
{
    liftState = 1;
    liftFrame = 0;
    liftStepTime = t;
    // The heater goes dark at once while the tube is out.
    heat = heatFrom = heatTo = 0.0f;
    heatStart = t;
    heatDuration = 0.0;
}

void TubeStageModel::startSlot (SwapSlot& slot, double t) noexcept
{
    // Must be read before the state changes, because slotGlow chooses its formula by state.
    slot.glowAtLift = slotGlow (slot, t);
    slot.stepTime = t;
    slot.state = 1;
    slot.frame = 0;
}

void TubeStageModel::settleSlot (SwapSlot& slot, int32_t targetSize) noexcept
{
    slot.size = clampSize (targetSize);
    slot.state = 0;
    slot.frame = -1;
    slot.glowAtLift = 1.0f;
    // A landing this far back means full glow immediately, with no fade in.
    slot.landedTime = -1e9;
    slot.held = 0;
}

// Approaches triodeTo exponentially: going from 0 to 1, the value is about 0.63 after one time
// constant.
double TubeStageModel::triodeValueAt (double t) const noexcept
{
    if (t > triodeTime)
        return triodeTo + (triodeFrom - triodeTo) * std::exp (-(t - triodeTime) / triodeTimeConstant);
    return triodeFrom;
}

// Fades at a constant rate, so a partial swing takes proportionally less time: from 0.4 to 1 it is
// done after 0.6 of powerFadeTimeFull.
float TubeStageModel::powerFadeAt (double t) const noexcept
{
    const double moved = std::max (0.0, (t - powerFadeTime) / powerFadeTimeFull);
    const double swing = static_cast<double> (powerFadeTo) - static_cast<double> (powerFadeFrom);
    if (moved >= std::abs (swing))
        return powerFadeTo;
    return static_cast<float> (powerFadeFrom + (swing > 0.0 ? moved : -moved));
}

// A brightness factor at age e: a straight fall to 1 - popDepth at popDown, then a smooth return
// to 1 at popEnd. Halfway through the return, half the depth is regained. Ages outside the pop
// give 1.
double TubeStageModel::popShape (double e) noexcept
{
    if (e < 0.0 || e >= popEnd)
        return 1.0;
    if (e < popDown)
        return 1.0 - popDepth * e / popDown;
    const double u = (e - popDown) / (popEnd - popDown);
    return (1.0 - popDepth) + popDepth * u * u * (3.0 - 2.0 * u);
}

//==============================================================================
void TubeStageModel::snapTo (const Target& newTarget, double t) noexcept
{
    // Puts each animated value at its end state for the new target, dropping lifts, fades and pops
    // in progress.
    target = newTarget;
    now = t;
    liftState = 0;
    liftFrame = -1;
    shownFace = targetFace();

    heat = heatFrom = heatTo = powered() ? 1.0f : 0.0f;
    heatStart = t;
    heatDuration = 0.0;
    flickerAge = powered() ? 0.5 : 0.0;  // a powered stage flickers at full strength at once
    flickerLeft = flickerRight = 1.0f;

    triodeFrom = triodeTo = target.triode != 0 ? 1.0 : 0.0;
    triodeTime = t;
    popTimes.fill (minusInfinity);

    powerFadeFrom = powerFadeTo = powered() ? 1.0f : 0.0f;
    powerFadeTime = t;

    settleSlot (supplySlot, target.supply);
    settleSlot (ironSlot, target.iron);
}

// Settles on the new target, then places the animated parts at the top of their lift, so that they
// drop into place without rising first.
void TubeStageModel::reload (const Target& newTarget, double t) noexcept
{
    const bool lift = liftAnimations != 0 && paused == 0;
    const bool swap = swapAnimations != 0 && paused == 0;
    snapTo (newTarget, t);

    if (lift)
    {
        liftStepTime = heatStart = t;
        liftState = 2;
        liftFrame = 10;
        heat = heatFrom = heatTo = 0.0f;
        heatDuration = 0.0;
        flickerAge = 0.0;
    }

    if (swap)
    {
        for (auto* slot : { &supplySlot, &ironSlot })
        {
            slot->stepTime = t;
            slot->state = 2;
            slot->frame = 10;
            slot->glowAtLift = 0.0f;
            // With a tube lift running, the slots hang at the top until startPending releases them
            // after the tube has landed.
            slot->held = lift ? 1 : 0;
        }
    }
}

void TubeStageModel::setTarget (const Target& newTarget, double t) noexcept
{
    if (paused != 0)
    {
        snapTo (newTarget, t);
        return;
    }

    // Steps due before t must run against the old target, since a swap step takes whatever target
    // is set at that moment.
    advance (t);
    const Target old = target;
    target = newTarget;

    // The tube.
    bool finished = false;
    const int32_t face = targetFace();
    if (! (face == shownFace && liftState == 0))
    {
        if (liftAnimations == 0)
        {
            if (face != shownFace)
            {
                finishLift (t);
                finished = true;
            }
        }
        else if (liftState == 0)
        {
            // If a slot is still moving, the lift is not lost: startPending begins it once both
            // slots are idle.
            if (slotIdle (supplySlot) && slotIdle (ironSlot))
                startLift (t);
        }
        else if (liftState == 3 && face != shownFace)
        {
            liftState = 1;  // back up from the current frame
        }
        // Lifting or at the swap: the swap takes whatever target is current then.
    }

    // The transformers, supply first.
    const std::pair<SwapSlot*, int32_t> slots[] { { &supplySlot, target.supply }, { &ironSlot, target.iron } };
    // A slot that is rising or at the top needs nothing here, because its swap reads the target
    // later. One coming down with a size no longer wanted turns back up from its current frame.
    for (const auto& [slot, size] : slots)
    {
        const int32_t wanted = clampSize (size);
        if (wanted == slot->size && slotIdle (*slot))
            continue;

        if (swapAnimations == 0)
            settleSlot (*slot, size);
        else if (slotIdle (*slot))
        {
            if (liftState == 0 && ! tubeChangePending())
                startSlot (*slot, t);
        }
        else if (slot->state == 3 && wanted != slot->size)
        {
            slot->state = 1;
        }
    }

    // During a lift the heat is left alone, as the landing chooses it from the power state at that
    // time. After finishLift the ramp is already set.
    const bool powerChanged = (old.powerOn != 0) != powered();
    if (powerChanged && liftState == 0 && ! finished)
    {
        heatFrom = heat;
        heatStart = t;
        if (powered())
        {
            heatTo = 1.0f;
            // The time is scaled to the distance left, so a heater at 0.25 needs 0.75 of
            // warmUpTime and a quick off and on does not restart from cold.
            heatDuration = (1.0 - static_cast<double> (heat)) * warmUpTime;
        }
        else
        {
            heatTo = 0.0f;
            heatDuration = static_cast<double> (heat) * coolDownTime;
        }
    }

    if (powerChanged)
    {
        // The current level has to be taken before the end value and start time are overwritten,
        // or the fade would jump.
        powerFadeFrom = powerFadeAt (t);
        powerFadeTo = powered() ? 1.0f : 0.0f;
        powerFadeTime = t;
    }

    if ((old.triode != 0) != (target.triode != 0))
    {
        triodeFrom = triodeValueAt (t);
        triodeTo = target.triode != 0 ? 1.0 : 0.0;
        triodeTime = t;
        // Pop times form a ring in which a new entry replaces the oldest, so quick switches can
        // overlap.
        popTimes[popIndex] = t;
        popIndex = (popIndex + 1) % popTimes.size();
    }
}

void TubeStageModel::setLiftAnimations (bool lift, bool swap, double t) noexcept
{
    // Time up to t is played under the old settings before the new ones apply.
    advance (t);
    liftAnimations = lift ? 1 : 0;
    swapAnimations = swap ? 1 : 0;
    if (paused != 0)
        return;

    if (! lift && (liftState != 0 || tubeChangePending()))
        finishLift (t);

    if (! swap)
    {
        if (! slotIdle (supplySlot) || supplySlot.size != clampSize (target.supply))
            settleSlot (supplySlot, target.supply);
        if (! slotIdle (ironSlot) || ironSlot.size != clampSize (target.iron))
            settleSlot (ironSlot, target.iron);
    }

    // Changes that were waiting may now be free to start, for instance a slot held up by a tube
    // lift just finished.
    startPending (t);
}

// Gives the tube precedence: slots are released or started only when it is idle and no tube change
// is pending. Both slots may then move together.
void TubeStageModel::startPending (double t) noexcept
{
    if (liftAnimations != 0 && tubeChangePending() && slotIdle (supplySlot) && slotIdle (ironSlot))
        startLift (t);

    if (swapAnimations != 0 && liftState == 0 && ! tubeChangePending())
    {
        for (auto* slot : { &supplySlot, &ironSlot })
        {
            if (slot->held != 0)
            {
                // The step clock restarts at the release, otherwise the held slot would race
                // through all the steps that fell due while it waited.
                slot->stepTime = t;
                slot->held = 0;
            }
        }

        if (slotIdle (supplySlot) && supplySlot.size != clampSize (target.supply))
            startSlot (supplySlot, t);
        if (slotIdle (ironSlot) && ironSlot.size != clampSize (target.iron))
            startSlot (ironSlot, t);
    }
}

void TubeStageModel::advance (double t) noexcept
{
    // A non-finite time would run the flicker clock to infinity; it changes nothing.
    if (! std::isfinite (t))
        return;

    // A pause or a clock that stands still or goes back just sets the time; no step runs.
    if (paused != 0 || ! (t > now))
    {
        now = t;
        return;
    }

    // Fixed steps in time order; on equal times the tube, then the supply, then the iron.
    for (;;)
    {
        // Picks the earliest due step among the moving parts, leaving out held slots; the strict
        // comparisons below settle ties in favour of the earlier part.
        int which = -1;
        double due = 0.0;
        if (liftState != 0)
        {
            which = 0;
            due = liftStepTime + stepLength;
        }
        if (supplySlot.state != 0 && supplySlot.held == 0 && (which < 0 || supplySlot.stepTime + stepLength < due))
        {
            which = 1;
            due = supplySlot.stepTime + stepLength;
        }
        if (ironSlot.state != 0 && ironSlot.held == 0 && (which < 0 || ironSlot.stepTime + stepLength < due))
        {
            which = 2;
            due = ironSlot.stepTime + stepLength;
        }
        // The tolerance lets a step run when rounding puts it just after t.
        if (which < 0 || due - t > eventTolerance)
            break;

        if (which == 0)
        {
            // The clock moves to the due time, not to t, so no time is lost between calls: an
            // advance of 2.5 steps runs two and leaves half a step towards the next.
            liftStepTime = due;
            const auto event = stepLift (liftState, liftFrame);
            if (event == swapEvent)
                shownFace = targetFace();
            else if (event == landingEvent)
            {
                if (powered())
                {
                    heatFrom = warmFromLanding;
                    heatTo = 1.0f;
                    heatDuration = warmAfterLanding;
                }
                else
                {
                    heatFrom = heatTo = 0.0f;
                    heatDuration = 0.0;
                }
                // Warm-up counts from the landing itself, so the heat computed below includes the
                // time between it and t.
                heatStart = due;
            }
        }
        else
        {
            auto& slot = which == 1 ? supplySlot : ironSlot;
            slot.stepTime = due;
            const auto event = stepLift (slot.state, slot.frame);
            if (event == swapEvent)
                slot.size = clampSize (which == 1 ? target.supply : target.iron);
            else if (event == landingEvent)
            {
                slot.landedTime = due;
                slot.glowAtLift = 1.0f;
            }
        }

        // Called with the step's own time, so a part freed by this step starts from there and can
        // take its first steps within the same loop.
        startPending (due);
    }

    const double dt = t - now;
    // With the tube out there is no heat, and flicker must fade in afresh after landing.
    if (liftState != 0)
    {
        heat = 0.0f;
        now = t;
        flickerAge = 0.0;
        flickerLeft = flickerRight = 1.0f;
        return;
    }

    // Tested before heat is updated, so the interval in which warm-up completes does not count
    // towards the flicker.
    const bool flickerAllowed = powered() && heat >= 1.0f;

    // A zero duration counts as finished, which also avoids dividing by it.
    const double u = heatDuration > 0.0 ? (t - heatStart) / heatDuration : 1.0;
    if (u < 1.0)
        heat = u <= 0.0 ? heatFrom : static_cast<float> (heatFrom + (heatTo - heatFrom) * u);
    else
        heat = heatTo;
    now = t;

    if (flickerAllowed && heat >= 1.0f)
    {
        flickerAge += dt;
        flickerClock += dt;
        const double fade = std::min (2.0 * flickerAge, 1.0);  // fades in over 0.5 s
        // Scales the deviation from 1, not the sample itself, so the flicker grows out of steady
        // light.
        flickerLeft = static_cast<float> (1.0 + (heaterLeft.sample (flickerClock) - 1.0) * fade);
        flickerRight = static_cast<float> (1.0 + (heaterRight.sample (flickerClock) - 1.0) * fade);
    }
    else
    {
        flickerAge = 0.0;
        flickerLeft = flickerRight = 1.0f;
    }
}

bool TubeStageModel::isAnimating() const noexcept
{
    // A powered stage keeps animating, and an unpowered one runs until it is cold and both slots
    // have landed with full glow. The triode and power fades need no test: at zero heat, look
    // multiplies them away.
    if (paused != 0)
        return false;
    return liftState != 0 || powered() || heat > 0.0f
        || ! slotIdle (supplySlot) || ! slotIdle (ironSlot)
        || slotGlow (supplySlot, now) < 1.0f || slotGlow (ironSlot, now) < 1.0f;
}

TubeStageModel::Look TubeStageModel::look() const noexcept
{
    Look l;
    l.face = shownFace;
    l.liftFrame = liftFrame;

    // Heat and blue glow are filled in only with the tube seated; during a lift they keep the
    // defaults of Look.
    if (liftState == 0)
    {
        const double triode = triodeValueAt (now);

        double pop = 1.0;
        // Overlapping pops do not multiply; the deepest one at this moment applies.
        for (const double entry : popTimes)
            pop = std::min (pop, popShape (now - entry));

        // Heat is spread over three glow layers that cross-fade in turn: heat 0.5 gives h = 1.5,
        // half glimmer and half half-glow, while 0.9 gives 2.7, with 0.3 half and 0.7 full.
        const double h = 3.0 * (std::isfinite (heat) ? std::clamp (static_cast<double> (heat), 0.0, 1.0) : 0.0);
        double glimmer = 0.0, half = 0.0, full = 0.0;
        if (h <= 1.0)
            glimmer = h;
        else if (h <= 2.0)
        {
            glimmer = 2.0 - h;
            half = h - 1.0;
        }
        else
        {
            half = 3.0 - h;
            full = h - 2.0;
        }

        // A triode stage shows part of the full glow as half glow.
        const double shift = static_cast<double> (triodeShift) * std::clamp (triode, 0.0, 1.0) * full;
        // Moves light from one layer to the other, so their sum is unchanged.
        half += shift;
        full -= shift;
        l.heatGlimmer = static_cast<float> (glimmer * pop);
        l.heatHalf = static_cast<float> (half * pop);
        l.heatFull = static_cast<float> (full * pop);

        // The blue glow vanishes as triode nears 1 and also follows heat, pops and the power fade.
        const double d = (1.0 - triode) * static_cast<double> (heat) * pop * static_cast<double> (powerFadeAt (now));
        // An odd face takes meter 2 for both sides; an even one uses meters 0 and 1 for left and
        // right.
        const bool single = (shownFace & 1) != 0;
        const float left = single ? meterGlow[2] : meterGlow[0];
        const float right = single ? meterGlow[2] : meterGlow[1];
        l.blueLeft = static_cast<float> (static_cast<double> (meterGlowLevel (left)) * d);
        l.blueRight = static_cast<float> (static_cast<double> (meterGlowLevel (right)) * d);
    }

    if (paused == 0 && liftState == 0 && powered() && heat >= 1.0f)
    {
        l.flickerLeft = flickerLeft;
        l.flickerRight = flickerRight;
    }

    l.supplySize = supplySlot.size;
    l.ironSize = ironSlot.size;
    l.supplyFrame = supplySlot.frame;
    l.ironFrame = ironSlot.frame;
    // Clamped like the stored sizes, so size and target can be compared directly.
    l.supplyTarget = clampSize (target.supply);
    l.ironTarget = clampSize (target.iron);
    l.supplyGlow = slotGlow (supplySlot, now);
    l.ironGlow = slotGlow (ironSlot, now);
    return l;
}

} // namespace gstk

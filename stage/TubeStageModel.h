#pragma once

#include "stage/HeaterFlicker.h"

#include <array>
#include <cstdint>

namespace gstk
{

// The face key of a tube and class: the eight tube faces 0..7.
constexpr int32_t stageFaceKey (int32_t tube, bool singleEnded) noexcept
{
    return (tube < 0 ? 0 : tube > 3 ? 3 : tube) * 2 + (singleEnded ? 1 : 0);
}

// Turns the amp's discrete settings into the animated look of the tube stage: tube lifts and
// swaps, transformer swaps, heater warm-up, cool-down and flicker, the triode easing with its glow
// pop and the blue glow of the drive meter. A plain value on the message thread; every time is
// given by the caller in seconds, so the model never reads a clock.
struct TubeStageModel
{
    // What the editor gives the model, from the parameter snapshot.
    struct Target
    {
        int32_t tube = 1;        // 0 6L6, 1 EL34, 2 EL84, 3 KT88
        uint8_t singleEnded = 0;
        uint8_t powerOn = 1;
        uint8_t triode = 0;
        int32_t supply = 1;      // size 0..3 = S, M, L, XL
        int32_t iron = 3;
    };

    // The lift and swap of one transformer.
    struct SwapSlot
    {
        int32_t size = 0;            // size now on stage, 0..3
        int32_t state = 0;           // 0 idle, 1 lifting, 2 swap, 3 lowering
        int32_t frame = -1;          // -1 idle, else 0..10
        double stepTime = 0.0;       // time of the last animation step
        float glowAtLift = 1.0f;     // transformer glow when the lift began
        double landedTime = -1e9;    // time of the last landing; -1e9 is long ago
        uint8_t held = 0;            // waits for the tube lift to finish
    };

    // What the editor reads back each frame to build the face state.
    struct Look
    {
        int32_t face = 0;
        float heatGlimmer = 0.0f, heatHalf = 0.0f, heatFull = 0.0f;
        float flickerLeft = 1.0f, flickerRight = 1.0f;
        int32_t liftFrame = -1;
        float blueLeft = 0.0f, blueRight = 0.0f;
        int32_t supplySize = 0, ironSize = 0;
        int32_t supplyFrame = -1, ironFrame = -1;
        int32_t supplyTarget = 0, ironTarget = 0;
        float supplyGlow = 1.0f, ironGlow = 1.0f;
    };

    // Events of one animation step.
    enum StepEvent : int32_t { noEvent = 0, swapEvent = 1, landingEvent = 2 };

    static constexpr double stepLength = 1.0 / 30.0;
    static constexpr double eventTolerance = 1e-9;
    static constexpr float warmFromLanding = 1.0f / 3.0f;
    static constexpr double warmAfterLanding = 2.0;  // seconds from 1/3 to full heat
    static constexpr double warmUpTime = 5.0;         // seconds from cold to full heat
    static constexpr double coolDownTime = 3.0;       // seconds from full heat to cold
    static constexpr double triodeTimeConstant = 0.18;
    static constexpr double popDown = 0.1, popEnd = 0.45, popDepth = 0.6;
    static constexpr float triodeShift = 0.4f;
    static constexpr double powerFadeTimeFull = 0.3;
    static constexpr uint64_t leftHeaterSeed = 0x111161b2d1cf4ffcull;
    static constexpr uint64_t rightHeaterSeed = 0x22225281e2fc7ccfull;

    Target target;
    int32_t shownFace = 2;
    int32_t liftState = 0;
    int32_t liftFrame = -1;
    double liftStepTime = 0.0;
    double now = 0.0;
    float heat = 1.0f, heatFrom = 1.0f, heatTo = 1.0f;
    double heatStart = 0.0, heatDuration = 0.0;
    double flickerClock = 0.0;
    double flickerAge = 0.0;
    float flickerLeft = 1.0f, flickerRight = 1.0f;
    HeaterFlicker heaterLeft, heaterRight;
    double triodeFrom = 0.0, triodeTo = 0.0, triodeTime = 0.0;
    std::array<double, 4> popTimes;
    uint64_t popIndex = 0;
    float powerFadeFrom = 1.0f, powerFadeTo = 1.0f;
    double powerFadeTime = 0.0;
    std::array<float, 3> meterGlow {};  // left, right, single-ended; written by the editor
    SwapSlot supplySlot, ironSlot;
    uint8_t liftAnimations = 1, swapAnimations = 1;
    uint8_t paused = 0;

    TubeStageModel() noexcept;

    void snapTo (const Target& newTarget, double t) noexcept;
    void reload (const Target& newTarget, double t) noexcept;
    void setTarget (const Target& newTarget, double t) noexcept;
    void setLiftAnimations (bool lift, bool swap, double t) noexcept;
    void startPending (double t) noexcept;
    void advance (double t) noexcept;
    bool isAnimating() const noexcept;
    Look look() const noexcept;

    void finishLift (double t) noexcept;
    static int32_t stepLift (int32_t& state, int32_t& frame) noexcept;
    bool tubeChangePending() const noexcept;
    static float slotGlow (const SwapSlot& slot, double t) noexcept;
    static float meterGlowLevel (float x) noexcept;

    // Helpers of the steps above.
    int32_t targetFace() const noexcept { return stageFaceKey (target.tube, target.singleEnded != 0); }
    bool powered() const noexcept { return target.powerOn != 0; }
    void startLift (double t) noexcept;
    static void startSlot (SwapSlot& slot, double t) noexcept;
    static void settleSlot (SwapSlot& slot, int32_t targetSize) noexcept;
    double triodeValueAt (double t) const noexcept;
    float powerFadeAt (double t) const noexcept;
    static double popShape (double e) noexcept;
};

} // namespace gstk

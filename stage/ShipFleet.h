#pragma once

#include "stage/FacePackRows.h"
#include "stage/SplitMix64.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace gstk
{

// One kind of ship: its sprite names and how its plumes are drawn.
struct ShipType
{
    struct Variant
    {
        std::string_view rightSuffix; // flying left to right
        std::string_view leftSuffix;
        bool plumeBehind; // the ship covers its plumes
        float plumeLength;
    };

    std::string_view prefix;
    std::string_view finish;
    std::array<Variant, 2> variants;
    int32_t count;
};

inline constexpr std::array<ShipType, 3> shipTypes { {
    { "ks31", "black", { { { "r", "l", false, 1.0f }, {} } }, 1 },
    { "ks207", "black", { { { "r", "l", false, 1.0f }, {} } }, 1 },
    { "ks100", "alu", { { { "r", "l", true, 0.8f }, { "pr", "pl", false, 1.0f } } }, 2 },
} };

// Nominal sprite widths by spectrumView × 2 + large.
inline constexpr std::array<int32_t, 4> shipSizes { 110, 200, 220, 400 };

// Decides when a ship crosses the sky, which one, how big, which way and on what path; at most two
// fly at once. Times are seconds on the stage clock, coordinates full-resolution canvas pixels.
// Message thread only.
struct ShipFleet
{
    struct Pass
    {
        int32_t type = 0;
        int32_t variant = 0;
        int32_t large = 1;
        int32_t size = 200; // nominal width
        bool leftToRight = true;
        double start = 0;
        double duration = 12;
        float startY = 250; // centre's y at the start and the end
        float endY = 250;
        float arc = 0; // extra height at mid-flight, negative upwards
        uint64_t plumeSeed = 1;
    };

    struct PassView
    {
        bool visible = false;
        Pass pass;
        float x = 0, y = 0; // sprite's top-left corner
        float turnRate = 0; // radians a second
        float brightness = 1;
    };

    explicit ShipFleet (uint64_t seed);

    SplitMix64 rng;
    std::array<Pass, 2> passes;
    std::array<bool, 2> active { false, false };
    double fixedInterval = 0; // mean seconds between pass starts
    int32_t spectrumView = 0;
    double nextTime = 1e18;

    void reset (double now);
    void setInterval (int seconds, double now);
    void update (double now, bool enabled, bool busy);
    void reschedule (double now);
    void clear (double now);
    PassView passFor (int which, double now) const;

    Pass spawn (double now);
    // Lays a new pass level beside other, where the band leaves the most room.
    void placeApart (Pass& pass, const Pass& other) const;
};

// "ks31_r_400": prefix, direction and size; type and variant clamped to the table.
std::string spriteStem (int32_t type, int32_t variant, bool leftToRight, int32_t size);
// "ks31_black_r_400.webp".
std::string spriteFileName (int32_t type, int32_t variant, bool leftToRight, int32_t size);
// The ships-layout row of the pass's sprite file, or null.
const face::LayoutItem* spriteItem (const ShipFleet::Pass& pass);
const ShipType::Variant& variantOf (const ShipFleet::Pass& pass);

} // namespace gstk

#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstdint>
#include <utility>

namespace gstk
{

// A sum of five sines at 8.5..13.5 Hz drawn from one seeded stream: the flicker of a plume.
struct PlumeOscillator
{
    struct Partial
    {
        double frequency = 0; // Hz
        double phase = 0;     // radians
        double amplitude = 0;
    };

    PlumeOscillator (uint64_t seed, uint64_t tag);

    std::array<Partial, 5> partials;
    double norm = 0; // 1 / the sum of the amplitudes

    // In −1..1.
    double value (double t) const;
};

// The length and brightness flicker of the plume with this seed at time t: (up to ±15 %, ±10 %).
std::pair<float, float> plumeFlicker (uint64_t seed, double t);

// One engine nozzle's exhaust plume, added as light into a ship sprite's image.
struct ShipPlume
{
    struct Geometry
    {
        float x = 0, y = 0;   // origin: the nozzle centre
        float ux = -1, uy = 0; // unit exhaust direction
        float vx = 0, vy = -1; // normal (−uy, ux)
        float length = 0;
        float radius = 0;
        float bend = 0; // against the ship's turn
    };

    float x = 0, y = 0;       // nozzle centre in the target image's pixels
    float radius = 0;         // nozzle radius in pixels
    float dirX = 0, dirY = 0; // exhaust direction, any length
    float size = 0;           // the ship's nominal width in pixels
    double time = 0;          // stage time in seconds
    uint64_t seed = 0;
    float turnRate = 0; // radians a second
    float brightness = 1;
    float lengthFactor = 1;

    Geometry geometry() const;
    // The pixels the plume can touch, within clip; (0, 0, 0, 0) when none.
    juce::Rectangle<int> bounds (juce::Rectangle<int> clip) const;
    // Adds the plume to an ARGB image; returns the bounds it covered (empty for another format).
    juce::Rectangle<int> draw (juce::Image& target) const;
};

} // namespace gstk

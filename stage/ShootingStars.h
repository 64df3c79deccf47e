#pragma once

#include "stage/SplitMix64.h"
#include "stage/SpriteImage.h"

#include <cstdint>
#include <vector>

namespace gstk
{

// Occasional shooting stars in the sky: a random schedule spawns a meteor now and then, sometimes
// with a follow-up shortly after; the stars alive at an instant are rendered as additive light
// (alpha 0) into a small image for the backdrop. Times are seconds on the stage clock; message
// thread only.
struct ShootingStars
{
    struct Trail
    {
        float headX = 0, headY = 0, tailX = 0, tailY = 0;
        float length = 0; // the trail now
        float core = 0;   // core radius
        float glow = 0;   // glow radius
        float margin = 0;
    };

    struct Meteor
    {
        double start = 0;
        float duration = 0;
        float x = 0, y = 0;   // start of the head on the 2560x1440 canvas
        float dx = 0, dy = 0; // unit direction, y downwards
        float speed = 0;      // canvas pixels a second
        float length = 0;     // longest trail
        float size = 0;
        float brightness = 0;
        bool large = false;
        float flareAt = 0; // fraction of the life at which a large star flares

        Trail trail (double now) const;
        // Canvas pixels the meteor can touch at now, cut to the canvas; empty outside its life.
        juce::Rectangle<int> bounds (double now) const;
    };

    explicit ShootingStars (uint64_t seed);

    SplitMix64 rng;
    double scale = 1.0;
    std::vector<Meteor> meteors;
    int32_t view = 0; // 1 in the spectrum view: stars start lower
    double nextTime = 1e18;
    double followUpTime = -1.0;

    void setRate (double newScale, double now);
    void reset (double now);
    void update (double now, bool enabled);
    Meteor spawn (double now, int32_t startView);

    // Renders the meteors alive at now into layer (resolution 2 full, 1 half), between row 100 and
    // bottom (full-resolution rows). Empty bounds and a null image when nothing shows.
    static const SpriteImage& render (SpriteImage& layer, const std::vector<Meteor>& meteors, double now,
                                      int32_t resolution, int32_t bottom);

private:
    double nextInterval() { return rng.uniform (30.0 * scale, 120.0 * scale); }
};

} // namespace gstk

#pragma once

#include "stage/FacePackRows.h"
#include "stage/ShipFleet.h"
#include "stage/ShipPlume.h"
#include "stage/SpriteImage.h"

#include <array>
#include <string>
#include <vector>

namespace gstk
{

// Turns a ship pass at an instant into an image for the backdrop: the sprite and its glow from the
// face pack, placed with sub-pixel precision, with a plume at every engine nozzle. The images are
// decoded once per stem and resolution; the result is rebuilt every render. Message thread only.
struct ShipSprite
{
    std::string stem; // "ks31_r_400"; empty when none is held
    int32_t mode = 0; // resolution the images were loaded for: 1 half, 2 full
    juce::Image sprite, glow;
    std::vector<face::NozzlePoint> nozzles;
    SpriteImage result;

    // The pass at now, mode 1 (half) or 2 (full), cut below at skyLimit (full-resolution row).
    // Empty bounds and a null image when nothing shows.
    const SpriteImage* render (const ShipFleet::PassView& view, double now, int mode, int skyLimit);
    void clear();
};

// The stem's engine nozzles from the ships layout, a near-duplicate row (same radius and direction
// within 1.5 px of one already taken) left out.
std::vector<face::NozzlePoint> nozzlesFor (const std::string& stem);

// R, G, B and A (premultiplied, 0..255) of image at (u, v), weighting the four pixels around it;
// pixels outside the image add nothing.
std::array<float, 4> sampleBilinear (const juce::Image& image, float u, float v);

// One plume per nozzle for the sprite placed at (x, y) in pixels scaled down by divisor.
std::vector<ShipPlume> makePlumes (const ShipFleet::PassView& view, const std::vector<face::NozzlePoint>& nozzles,
                                   float x, float y, int divisor, double now);

} // namespace gstk

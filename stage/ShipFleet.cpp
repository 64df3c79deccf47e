/*
 * Schedules ship passes in two slots and works out where each ship is. update frees finished slots
 * and, once nextTime is reached, lets spawn draw a pass and placeApart lay it beside a ship
 * already flying; passFor then turns a stored pass and a time into a position without changing
 * anything. One timer, nextTime, serves both slots, and one random stream feeds both timing and
 * passes, so an extra draw anywhere changes all that follows.
 */
#include "stage/ShipFleet.h"
#include "stage/FacePack.h"

#include <algorithm>
#include <cmath>

namespace gstk
{
namespace
{

// Flight band of the ship's centre by view: top, middle, bottom and the largest arc.
struct Band
{
    float top, middle, bottom, arcMax;
};
// Row 1 serves spectrumView 1, row 0 any other value; y grows downwards.
constexpr std::array<Band, 2> bands { { { 170.0f, 330.0f, 430.0f, 40.0f }, { 260.0f, 860.0f, 960.0f, 80.0f } } };

constexpr float canvasWidth = 2560.0f;

const ShipType& typeOf (int32_t type) { return shipTypes[static_cast<std::size_t> (std::clamp (type, 0, 2))]; }

const ShipType::Variant& variantFor (int32_t type, int32_t variant)
{
    const auto& t = typeOf (type);
    // Clamping to count − 1 keeps a type with one variant off its empty second entry.
    return t.variants[static_cast<std::size_t> (std::clamp (variant, 0, t.count - 1))];
}

std::string_view directionOf (int32_t type, int32_t variant, bool leftToRight)
{
    const auto& v = variantFor (type, variant);
    return leftToRight ? v.rightSuffix : v.leftSuffix;
}

// Half the sprite's height plus a gap; size / 6 stands in when the layout lacks the sprite.
float halfHeightWithGap (const ShipFleet::Pass& pass)
{
    const auto* item = spriteItem (pass);
    const float h = item != nullptr ? static_cast<float> (item->h) : static_cast<float> (pass.size) / 6.0f;
    return h / 2.0f + 8.0f;
}

} // namespace

std::string spriteStem (int32_t type, int32_t variant, bool leftToRight, int32_t size)
{
    return std::string (typeOf (type).prefix) + "_" + std::string (directionOf (type, variant, leftToRight)) + "_"
           + std::to_string (size);
}

std::string spriteFileName (int32_t type, int32_t variant, bool leftToRight, int32_t size)
{
    const auto& t = typeOf (type);
    return std::string (t.prefix) + "_" + std::string (t.finish) + "_"
           + std::string (directionOf (type, variant, leftToRight)) + "_" + std::to_string (size) + ".webp";
}

const face::LayoutItem* spriteItem (const ShipFleet::Pass& pass)
{
    const auto name = spriteFileName (pass.type, pass.variant, pass.leftToRight, pass.size);
    const auto& layout = face::faceLayouts[face::shipsFaceId];
    for (std::size_t i = 0; i < layout.itemCount; ++i)
        if (layout.items[i].name == name)
            return &layout.items[i];
    return nullptr;
}

const ShipType::Variant& variantOf (const ShipFleet::Pass& pass) { return variantFor (pass.type, pass.variant); }

ShipFleet::ShipFleet (uint64_t seed)
{
    rng.state = seed;
}

void ShipFleet::reset (double now)
{
    active[0] = false;
    nextTime = now + 10.0 + 10.0 * rng.next();
}

// While a ship flies, the time already set stays and the new interval counts from the next draw.
// Otherwise 60 seconds puts the next pass 30 to 90 seconds away.
void ShipFleet::setInterval (int seconds, double now)
{
    fixedInterval = seconds;
    if (! active[0] && ! active[1])
        nextTime = now + fixedInterval * (rng.next() + 0.5);
}

void ShipFleet::reschedule (double now)
{
    active[0] = false;
    nextTime = now + fixedInterval * (rng.next() + 0.5);
}

void ShipFleet::clear (double now)
{
    active = { false, false };
    nextTime = now + 1.5 + 1.5 * rng.next();
}

void ShipFleet::update (double now, bool enabled, bool busy)
{
    // Finished passes go first, so their slot can be filled again in the same call.
    if (active[1] && (! enabled || now >= passes[1].start + passes[1].duration))
        active[1] = false;

    if (active[0])
    {
        if (! enabled)
        {
            active[0] = false;
            nextTime = now + fixedInterval * (rng.next() + 0.5);
            return;
        }
        if (now >= passes[0].start + passes[0].duration)
            active[0] = false;
    }

    if (now < nextTime)
        return;

    // Moves an overdue time ahead, so switching ships back on doesn't release one that fell due
    // meanwhile.
    if (! enabled)
    {
        nextTime = now + fixedInterval * (rng.next() + 0.5);
        return;
    }
    // No pass starts during a lift or a swap; nextTime stays, so one starts right after.
    if (busy || (active[0] && active[1]))
        return;

    // Drawn only once a slot is free, so waiting frames take nothing from the stream.
    auto pass = spawn (now);
    if (! active[0])
    {
        if (active[1])
            placeApart (pass, passes[1]);
        passes[0] = pass;
        active[0] = true;
    }
    else
    {
        placeApart (pass, passes[0]);
        passes[1] = pass;
        active[1] = true;
    }
    nextTime = now + fixedInterval * rng.uniform (0.5, 1.5);
}

ShipFleet::Pass ShipFleet::spawn (double now)
{
    const auto& band = bands[spectrumView == 1 ? 1 : 0];
    Pass p;
    // The cap keeps the index in the table even if the product reaches 3.
    p.type = std::min (static_cast<int32_t> (std::floor (3.0 * rng.next())), 2);
    const auto count = shipTypes[static_cast<std::size_t> (p.type)].count;
    p.variant = std::min (static_cast<int32_t> (std::floor (rng.next() * count)), count - 1);
    p.large = rng.next() >= 0.5 ? 1 : 0;
    // A large ship in view 1 takes index 3, a width of 400; a small one in view 0 takes index 0,
    // 110.
    p.size = shipSizes[static_cast<std::size_t> ((spectrumView == 1 ? 2 : 0) + p.large)];
    p.leftToRight = rng.next() < 0.5;
    p.duration = (p.large != 0 ? 9.0 : 12.5) + 3.5 * rng.next();
    p.startY = static_cast<float> (band.top + rng.next() * (band.middle - band.top));
    // Passes start in the upper part of the band; one in four ends in the lower part, between
    // middle and bottom.
    const bool lower = rng.next() < 0.25;
    const float low = lower ? band.middle : band.top, high = lower ? band.bottom : band.middle;
    p.endY = static_cast<float> (low + rng.next() * (high - low));
    p.arc = static_cast<float> (-band.arcMax + rng.next() * 2.0 * band.arcMax);
    // Adding 1 keeps the seed from being 0.
    p.plumeSeed = static_cast<uint64_t> (std::floor (rng.next() * 9007199254740992.0)) + 1;
    p.start = now;
    return p;
}

void ShipFleet::placeApart (Pass& pass, const Pass& other) const
{
    // Widths of 220 and more are spawned only in view 1, so such a neighbour keeps that view's
    // band even after spectrumView changes.
    const auto& band = bands[other.size >= 220 ? 1 : (spectrumView == 1 ? 1 : 0)];
    const float hOther = halfHeightWithGap (other), hNew = halfHeightWithGap (pass);
    // The neighbour's height at half time: 4 × arc × t × (1 − t) in passFor equals arc at t = 0.5.
    const float mid = (other.startY + other.endY) / 2.0f + other.arc;
    const float lo = std::min ({ other.startY, other.endY, mid }), hi = std::max ({ other.startY, other.endY, mid });
    const float roomAbove = lo - hOther - hNew - band.top;
    const float roomBelow = band.bottom - hNew - (hi + hOther);
    // The new ship takes the middle of the larger room. In band 0, with a neighbour level at 330
    // and both half heights 40, there is 80 above and 20 below, so y = 170 + 40 = 210. Negative
    // room counts as 0.
    const float y = roomAbove >= roomBelow ? band.top + std::max (roomAbove, 0.0f) / 2.0f
                                           : hi + hOther + hNew + std::max (roomBelow, 0.0f) / 2.0f;
    pass.startY = pass.endY = y;
    pass.arc = 0.0f;
}

ShipFleet::PassView ShipFleet::passFor (int which, double now) const
{
    PassView view;
    const auto index = static_cast<std::size_t> (std::clamp (which, 0, 1));
    view.pass = passes[index];
    const auto* item = spriteItem (view.pass);
    // The view already carries the pass here, but stays invisible for an idle slot or a sprite the
    // layout lacks.
    if (! active[index] || item == nullptr)
        return view;

    const auto& p = view.pass;
    const double t = std::clamp ((now - p.start) / p.duration, 0.0, 1.0);
    const double d = std::max (p.duration, 0.5);
    const double w = item->w, h = item->h;
    // x is the sprite's left edge, so both ends lie 0.8 widths outside the canvas: for w = 400 the
    // flight runs between −720 and 2880.
    const double left = -w - 0.8 * w, right = canvasWidth + 0.8 * w;
    const double from = p.leftToRight ? left : right, to = p.leftToRight ? right : left;
    view.x = static_cast<float> (from + (to - from) * t);
    view.y = static_cast<float> (4.0 * p.arc * t * (1.0 - t) + p.startY + (p.endY - p.startY) * t - h / 2.0);
    const double vx = (to - from) / d;
    const double vy = ((1.0 - 2.0 * t) * 4.0 * p.arc + (p.endY - p.startY)) / d;
    // Rate of change of the heading angle. Horizontal speed is constant, so only the vertical
    // acceleration, −8 × arc / d², turns the ship; the lower limit avoids dividing by zero.
    view.turnRate = static_cast<float> ((-8.0 * p.arc / (d * d)) * vx / std::max (vx * vx + vy * vy, 0.000001));
    view.brightness = p.large != 0 ? 1.0f : 0.8f;
    view.visible = true;
    return view;
}

} // namespace gstk

/*
 * Schedules shooting stars from a seeded random stream and paints them as light into one layer
 * image. Each update drops stars whose life is over, then starts a follow-up or a regular star
 * when its time has come. Position, length and brightness are not stored per frame but computed
 * from the star's start values and the current time, so a star looks the same at a given moment
 * however often it is drawn. Rendering unites the stars' bounds, cuts them to the free sky, and
 * adds every star into a fresh image at full or half resolution.
 */
#include "stage/ShootingStars.h"

#include <algorithm>
#include <cmath>

namespace gstk
{
namespace
{

constexpr double pi = 3.14159265358979323846;
constexpr int canvasWidth = 2560;
constexpr int canvasHeight = 1440;
constexpr int topRow = 100; // the header band stays free of stars

// Rounds down for negative values too, where integer division would round towards zero.
int floorDiv (int value, int d) { return static_cast<int> (std::floor (static_cast<double> (value) / d)); }
int ceilDiv (int value, int d) { return static_cast<int> (std::ceil (static_cast<double> (value) / d)); }

// Fades in over the first 12 % of the life, then out; a large star flares once.
float intensityAt (const ShootingStars::Meteor& m, double now)
{
    // Fraction of the life that has passed. It needs a positive duration and a living star, which
    // drawMeteor checks first; past 1 the power below would get a negative base.
    const double w = (now - m.start) / m.duration;
    double v;
    if (w < 0.12)
    {
        // Smoothstep, so the star starts softly: w = 0.06 gives a = 0.5 and v = 0.5. At w = 0.12
        // both branches give 1, so there is no jump.
        const double a = std::clamp (w / 0.12, 0.0, 1.0);
        v = a * a * (3.0 - 2.0 * a);
    }
    else
    {
        v = std::pow (1.0 - (w - 0.12) / 0.88, 1.3);
    }
    if (m.large)
    {
        // Distance from the flare's peak in units of 0.05 s, so the flare lasts equally long
        // whatever the duration. The factor is 2.2 at the peak and about 1.44 one unit away.
        const double t = (w - m.flareAt) * m.duration / 0.05;
        v *= 1.0 + 1.2 * std::exp (-t * t);
    }
    return static_cast<float> (v * m.brightness);
}

// Stops at 255 where stars overlap; a plain byte sum would wrap round to dark.
uint8_t addSaturated (uint8_t channel, int amount) { return static_cast<uint8_t> (std::min (channel + amount, 255)); }

void drawMeteor (juce::Image::BitmapData& pixels, const juce::Rectangle<int>& layerBounds,
                 const ShootingStars::Meteor& m, double now, int d)
{
    if (m.duration <= 0.0f || now < m.start || now >= m.start + m.duration)
        return;
    const float v = intensityAt (m, now);
    // Written as a negation so that NaN is rejected as well.
    if (! (v > 0.0f))
        return;

    const auto fullTrail = m.trail (now);
    const auto scaled = [d] (float value) { return value / static_cast<float> (d); };
    const float tailX = scaled (fullTrail.tailX), tailY = scaled (fullTrail.tailY);
    const float length = scaled (fullTrail.length);
    const float core = scaled (fullTrail.core), glow = scaled (fullTrail.glow);

    // A core thinner than a pixel would flicker between pixel centres, so its radius is held at
    // 0.45 or more and q dims it to match. A core of 0.25 gives q = 0.56.
    const float coreRadius = std::max (core, 0.45f);
    const float q = core / coreRadius;
    const float coreWidth = 2.0f * coreRadius * coreRadius;
    const float glowWidth = 2.0f * std::max (glow, 1.0f) * std::max (glow, 1.0f);
    const float g = m.large ? 0.32f : 0.22f;

    const float peak = (g + q) * v;
    if (! (peak > 0.001f))
        return;
    // Squared distance beyond which even the brightest point of the trail falls below 0.001. The
    // glow is wider than the core, so its width alone bounds both. The test above keeps the
    // logarithm positive.
    const float reach = glowWidth * std::log (peak / 0.001f);

    const auto full = m.bounds (now);
    const int left = floorDiv (full.getX(), d), top = floorDiv (full.getY(), d);
    const int right = ceilDiv (full.getRight(), d), bottom = ceilDiv (full.getBottom(), d);
    const auto area = juce::Rectangle<int>::leftTopRightBottom (left, top, right, bottom).getIntersection (layerBounds);

    for (int j = area.getY(); j < area.getBottom(); ++j)
    {
        for (int i = area.getX(); i < area.getRight(); ++i)
        {
            const float px = static_cast<float> (i) + 0.5f - tailX;
            const float py = static_cast<float> (j) + 0.5f - tailY;
            float s = 0.0f, u = 1.0f;
            if (length > 0.001f)
            {
                // Position along the trail, 0 at the tail. Holding it at length gives the head a
                // round front, because pixels ahead measure their distance from the head itself.
                s = std::clamp (px * m.dx + py * m.dy, -1e6f, length);
                if (s < 0.0f)
                    continue; // behind the tail
                u = s / length;
            }
            const float ox = px - s * m.dx, oy = py - s * m.dy;
            const float r2 = ox * ox + oy * oy;
            if (r2 > reach)
                continue;
            // The square of u fades the trail towards the tail: halfway along it has a quarter of
            // the head's light.
            const float value = (q * std::exp (-r2 / coreWidth) + g * std::exp (-r2 / glowWidth)) * u * u * v;
            if (value < 0.002f)
                continue;

            // Warm at the tail, cool white at the head.
            const float w = std::sqrt (u);
            // Runs from (255, 214, 176) at the tail to (232, 255, 238) at the head.
            const float red = 255.0f - 23.0f * w, green = 214.0f + 41.0f * w, blue = 176.0f + 62.0f * w;
            auto* p = pixels.getPixelPointer (i - layerBounds.getX(), j - layerBounds.getY());
            // Alpha is left at 0, so in a premultiplied blend the star adds light and covers
            // nothing.
            p[2] = addSaturated (p[2], static_cast<int> (red * value + 0.5f));
            p[1] = addSaturated (p[1], static_cast<int> (green * value + 0.5f));
            p[0] = addSaturated (p[0], static_cast<int> (blue * value + 0.5f));
        }
    }
}

} // namespace

ShootingStars::Trail ShootingStars::Meteor::trail (double now) const
{
    const double e = std::max (now - start, 0.0);
    Trail t;
    // The head moves off from the start point while the tail waits there until the trail is full:
    // at speed 500 a length of 80 is reached after 0.16 s.
    t.headX = static_cast<float> (x + dx * speed * e);
    t.headY = static_cast<float> (y + dy * speed * e);
    t.length = static_cast<float> (std::min (static_cast<double> (speed) * e, static_cast<double> (length)));
    t.tailX = t.headX - t.length * dx;
    t.tailY = t.headY - t.length * dy;
    t.core = size * 0.5f;
    t.glow = size * (large ? 3.0f : 2.2f);
    // Three glow radii out, the glow is down to about 1 % of its middle.
    t.margin = 3.0f * t.glow + 2.0f;
    return t;
}

juce::Rectangle<int> ShootingStars::Meteor::bounds (double now) const
{
    // The life includes its start and excludes its end, the same test that drawing and removal
    // use.
    if (now < start || now >= start + duration)
        return {};
    const auto t = trail (now);
    // A star may fly left or right, so either end can be the leftmost.
    const auto left = static_cast<int> (std::floor (std::min (t.tailX, t.headX) - t.margin));
    const auto top = static_cast<int> (std::floor (std::min (t.tailY, t.headY) - t.margin));
    const auto right = static_cast<int> (std::ceil (std::max (t.tailX, t.headX) + t.margin));
    const auto bottom = static_cast<int> (std::ceil (std::max (t.tailY, t.headY) + t.margin));
    return juce::Rectangle<int>::leftTopRightBottom (left, top, right, bottom)
        .getIntersection ({ 0, 0, canvasWidth, canvasHeight });
}

ShootingStars::ShootingStars (uint64_t seed)
{
    rng.state = seed;
}

void ShootingStars::setRate (double newScale, double now)
{
    scale = std::clamp (newScale, 0.01, 10.0);
    // The pending wait is replaced by a new one from now, while stars in flight and a planned
    // follow-up stay.
    nextTime = now + nextInterval();
}

void ShootingStars::reset (double now)
{
    meteors.clear();
    followUpTime = -1.0;
    // The random stream is not rewound, so a reset doesn't replay the same stars.
    nextTime = now + nextInterval();
}

void ShootingStars::update (double now, bool enabled)
{
    meteors.erase (std::remove_if (meteors.begin(), meteors.end(),
                                   [now] (const Meteor& m) { return now >= m.start + m.duration; }),
                   meteors.end());

    if (! enabled)
    {
        // The schedule keeps moving, so enabling the stars again brings no burst.
        meteors.clear();
        followUpTime = -1.0;
        if (now >= nextTime)
            nextTime = now + nextInterval();
        return;
    }

    // Must come before the early return below, or a follow-up would wait for the next regular
    // star.
    if (followUpTime >= 0.0 && now >= followUpTime)
    {
        meteors.push_back (spawn (now, view));
        followUpTime = -1.0;
    }
    if (now < nextTime)
        return;

    meteors.push_back (spawn (now, view));
    // One regular star in six gets a companion 0.3 to 2 s later. A companion never leads to
    // another.
    if (rng.next() < 1.0 / 6.0)
        followUpTime = now + rng.uniform (0.3, 2.0);
    // Counted from now, not from the missed time, so a long gap between updates yields one regular
    // star and no backlog.
    nextTime = now + nextInterval();
}

ShootingStars::Meteor ShootingStars::spawn (double now, int32_t startView)
{
    Meteor m;
    // The order of the random draws is part of the result: adding, removing or swapping one
    // changes all later stars of the same seed.
    m.large = rng.next() < 1.0 / 15.0;
    m.duration = static_cast<float> (m.large ? 1.0 + 0.5 * rng.next() : 0.25 + 0.65 * rng.next());
    // Between 20 and 70 degrees below the horizontal, to either side. dx and dy form a unit
    // vector, which the trail and drawing code rely on.
    const double angle = (20.0 + 50.0 * rng.next()) * pi / 180.0;
    const double sign = rng.next() < 0.5 ? 1.0 : -1.0;
    m.dx = static_cast<float> (std::cos (angle) * sign);
    m.dy = static_cast<float> (std::sin (angle));
    m.speed = static_cast<float> (m.large ? 400.0 + 400.0 * rng.next() : 500.0 + 600.0 * rng.next());
    m.length = static_cast<float> (m.large ? 250.0 + 170.0 * rng.next() : 80.0 + 170.0 * rng.next());
    m.size = static_cast<float> (m.large ? 2.2 + 1.3 * rng.next() : 1.0 + 1.5 * rng.next());
    m.brightness = m.large ? 1.0f : static_cast<float> (0.7 + 0.3 * rng.next());
    m.flareAt = static_cast<float> (0.45 + 0.25 * rng.next());
    m.x = static_cast<float> (200.0 + 2160.0 * rng.next());
    const double low = 140.0, high = startView == 1 ? 560.0 : 300.0;
    m.y = static_cast<float> (low + (high - low) * rng.next());
    m.start = now;
    return m;
}

const SpriteImage& ShootingStars::render (SpriteImage& layer, const std::vector<Meteor>& meteors, double now,
                                          int32_t resolution, int32_t bottom)
{
    // Cleared first, so a return without visible stars leaves no old picture in the layer.
    layer.bounds = {};
    layer.image = {};
    const int d = resolution == 1 ? 2 : 1;

    juce::Rectangle<int> lit;
    for (const auto& m : meteors)
    {
        const auto b = m.bounds (now);
        if (! b.isEmpty())
            lit = lit.isEmpty() ? b : lit.getUnion (b);
    }
    lit = lit.getIntersection (juce::Rectangle<int>::leftTopRightBottom (0, topRow, canvasWidth,
                                                                         std::min<int> (bottom, canvasHeight)));
    if (lit.isEmpty())
        return layer;

    // Whole image pixels only: the top is rounded up and the bottom down.
    const int left = floorDiv (lit.getX(), d), right = ceilDiv (lit.getRight(), d);
    // Rounding inwards keeps half-resolution rows off the header and the area below: rows 101 to
    // 501 become 51 to 250. A strip of a single row can vanish, hence the test that follows.
    const int top = ceilDiv (lit.getY(), d), low = floorDiv (lit.getBottom(), d);
    if (right - left <= 0 || low - top <= 0)
        return layer;

    layer.bounds = { left, top, right - left, low - top };
    layer.image = juce::Image (juce::Image::ARGB, layer.bounds.getWidth(), layer.bounds.getHeight(), true,
                               juce::SoftwareImageType());
    juce::Image::BitmapData pixels (layer.image, juce::Image::BitmapData::readWrite);
    // All stars share one open bitmap and add up where they cross.
    for (const auto& m : meteors)
        drawMeteor (pixels, layer.bounds, m, now, d);
    return layer;
}

} // namespace gstk

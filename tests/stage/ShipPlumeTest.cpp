/*
 * Checks the flame of gstk::ShipPlume from its flicker through its geometry to the pixels it adds
 * to an image. Flicker follows from seed and time alone, which is why a plume can be drawn again
 * with equal bytes. Images are compared by their stored bytes, since the flame adds colour and
 * leaves alpha as it was. The last test repeats the drawing with a plain formula, so a change to
 * the look of the flame has to be made in both places.
 */
#include "stage/ShipPlume.h"
#include "stage/SplitMix64.h"
#include "tests/stage/PixelBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{

using gstk::ShipPlume;
using gstk::test::firstDifference;
using gstk::test::pixelAt;

// The main engine of a 400-px ship flying right: the flame points left from (300, 100).
ShipPlume mainEngine()
{
    ShipPlume p;
    p.x = 300.0f;
    p.y = 100.0f;
    p.radius = 11.0f;
    // Only the direction counts, not the length: the geometry test expects (0, 3) to give the unit
    // vector (0, 1).
    p.dirX = -1000.0f;
    p.dirY = 0.0f;
    p.size = 400.0f;
    p.time = 1.25;
    p.seed = 12345;
    p.turnRate = 0.0f;
    p.brightness = 1.0f;
    p.lengthFactor = 1.0f;
    return p;
}

// Cleared to transparent black, and kept in plain memory instead of the platform's own image type.
juce::Image blank (int w = 400, int h = 200) { return juce::Image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType()); }

TEST (PlumeOscillator, IsANormalisedSumOfFivePartials)
{
    const gstk::PlumeOscillator a (7, 0x4C454E47544855ull), b (8, 0x4C454E47544855ull), c (7, 0x42524947485421ull);
    double sum = 0;
    for (const auto& p : a.partials)
    {
        EXPECT_GE (p.frequency, 8.5);
        EXPECT_LT (p.frequency, 13.5);
        EXPECT_GE (p.amplitude, 0.5);
        EXPECT_LT (p.amplitude, 1.0);
        sum += p.amplitude;
    }
    // Dividing by the sum of the amplitudes keeps the value within -1 to 1 even if the partials
    // peak together.
    EXPECT_DOUBLE_EQ (a.norm, 1.0 / sum);
    EXPECT_NE (a.partials[0].frequency, b.partials[0].frequency) << "another seed, another stream";
    EXPECT_NE (a.partials[0].frequency, c.partials[0].frequency) << "another tag, another stream";
    for (double t = 0; t < 1.0; t += 0.001)
    {
        EXPECT_LE (std::abs (a.value (t)), 1.0);
        // An oscillator built afresh gives the same value, so nothing carries over from one call
        // to the next.
        EXPECT_EQ (a.value (t), gstk::PlumeOscillator (7, 0x4C454E47544855ull).value (t));
    }
}

TEST (ShipPlume, LengthFollowsTheNozzleAndFlickersWithinFifteenPercent)
{
    auto p = mainEngine();
    double shortest = 1e9, longest = 0;
    for (double t = 0; t < 2.0; t += 0.004)
    {
        p.time = t;
        const auto [lengthFlicker, brightFlicker] = gstk::plumeFlicker (p.seed, t);
        EXPECT_GE (lengthFlicker, 0.85f);
        EXPECT_LE (lengthFlicker, 1.15f);
        EXPECT_GE (brightFlicker, 0.9f);
        EXPECT_LE (brightFlicker, 1.1f);
        const auto g = p.geometry();
        // With the flicker divided out the length stays at 220 for this nozzle at each time tried.
        EXPECT_NEAR (g.length / lengthFlicker, 220.0f, 0.01f) << "400-px ship, radius 11";
        shortest = std::min<double> (shortest, g.length);
        longest = std::max<double> (longest, g.length);
    }
    EXPECT_GE (shortest, 220.0 * 0.85 - 0.01);
    EXPECT_LE (longest, 220.0 * 1.15 + 0.01);
    // The flicker allows lengths from 187 to 253; at least 22 of those 66 pixels have to be used
    // within the two seconds.
    EXPECT_GT (longest - shortest, 220.0 * 0.1) << "the flame visibly flickers";
}

TEST (ShipPlume, GeometryOfDirectionAndBend)
{
    struct Case
    {
        float dirX, dirY, turnRate;
        float ux, uy, bend;
    };
    // A zero direction falls back to pointing left. The bend is -0.12 times the turn rate, held
    // within 0.35 either way: rate -1 gives 0.12, while rate 5 would give -0.6 and is cut to
    // -0.35.
    const Case cases[] { { 0, 0, 0, -1, 0, 0 }, { 1000, 0, 0, 1, 0, 0 }, { 0, 3, 0, 0, 1, 0 },
                         { -1000, 0, 5, -1, 0, -0.35f }, { -1000, 0, -5, -1, 0, 0.35f },
                         { -1000, 0, -1, -1, 0, 0.12f } };
    for (const auto& c : cases)
    {
        auto p = mainEngine();
        p.dirX = c.dirX;
        p.dirY = c.dirY;
        p.turnRate = c.turnRate;
        const auto g = p.geometry();
        EXPECT_FLOAT_EQ (g.ux, c.ux);
        EXPECT_FLOAT_EQ (g.uy, c.uy);
        // The cross axis v is u turned by a quarter, so offsets along and across the flame can be
        // measured independently.
        EXPECT_FLOAT_EQ (g.vx, -c.uy);
        EXPECT_FLOAT_EQ (g.vy, c.ux);
        EXPECT_FLOAT_EQ (g.bend, c.bend);
    }

    // Direction (0, 0): the flame lies left of the nozzle.
    auto p = mainEngine();
    p.dirX = p.dirY = 0;
    // The area is far larger than the flame, so the bounds show its real extent instead of a cut
    // at an image edge.
    const auto b = p.bounds ({ -10000, -10000, 30000, 30000 });
    EXPECT_LT (b.getX(), 300 - 150);
    EXPECT_LT (b.getRight(), 300 + 40);
}

TEST (ShipPlume, NoRadiusOrNoLengthDrawsNothing)
{
    struct Case
    {
        const char* name;
        float radius, lengthFactor;
    };
    const Case cases[] { { "radius 0", 0.0f, 1.0f }, { "negative radius", -3.0f, 1.0f }, { "length factor 0", 11.0f, 0.0f } };
    for (const auto& c : cases)
    {
        auto p = mainEngine();
        p.radius = c.radius;
        p.lengthFactor = c.lengthFactor;
        auto image = blank();
        // The bounds, the area returned by draw and the pixels have to agree that there is nothing
        // to draw.
        EXPECT_TRUE (p.bounds (image.getBounds()).isEmpty()) << c.name;
        EXPECT_EQ (p.draw (image), juce::Rectangle<int>()) << c.name;
        EXPECT_EQ (firstDifference (image, blank()), juce::Point<int> (-1, -1)) << c.name;
    }
}

TEST (ShipPlume, SameSeedAndTimeDrawTheSamePixelsOtherNozzlesDiffer)
{
    auto a = blank(), b = blank(), other = blank();
    const auto p = mainEngine();
    auto q = p;
    q.seed = p.seed * 31 + 1; // the next nozzle of the same pass
    p.draw (a);
    p.draw (b);
    q.draw (other);
    EXPECT_EQ (firstDifference (a, b), juce::Point<int> (-1, -1));
    EXPECT_NE (firstDifference (a, other), juce::Point<int> (-1, -1));
}

TEST (ShipPlume, DrawingTwiceAddsTwiceAndNothingButLight)
{
    auto once = blank(), twice = blank();
    // One pixel inside the flame starts with a colour and alpha 77, to show that light adds onto
    // what is there and alpha is kept.
    gstk::test::setPixel (once, 250, 100, { 10, 20, 30, 77 });
    gstk::test::setPixel (twice, 250, 100, { 10, 20, 30, 77 });
    const auto p = mainEngine();
    const auto covered = p.draw (once);
    p.draw (twice);
    p.draw (twice);
    EXPECT_EQ (covered, p.bounds (once.getBounds()));

    const auto base = pixelAt (blank(), 0, 0);
    int saturated = 0;
    for (int y = covered.getY(); y < covered.getBottom(); ++y)
        for (int x = covered.getX(); x < covered.getRight(); ++x)
        {
            auto a = pixelAt (once, x, y), b = pixelAt (twice, x, y);
            const int start[3] = { x == 250 && y == 100 ? 10 : 0, x == 250 && y == 100 ? 20 : 0, x == 250 && y == 100 ? 30 : 0 };
            const int ones[3] = { a.r - start[0], a.g - start[1], a.b - start[2] };
            const int twos[3] = { b.r - start[0], b.g - start[1], b.b - start[2] };
            // Twice the light is expected up to the ceiling of 255: starting from 10, one drawing
            // that adds 100 means 200 for two, but one that adds 200 means only 245.
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ (twos[c], std::min (2 * ones[c] + start[c], 255) - start[c]) << x << ", " << y;
            EXPECT_EQ (a.a, x == 250 && y == 100 ? 77 : base.a) << "alpha stays";
            saturated += b.r == 255;
        }
    EXPECT_GT (saturated, 0) << "the core saturates when drawn twice";

    // An image without an alpha channel is refused: draw reports an empty area and the pixels stay
    // black.
    auto rgb = juce::Image (juce::Image::RGB, 400, 200, true, juce::SoftwareImageType());
    EXPECT_TRUE (p.draw (rgb).isEmpty());
    for (int y = 0; y < 200; y += 7)
        for (int x = 0; x < 400; x += 7)
            ASSERT_EQ (rgb.getPixelAt (x, y), juce::Colours::black);
}

TEST (ShipPlume, AStraightFlameIsSymmetricWhiteAtTheNozzleAndVioletAtTheTip)
{
    auto image = blank();
    const auto p = mainEngine(); // axis on the pixel boundary y = 100
    p.draw (image);
    // With the axis between rows 99 and 100, row y mirrors row 199 - y.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 400; ++x)
            ASSERT_EQ (pixelAt (image, x, y), pixelAt (image, x, 199 - y)) << x << ", " << y;

    const auto nozzle = pixelAt (image, 298, 99);
    EXPECT_EQ (nozzle.r, 255);
    EXPECT_EQ (nozzle.g, 255);
    EXPECT_EQ (nozzle.b, 255);

    const float length = p.geometry().length;
    // At 85 percent of the length the colour has cooled fully, so blue exceeds red and red exceeds
    // green.
    const auto nearTip = pixelAt (image, static_cast<int> (300.0f - 0.85f * length), 99);
    EXPECT_GT (nearTip.b, nearTip.r) << nearTip;
    EXPECT_GT (nearTip.r, nearTip.g) << nearTip;
    EXPECT_EQ (pixelAt (image, 301 + 8, 99), pixelAt (blank(), 0, 0)) << "nothing ahead of the nozzle";
}

// The plume's pixel steps written out plainly, every term evaluated at every pixel.
void drawByTheFormula (const ShipPlume& p, juce::Image& target)
{
    // Area, geometry and flicker come from the plume itself, so this function is an independent
    // check of the pixel steps only.
    const auto area = p.bounds (target.getBounds());
    const auto g = p.geometry();
    const float brightFlicker = gstk::plumeFlicker (p.seed, p.time).second;
    gstk::SplitMix64 shimmer { 0x5348494D4D4552ull ^ ((p.seed + 1) * 0x9E3779B97F4A7C15ull) };
    const double twoPi = 6.28318530717958647692;
    // The order of the draws matters: the first gives the frequency, 8.5 to 13.5, and the second
    // the phase.
    const double shimmerFrequency = 8.5 + 5.0 * shimmer.next();
    const double shimmerPhase = twoPi * shimmer.next();
    const float Ib = std::max (p.brightness, 0.0f) * brightFlicker, L = g.length;
    const auto smooth = [] (float t) { return t * t * (3.0f - 2.0f * t); };
    for (int py = area.getY(); py < area.getBottom(); ++py)
        for (int px = area.getX(); px < area.getRight(); ++px)
        {
            // Measured from the pixel's centre: a is the distance along the flame and n below the
            // distance across it.
            const float dx = static_cast<float> (px) + 0.5f - g.x, dy = static_cast<float> (py) + 0.5f - g.y;
            const float a = dx * g.ux + dy * g.uy;
            // The half pixel behind the nozzle softens the edge: a = -0.25 passes and gets a
            // quarter of the light through the clamp of a + 0.5. The negated form of these tests
            // also skips a pixel whose value is not a number.
            if (! (a >= -0.5f && a < L))
                continue;
            const float s = std::max (a, 0.0f) / L;
            // Half the flame's width: the radius at the nozzle, about 1.19 radii at s = 0.5, and
            // zero at the tip.
            const float w = std::sqrt (std::max (1.0f - s * s * s, 0.0f)) * (1.0f + 0.55f * s) * g.radius;
            if (! (w > 0.02f))
                continue;
            // Sideways distance from the bent centre line, in half widths. A bend of -0.35 moves
            // the tip of a 220-pixel flame by 38.5 pixels.
            const float n = (dx * g.vx + dy * g.vy - g.bend * L * s * s * 0.5f) / w;
            // At 2.2 half widths the falloff is exp(-9.68), less than 0.02 of 255 at brightness 1,
            // so the cut leaves no visible edge.
            if (! (std::abs (n) <= 2.2f))
                continue;
            // The white core fades both across and along the flame; on the axis it is down to 1/e
            // at s = 0.16.
            const float core = std::exp (-2.0f * (n / 0.55f) * (n / 0.55f)) * std::exp (-(s / 0.16f) * (s / 0.16f));
            // The colour holds at (188, 214, 255) up to s = 0.15 and reaches (110, 81, 255) at s =
            // 0.8.
            const float cool = smooth (std::clamp ((s - 0.15f) / 0.65f, 0.0f, 1.0f));
            // The ripple sets in gradually over the outer half and changes the light by at most 12
            // percent.
            const float shim = smooth (std::clamp ((s - 0.5f) * 2.0f, 0.0f, 1.0f));
            const double ripple = std::sin ((3.0 * s - shimmerFrequency * p.time) * twoPi + shimmerPhase);
            const float I = std::pow (1.0f - s, 1.2f) * std::clamp (a + 0.5f, 0.0f, 1.0f) * Ib * std::exp (-2.0f * n * n)
                            * (1.0f + static_cast<float> (ripple) * shim * 0.12f);
            if (! (I > 0.0f))
                continue;
            const float flame[3] = { (1.0f - cool) * 188.0f + cool * 110.0f, (1.0f - cool) * 214.0f + cool * 81.0f, 255.0f };
            auto rgba = pixelAt (target, px, py);
            int* channel[3] = { &rgba.r, &rgba.g, &rgba.b };
            for (int c = 0; c < 3; ++c)
            {
                // Light is capped at 255 and rounded to a whole step before it is added, and the
                // sum is capped again.
                const float light = (flame[c] * (1.0f - core) + 255.0f * core) * I;
                *channel[c] = std::min (*channel[c] + static_cast<int> (std::floor (std::min (light, 255.0f) + 0.5f)), 255);
            }
            gstk::test::setPixel (target, px, py, rgba);
        }
}

TEST (ShipPlume, DrawFollowsTheFormulaAtEveryPixel)
{
    struct Case
    {
        float radius, dirX, dirY, turnRate, brightness, lengthFactor;
        double time;
    };
    const Case cases[] { { 11.0f, -1000.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.25 },  // main engine, straight
                         { 6.5f, -997.0f, 72.0f, 2.0f, 1.0f, 0.8f, 7.31 },   // slanted, bent
                         { 3.0f, 1000.0f, 0.0f, -9.0f, 0.8f, 1.0f, 0.02 },   // small ship flying left
                         { 14.0f, -600.0f, -800.0f, 0.5f, 1.7f, 1.0f, 33.3 } }; // bright beyond 1
    for (const auto& c : cases)
    {
        auto p = mainEngine();
        // A nozzle off the pixel grid, so the offsets from pixel centres are not all halves.
        p.x = 210.5f, p.y = 97.25f;
        p.radius = c.radius, p.dirX = c.dirX, p.dirY = c.dirY, p.turnRate = c.turnRate;
        p.brightness = c.brightness, p.lengthFactor = c.lengthFactor, p.time = c.time;
        auto drawn = blank(), expected = blank();
        for (auto* image : { &drawn, &expected })
            juce::Graphics (*image).fillAll (juce::Colour (0x60302010u)); // light adds onto what is there
        p.draw (drawn);
        drawByTheFormula (p, expected);
        // Equality is to the byte, so a shortcut in draw that shifts one rounding shows up here.
        EXPECT_EQ (firstDifference (drawn, expected), juce::Point<int> (-1, -1)) << c.radius << " at " << c.time;
    }
}

} // namespace

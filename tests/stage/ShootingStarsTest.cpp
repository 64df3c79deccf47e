#include "stage/ShootingStars.h"
#include "tests/stage/DrawsTaken.h"
#include "tests/stage/PixelBytes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using gstk::ShootingStars;
using gstk::test::pixelAt;
using Meteor = ShootingStars::Meteor;

// A small star flying down and to the right from (1000, 200).
Meteor testMeteor()
{
    Meteor m;
    m.start = 0.0;
    m.duration = 1.0f;
    m.x = 1000.0f;
    m.y = 200.0f;
    m.dx = 0.6f;
    m.dy = 0.8f;
    m.speed = 500.0f;
    m.length = 100.0f;
    m.size = 2.0f;
    m.brightness = 1.0f;
    m.large = false;
    m.flareAt = 0.5f;
    return m;
}

gstk::SpriteImage renderOne (const Meteor& m, double now, int resolution = 2, int bottom = 1180)
{
    gstk::SpriteImage layer;
    ShootingStars::render (layer, { m }, now, resolution, bottom);
    return layer;
}

using gstk::test::drawsTaken;

TEST (ShootingStars, StartsWithNothingScheduled)
{
    const ShootingStars stars (42);
    EXPECT_EQ (stars.rng.state, 42u);
    EXPECT_EQ (stars.scale, 1.0);
    EXPECT_TRUE (stars.meteors.empty());
    EXPECT_EQ (stars.nextTime, 1e18);
    EXPECT_EQ (stars.followUpTime, -1.0);
}

TEST (ShootingStars, RateIsClampedAndScalesTheInterval)
{
    struct Case
    {
        double rate, scale, earliest, latest;
    };
    const Case cases[] { { 0.001, 0.01, 0.3, 1.2 }, { 50.0, 10.0, 300.0, 1200.0 }, { 1.0, 1.0, 30.0, 120.0 },
                         { 1.0 / 75.0, 1.0 / 75.0, 0.4, 1.6 } };
    for (const auto& c : cases)
    {
        for (uint64_t seed = 1; seed <= 50; ++seed)
        {
            ShootingStars stars (seed);
            stars.setRate (c.rate, 100.0);
            EXPECT_DOUBLE_EQ (stars.scale, c.scale) << c.rate;
            EXPECT_GE (stars.nextTime - 100.0, c.earliest - 1e-9) << c.rate;
            EXPECT_LT (stars.nextTime - 100.0, c.latest + 1e-9) << c.rate;

            stars.reset (200.0);
            EXPECT_GE (stars.nextTime - 200.0, c.earliest - 1e-9) << c.rate;
            EXPECT_LT (stars.nextTime - 200.0, c.latest + 1e-9) << c.rate;
        }
    }
}

TEST (ShootingStars, SpawnTakesElevenDrawsForASmallStarAndTenForALargeOne)
{
    bool sawLarge = false, sawSmall = false;
    for (uint64_t seed = 0; seed < 200; ++seed)
    {
        for (const int view : { 0, 1 })
        {
            ShootingStars stars (seed);
            const auto m = stars.spawn (7.0, view);
            EXPECT_EQ (drawsTaken (seed, stars.rng.state), m.large ? 10 : 11) << seed;
            (m.large ? sawLarge : sawSmall) = true;

            EXPECT_EQ (m.start, 7.0);
            EXPECT_NEAR (std::hypot (m.dx, m.dy), 1.0, 1e-6);
            EXPECT_GT (m.dy, 0.0f) << "stars always fall";
            EXPECT_GE (m.y, 140.0f);
            EXPECT_LT (m.y, view == 1 ? 560.0f : 300.0f);
            if (m.large)
            {
                EXPECT_EQ (m.brightness, 1.0f);
            }
        }
    }
    EXPECT_TRUE (sawLarge && sawSmall);
}

TEST (ShootingStars, FollowUpComesWithinTwoSecondsAndIsSpawnedOnce)
{
    int followUps = 0;
    for (uint64_t seed = 0; seed < 200; ++seed)
    {
        ShootingStars stars (seed);
        stars.setRate (1.0, 0.0);
        const double due = stars.nextTime;
        stars.update (due - 0.01, true);
        EXPECT_TRUE (stars.meteors.empty());
        stars.update (due, true);
        ASSERT_EQ (stars.meteors.size(), 1u);
        EXPECT_GE (stars.nextTime - due, 30.0);
        if (stars.followUpTime < 0.0)
            continue;

        ++followUps;
        EXPECT_GE (stars.followUpTime - due, 0.3);
        EXPECT_LT (stars.followUpTime - due, 2.0);
        const double followUp = stars.followUpTime;
        stars.update (followUp, true);
        EXPECT_EQ (stars.followUpTime, -1.0);
        EXPECT_GE (stars.meteors.size(), 1u);
        EXPECT_EQ (stars.meteors.back().start, followUp);
        stars.update (followUp + 2.0, true); // every star has burnt out
        EXPECT_TRUE (stars.meteors.empty());
    }
    EXPECT_GT (followUps, 10); // about one in six
}

TEST (ShootingStars, DisabledStarsKeepTheScheduleMovingWithoutABurst)
{
    for (uint64_t seed = 0; seed < 20; ++seed)
    {
        ShootingStars stars (seed);
        stars.setRate (1.0, 0.0);
        double now = stars.nextTime;
        stars.update (now, true);
        ASSERT_FALSE (stars.meteors.empty());

        for (; now < 1000.0; now += 1.0 / 30.0)
            stars.update (now, false);
        EXPECT_TRUE (stars.meteors.empty());
        EXPECT_EQ (stars.followUpTime, -1.0);
        EXPECT_GT (stars.nextTime, now - 1.0);

        const double due = stars.nextTime;
        for (; now < due; now += 1.0 / 30.0)
        {
            stars.update (now, true);
            ASSERT_TRUE (stars.meteors.empty()) << "spawned at " << now << " before " << due;
        }
        stars.update (now, true);
        EXPECT_EQ (stars.meteors.size(), 1u);
    }
}

TEST (ShootingStars, MeteorBoundsFollowTheTrail)
{
    struct Case
    {
        double now;
        juce::Rectangle<int> bounds;
    };
    const Case cases[] { { -0.1, {} }, { 0.0, { 984, 184, 32, 32 } }, { 0.1, { 984, 184, 62, 72 } },
                         { 0.3, { 1014, 224, 92, 112 } }, { 1.0, {} } };
    const auto m = testMeteor();
    for (const auto& c : cases)
        EXPECT_EQ (m.bounds (c.now), c.bounds) << c.now;

    const auto t = m.trail (0.3);
    EXPECT_FLOAT_EQ (t.length, 100.0f);
    EXPECT_FLOAT_EQ (t.headX, 1090.0f);
    EXPECT_FLOAT_EQ (t.tailY, 240.0f);
}

TEST (ShootingStars, LayerBoundsAtHalfResolutionRoundInward)
{
    struct Case
    {
        float y;
        juce::Rectangle<int> full, half;
    };
    const Case cases[] { { 200.0f, { 984, 184, 62, 72 }, { 492, 92, 31, 36 } },
                         { 201.0f, { 984, 185, 62, 72 }, { 492, 93, 31, 35 } } };
    for (const auto& c : cases)
    {
        auto m = testMeteor();
        m.y = c.y;
        const auto full = renderOne (m, 0.1, 2);
        const auto half = renderOne (m, 0.1, 1);
        EXPECT_EQ (full.bounds, c.full);
        EXPECT_EQ (half.bounds, c.half);
        ASSERT_TRUE (half.image.isValid());
        EXPECT_EQ (half.image.getBounds(), c.half.withZeroOrigin());
        EXPECT_EQ (half.image.getFormat(), juce::Image::ARGB);
    }
}

TEST (ShootingStars, StarsOutsideTheSkyBandDrawNothing)
{
    struct Case
    {
        const char* name;
        float y;
        int bottom;
    };
    const Case cases[] { { "in the header band", 20.0f, 1180 }, { "below the amp view's sky", 1250.0f, 1180 },
                         { "below the spectrum view's sky", 1200.0f, 1157 } };
    for (const auto& c : cases)
    {
        auto m = testMeteor();
        m.y = c.y;
        m.dy = 0.0f;
        m.dx = 1.0f;
        const auto layer = renderOne (m, 0.1, 2, c.bottom);
        EXPECT_TRUE (layer.bounds.isEmpty()) << c.name;
        EXPECT_TRUE (layer.image.isNull()) << c.name;
    }

    gstk::SpriteImage layer { { 1, 2, 3, 4 }, juce::Image (juce::Image::ARGB, 3, 4, true) };
    ShootingStars::render (layer, {}, 0.0, 2, 1180);
    EXPECT_TRUE (layer.bounds.isEmpty());
    EXPECT_TRUE (layer.image.isNull()) << "an old image is released";
}

// Largest of the three colour channels over the image, and whether any alpha byte is set.
struct Scan
{
    int peak = 0;
    bool anyAlpha = false;
};

Scan scan (const juce::Image& image)
{
    Scan s;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto p = pixelAt (image, x, y);
            s.peak = std::max ({ s.peak, p.r, p.g, p.b });
            s.anyAlpha = s.anyAlpha || p.a != 0;
        }
    return s;
}

TEST (ShootingStars, AtItsSpawnInstantAStarHasBoundsButNoLight)
{
    const auto layer = renderOne (testMeteor(), 0.0);
    EXPECT_EQ (layer.bounds, juce::Rectangle<int> (984, 184, 32, 32));
    ASSERT_TRUE (layer.image.isValid());
    EXPECT_EQ (scan (layer.image).peak, 0);
}

TEST (ShootingStars, LightIsAdditiveWithAlphaZeroAndSaturates)
{
    auto m = testMeteor();
    const auto normal = renderOne (m, 0.3);
    const auto s = scan (normal.image);
    EXPECT_GT (s.peak, 50);
    EXPECT_LT (s.peak, 255);
    EXPECT_FALSE (s.anyAlpha);

    m.brightness = 50.0f;
    const auto bright = renderOne (m, 0.3);
    EXPECT_EQ (scan (bright.image).peak, 255);
    EXPECT_FALSE (scan (bright.image).anyAlpha);
}

TEST (ShootingStars, ColourRunsFromWarmTailToCoolHead)
{
    // Along the axis of the trail at 0.3 s: tail (1030, 240), head (1090, 320).
    const auto layer = renderOne (testMeteor(), 0.3);
    const auto at = [&] (float u) {
        const int x = static_cast<int> (1030.0f + 60.0f * u), y = static_cast<int> (240.0f + 80.0f * u);
        return pixelAt (layer.image, x - layer.bounds.getX(), y - layer.bounds.getY());
    };
    const auto nearTail = at (0.3f), nearHead = at (0.99f);
    EXPECT_GT (nearTail.r, nearTail.g) << nearTail;
    EXPECT_GT (nearTail.g, nearTail.b) << nearTail;
    EXPECT_GT (nearHead.g, nearHead.b) << nearHead;
    EXPECT_GT (nearHead.b, nearHead.r) << nearHead;
    // The head's colour (232, 255, 238) in proportion, within rounding.
    EXPECT_NEAR (nearHead.r / static_cast<double> (nearHead.g), 232.0 / 255.0, 0.03);
    EXPECT_NEAR (nearHead.b / static_cast<double> (nearHead.g), 238.0 / 255.0, 0.03);
}

TEST (ShootingStars, AStillStarIsARoundHead)
{
    auto m = testMeteor();
    m.speed = 0.0f; // trail of length 0: u = 1 everywhere
    const auto layer = renderOne (m, 0.5);
    ASSERT_TRUE (layer.image.isValid());
    // Centre at canvas (1000, 200), a pixel corner: pixel i mirrors pixel 1999 − i.
    int lit = 0;
    for (int y = layer.bounds.getY(); y < layer.bounds.getBottom(); ++y)
        for (int x = layer.bounds.getX(); x < layer.bounds.getRight(); ++x)
        {
            const auto p = pixelAt (layer.image, x - layer.bounds.getX(), y - layer.bounds.getY());
            const int mx = 1999 - x, my = 399 - y;
            if (! layer.bounds.contains (mx, my))
                continue;
            EXPECT_EQ (p, pixelAt (layer.image, mx - layer.bounds.getX(), my - layer.bounds.getY())) << x << ", " << y;
            EXPECT_EQ (p, pixelAt (layer.image, y - 200 + 1000 - layer.bounds.getX(), x - 1000 + 200 - layer.bounds.getY()));
            lit += p.g > 0;
        }
    EXPECT_GT (lit, 4);
    const auto centre = pixelAt (layer.image, 1000 - layer.bounds.getX(), 200 - layer.bounds.getY());
    EXPECT_GT (centre.g, centre.b);
    EXPECT_GT (centre.b, centre.r) << "a head is all head colour";
}

TEST (ShootingStars, UpdateDropsFinishedStarsInOrder)
{
    ShootingStars stars (3);
    auto a = testMeteor(), b = testMeteor(), c = testMeteor();
    b.duration = 0.5f;
    c.start = 0.2;
    stars.meteors = { a, b, c };
    stars.update (0.6, true);
    ASSERT_EQ (stars.meteors.size(), 2u);
    EXPECT_EQ (stars.meteors[0].duration, 1.0f);
    EXPECT_EQ (stars.meteors[1].start, 0.2);
}

} // namespace

/*
 * Checks the drawing helpers of the about panel by the pixels they leave, and the text helpers by
 * tables of input and expected output. The drawing tests paint into a transparent image, so alpha
 * above zero marks what was drawn, and two of them also save an enlarged picture for a person to
 * look at. The text tests cover URL slugs and tags, version strings, build stamps and build times.
 * The last test changes the process's time zone and has to put it back, since later tests in the
 * same process would see the change.
 */
#include "appkit/AboutDrawing.h"
#include "appkit/VersionTexts.h"
#include "tests/support/TestImages.h"

#include <gtest/gtest.h>

namespace
{

using namespace quorvane::appkit;

// The icon is 40 px wide around (50, 50), so it reaches from 30 to 70. The point (50, 31) is 19 px
// from the centre and lies on the ring, while (50, 29) is 21 px away and outside. The point (31,
// 31) is inside the square but about 27 px from the centre.
TEST (AboutDrawing, RoundIconPixels)
{
    juce::Image image (juce::Image::ARGB, 100, 100, true);
    {
        // The Graphics lives in its own block so that it is finished with the image before the
        // pixels are read.
        juce::Graphics g (image);
        drawRoundIcon (g, 50.0f, 50.0f, 40.0f);
    }
    gstk::test::saveTestImage (image.rescaled (400, 400, juce::Graphics::lowResamplingQuality), "round-icon");

    struct Case { int x, y; juce::uint32 argb; };
    const Case cases[] {
        { 50, 50, 0xffff8a3d }, // the dot
        { 50, 31, 0xff9778ff }, // the outer ring
        { 50, 35, 0xff0b0b11 }, // the disc between the rings
        { 31, 31, 0x00000000 }, // outside, beside the disc
        { 50, 29, 0x00000000 }, // outside, above it
    };
    for (const auto& c : cases)
        EXPECT_EQ (image.getPixelAt (c.x, c.y).getARGB(), c.argb) << c.x << ", " << c.y;
}

// At 2 px per unit, 19 x 14 units become 38 x 28 px, and unit (20, 20) falls on pixel (50, 50).
// That gives columns 50 - 19 = 31 to 50 + 19 - 1 = 68 and rows 36 to 63.
TEST (AboutDrawing, GridEllipseCoversItsUnits)
{
    juce::Image image (juce::Image::ARGB, 100, 100, true);
    {
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        fillGridEllipse ({ 2.0f, 50.0f, 50.0f, g }, 19.0f, 14.0f, 20.0f, 20.0f, 0.0f);
    }
    // The bounds start beyond the opposite edges, so an image with nothing drawn fails the checks
    // below.
    int left = 100, right = -1, top = 100, bottom = -1;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0)
            {
                left = std::min (left, x);
                right = std::max (right, x);
                top = std::min (top, y);
                bottom = std::max (bottom, y);
            }
    EXPECT_EQ (left, 31);
    EXPECT_EQ (right, 68);
    EXPECT_EQ (top, 36);
    EXPECT_EQ (bottom, 63);
    EXPECT_EQ (image.getPixelAt (50, 50).getARGB(), 0xffffffffu);
}

// The square is 40 px wide and starts at (20, 20), so one unit is one pixel and unit (9, 15) is
// pixel (29, 35). An outer toe turned inwards would miss its point.
TEST (AboutDrawing, PawPrintTurnsItsToesOutwards)
{
    juce::Image image (juce::Image::ARGB, 80, 80, true);
    {
        juce::Graphics g (image);
        g.setColour (juce::Colours::orange);
        fillPawPrint (g, { 20.0f, 20.0f, 40.0f, 40.0f });
    }
    gstk::test::saveTestImage (image.rescaled (320, 320, juce::Graphics::lowResamplingQuality), "paw-print");
    // The pad's centre lies 6 units below the square's centre; the outer toes at (9, 15) and (31, 15).
    EXPECT_GT (image.getPixelAt (40, 46).getAlpha(), 200);
    EXPECT_GT (image.getPixelAt (29, 35).getAlpha(), 200);
    EXPECT_GT (image.getPixelAt (51, 35).getAlpha(), 200);
    EXPECT_EQ (image.getPixelAt (40, 32).getAlpha(), 0) << "a gap between the two inner toes";
}

// A slug is lower case. Spaces, symbols and non-ASCII letters are dropped, runs of hyphens shrink
// to one and hyphens at the ends go, so a name may end up empty.
TEST (AboutDrawing, UrlSlug)
{
    struct Case { const char* text; const char* slug; };
    // The umlaut's bytes stand in a literal of their own. Joined to "ber", the hex escape would
    // also take in the "be" that follows.
    const Case cases[] {
        { "Glowstack", "glowstack" }, { "My Amp 2", "myamp2" }, { "--a--b--", "a-b" },
        { "\xc3\x9c" "ber-Amp", "ber-amp" }, { "", "" }, { "***", "" }, { "-", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (urlSlug (juce::String::fromUTF8 (c.text)), c.slug) << c.text;
}

// A name or format whose slug is empty adds no tag, and a base that already has a query is
// continued with "&". The expected platform is linux, so the table holds for a Linux build.
TEST (AboutDrawing, TaggedUrl)
{
    struct Case { const char* name; const char* base; const char* format; const char* url; };
    const Case cases[] {
        { "Glowstack", "https://kestrune.example/donate", "VST3", "https://kestrune.example/donate?from=glowstack&platform=linux&format=vst3" },
        { "Glowstack", "https://kestrune.example/donate", "Undefined", "https://kestrune.example/donate?from=glowstack&platform=linux&format=undefined" },
        { "", "https://kestrune.example/donate", "VST3", "https://kestrune.example/donate?platform=linux&format=vst3" },
        { "***", "https://kestrune.example/donate", "", "https://kestrune.example/donate?platform=linux" },
        { "Glowstack", "https://kestrune.example/donate?lang=de", "CL AP!", "https://kestrune.example/donate?lang=de&from=glowstack&platform=linux&format=clap" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (taggedUrl (c.name, c.base, c.format).toString (true), c.url) << c.name << " / " << c.format;
}

TEST (VersionTexts, TagsAndReleases)
{
    struct Case { const char* text; const char* tag; const char* release; };
    const Case cases[] {
        { " V1.2 ", "v1.2", "v1.2" },            { "1.2.3", "v1.2.3", "v1.2.3" },
        { "beta", "beta", "beta" },              { "", "", "" },
        { "v0.5.5", "v0.5.5", "v0.5.5" },        { "v0.5.5-3-gabc1234-dirty", "v0.5.5-3-gabc1234-dirty", "v0.5.5" },
        { "0.5.5+meta", "v0.5.5+meta", "v0.5.5" }, { "1.20.300", "v1.20.300", "v1.20.300" },
        { "v1.2.1234567", "v1.2.1234567", "v1.2.1234567" }, { "v1.2.3.4-x", "v1.2.3.4-x", "v1.2.3.4-x" },
        { "v1..2-x", "v1..2-x", "v1..2-x" },     { "v", "v", "v" },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (versionTag (c.text), c.tag) << c.text;
        EXPECT_EQ (releaseVersion (c.text), c.release) << c.text;
    }
}

// Case and outer spaces don't matter, and two states are joined as "local+dirty". The commit count
// in "v9.0.5-6" is dropped. None of these stamps carries a time, so that field must stay empty.
TEST (VersionTexts, BuildStamps)
{
    struct Case { const char* text; const char* version; const char* state; const char* commit; };
    const Case cases[] {
        { "v0.5.5-3-gabc1234-dirty (local)", "v0.5.5", "local+dirty", "gabc1234" },
        { "v1.0.0 (LOCAL)", "v1.0.0", "local", "" },
        { "v1.0.0-DIRTY", "v1.0.0", "dirty", "" },
        { "-gabc", "", "", "" },
        { "v9.0.5-6", "v9.0.5", "", "" },
        { "  v2.0.0-gdeadbee  ", "v2.0.0", "", "gdeadbee" },
    };
    for (const auto& c : cases)
    {
        const auto info = parseBuildStamp (c.text);
        EXPECT_EQ (info.version, c.version) << c.text;
        EXPECT_EQ (info.state, c.state) << c.text;
        EXPECT_EQ (info.commit, c.commit) << c.text;
        EXPECT_EQ (info.time, "") << c.text;
    }
}

// A stamp is a UTC time written as the digits of year, month, day, hour, minute and second, and
// the offset is in minutes. With 330, 22:00 becomes 03:30 on the next day. A stamp that is no real
// time comes back as its plain digits: 29 February in 2023 or 2100, month 13, hour 24, or one
// digit too few.
TEST (VersionTexts, BuildTimes)
{
    struct Case { std::int64_t stamp; int offset; const char* text; };
    const Case cases[] {
        { 20261218065640, 60, "2026-12-18 07:56 (UTC+1)" },
        { 20261218065640, 0, "2026-12-18 06:56 (UTC)" },
        { 20261218220000, 330, "2026-12-19 03:30 (UTC+5:30)" },
        { 20260101010000, -180, "2025-12-31 22:00 (UTC-3)" },
        { 20240229120000, 0, "2024-02-29 12:00 (UTC)" },
        { 20230229120000, 0, "20230229120000" },
        { 21000229120000, 0, "21000229120000" },
        { 20261318065640, 0, "20261318065640" },
        { 20261218245640, 0, "20261218245640" },
        { 2026121806564, 0, "2026121806564" },
        { 0, 0, "0" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (formatBuildTime (c.stamp, c.offset), c.text) << c.stamp;

    // The machine's own zone: TZ decides it here.
    const auto* saved = std::getenv ("TZ");
    // Copied at once, because the setenv calls below may invalidate the pointer getenv returned.
    const std::string previous = saved != nullptr ? saved : "";
    setenv ("TZ", "UTC0", 1);
    tzset();
    EXPECT_EQ (formatBuildTime (20261218065640), "2026-12-18 06:56 (UTC)");
    // POSIX counts the offset westwards, so "-5:30" lies east of Greenwich: 06:56 becomes 12:26.
    // The part in angle brackets is only the zone's name.
    setenv ("TZ", "<+0530>-5:30", 1);
    tzset();
    EXPECT_EQ (formatBuildTime (20261218065640), "2026-12-18 12:26 (UTC+5:30)");
    // An unset TZ has to be unset again, since an empty value is not the same as none.
    if (saved != nullptr)
        setenv ("TZ", previous.c_str(), 1);
    else
        unsetenv ("TZ");
    tzset();
    EXPECT_EQ (formatBuildTime (20261318065640), "20261318065640");
}

} // namespace

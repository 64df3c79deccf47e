#include "appkit/ChromeFont.h"
#include "appkit/MakerLogo.h"
#include "tests/support/SelfHelper.h"
#include "tests/support/TestImages.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

namespace
{

using namespace quorvane::appkit;

// Every fill colour of the shapes in a drawable tree.
std::set<juce::uint32> fillColours (const juce::Drawable& drawable)
{
    std::set<juce::uint32> colours;
    if (auto* shape = dynamic_cast<const juce::DrawableShape*> (&drawable))
        colours.insert (shape->getFill().colour.getARGB());
    for (auto* child : drawable.getChildren())
        if (auto* d = dynamic_cast<const juce::Drawable*> (child))
            colours.merge (fillColours (*d));
    return colours;
}

TEST (MakerLogo, TintsRecolourTheThreeFills)
{
    const auto* logo = makerLogo();
    ASSERT_NE (logo, nullptr);
    EXPECT_EQ (fillColours (*logo), (std::set<juce::uint32> { 0xffffffff, 0xff999999, 0xff444444 }));
    EXPECT_EQ (tintedMakerLogo (juce::Colours::white), logo);

    struct Case { juce::uint32 tint; std::set<juce::uint32> fills; };
    const Case cases[] {
        { 0xffc0c0c0, { 0xffc0c0c0, 0xff9a9a9a, 0xff565656 } },
        // White first becomes 0xff999999, which the next step turns into the 80 % colour with the rest.
        { 0xff999999, { 0xff7a7a7a, 0xff454545 } },
        { 0x80c0c0c0, { 0x80c0c0c0, 0x809a9a9a, 0x80565656 } },
    };
    for (const auto& c : cases)
    {
        const auto* tinted = tintedMakerLogo (juce::Colour (c.tint));
        ASSERT_NE (tinted, nullptr);
        EXPECT_NE (tinted, logo);
        EXPECT_EQ (fillColours (*tinted), c.fills) << std::hex << c.tint;
        EXPECT_EQ (tintedMakerLogo (juce::Colour (c.tint)), tinted) << "the copy is cached";
    }
    EXPECT_EQ (fillColours (*logo), (std::set<juce::uint32> { 0xffffffff, 0xff999999, 0xff444444 })) << "the original stays";
}

// The rows and columns holding pixels that are not transparent.
juce::Rectangle<int> inkBox (const juce::Image& image)
{
    int left = image.getWidth(), top = image.getHeight(), right = -1, bottom = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0)
            {
                left = juce::jmin (left, x);
                right = juce::jmax (right, x);
                top = juce::jmin (top, y);
                bottom = juce::jmax (bottom, y);
            }
    return right < 0 ? juce::Rectangle<int>() : juce::Rectangle<int>::leftTopRightBottom (left, top, right + 1, bottom + 1);
}

TEST (MakerLogo, DrawsCentredAtItsScale)
{
    // The view box is 850 x 865: in a wide area the logo fills the height and is centred across.
    struct Case { float scale; const char* name; };
    for (const auto c : { Case { 1.0f, "maker-logo-scale-1" }, Case { 0.5f, "maker-logo-scale-0.5" } })
    {
        juce::Image image (juce::Image::ARGB, 300, 173, true);
        {
            juce::Graphics g (image);
            drawMakerLogo (g, { 0.0f, 0.0f, 300.0f, 173.0f }, c.scale, juce::Colour (0xffd0a060));
        }
        gstk::test::saveTestImage (image, c.name);

        // The logo fills the area's shorter side (173 px at scale 1) and keeps its proportions
        // (the artwork is 700 x 745 units), centred on the area's centre at every scale.
        const auto ink = inkBox (image).toFloat();
        ASSERT_FALSE (ink.isEmpty());
        EXPECT_NEAR (ink.getHeight(), 173.0f * c.scale, 1.5f) << c.scale;
        EXPECT_NEAR (ink.getWidth(), 173.0f * c.scale * 700.0f / 745.0f, 1.5f) << c.scale;
        EXPECT_NEAR (ink.getCentreX(), 150.0f, 1.0f) << c.scale;
        EXPECT_NEAR (ink.getCentreY(), 86.5f, 1.0f) << c.scale;
    }
}

TEST (ChromeFont, EmbeddedTypefaceAndHeights)
{
    const auto typeface = chromeBoldTypeface();
    ASSERT_NE (typeface, nullptr);
    EXPECT_EQ (typeface->getName(), "Michroma");
    EXPECT_EQ (chromeBoldTypeface(), typeface);

    EXPECT_EQ (chromeFont (18.0f).getTypefacePtr(), typeface);
    EXPECT_FLOAT_EQ (chromeFont (18.0f).getHeight(), 18.0f);
    EXPECT_FLOAT_EQ (chromeFont (0.0f).getHeight(), 0.1f);
    EXPECT_FLOAT_EQ (chromeFont (-3.0f).getHeight(), 0.1f);
}

TEST (ChromeFont, BytesFreeTypeRefusesGiveNoTypeface)
{
    const char garbage[] = "this is not a font file, only some text of a fair length";
    EXPECT_EQ (typefaceFromFontFile (garbage, sizeof (garbage)), nullptr);
    EXPECT_EQ (typefaceFromFontFile (nullptr, 0), nullptr);
}

// As a helper: the first calls come from many threads at once and must all get one typeface.
TEST (ChromeFont, RacingFirstCallsHelper)
{
    if (! gstk::test::runningAsHelper())
        GTEST_SKIP() << "runs only as a helper process";

    std::vector<juce::Typeface*> seen (8, nullptr);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back ([&seen, i] { seen[i] = chromeBoldTypeface().get(); });
    for (auto& t : threads)
        t.join();

    ASSERT_NE (seen[0], nullptr);
    for (auto* typeface : seen)
        EXPECT_EQ (typeface, seen[0]);
}

TEST (ChromeFont, RacingFirstCallsShareOneTypeface)
{
    const auto run = gstk::test::runSelfAsHelper ("ChromeFont.RacingFirstCallsHelper", {});
    ASSERT_TRUE (run.started);
    EXPECT_EQ (run.exitCode, 0u) << run.output;
    EXPECT_TRUE (run.output.contains ("[       OK ] ChromeFont.RacingFirstCallsHelper")) << run.output;
}

} // namespace

// The spectrum panel's pieces drawn into images: the tilt, the traced curves, the spectra, the
// response line, the frequency grid and the changed cells.
#include "editor/FrequencyGrid.h"
#include "editor/PanelCells.h"
#include "editor/ResponseLine.h"
#include "editor/SpectrumAnalyser.h"
#include "editor/SpectrumCurves.h"
#include "editor/SpectrumPanel.h"
#include "tests/editor/SpectrumFeed.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

int alphaAt (const juce::Image& image, int x, int y)
{
    // JUCE gives transparent black for a position outside the image, so a probe past an edge reads
    // as 0.
    return image.getPixelAt (x, y).getAlpha();
}

// Sums the rows fromY up to but not including toY. A negative toY stands for the image's height,
// so the defaults take the whole column.
int columnAlphaSum (const juce::Image& image, int x, int fromY = 0, int toY = -1)
{
    int sum = 0;
    for (int y = fromY; y < (toY < 0 ? image.getHeight() : toY); ++y)
        sum += alphaAt (image, x, y);
    return sum;
}

// The alpha-weighted centre of a column's pixels (pixel y covers y .. y + 1).
double columnCentre (const juce::Image& image, int x)
{
    // Adding 0.5 puts the weight at the pixel's middle: equal alphas in rows 205 and 206 give a
    // centre of 206.0. An empty column gives -1, below any real centre, so the searches for a
    // deepest column pass over it.
    double weighted = 0.0, sum = 0.0;
    for (int y = 0; y < image.getHeight(); ++y)
    {
        const int a = alphaAt (image, x, y);
        weighted += a * (y + 0.5);
        sum += a;
    }
    return sum > 0.0 ? weighted / sum : -1.0;
}

// The topmost drawn pixel, and among those of that row the mean x.
juce::Point<float> highestPixel (const juce::Image& image, int threshold = 0)
{
    // Rows are scanned from the top and the first one with a pixel above the threshold ends the
    // search. The x is a pixel centre, the y the row's upper edge. A blank image gives (-1, -1),
    // which the tests use to tell that nothing was drawn.
    for (int y = 0; y < image.getHeight(); ++y)
    {
        double xs = 0.0;
        int count = 0;
        for (int x = 0; x < image.getWidth(); ++x)
            if (alphaAt (image, x, y) > threshold)
            {
                xs += x + 0.5;
                ++count;
            }
        if (count > 0)
            return { static_cast<float> (xs / count), static_cast<float> (y) };
    }
    return { -1.0f, -1.0f };
}

// Counts the starts of sub-paths and the line ends. Closing a sub-path adds no point, so a closed
// fill can be compared with an open line.
int countPathPoints (const juce::Path& path)
{
    int points = 0;
    for (juce::Path::Iterator it (path); it.next();)
        if (it.elementType == juce::Path::Iterator::startNewSubPath || it.elementType == juce::Path::Iterator::lineTo)
            ++points;
    return points;
}

TEST (SpectrumTilt, LeansAroundThePivot)
{
    // The gain applies to power: one octave above the pivot at 4.5 dB per octave is 10^(4.5 / 10)
    // = 2.81838, and one octave below is its inverse, 0.354813. The rows with a zero, negative,
    // NaN or infinite input expect the neutral gain of 1 where no tilt can be worked out.
    struct Case { double f, rate, slope, pivot, expected; };
    const Case cases[] {
        { 1000.0, 48000.0, 4.5, 1000.0, 1.0 },
        { 2000.0, 48000.0, 4.5, 1000.0, 2.81838 },
        { 500.0, 48000.0, 4.5, 1000.0, 0.354813 },
        { 2000.0, 48000.0, 4.5, 0.0, 1.0 },
        { 2000.0, 48000.0, 4.5, -1000.0, 1.0 },
        { 2000.0, 48000.0, 4.5, std::nan (""), 1.0 },
        { 2000.0, 48000.0, 4.5, INFINITY, 1.0 },
        { 2000.0, 48000.0, std::nan (""), 1000.0, 1.0 },
        { 2000.0, 48000.0, INFINITY, 1000.0, 1.0 },
        { 0.0, 48000.0, 4.5, 1000.0, 1.0 },
        { -5.0, 48000.0, 4.5, 1000.0, 1.0 },
        { 2000.0, 0.0, 4.5, 1000.0, 1.0 },
        { 2000.0, -1.0, 4.5, 1000.0, 1.0 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (gstk::tiltGain (c.f, c.rate, c.slope, c.pivot), c.expected, 1e-5)
            << c.f << " Hz, rate " << c.rate << ", slope " << c.slope << ", pivot " << c.pivot;
}

struct TraceFixture : ::testing::Test
{
    std::unique_ptr<gstk::SpectrumAnalyser> analyser = gstk::makeSpectrumAnalyser();

    // Traces an analyser that has been fed nothing, so the curves show silence. The size goes in
    // through the style and the position through the paths' own area.
    gstk::CurvePaths trace (juce::Rectangle<float> area) const
    {
        gstk::CurveStyle style;
        style.width = area.getWidth();
        style.height = area.getHeight();
        gstk::CurvePaths paths;
        paths.area = area;
        analyser->traceCurves (style, 48000.0, 4.5, 1000.0, paths);
        return paths;
    }
};

TEST_F (TraceFixture, PointsSpanTheAreaAndSilenceLiesOnTheBottom)
{
    struct Case { juce::Rectangle<float> area; int points; };
    // The widths cover both ends of the step count: 100 still gets 256 steps, and 1280 and 2000
    // both stop at 900. A width of 256.9 also gives 256 steps, as rounding it up would make 258
    // points. The points are one more than the steps.
    const Case cases[] { { { 0.0f, 60.0f, 1280.0f, 510.0f }, 901 }, { { 20.0f, 10.0f, 100.0f, 50.0f }, 257 },
                         { { 0.0f, 60.0f, 2000.0f, 300.0f }, 901 }, { { 0.0f, 60.0f, 256.9f, 300.0f }, 257 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.area.toString());
        const auto paths = trace (c.area);
        EXPECT_FALSE (paths.first);
        EXPECT_EQ (countPathPoints (paths.line), c.points);
        EXPECT_EQ (countPathPoints (paths.peak), c.points);
        EXPECT_EQ (countPathPoints (paths.fill), c.points + 1) << "down from the bottom first";

        for (const auto* path : { &paths.line, &paths.peak })
        {
            const auto bounds = path->getBounds();
            EXPECT_FLOAT_EQ (bounds.getX(), c.area.getX());
            EXPECT_NEAR (bounds.getRight(), c.area.getRight(), 1e-3);
            // The top of the bounds sits on the area's bottom edge and the height is 0, so the
            // whole line is flat there.
            EXPECT_FLOAT_EQ (bounds.getY(), c.area.getBottom()) << "silence";
            EXPECT_FLOAT_EQ (bounds.getHeight(), 0.0f);
        }
    }
}

// The curve of a -24 dBFS sine, drawn as the panel draws the output.
struct SineCurveFixture : ::testing::Test
{
    std::unique_ptr<gstk::SpectrumAnalyser> analyser = gstk::makeSpectrumAnalyser();

    void SetUp() override
    {
        // At 1 kHz a band of 1/96 octave is about 7.2 Hz wide, which keeps the sine a narrow peak
        // whose position can be measured.
        analyser->bandOctaves = 1.0 / 96.0;
        gstk::test::SpectrumFeed feed;
        feed.feed (*analyser, gstk::test::sineSamples (1000.0, 48000.0, gstk::test::dbfs (-24.0)));
    }

    // A lineAlpha of 0 leaves the fill alone in the image. The slope of 4.5, the pivot of 1000 and
    // the 20 kHz end must stay the same as in highestSamplePoint, which works out the same curve
    // without drawing it.
    juce::Image draw (juce::Rectangle<float> area, float lineAlpha = 0.85f) const
    {
        auto image = gstk::makePanelImage();
        juce::Graphics g (image);
        gstk::CurveStyle style;
        style.width = area.getWidth();
        style.height = area.getHeight();
        style.maxHz = 20000.0;
        gstk::drawSpectrumCurves (g, area, style, *analyser, 48000.0, juce::Colour (0xff9778ff), 0.34f, lineAlpha,
                                  4.5, 1000.0);
        return image;
    }

    // The curve's own highest sample point, from the band powers at the sample frequencies.
    juce::Point<float> highestSamplePoint (juce::Rectangle<float> area) const
    {
        // The starting y lies below any possible point, so the first sample replaces it. The
        // strict comparison keeps the leftmost of equally high samples.
        juce::Point<float> best { 0.0f, 1e9f };
        // 901 points match what the trace uses for areas at least 900 wide, so this helper fits
        // the 1280 wide areas of the test and not narrow ones.
        for (int i = 0; i <= 900; ++i)
        {
            const double x = i / 900.0 * area.getWidth();
            const double f = 30.0 * std::pow (20000.0 / 30.0, x / area.getWidth());
            const double p = analyser->bandPower (analyser->powerSums, f, 48000.0) * gstk::tiltGain (f, 48000.0, 4.5, 1000.0);
            const double level = gstk::test::levelDb (p);
            // The area's top is -6 dB and its bottom -102 dB. A level of -25.6 dB in the area from
            // y 60 with height 510 gives 60 + 510 * 19.6 / 96, about 164.
            const double y = area.getY() + area.getHeight() * std::clamp ((-6.0 - level) / 96.0, 0.0, 1.0);
            if (y < best.y)
                best = { area.getX() + static_cast<float> (x), static_cast<float> (y) };
        }
        return best;
    }
};

TEST_F (SineCurveFixture, TheLinePeaksAtTheHighestSamplePoint)
{
    struct Case { juce::Rectangle<float> area; juce::Point<float> expected; };
    // The highest sample is number 485, at 485 / 900 * 1280 = 689.8, which is about 997.5 Hz. It
    // is 2.5 Hz off the sine, so the level read there is about 1.6 dB under -24 dB. The second
    // case changes the height only, so x stays and y scales.
    const Case cases[] { { { 0.0f, 60.0f, 1280.0f, 510.0f }, { 689.8f, 164.0f } },
                         { { 0.0f, 60.0f, 1280.0f, 300.0f }, { 689.8f, 121.2f } } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.area.toString());
        const auto sample = highestSamplePoint (c.area);
        EXPECT_NEAR (sample.x, c.expected.x, 0.1);
        EXPECT_NEAR (sample.y, c.expected.y, 0.2) << "the sample points miss the sine's own 1 kHz level";

        const auto image = draw (c.area);
        const auto top = highestPixel (image);
        EXPECT_NEAR (top.x, sample.x, 1.0);
        EXPECT_NEAR (top.y, sample.y, 1.0);
    }
}

TEST_F (SineCurveFixture, TheFillFadesTowardsTheBottom)
{
    // Without the lines, to see the fill alone.
    const auto image = draw ({ 0.0f, 60.0f, 1280.0f, 510.0f }, 0.0f);
    // Far from the sine the curve lies on the bottom: nothing above it there. Under the peak the
    // fill is at its full alpha down to 30 % of the area and gone at the bottom edge.
    EXPECT_EQ (columnAlphaSum (image, 100, 0, 569), 0);
    // Full fill alpha is 0.34 * 255 = 86.7. The area starts at y 60 and is 510 high, so 30 % of it
    // ends at y 213, the next row probed.
    EXPECT_NEAR (alphaAt (image, 690, 180), 87, 1) << "0.34 of full alpha";
    EXPECT_NEAR (alphaAt (image, 690, 213), 87, 1);
    // 0.23 * 86.7 is about 20. A straight fade from y 213 to y 570 would leave about 0.10 here, or
    // 9, so this value pins the shape of the fade and not just its ends.
    EXPECT_NEAR (alphaAt (image, 690, 534), 20, 1) << "0.23 of the fill's alpha";
    EXPECT_LT (alphaAt (image, 690, 566), 5);
    EXPECT_EQ (alphaAt (image, 690, 575), 0) << "below the area";
}

struct ResponseFixture : ::testing::Test
{
    // The area ends at y 514.4. The expected positions in these tests put +15 dB at its top and
    // -30 dB at its bottom, so 0 dB lies a third of the way down: 52 + 462.4 / 3 = 206.1.
    const juce::Rectangle<float> area { 0.0f, 52.0f, 1280.0f, 462.4f };
    std::vector<float> flat = std::vector<float> (256, 0.0f);

    juce::Image draw (const std::vector<float>& curve, const std::vector<float>* reference, double m,
                      double maxHz = 20000.0) const
    {
        auto image = gstk::makePanelImage();
        juce::Graphics g (image);
        gstk::ResponseStyle style;
        // m scales both alphas, and m = 1 gives the colours a default ResponseStyle has.
        style.lineColour = gstk::withAlphaOf (juce::Colour (0xffb9a6ff), 0.28 * m);
        style.referenceColour = gstk::withAlphaOf (juce::Colour (0xffb9a6ff), 0.12 * m);
        style.maxHz = maxHz;
        gstk::drawResponse (g, area, static_cast<int> (curve.size()), curve.data(),
                            reference != nullptr ? reference->data() : nullptr, style);
        return image;
    }
};

TEST_F (ResponseFixture, AFlatCurveLiesAtZeroDecibels)
{
    struct Case { double m; int alphaSum; };
    // At m = 1 a fully covered pixel has alpha 0.28 * 255 = 71.4, and the sum of 86 is about 1.2
    // times that, the line's thickness in pixels. At 0.3 the same product is 25.7. Summing the
    // column makes the result independent of how the line falls between rows.
    const Case cases[] { { 1.0, 86 }, { 0.3, 26 } };
    for (const auto& c : cases)
    {
        const auto image = draw (flat, nullptr, c.m);
        EXPECT_NEAR (columnAlphaSum (image, 640), c.alphaSum, 3) << c.m;
        EXPECT_NEAR (columnCentre (image, 640), 206.1, 0.3) << c.m;
    }
    // 0x47 is 71, or 0.28 of 255, and 0x1f is 31, or 0.12 of 255.
    EXPECT_EQ (gstk::ResponseStyle().lineColour.getARGB(), 0x47b9a6ffu);
    EXPECT_EQ (gstk::ResponseStyle().referenceColour.getARGB(), 0x1fb9a6ffu);
}

TEST_F (ResponseFixture, DrawsNothingWithoutTwoBandsOrAnArea)
{
    auto image = gstk::makePanelImage();
    juce::Graphics g (image);
    // The three calls share one image and each lacks one thing: a second band, a width, the curve
    // itself. One drawn pixel from any of them fails the check.
    gstk::drawResponse (g, area, 1, flat.data(), nullptr, {});
    gstk::drawResponse (g, { 0.0f, 52.0f, 0.0f, 400.0f }, 256, flat.data(), nullptr, {});
    gstk::drawResponse (g, area, 256, nullptr, nullptr, {});
    EXPECT_EQ (highestPixel (image).y, -1.0f);
}

TEST_F (ResponseFixture, ThePanelDrawsThePreviousCurveOnlyWhenTheLengthsMatch)
{
    // The previous curve at -15 dB lies at y 360.2 in the spectrum view.
    struct Case { std::size_t referenceLength; bool drawn; };
    // One value short and an empty reference both count as a mismatch, and the current curve has
    // to be drawn all the same.
    const Case cases[] { { 256, true }, { 255, false }, { 0, false } };
    for (const auto& c : cases)
    {
        const std::vector<float> reference (c.referenceLength, -15.0f);
        auto image = gstk::makePanelImage();
        gstk::PanelContent content;
        content.responseLine = true;
        content.responseCurve = &flat;
        content.referenceCurve = &reference;
        gstk::drawSpectrumPanel (image, 1, content);

        // The two row ranges keep the curves apart: rows 150 to 259 hold the flat curve at y 206,
        // rows 330 to 389 the reference at y 360. The reference's 37 is 0.12 * 255 * 1.2.
        EXPECT_NEAR (columnAlphaSum (image, 640, 150, 260), 86, 3) << c.referenceLength;
        EXPECT_NEAR (columnAlphaSum (image, 640, 330, 390), c.drawn ? 37 : 0, 3) << c.referenceLength;
    }
}

TEST_F (ResponseFixture, TheClipCutsTheLineTwoPixelsBelowTheArea)
{
    auto curve = flat;
    // One band far under the -30 dB bottom pulls the line steeply through the area's lower edge,
    // where the clip has to stop it.
    curve[128] = -500.0f;
    const auto image = draw (curve, nullptr, 1.0);
    // The bottom edge at 514.4 rounds up to 515, so rows 515 and 516 are the margin and row 517 is
    // the first that must stay blank.
    const int bottom = static_cast<int> (std::ceil (area.getBottom()));  // 515
    int below = 0, inMargin = 0;
    for (int x = 0; x < image.getWidth(); ++x)
    {
        below += columnAlphaSum (image, x, bottom + 2);
        inMargin += columnAlphaSum (image, x, bottom, bottom + 2);
    }
    EXPECT_EQ (below, 0);
    EXPECT_GT (inMargin, 0) << "the line runs on 2 pixels below the area";
}

TEST_F (ResponseFixture, TheLineMeetsTheGridOfAShorterAxis)
{
    // At 32 kHz the axis ends at 16 kHz: a dip at band 138 (1012.6 Hz) lands at x 717.3, and
    // the bands above 16 kHz, raised to the top, are left out.
    auto curve = flat;
    // Bands are spaced evenly in log frequency, from 30 Hz at band 0 to 20 kHz at band 255. Band
    // 246 is at about 15.9 kHz and band 247 at about 16.3 kHz, so the loop raises exactly the
    // bands beyond the 16 kHz end.
    curve[138] = -30.0f;
    for (int i = 247; i < 256; ++i)
        curve[static_cast<std::size_t> (i)] = 15.0f;
    const auto image = draw (curve, nullptr, 1.0, 16000.0);

    // A dip is the column with the greatest centre y. The search stays between x 600 and 799, away
    // from the raised bands, and the 0.5 added below turns the column index into the pixel's
    // middle.
    int deepest = -1;
    double deepestY = 0.0;
    for (int x = 600; x < 800; ++x)
    {
        const double centre = columnCentre (image, x);
        if (centre > deepestY)
        {
            deepestY = centre;
            deepest = x;
        }
    }
    EXPECT_NEAR (deepest + 0.5, 717.3, 1.0);

    // Rows 0 to 189 lie above the 0 dB line at y 206, so ink there could come only from the raised
    // bands.
    for (int x = 0; x < image.getWidth(); ++x)
        ASSERT_EQ (columnAlphaSum (image, x, 0, 190), 0) << "nothing raised at column " << x;

    // At 20 kHz and up the same band lies at 138/255 of the width.
    const auto wide = draw (curve, nullptr, 1.0, 20000.0);
    // With the full axis the dip lands at 692.7 instead of 717.3, far enough apart for the
    // tolerance of 1 pixel to tell the two axes from each other.
    int wideDeepest = -1;
    deepestY = 0.0;
    for (int x = 600; x < 800; ++x)
        if (const double centre = columnCentre (wide, x); centre > deepestY)
        {
            deepestY = centre;
            wideDeepest = x;
        }
    EXPECT_NEAR (wideDeepest + 0.5, 138.0 / 255.0 * 1280.0, 1.0);
}

// A sample rate with the axis end it leads to and the x of the 50 Hz and 10 kHz labels. At a 20
// kHz end the first is 1280 * log(50 / 30) / log(20000 / 30) = 100.56.
struct GridCase
{
    double rate;
    double maxHz;
    float firstLabelX;
    float lastLabelX;
};

class FrequencyGridTest : public ::testing::TestWithParam<GridCase>
{
};

TEST_P (FrequencyGridTest, LinesAndLabelsFollowTheAxis)
{
    const auto c = GetParam();
    const auto image = gstk::drawFrequencyGrid (1, c.rate);
    ASSERT_EQ (image.getWidth(), 1280);
    ASSERT_EQ (image.getHeight(), 590);

    // The expected lines: 1-9 times a decade strictly inside the axis.
    std::vector<double> lines;
    for (const double decade : { 10.0, 100.0, 1000.0, 10000.0 })
        for (int k = 1; k <= 9; ++k)
            if (decade * k > 30.0 && decade * k < c.maxHz)
                lines.push_back (decade * k);
    // Six lines from 40 to 90 Hz, nine from 100 to 900, nine from 1000 to 9000, and 10 kHz. 30 Hz
    // and 20 kHz fall on the ends and are left out, so the count is the same for both axis ends.
    ASSERT_EQ (lines.size(), 25u);

    // Below the labels a row crosses every line once: each line shares its alpha between the two
    // columns around its x.
    const int row = 300;
    int found = 0;
    for (const double f : lines)
    {
        const double x = 1280.0 * std::log10 (f / 30.0) / std::log10 (c.maxHz / 30.0);
        // A line one pixel wide around x covers x - 0.5 to x + 0.5. For x = 100.56 that is 100.06
        // to 101.06, so it touches columns 100 and 101, and their alphas add up to the line's own.
        const int left = static_cast<int> (std::floor (x - 0.5));
        const int sum = alphaAt (image, left, row) + (left + 1 < 1280 ? alphaAt (image, left + 1, row) : 0);
        const bool decade = f == 100.0 || f == 1000.0 || f == 10000.0;
        EXPECT_NEAR (sum, decade ? 28 : 13, 1) << f << " Hz at x " << x;
        ++found;
    }
    EXPECT_EQ (found, 25);

    int columnsWithAlpha = 0;
    for (int x = 0; x < 1280; ++x)
        columnsWithAlpha += alphaAt (image, x, row) > 0 ? 1 : 0;
    // 25 lines of at most two columns each.
    EXPECT_LE (columnsWithAlpha, 50) << "no lines but those";
    EXPECT_EQ (alphaAt (image, 0, row), 0) << "none at 30 Hz";
    EXPECT_EQ (alphaAt (image, 1279, row), 0) << "none at the end of the axis";

    // The lines run over the curve area only.
    const int oneK = static_cast<int> (std::floor (1280.0 * std::log10 (1000.0 / 30.0) / std::log10 (c.maxHz / 30.0) - 0.5));
    const auto lineAlpha = [oneK] (const juce::Image& grid, int y) { return alphaAt (grid, oneK, y) + alphaAt (grid, oneK + 1, y); };
    // Rows 60 and 569 are the first and last of the curve area, rows 59 and 570 the ones just
    // outside it.
    EXPECT_NEAR (lineAlpha (image, 60), 28, 1);
    EXPECT_NEAR (lineAlpha (image, 569), 28, 1);
    EXPECT_EQ (lineAlpha (image, 59), 0);
    EXPECT_EQ (lineAlpha (image, 570), 0);

    const auto labels = gstk::frequencyGridLabels (1, c.rate);
    const char* texts[] { "50", "100", "200", "500", "1k", "2k", "5k", "10k" };
    ASSERT_EQ (labels.size(), 8u);
    for (std::size_t i = 0; i < labels.size(); ++i)
    {
        EXPECT_EQ (labels[i].label, juce::String (texts[i]));
        EXPECT_FLOAT_EQ (labels[i].y, 62.0f);
        // Some text is drawn in the label's box.
        int ink = 0;
        // The threshold of 60 is well above a grid line's 28, so a line running through the box is
        // not taken for text.
        for (int y = 62; y < 73; ++y)
            for (int x = static_cast<int> (labels[i].x) + 3; x < static_cast<int> (labels[i].x) + 20; ++x)
                ink += alphaAt (image, x, y) > 60 ? 1 : 0;
        EXPECT_GT (ink, 3) << texts[i];
    }
    EXPECT_DOUBLE_EQ (labels.front().frequency, 50.0);
    EXPECT_NEAR (labels.front().x, c.firstLabelX, 0.01);
    EXPECT_NEAR (labels.back().x, c.lastLabelX, 0.01);

    // The amp view's area is shorter.
    const auto amp = gstk::drawFrequencyGrid (0, c.rate);
    // View 0 ends its area at row 359, 300 rows after the same top, so the labels keep their y.
    EXPECT_NEAR (lineAlpha (amp, 359), 28, 1);
    EXPECT_EQ (lineAlpha (amp, 360), 0);
    EXPECT_FLOAT_EQ (gstk::frequencyGridLabels (0, c.rate).front().y, 62.0f);
}

INSTANTIATE_TEST_SUITE_P (Rates, FrequencyGridTest,
                          ::testing::Values (GridCase { 48000.0, 20000.0, 100.56f, 1143.55f },
                                             GridCase { 44100.0, 20000.0, 100.56f, 1143.55f },
                                             GridCase { 32000.0, 16000.0, 104.13f, 1184.19f }));

TEST (FrequencyGrid, LowRatesDropTheLabelsBeyondTheAxis)
{
    // At 16 kHz the axis ends at 8 kHz: no 10k label, no line at 8 kHz.
    const auto labels = gstk::frequencyGridLabels (1, 16000.0);
    // The eight labels of the higher rates lose just the 10k one, as 5 kHz still lies below 8 kHz.
    ASSERT_EQ (labels.size(), 7u);
    EXPECT_EQ (labels.back().label, "5k");
}

// Panel images with single pixels set.
juce::Image imageWithPixels (std::initializer_list<juce::Point<int>> pixels, juce::Colour colour = juce::Colours::red)
{
    auto image = gstk::makePanelImage();
    for (const auto p : pixels)
        image.setPixelAt (p.x, p.y, colour);
    return image;
}

// Returns the marked indices in ascending order. Cells are numbered row by row, 80 to a row, so
// 164 is row 2, column 4.
std::vector<int> markedCells (const std::vector<std::uint8_t>& cells)
{
    std::vector<int> marked;
    for (std::size_t i = 0; i < cells.size(); ++i)
        if (cells[i] != 0)
            marked.push_back (static_cast<int> (i));
    return marked;
}

TEST (PanelCells, AChangedPixelMarksItsCellsWithAOnePixelMargin)
{
    // A pixel at (16j, i) lies in cell columns j - 1 and j (each column's pixels 16c - 1 .. 16c + 16),
    // over the cell rows trunc((2i - 1) / 32) .. trunc((2i + 2) / 32).
    struct Case { int x, y; std::vector<int> cells; };
    // The first case has j = 5 and i = 40: columns 4 and 5, rows trunc(79 / 32) and trunc(82 /
    // 32), both 2, hence 164 and 165. At (0, 0) the row is trunc(-1 / 32) = 0 and column -1 does
    // not exist, so one cell is left. The last pixel gives row 36 and column 79, the final cell.
    const Case cases[] {
        { 80, 40, { 164, 165 } },
        { 80, 47, { 164, 165, 244, 245 } },    // 2i + 2 = 96 reaches row 3
        { 80, 48, { 164, 165, 244, 245 } },    // 2i - 1 = 95 is still row 2
        { 80, 49, { 244, 245 } },
        { 95, 100, { 485, 486 } },             // the last pixel of column 5 is in column 6's margin
        { 0, 0, { 0 } },
        { 1264, 0, { 78, 79 } },
        { 1279, 589, { 2959 } },
    };
    for (const auto& c : cases)
    {
        const auto back = gstk::makePanelImage();
        const auto front = imageWithPixels ({ { c.x, c.y } });
        EXPECT_EQ (markedCells (gstk::changedPanelCells (front, back)), c.cells) << c.x << ", " << c.y;
    }
}

TEST (PanelCells, OnlyDifferencesCount)
{
    const auto same = imageWithPixels ({ { 300, 200 }, { 900, 500 } });
    EXPECT_TRUE (markedCells (gstk::changedPanelCells (same, same.createCopy())).empty());

    // A pixel that only changes its alpha is a change, though its colour stays black.
    const auto back = gstk::makePanelImage();
    // Transparent and half-transparent black have the same premultiplied colour, so comparing
    // colour without alpha would miss this pixel.
    const auto shadow = imageWithPixels ({ { 400, 300 } }, juce::Colours::black.withAlpha (0.5f));
    EXPECT_EQ (markedCells (gstk::changedPanelCells (shadow, back)), (std::vector<int> { 1464, 1465 }));
}

TEST (PanelCells, WithoutABackImageOnlyContentCounts)
{
    const auto front = imageWithPixels ({ { 400, 300 }, { 16, 0 } });
    const auto shadowed = imageWithPixels ({ { 700, 100 } }, juce::Colours::black.withAlpha (0.5f));
    // One row shorter than the panel's 590, which is enough for it to be treated like no back
    // image.
    juce::Image smallBack (juce::Image::ARGB, 1280, 589, true, juce::SoftwareImageType());

    const std::vector<int> expected { 0, 1, 1464, 1465 };

    EXPECT_EQ (markedCells (gstk::changedPanelCells (front, juce::Image())), expected) << "the first render";
    EXPECT_EQ (markedCells (gstk::changedPanelCells (front, smallBack)), expected) << "a back image too small";
    // The same kind of pixel counts as a change against a usable back image. Without one the
    // colour decides, and black has none.
    EXPECT_TRUE (markedCells (gstk::changedPanelCells (shadowed, juce::Image())).empty()) << "black is no content";
}

TEST (PanelCells, TheFaceHidesCellsItCovers)
{
    // The panel has 80 * 37 = 2960 cells, while the result has 3600, or 80 * 45. The rows are
    // equally long, so a cell keeps its index, and the extra rows stay unmarked.
    std::vector<std::uint8_t> changed (2960, 0), visible (2960, 1);
    changed[0] = changed[5] = changed[2959] = 1;
    // Cell 5 has changed but is not visible, so it must drop out while 0 and 2959 remain.
    visible[5] = 0;

    const auto redraw = gstk::skyCellsToRedraw (changed, visible);
    ASSERT_EQ (redraw.size(), 3600u);
    EXPECT_EQ (markedCells (redraw), (std::vector<int> { 0, 2959 }));

    EXPECT_TRUE (markedCells (gstk::skyCellsToRedraw (changed, {})).empty()) << "nothing known to show the sky";
}

} // namespace

// The spectrum panel in the live editor window: the analysers fed through the processor's own
// capture, and the response line as the screen shows it.
#include "editor/Header.h"
#include "tests/support/EditorHost.h"
#include "tests/support/TestImages.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace gstk::test
{
namespace
{

// Opens a live editor window on a real processor and follows the spectrum from the capture to the
// screen. Samples enter the processor's capture, pullSpectrumFrames takes them in and tells
// whether a render is due, renderSpectrum redraws panelImage, and composeFrame with repaintDirty
// carries the result to the window. The tests look at the panel image, at screenshots, or at the
// pull's return value. Settings are put in place before the processor and window are built, and
// each comparison of screenshots first waits for the screen to catch up with the backdrop.
int ignoreXError (::Display*, XErrorEvent*) { return 0; }

class EditorSpectrum : public ::testing::Test
{
protected:
    // Xlib keeps one error handler for the whole process, and its default one exits on an error,
    // which would end the entire test run.
    void SetUp() override { XSetErrorHandler (ignoreXError); }
};

// Linear amplitude, 10^-1.2, about 0.063 of full scale.
const double minus24dBFS = std::pow (10.0, -24.0 / 20.0);

// The power switch's host value is inverted: 1 switches the stage off.
void setPower (GlowstackProcessor& p, bool on)
{
    p.parameters.getParameter ("power")->setValueNotifyingHost (on ? 0.0f : 1.0f);
}

void setParameter (GlowstackProcessor& p, const char* id, float value)
{
    // The host side takes values from 0 to 1, so the value in the parameter's own units is
    // converted first. The id must name an existing parameter.
    auto* parameter = p.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// The topmost drawn row of the image, and the mean x of its drawn pixels.
juce::Point<float> highestPixel (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
    {
        // Pixel centres are averaged, so a flat peak yields its middle: pixels 688 to 690 give
        // 689.5. The y returned is the bare row index. An image with nothing drawn gives -1, -1,
        // which no expected position matches.
        double xs = 0.0;
        int count = 0;
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0)
            {
                xs += x + 0.5;
                ++count;
            }
        if (count > 0)
            return { static_cast<float> (xs / count), static_cast<float> (y) };
    }
    return { -1.0f, -1.0f };
}

int rgbDifference (const juce::Image& a, const juce::Image& b, int x, int y)
{
    // Alpha is left out; the sum runs from 0 for equal colours to 765 for black against white.
    const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
    return std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen())
           + std::abs (p.getBlue() - q.getBlue());
}

// The screen once it shows the backdrop's latest picture.
juce::Image settledScreenshot (GlowstackEditor& editor)
{
    // The header paints over the top of the stage; the picture is compared without it.
    if (editor.header != nullptr)
        editor.header->setVisible (false);
    // Going through RGB drops the alpha, leaving opaque pixels to compare with the screenshot. It
    // is fetched anew on each attempt, since pumping messages can let the editor draw another
    // frame.
    const auto picture = [&editor] {
        return editor.backdrop.toImage().convertedToFormat (juce::Image::RGB).convertedToFormat (juce::Image::ARGB);
    };
    juce::Image shot;
    // Gives up after about two seconds and returns the last shot even if it never matched, so the
    // caller's own checks have to catch that.
    for (int attempt = 0; attempt < 20; ++attempt)
    {
        pump (100);
        shot = screenshot (editor);
        // The footer's controls lie over the stage's bottom rows.
        if (firstRgbDifference (shot, picture(), { 0, 0, 1280, 688 }).x < 0)
            break;
    }
    return shot;
}

TEST_F (EditorSpectrum, TheOutputSpectrumOfASineReachesThePanelWithinASecond)
{
    // The response line is off because highestPixel counts any drawn pixel and could take the line
    // for the peak.
    EditorHome home (Settings { { "view", "spectrum" }, { "responseLine", "0" } });
    ProcessorHost host;
    setPower (*host.processor, false);
    EditorWindow window (*host.processor);
    auto* editor = window.editor();
    ASSERT_NE (editor, nullptr);
    ASSERT_EQ (editor->view, 1);
    ASSERT_TRUE (editor->animationOn);
    ASSERT_FALSE (host.processor->currentSettings().powerOn);
    // A first frame must have run before the audio starts, so that the one-second limit does not
    // include the window's start-up.
    ASSERT_TRUE (pollUntil ([&] { return editor->lastTick > 0.0; }));

    host.startAudio (1000.0, minus24dBFS);
    juce::Point<float> top;
    const bool reached = pollUntil ([&] {
        top = highestPixel (editor->panelImage);
        return std::abs (top.x - 689.8f) <= 2.0f && std::abs (top.y - 164.0f) <= 2.0f;
    }, 1000);
    // The outcome is already held in reached, and the pictures are saved before it is checked, so
    // a failure leaves them to look at.
    host.stopAudio();
    saveTestImageOnDark (editor->panelImage, "editor-spectrum-sine-panel");
    saveTestImage (settledScreenshot (*editor), "editor-spectrum-sine-screen");
    EXPECT_TRUE (reached) << top.x << ", " << top.y;
}

// The alpha-weighted centre of a column of differences between two screenshots, over the sky.
double differenceCentre (const juce::Image& a, const juce::Image& b, int x, int rows)
{
    double weighted = 0.0, sum = 0.0;
    for (int y = 0; y < rows; ++y)
    {
        // Each row weighs as much as its colour changed: differences of 10 in row 205 and 30 in
        // row 206 give 206.25. A column without change gives -1.
        const int d = rgbDifference (a, b, x, y);
        weighted += d * (y + 0.5);
        sum += d;
    }
    return sum > 0.0 ? weighted / sum : -1.0;
}

TEST_F (EditorSpectrum, TheResponseLineDrawsOnlyAlongItselfAndDimsWhenThePowerGoesOff)
{
    struct Case { const char* view; double centre, tolerance; int skyRows; };
    for (const auto& c : { Case { "spectrum", 206.0, 5.0, 570 }, Case { "amp", 161.0, 4.0, 380 } })
    {
        // With the animation off the scene holds still, so the line is what differs between the
        // two screenshots.
        EditorHome home (Settings { { "view", c.view }, { "animation", "0" }, { "responseLine", "1" } });
        ProcessorHost host;
        setParameter (*host.processor, "tight", 0.0f);
        EditorWindow window (*host.processor);
        auto* editor = window.editor();
        ASSERT_NE (editor, nullptr);
        ASSERT_TRUE (pollUntil ([&] { return ! editor->responseCurve.empty(); }, 5000)) << c.view;

        const auto withLine = settledScreenshot (*editor);
        // A juce::Image shares its pixels when copied, so a deep copy is needed to keep the line
        // through the next render.
        const auto panelWithLine = editor->panelImage.createCopy();
        editor->responseLine = false;
        editor->renderSpectrum();
        editor->repaintDirty (editor->composeFrame());
        const auto withoutLine = settledScreenshot (*editor);
        saveTestImage (withLine, juce::String ("editor-response-line-") + c.view);
        saveTestImageOnDark (panelWithLine, juce::String ("editor-response-line-panel-") + c.view);

        // Every changed screen pixel lies next to a pixel of the drawn line.
        int changed = 0, strays = 0;
        for (int y = 0; y < 720; ++y)
            for (int x = 0; x < 1280; ++x)
                if (rgbDifference (withLine, withoutLine, x, y) > 0)
                {
                    ++changed;
                    bool near = false;
                    // Allows two pixels either way for smoothing and scaling. Positions beyond the
                    // image read as transparent, so the edges need no special case.
                    for (int dy = -2; dy <= 2 && ! near; ++dy)
                        for (int dx = -2; dx <= 2 && ! near; ++dx)
                            near = panelWithLine.getPixelAt (x + dx, y + dy).getAlpha() > 0;
                    strays += near ? 0 : 1;
                }
        // More than one changed pixel per column on average; without this, a line that never
        // showed would pass with zero strays.
        EXPECT_GT (changed, 1280) << c.view;
        EXPECT_EQ (strays, 0) << c.view;
        EXPECT_NEAR (differenceCentre (withLine, withoutLine, 690, c.skyRows), c.centre, c.tolerance) << c.view;

        // Compared as a string, since != on two char pointers would compare addresses.
        if (std::string (c.view) != "spectrum")
            continue;

        // Powered off at the host, the next frame draws the line at 30 % of its strength.
        editor->responseLine = true;
        editor->renderSpectrum();
        editor->repaintDirty (editor->composeFrame());
        const auto lineOn = settledScreenshot (*editor);
        // Read before the switch, with no messages pumped in between, so a later tick proves that
        // a frame ran with the power off.
        const double ticked = editor->lastTick;
        setPower (*host.processor, false);
        ASSERT_TRUE (pollUntil ([&] { return editor->lastTick > ticked; }));
        EXPECT_FALSE (editor->panelPowerOn);
        const auto lineOff = settledScreenshot (*editor);
        saveTestImage (lineOff, "editor-response-line-power-off");

        double before = 0.0, after = 0.0;
        for (int y = 0; y < c.skyRows; ++y)
            for (int x = 0; x < 1280; ++x)
            {
                before += rgbDifference (lineOn, withoutLine, x, y);
                after += rgbDifference (lineOff, withoutLine, x, y);
            }
        ASSERT_GT (before, 0.0);
        // Both sums are taken against the picture without the line, so the ratio is the line's
        // remaining strength; 0.25 to 0.35 passes.
        EXPECT_NEAR (after / before, 0.30, 0.05);
    }
}


// Runs frames by hand, without the message loop, so the editor's own frames take nothing first.
bool pullUntil (GlowstackEditor& editor, int timeoutMs)
{
    // Only the sleeps are counted: 3000 ms means up to 600 pulls.
    for (int waited = 0; waited < timeoutMs; waited += 5)
    {
        if (editor.pullSpectrumFrames())
            return true;
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    return false;
}

TEST_F (EditorSpectrum, PullingReportsOnlyWhatTheNextRenderWouldChange)
{
    EditorHome home (Settings { { "responseLine", "1" } });
    ProcessorHost host;
    EditorWindow window (*host.processor);
    auto* editor = window.editor();
    ASSERT_NE (editor, nullptr);
    ASSERT_TRUE (editor->animationOn);
    ASSERT_TRUE (pollUntil ([&] { return editor->lastTick > 0.0 && ! editor->responseCurve.empty(); }, 5000));
    EXPECT_EQ (editor->analyserIn->bandOctaves, 1.0 / 96.0);
    EXPECT_EQ (editor->analyserOut->bandOctaves, 1.0 / 96.0);

    // Silence decays to the bottom and then stays put.
    int renders = 0;
    // The cap lies above the 300 renders allowed below, so a decay that never settles fails the
    // test instead of hanging it.
    while (editor->pullSpectrumFrames() && renders < 400)
    {
        editor->renderSpectrum();
        ++renders;
    }
    EXPECT_LE (renders, 300);
    EXPECT_EQ (editor->spectrumSignature, std::vector<float> (256, -200.0f));
    EXPECT_FALSE (editor->pullSpectrumFrames());

    setPower (*host.processor, false);
    EXPECT_TRUE (editor->pullSpectrumFrames()) << "a power change";
    editor->renderSpectrum();
    EXPECT_FALSE (editor->panelPowerOn);
    EXPECT_FALSE (editor->pullSpectrumFrames());

    const int generation = editor->responseGeneration;
    setParameter (*host.processor, "tight", 7.0f);
    // The curve may arrive some time after the request, hence the repeated pulls. The generation
    // was read beforehand to show that a newer one came in.
    host.processor->responseAnalyser.request (host.processor->currentSettings(), 48000.0);
    EXPECT_TRUE (pullUntil (*editor, 3000)) << "a new curve";
    EXPECT_GT (editor->responseGeneration, generation);
    EXPECT_EQ (editor->referenceCurve.size(), editor->responseCurve.size()) << "the previous curve";
    editor->renderSpectrum();
    EXPECT_FALSE (editor->pullSpectrumFrames());

    // A steady signal in the output capture moves the signature.
    for (const float x : std::vector<float> (AnalysisFifo::capacity, 0.1f))
        host.processor->outputFifo->push (x);
    // Published after the last push, so the next pull finds the samples; the signature lay at -200
    // throughout, so this level has to move it.
    host.processor->outputFifo->publish (1);
    EXPECT_TRUE (editor->pullSpectrumFrames()) << "a new signature";
}

} // namespace
} // namespace gstk::test

/*
 * Draws the spectrum picture into an image the caller owns and samples the same analysers for a
 * cheap change test. drawSpectrumPanel lays down the input spectrum, the output spectrum over it
 * and the response line last. It does not clear the image, so a caller that reuses one has to do
 * that first. bandSignature draws nothing; its values can be compared with those of the last
 * picture to decide whether a new one is needed.
 */
#include "editor/SpectrumPanel.h"

#include "editor/ResponseLine.h"
#include "editor/SpectrumAnalyser.h"
#include "editor/SpectrumCurves.h"

#include <algorithm>
#include <cmath>

namespace gstk
{

namespace
{

// ARGB values whose alpha byte does not count: withAlphaOf replaces it before painting.
constexpr juce::uint32 inputColour = 0xffb8b4c8;
constexpr juce::uint32 outputColour = 0xff9778ff;
constexpr juce::uint32 responseColour = 0xffb9a6ff;

// Music's energy falls towards the treble; both spectra lean +4.5 dB per octave around 1 kHz so
// that a typical signal reads closer to flat.
constexpr double tiltDbPerOctave = 4.5;
constexpr double tiltPivotHz = 1000.0;

constexpr int signaturePoints = 64;

float levelOf (double power) noexcept
{
    // The floor meets the formula without a jump, as 10 * log10(1e-20) is -200, and a power of 0
    // never reaches log10.
    return power > 1e-20 ? static_cast<float> (10.0 * std::log10 (power)) : -200.0f;
}

} // namespace

juce::Rectangle<float> spectrumCurveArea (int view) noexcept
{
    return view == 1 ? juce::Rectangle<float> (0.0f, 60.0f, 1280.0f, 510.0f)
                     : juce::Rectangle<float> (0.0f, 60.0f, 1280.0f, 300.0f);
}

juce::Rectangle<float> spectrumResponseArea (int view) noexcept
{
    return view == 1 ? juce::Rectangle<float> (0.0f, 52.0f, 1280.0f, 462.4f)
                     : juce::Rectangle<float> (0.0f, 52.0f, 1280.0f, 328.0f);
}

double panelSampleRate (double preparedSampleRate) noexcept
{
    return preparedSampleRate > 0.0 && std::isfinite (preparedSampleRate) ? preparedSampleRate : 48000.0;
}

double panelMaxHz (double sampleRate) noexcept
{
    // At 44100 Hz the axis ends at 20000, at 32000 Hz at 16000.
    return std::min (sampleRate / 2.0, 20000.0);
}

juce::Image makePanelImage()
{
    return juce::Image (juce::Image::ARGB, panelWidth, panelHeight, true, juce::SoftwareImageType());
}

void drawSpectrumPanel (juce::Image& image, int view, const PanelContent& content)
{
    if (! image.isValid())
        return;

    const double rate = content.sampleRate;
    juce::Graphics g (image);

    if (content.spectra && content.input != nullptr && content.output != nullptr)
    {
        const auto area = spectrumCurveArea (view);
        CurveStyle style;
        style.width = area.getWidth();
        style.height = area.getHeight();
        style.maxHz = panelMaxHz (rate);

        // The clip has to end with this block: the response area starts at y = 52, 8 pixels above
        // the curve area, and would lose its top otherwise.
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (area.getSmallestIntegerContainer());
        drawSpectrumCurves (g, area, style, *content.input, rate, juce::Colour (inputColour), 0.08f, 0.28f,
                            tiltDbPerOctave, tiltPivotHz);
        drawSpectrumCurves (g, area, style, *content.output, rate, juce::Colour (outputColour), 0.34f, 0.85f,
                            tiltDbPerOctave, tiltPivotHz);
    }

    const auto* curve = content.responseCurve;
    if (content.responseLine && curve != nullptr && ! curve->empty())
    {
        // With the power off the line's alpha is 0.28 * 0.3 = 0.084, a byte of 21 instead of 71.
        const double m = content.powerOn ? 1.0 : 0.3;
        ResponseStyle style;
        style.lineColour = withAlphaOf (juce::Colour (responseColour), 0.28 * m);
        style.referenceColour = withAlphaOf (juce::Colour (responseColour), 0.12 * m);
        style.maxHz = panelMaxHz (rate);

        const auto* reference = content.referenceCurve;
        // drawResponse gets one point count for both curves, so a reference of another length is
        // left out.
        const bool withReference = reference != nullptr && reference->size() == curve->size();
        drawResponse (g, spectrumResponseArea (view), static_cast<int> (curve->size()), curve->data(),
                      withReference ? reference->data() : nullptr, style);
    }
}

std::vector<float> bandSignature (const SpectrumAnalyser& input, const SpectrumAnalyser& output,
                                  double sampleRate)
{
    std::vector<float> signature;
    signature.reserve (4 * signaturePoints);
    for (const auto* analyser : { &input, &output })
    {
        for (int i = 0; i < signaturePoints; ++i)
        {
            // Evenly spaced on a log axis: i = 0 gives 30 Hz, i = 63 gives 20000 Hz, and
            // neighbours differ by a factor of about 1.11.
            const double f = 30.0 * std::pow (20000.0 / 30.0, static_cast<double> (i) / (signaturePoints - 1));
            signature.push_back (levelOf (analyser->bandPower (analyser->powerSums, f, sampleRate)));
            signature.push_back (levelOf (analyser->bandPower (analyser->peakSums, f, sampleRate)));
        }
    }
    return signature;
}

} // namespace gstk

#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace gstk
{

class SpectrumAnalyser;

// The spectrum panel is drawn in panel pixels, half the stage canvas: 1280 x 590 over the sky.
constexpr int panelWidth = 1280;
constexpr int panelHeight = 590;

// Views: 0 the amp, 1 the spectrum. The curves and the grid lie in the curve area, the response
// line in the response area.
juce::Rectangle<float> spectrumCurveArea (int view) noexcept;
juce::Rectangle<float> spectrumResponseArea (int view) noexcept;

// The processor's prepared rate, or 48000 until it has one.
double panelSampleRate (double preparedSampleRate) noexcept;

// Where the panel's frequency axis ends: min(rate / 2, 20000).
double panelMaxHz (double sampleRate) noexcept;

// A cleared ARGB panel image of the software type.
juce::Image makePanelImage();

// What one picture of the panel shows.
struct PanelContent
{
    const SpectrumAnalyser* input = nullptr;   // the engine input's spectrum
    const SpectrumAnalyser* output = nullptr;  // the engine output's spectrum
    double sampleRate = 48000.0;
    bool spectra = false;                      // the analysers run only with the animation
    bool responseLine = false;
    const std::vector<float>* responseCurve = nullptr;
    const std::vector<float>* referenceCurve = nullptr;  // drawn only when as long as the curve
    bool powerOn = true;                       // the response line is dimmed to 30 % when off
};

// The input and output spectra (when spectra) and the response line (when wanted and there is a
// curve) of the view, drawn over what the image holds.
void drawSpectrumPanel (juce::Image& image, int view, const PanelContent& content);

// The levels the change test compares: for the input, then the output, at 64 frequencies from
// 30 Hz to 20 kHz, the smoothed and then the peak level in dB (-200 for nothing). 256 values.
std::vector<float> bandSignature (const SpectrumAnalyser& input, const SpectrumAnalyser& output,
                                  double sampleRate);

} // namespace gstk

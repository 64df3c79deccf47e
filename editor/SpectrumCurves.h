#pragma once

#include <juce_graphics/juce_graphics.h>

namespace gstk
{

class SpectrumAnalyser;

// What a spectrum curve is fitted into: the size of its area, the log-frequency axis and the dB
// range from the top of the area to its bottom.
struct CurveStyle
{
    float width = 0.0f;
    float height = 0.0f;
    double minHz = 30.0;
    double maxHz = 20000.0;  // min(rate / 2, 20000)
    double topDb = -6.0;
    double bottomDb = -102.0;
};

// One curve build: the smoothed line, the same points closed down to the bottom of the area as a
// fill, and the peak-hold line, all in the coordinates of the graphics context.
struct CurvePaths
{
    juce::Rectangle<float> area;
    bool first = true;  // no point added yet
    juce::Path line;
    juce::Path fill;
    juce::Path peak;
};

// The power factor of a tilt of slopeDbPerOctave around pivotHz at frequency: 1 at the pivot, and
// 1 whenever the tilt cannot be applied (a pivot that is not positive and finite, a slope that is
// not finite, a frequency or rate that is not above 0).
double tiltGain (double frequency, double sampleRate, double slopeDbPerOctave, double pivotHz) noexcept;

// An opaque colour with the alpha byte of clamp(alpha, 0, 1) * 255 rounded (NaN gives 0).
juce::Colour withAlphaOf (juce::Colour colour, double alpha) noexcept;

// One analyser's spectrum in area: a soft fill under the smoothed line, the fainter peak hold and
// the smoothed line itself, each fading out towards the bottom.
void drawSpectrumCurves (juce::Graphics& g, juce::Rectangle<float> area, const CurveStyle& style,
                         const SpectrumAnalyser& analyser, double sampleRate, juce::Colour colour,
                         float fillAlpha, float lineAlpha, double slopeDbPerOctave, double pivotHz);

} // namespace gstk

/*
 * Paints one analyser's traced curves. drawSpectrumCurves hands an empty CurvePaths to
 * traceCurves, closes the returned fill along the bottom edge, then paints the fill, the peak line
 * and the smoothed line in that order, so the smoothed line ends up on top. withAlphaOf makes the
 * gradient colours; tiltGain depends on nothing but its arguments.
 */
#include "editor/SpectrumCurves.h"

#include "editor/SpectrumAnalyser.h"

#include <algorithm>
#include <cmath>

namespace gstk
{

double tiltGain (double frequency, double sampleRate, double slopeDbPerOctave, double pivotHz) noexcept
{
    if (! (std::isfinite (pivotHz) && pivotHz > 0.0) || ! std::isfinite (slopeDbPerOctave)
        || ! (frequency > 0.0) || ! (sampleRate > 0.0))
        return 1.0;
    // Octaves from the pivot times the slope give dB, and dividing by 10 makes that a power
    // factor: 2000 Hz around 1000 Hz at 4.5 dB gives 10^0.45, about 2.82.
    return std::pow (10.0, std::log2 (frequency / pivotHz) * slopeDbPerOctave / 10.0);
}

juce::Colour withAlphaOf (juce::Colour colour, double alpha) noexcept
{
    // NaN is caught first, since clamp would pass it on to lround.
    const double a = std::isnan (alpha) ? 0.0 : std::clamp (alpha, 0.0, 1.0);
    return colour.withAlpha (static_cast<juce::uint8> (std::lround (a * 255.0)));
}

void drawSpectrumCurves (juce::Graphics& g, juce::Rectangle<float> area, const CurveStyle& style,
                         const SpectrumAnalyser& analyser, double sampleRate, juce::Colour colour,
                         float fillAlpha, float lineAlpha, double slopeDbPerOctave, double pivotHz)
{
    CurvePaths paths;
    paths.area = area;
    analyser.traceCurves (style, sampleRate, slopeDbPerOctave, pivotHz, paths);
    if (paths.first)
        return;

    const float height = area.getHeight();
    const float bottom = area.getBottom();
    paths.fill.lineTo (area.getRight(), bottom);
    paths.fill.closeSubPath();

    // The fill is strongest from 30 % down the area and fades out at the bottom; the lines keep
    // their alpha down to just above the bottom.
    const float y0 = area.getY() + 0.3f * height;
    // For an area 300 high at y = 60, y0 is 150, y1 is 339 and the bottom 360, so the stop below
    // is 189 / 210 = 0.9.
    const float y1 = bottom - std::max (0.07f * height, 18.0f);

    juce::ColourGradient fillGradient (withAlphaOf (colour, fillAlpha), 0.0f, y0,
                                       withAlphaOf (colour, 0.0), 0.0f, bottom, false);
    // Below a height of about 26 pixels y1 lies above y0; the clamp still keeps the stop between
    // the gradient's ends.
    const double stop = std::clamp (static_cast<double> ((y1 - y0) / (bottom - y0)), 0.001, 0.999);
    fillGradient.addColour (stop, withAlphaOf (colour, 0.23 * fillAlpha));
    g.setGradientFill (fillGradient);
    g.fillPath (paths.fill);

    g.setGradientFill (juce::ColourGradient (withAlphaOf (colour, 0.45 * lineAlpha), 0.0f, y1,
                                             withAlphaOf (colour, 0.0), 0.0f, bottom, false));
    g.strokePath (paths.peak, juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    g.setGradientFill (juce::ColourGradient (withAlphaOf (colour, lineAlpha), 0.0f, y1,
                                             withAlphaOf (colour, 0.0), 0.0f, bottom, false));
    g.strokePath (paths.line, juce::PathStrokeType (1.3f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

} // namespace gstk

#include "editor/ResponseLine.h"

#include <algorithm>
#include <cmath>

namespace gstk
{

void drawResponse (juce::Graphics& g, juce::Rectangle<float> area, int bandCount, const float* curve,
                   const float* reference, const ResponseStyle& style)
{
    if (area.isEmpty() || bandCount < 2 || curve == nullptr)
        return;

    // Values far below the range are drawn below the area; the clip lets the line run on for
    // 2 pixels and cuts it there.
    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (area.getSmallestIntegerContainer().expanded (0, 2));

    if (reference != nullptr)
        drawResponseCurve (g, area, bandCount, reference, style.referenceColour, style.referenceWidth, style);
    drawResponseCurve (g, area, bandCount, curve, style.lineColour, style.lineWidth, style);
}

void drawResponseCurve (juce::Graphics& g, juce::Rectangle<float> plot, int bandCount, const float* values,
                        juce::Colour colour, float width, const ResponseStyle& style)
{
    if (bandCount < 2 || values == nullptr || ! std::isfinite (style.maxHz) || style.maxHz <= responseMinHz)
        return;

    const float top = style.topDb;
    const float span = style.topDb - style.bottomDb;
    const float lowest = style.bottomDb - 2.0f * span;
    const float highest = style.topDb + 2.0f * span;

    // Band i sits at the fraction i / (n - 1) of the bands' own log axis; the panel's axis ends at
    // maxHz, so the same fraction is stretched by the ratio of the two log spans.
    const double stretch = std::log (responseMaxHz / responseMinHz) / std::log (style.maxHz / responseMinHz);
    const int last = bandCount - 1;

    juce::Path path;
    for (int i = 0; i <= last; ++i)
    {
        const double position = static_cast<double> (i) / last * stretch;
        if (position > 1.0)
            break;

        const float v = std::clamp (values[i], lowest, highest);
        const float x = plot.getX() + static_cast<float> (position * plot.getWidth());
        const float y = (top - v) / span * plot.getHeight() + plot.getY();
        if (i == 0)
            path.startNewSubPath (x, y);
        else
            path.lineTo (x, y);
    }

    g.setColour (colour);
    g.strokePath (path, juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

} // namespace gstk

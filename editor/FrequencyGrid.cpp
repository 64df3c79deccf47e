/*
 * Draws the spectrum panel's frequency grid into an image: vertical lines on a logarithmic axis
 * with labels for selected frequencies. Lines and labels get their positions from the same axisX,
 * curve area and upper limit, so they stay aligned for a given view and sample rate.
 */
#include "editor/FrequencyGrid.h"

#include "editor/SpectrumCurves.h"
#include "editor/SpectrumPanel.h"

#include <algorithm>
#include <cmath>

namespace gstk
{

namespace
{

constexpr double axisMinHz = 30.0;
constexpr double labelFrequencies[] { 50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0 };

float axisX (juce::Rectangle<float> area, double frequency, double maxHz) noexcept
{
    // Equal ratios take equal widths: with maxHz = 30000 the axis spans three decades, so 300 Hz
    // lies a third of the way across. maxHz must be above axisMinHz, or the division has no valid
    // result.
    const double f = std::clamp (frequency, axisMinHz, maxHz);
    return area.getX()
         + static_cast<float> (area.getWidth() * (std::log10 (f) - std::log10 (axisMinHz))
                               / (std::log10 (maxHz) - std::log10 (axisMinHz)));
}

juce::String labelText (double frequency)
{
    // Rounded to whole thousands: 2000 gives "2k", but 1500 would also give "2k".
    if (frequency >= 1000.0)
        return juce::String (std::lround (frequency / 1000.0)) + "k";
    return juce::String (std::lround (frequency));
}

} // namespace

std::vector<GridLabel> frequencyGridLabels (int view, double sampleRate)
{
    const auto area = spectrumCurveArea (view);
    const double maxHz = panelMaxHz (sampleRate);

    std::vector<GridLabel> labels;
    for (const double f : labelFrequencies)
        if (f > axisMinHz && f < maxHz)
            labels.push_back ({ f, axisX (area, f, maxHz), area.getY() + 2.0f, labelText (f) });
    return labels;
}

juce::Image drawFrequencyGrid (int view, double sampleRate)
{
    auto image = makePanelImage();
    const auto area = spectrumCurveArea (view);
    const double maxHz = panelMaxHz (sampleRate);
    juce::Graphics g (image);

    for (const double decade : { 10.0, 100.0, 1000.0, 10000.0 })
    {
        for (int multiple = 1; multiple <= 9; ++multiple)
        {
            const double f = decade * multiple;
            // Both ends are excluded, so from the first decade 10, 20 and 30 drop out and the
            // first line is at 40 Hz.
            if (! (f > axisMinHz && f < maxHz))
                continue;

            // The line is centred on the frequency, so it shares its alpha between two columns.
            g.setColour (withAlphaOf (juce::Colours::white, multiple == 1 ? 0.11 : 0.05));
            g.fillRect (juce::Rectangle<float> (axisX (area, f, maxHz) - 0.5f, area.getY(), 1.0f, area.getHeight()));
        }
    }

    g.setFont (juce::Font (10.0f));
    g.setColour (juce::Colours::white.withAlpha (static_cast<juce::uint8> (97)));
    // Text starts 3 pixels right of its line, so the line does not run through it.
    for (const auto& label : frequencyGridLabels (view, sampleRate))
        g.drawText (label.label, juce::Rectangle<float> (label.x + 3.0f, label.y, 40.0f, 11.0f),
                    juce::Justification::centredLeft, true);

    return image;
}

} // namespace gstk

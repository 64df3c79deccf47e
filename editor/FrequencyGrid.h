#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace gstk
{

// One label of the frequency grid: its frequency, where its text starts (x) and its top (y), in
// panel pixels.
struct GridLabel
{
    double frequency = 0.0;
    float x = 0.0f;
    float y = 0.0f;
    juce::String label;
};

// The labels 50, 100, 200, 500, 1k, 2k, 5k and 10k of those that lie strictly inside the view's
// axis from 30 Hz to min(rate / 2, 20000).
std::vector<GridLabel> frequencyGridLabels (int view, double sampleRate);

// A cleared panel image with the view's logarithmic frequency grid: a faint vertical line at every
// 1-9 multiple of a decade strictly inside the axis (the decades brighter), and the labels.
juce::Image drawFrequencyGrid (int view, double sampleRate);

} // namespace gstk

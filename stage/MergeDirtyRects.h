#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace gstk
{

// Merges repaint rectangles into at most six that cover them all: empty ones dropped, stacked
// cells of one column joined, pairs merged while little area is wasted, then the least wasteful
// pairs until six remain. Runs in roughly quadratic time, so a frame with thousands of changed
// cells never stalls the message thread.
std::vector<juce::Rectangle<int>> mergeDirtyRects (std::vector<juce::Rectangle<int>> rects);

} // namespace gstk

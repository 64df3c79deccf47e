#pragma once

#include <juce_graphics/juce_graphics.h>

namespace gstk
{

// An image with its place on the stage canvas, in pixels of the current resolution. A null image
// or empty bounds means there is nothing to draw.
struct SpriteImage
{
    juce::Rectangle<int> bounds;
    juce::Image image;
};

} // namespace gstk

#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quorvane::appkit::chrome
{

// Appends the blister's outline to path (which must have a current point): an optional smooth
// left shoulder from top down to bottom, the base, and the right shoulder back up to top at
// x + width. Shoulders are 30 pixels wide, 12 in from the ends, shaped by a smoothstep.
void blisterOutline (juce::Path& path, float x, float width, float top, float bottom, bool leftShoulder);

} // namespace quorvane::appkit::chrome

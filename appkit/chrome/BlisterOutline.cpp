/*
 * Builds each shoulder from 30 short straight segments, so a fill and a stroke made with the same
 * arguments follow the same edge.
 */
#include "appkit/chrome/BlisterOutline.h"

#include <algorithm>

namespace quorvane::appkit::chrome
{

namespace
{
constexpr int shoulderSteps = 30;
constexpr float shoulderWidth = 30.0f;
constexpr float shoulderInset = 12.0f;

// Level at both ends, so a shoulder meets bar and base without a kink: 0.25 gives 0.156, 0.5 gives
// 0.5.
float smoothstep (float t)
{
    t = std::clamp (t, 0.0f, 1.0f);
    return (3.0f - 2.0f * t) * t * t;
}
} // namespace

void blisterOutline (juce::Path& path, float x, float width, float top, float bottom, bool leftShoulder)
{
    const auto depth = bottom - top;

    if (leftShoulder)
    {
        path.lineTo (x + shoulderInset, top);
        for (int i = 1; i <= shoulderSteps; ++i)
        {
            const auto t = (float) i / (float) shoulderSteps;
            path.lineTo (x + shoulderInset + shoulderWidth * t, top + smoothstep (t) * depth);
        }
    }
    else
    {
        path.lineTo (x, bottom);
    }

    // With x 0 and width 200 the shoulder runs from 158 to 188, then 12 pixels are level. Two
    // shoulders need a width of at least 84, or the base runs backwards.
    const auto rightStart = x + width - (shoulderInset + shoulderWidth);
    path.lineTo (rightStart, bottom);
    for (int i = 1; i <= shoulderSteps; ++i)
    {
        const auto t = (float) i / (float) shoulderSteps;
        path.lineTo (rightStart + shoulderWidth * t, top + smoothstep (1.0f - t) * depth);
    }
    path.lineTo (x + width, top);
}

} // namespace quorvane::appkit::chrome

// The window's size rules: half to double the design size at 16:9, fitting into a display, and the
// drags of the window's edges and corners.
#include "editor/GlowstackEditor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace gstk::test
{
namespace
{

using Limits = GlowstackEditor::SizeLimits;
using Size = Limits::Size;
using Rect = juce::Rectangle<int>;

// Edges a drag moves.
enum Edges { none = 0, top = 1, left = 2, bottom = 4, right = 8 };

// Runs one resize through the window's constrainer and returns the corrected rectangle.
// checkBounds edits the by-value copy in place, so the caller's rectangle stays as it was. The
// previous bounds are passed empty and the limits span 4000 by 4000, which leaves the proposed
// bounds and the edge flags to decide the result.
Rect drag (Rect bounds, int edges, bool fullScreen = false)
{
    GlowstackEditor::SizeRules rules;
    rules.isFullScreen = [fullScreen] { return fullScreen; };
    rules.checkBounds (bounds, {}, { 0, 0, 4000, 4000 }, (edges & top) != 0, (edges & left) != 0, (edges & bottom) != 0,
                       (edges & right) != 0);
    return bounds;
}

TEST (SizeRules, ConstrainFitAndDragsLandWhereTheRulesSay)
{
    enum class Op { constrain, fitWithin, largestFit, drag, dragFullScreen };
    struct Case { Op op; Rect in; Size area; int edges; Rect expected; const char* what; };
    // The corner cases agree with the nearest point on the 16:9 diagonal. For 1000 by 700, (1000 ×
    // 16 + 700 × 9) / 337 = 66.17; times 9 that is 595.5, so the height is 596 and the width 1060.
    // Dragged from the top left, the right edge stays at 240 + 1060 = 1300 and the bottom at 204 +
    // 596 = 800.
    const Case cases[] {
        { Op::constrain, { 0, 0, 100, 100 }, {}, none, { 0, 0, 640, 360 }, "below half" },
        { Op::constrain, { 0, 0, 5000, 5000 }, {}, none, { 0, 0, 2560, 1440 }, "above double" },
        { Op::constrain, { 0, 0, 1000, 700 }, {}, none, { 0, 0, 1245, 700 }, "the height decides the width" },
        { Op::fitWithin, { 0, 0, 2560, 1440 }, { 1920, 1040 }, none, { 0, 0, 1849, 1040 }, "too tall" },
        { Op::fitWithin, { 0, 0, 1280, 720 }, { 1000, 2000 }, none, { 0, 0, 1000, 562 }, "too wide" },
        { Op::fitWithin, { 0, 0, 2560, 1440 }, { 600, 300 }, none, { 0, 0, 640, 360 }, "smaller than half" },
        { Op::fitWithin, { 0, 0, 1280, 720 }, { 1920, 1040 }, none, { 0, 0, 1280, 720 }, "fits already" },
        { Op::fitWithin, { 0, 0, 1300, 700 }, { 0, 0 }, none, { 0, 0, 1245, 700 }, "no display: only constrained" },
        { Op::largestFit, {}, { 1920, 1040 }, none, { 0, 0, 1849, 1040 }, "largest on 1920x1080" },
        { Op::largestFit, {}, { 2560, 1560 }, none, { 0, 0, 2560, 1440 }, "largest on 2560x1600" },
        { Op::drag, { 100, 50, 1000, 720 }, {}, right, { 100, 50, 1000, 562 }, "right edge: 562.5 rounds to even" },
        { Op::drag, { 100, 50, 1280, 500 }, {}, bottom, { 100, 50, 889, 500 }, "bottom edge" },
        { Op::drag, { 100, 50, 1000, 700 }, {}, bottom | right, { 100, 50, 1060, 596 }, "bottom-right corner" },
        { Op::drag, { 400, 50, 900, 720 }, {}, left, { 400, 50, 900, 506 }, "left edge" },
        { Op::drag, { 300, 100, 1000, 700 }, {}, top | left, { 240, 204, 1060, 596 }, "top-left corner keeps the bottom right" },
        { Op::drag, { 0, 0, 3000, 2000 }, {}, bottom | right, { 0, 0, 2560, 1440 }, "corner beyond double" },
        { Op::dragFullScreen, { 0, 0, 1918, 1198 }, {}, none, { 0, 0, 1918, 1198 }, "stand-alone full screen" },
    };
    for (const auto& c : cases)
    {
        Rect got;
        // The fitting and constraining rules know sizes only, so the position of the input is
        // dropped and their results are placed at the origin. Only the drags use the whole
        // rectangle.
        const Size in { c.in.getWidth(), c.in.getHeight() };
        switch (c.op)
        {
            case Op::constrain: { const auto s = Limits::constrain (in.width, in.height); got = { 0, 0, s.width, s.height }; break; }
            case Op::fitWithin: { const auto s = Limits::fitWithin (in, c.area); got = { 0, 0, s.width, s.height }; break; }
            case Op::largestFit: { const auto s = Limits::largestFit (c.area); got = { 0, 0, s.width, s.height }; break; }
            case Op::drag: got = drag (c.in, c.edges); break;
            // Full screen switches the rules off: 1918 by 1198 is not 16:9 and must still come
            // back unchanged.
            case Op::dragFullScreen: got = drag (c.in, c.edges, true); break;
        }
        EXPECT_EQ (got, c.expected) << c.what;
    }
}

// 16:9 within a pixel, from half to double.
::testing::AssertionResult inRules (int w, int h)
{
    // The width is measured against the height because it is the rounded-up side, which puts it
    // less than one pixel off. For 1000 by 562 the exact width is 999.1, a difference of 0.9.
    if (h < 360 || h > 1440 || w < 640 || w > 2560 || std::abs (w - h * 16.0 / 9.0) > 1.0)
        return ::testing::AssertionFailure() << w << "x" << h;
    return ::testing::AssertionSuccess();
}

TEST (SizeRules, EveryDragAndFitIsSixteenToNineAndInRange)
{
    // No edge, the four single edges and the four corners. Pairs of opposite edges are not tried.
    const int modes[] { none, right, left, bottom, top, bottom | right, top | left, bottom | left, top | right };
    // The uneven steps of 53 and 47 give 57 widths and 40 heights with varied rounding remainders,
    // from below half to above double the design size. That makes 2280 start sizes and 20520
    // drags.
    for (int w = 200; w <= 3200; w += 53)
        for (int h = 150; h <= 2000; h += 47)
        {
            for (int edges : modes)
            {
                const Rect start { 500, 400, w, h };
                const auto r = drag (start, edges);
                ASSERT_TRUE (inRules (r.getWidth(), r.getHeight())) << "edges " << edges;
                // A dragged left or top edge keeps the opposite edge; otherwise the corner stays.
                ASSERT_EQ ((edges & left) != 0 ? r.getRight() : r.getX(), (edges & left) != 0 ? start.getRight() : start.getX());
                ASSERT_EQ ((edges & top) != 0 ? r.getBottom() : r.getY(), (edges & top) != 0 ? start.getBottom() : start.getY());
            }

            // Fitting any size into a display at least half the design size stays inside it.
            const Size area { w, h };
            const auto fit = Limits::fitWithin ({ 2560, 1440 }, area);
            ASSERT_TRUE (inRules (fit.width, fit.height));
            // A smaller display cannot hold the minimum size. An area of 200 by 150 still yields
            // 640 by 360, so there only the ratio and the range are checked.
            const bool roomForHalf = w >= 640 && h >= 360;
            ASSERT_TRUE (! roomForHalf || (fit.width <= w && fit.height <= h)) << w << "x" << h << " gave " << fit.width << "x" << fit.height;
        }
}

} // namespace
} // namespace gstk::test

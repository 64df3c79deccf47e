/*
 * Draws a button from vector outlines laid out on a 24 x 24 grid with y pointing down. A glyph
 * number selects a stroked path, a filled path or both; the path that a glyph does not use comes
 * back empty and is skipped. paintButton lays down the box and the hover tint first, then fits the
 * grid into the button and draws both paths through the same transform. The paths are built anew
 * on each paint, so a changed glyph or colour shows at the next repaint.
 */
#include "appkit/IconButton.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace quorvane::appkit
{

namespace
{
using Points = std::initializer_list<juce::Point<float>>;

void addPolyline (juce::Path& path, Points points, bool closed = false)
{
    bool first = true;
    for (const auto& p : points)
    {
        if (first)
            path.startNewSubPath (p);
        else
            path.lineTo (p);
        first = false;
    }
    if (closed)
        path.closeSubPath();
}

// The arc and the arrow head share these values. The angles are radians clockwise from twelve
// o'clock, 60 to 345 degrees, which leaves a gap of 75 degrees at the upper right.
constexpr float arcRadius = 6.6f;
constexpr float arcStart = 1.0471976f;
constexpr float arcEnd = 6.0213857f;

// Uses the angle convention of addCentredArc, so angle 0 is the top point (12, 5.4). The arrow
// head would leave the end of the arc if the two differed.
juce::Point<float> onArc (float angle)
{
    return { 12.0f + arcRadius * std::sin (angle), 12.0f - arcRadius * std::cos (angle) };
}

void addTray (juce::Path& path)
{
    addPolyline (path, { { 5, 14 }, { 5, 21 }, { 19, 21 }, { 19, 14 } });
}

void addDisk (juce::Path& path)
{
    addPolyline (path, { { 4, 4 }, { 15, 4 }, { 20, 9 }, { 20, 20 }, { 4, 20 } }, true);
    addPolyline (path, { { 8, 4 }, { 8, 8.5f }, { 14, 8.5f }, { 14, 4 } });
}

// Both path functions go through this, so an unknown number gives matching strokes and fills. The
// button itself keeps the number it was given.
int knownGlyph (int glyph)
{
    return glyph < 0 || glyph > 9 ? 1 : glyph;
}

// Maps x to 24 - x: the flip moves the grid to -24..0 and the shift brings it back, so x = 5
// becomes 19.
juce::AffineTransform mirror()
{
    return juce::AffineTransform::scale (-1.0f, 1.0f).translated (24.0f, 0.0f);
}
} // namespace

IconButton::IconButton (int glyphToDraw)
    : juce::Button ("icon"), glyph (glyphToDraw)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

juce::Path IconButton::strokedPath (int glyphNumber)
{
    juce::Path path;
    switch (knownGlyph (glyphNumber))
    {
        case upload:
            addTray (path);
            addPolyline (path, { { 12, 16 }, { 12, 4 } });
            addPolyline (path, { { 8, 8 }, { 12, 4 }, { 16, 8 } });
            break;
        case download:
            addTray (path);
            addPolyline (path, { { 12, 4 }, { 12, 16 } });
            addPolyline (path, { { 8, 12 }, { 12, 16 }, { 16, 12 } });
            break;
        // Undo is redo mirrored. filledPath must use the same transform, or the head would come
        // off the arc.
        case undoArrow:
            path = strokedPath (redoArrow);
            path.applyTransform (mirror());
            break;
        case redoArrow:
            path.addCentredArc (12.0f, 12.0f, arcRadius, arcRadius, 0.0f, arcStart, arcEnd, true);
            break;
        case bin:
            addPolyline (path, { { 4, 7 }, { 20, 7 } });
            addPolyline (path, { { 9.5f, 7 }, { 9.5f, 4.5f }, { 14.5f, 4.5f }, { 14.5f, 7 } });
            addPolyline (path, { { 6.5f, 7 }, { 7.6f, 21 }, { 16.4f, 21 }, { 17.5f, 7 } });
            for (const float x : { 10.0f, 12.0f, 14.0f })
                addPolyline (path, { { x, 10 }, { x, 18 } });
            break;
        case save:
            addDisk (path);
            addPolyline (path, { { 7, 20 }, { 7, 13 }, { 17, 13 }, { 17, 20 } });
            break;
        case saveAs:
            addDisk (path);
            addPolyline (path, { { 12, 12.5f }, { 12, 18.5f } });
            addPolyline (path, { { 9, 15.5f }, { 15, 15.5f } });
            break;
        case fullScreen:
            addPolyline (path, { { 4, 8.5f }, { 4, 4 }, { 8.5f, 4 } });
            addPolyline (path, { { 4, 15.5f }, { 4, 20 }, { 8.5f, 20 } });
            addPolyline (path, { { 20, 8.5f }, { 20, 4 }, { 15.5f, 4 } });
            addPolyline (path, { { 20, 15.5f }, { 20, 20 }, { 15.5f, 20 } });
            break;
        case leaveFullScreen:
            addPolyline (path, { { 8.5f, 4 }, { 8.5f, 8.5f }, { 4, 8.5f } });
            addPolyline (path, { { 8.5f, 20 }, { 8.5f, 15.5f }, { 4, 15.5f } });
            addPolyline (path, { { 15.5f, 4 }, { 15.5f, 8.5f }, { 20, 8.5f } });
            addPolyline (path, { { 15.5f, 20 }, { 15.5f, 15.5f }, { 20, 15.5f } });
            break;
        default:
            break;
    }
    return path;
}

juce::Path IconButton::filledPath (int glyphNumber)
{
    juce::Path path;
    switch (knownGlyph (glyphNumber))
    {
        case undoArrow:
            path = filledPath (redoArrow);
            path.applyTransform (mirror());
            break;
        case redoArrow:
        {
            const auto end = onArc (arcEnd);
            // The derivative of onArc, a unit vector in the direction of travel. At 345 degrees it
            // is about (0.97, -0.26), to the right and slightly up.
            const juce::Point<float> along (std::cos (arcEnd), std::sin (arcEnd));
            const juce::Point<float> across (-std::sin (arcEnd), std::cos (arcEnd));
            // The tip lies 3.3 ahead of the arc's end and the base 2.7 behind it, 3.6 to either
            // side: a head 6 long and 7.2 wide.
            addPolyline (path, { end + along * 3.3f, end - along * 2.7f + across * 3.6f, end - along * 2.7f - across * 3.6f }, true);
            break;
        }
        case gear:
        {
            // Sixteen points 22.5 degrees apart alternate between the two radii, which gives eight
            // teeth.
            for (int k = 0; k < 16; ++k)
            {
                const auto r = k % 2 == 0 ? 10.5f : 8.0f;
                const auto angle = (float) k * juce::MathConstants<float>::twoPi / 16.0f;
                const juce::Point<float> p (12.0f + r * std::cos (angle), 12.0f + r * std::sin (angle));
                if (k == 0)
                    path.startNewSubPath (p);
                else
                    path.lineTo (p);
            }
            path.closeSubPath();
            path.addEllipse (8.3f, 8.3f, 7.4f, 7.4f);
            // With even-odd filling the inner circle, of radius 3.7 around the centre (12, 12),
            // becomes a hole; with non-zero winding it could be filled over.
            path.setUsingNonZeroWinding (false);
            break;
        }
        default:
            break;
    }
    return path;
}

void IconButton::paintButton (juce::Graphics& g, bool over, bool down)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto enabled = isEnabled();
    const juce::Colour hover (over ? 0x1effffffu : 0x14ffffffu);

    if (boxed)
    {
        // The half-pixel inset makes the one-pixel outline cover whole pixels instead of blurring
        // over two. The maxima keep the size from going negative on a tiny button.
        const juce::Rectangle<float> box (0.5f, 0.5f, std::max (w - 1.0f, 0.0f), std::max (h - 1.0f, 0.0f));
        g.setColour (boxColour);
        g.fillRoundedRectangle (box, 4.0f);
        if (over || down)
        {
            g.setColour (hover);
            g.fillRoundedRectangle (box, 4.0f);
        }
        g.setColour (colour.withAlpha (enabled ? 0.85f : 0.4f));
        g.drawRoundedRectangle (box, 4.0f, 1.0f);
    }
    else if (over || down)
    {
        g.setColour (hover);
        g.fillRoundedRectangle ({ 1.0f, 1.0f, std::max (w - 2.0f, 0.0f), std::max (h - 2.0f, 0.0f) }, 4.0f);
    }

    // An unboxed 40 x 40 button gets an inset of 8, so the area is 24 wide and the grid maps one
    // to one. Boxed, the inset is 11.2, which leaves room for the outline.
    const auto inset = std::min (w, h) * (boxed ? 0.28f : 0.2f);
    const juce::Rectangle<float> area (inset, inset, std::max (w - 2 * inset, 0.0f), std::max (h - 2 * inset, 0.0f));
    const auto toArea = juce::RectanglePlacement (juce::RectanglePlacement::centred)
                            .getTransformToFit ({ 0.0f, 0.0f, 24.0f, 24.0f }, area);

    // Scales the colour's own alpha, whereas the outline above replaces it. Disabled wins over
    // hover: an opaque colour gives 89 when disabled and 209 at rest.
    const auto factor = ! enabled ? 0.35f : (over ? 1.0f : 0.82f);
    const auto alpha = std::min (255, juce::roundToInt ((float) colour.getAlpha() * factor));
    // The cast picks the overload that takes 0 to 255; the float one expects 0 to 1.
    g.setColour (colour.withAlpha ((juce::uint8) alpha));

    if (g.getClipBounds().isEmpty() || area.isEmpty())
        return;

    // JUCE applies the transform to the points of the path and not to the pen, so lines stay 2
    // thick at any button size.
    if (const auto stroked = strokedPath (glyph); ! stroked.isEmpty())
        g.strokePath (stroked, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded), toArea);
    if (const auto filled = filledPath (glyph); ! filled.isEmpty())
        g.fillPath (filled, toArea);
}

} // namespace quorvane::appkit

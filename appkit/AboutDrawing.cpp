/*
 * Draws the small vector pictures of the about window and builds the addresses its links open.
 * Both pictures are laid out on a 40 x 40 grid and scaled by one unit length, so line widths and
 * gaps grow with the size. fillPawPrint() is five calls of fillGridEllipse() in the current
 * colour, which the caller has to set first. taggedUrl() runs the name through urlSlug(), and both
 * filter with keepOnly(), which lowers the case first so that capitals survive as small letters.
 */
#include "appkit/AboutDrawing.h"

#include <cmath>

namespace quorvane::appkit
{

namespace
{

juce::Rectangle<float> gridSquare (float x, float y, float halfSize) noexcept
{
    return { x - halfSize, y - halfSize, 2.0f * halfSize, 2.0f * halfSize };
}

juce::String keepOnly (const juce::String& text, const char* allowed)
{
    return text.toLowerCase().retainCharacters (allowed);
}

} // namespace

void drawRoundIcon (juce::Graphics& g, float x, float y, float size)
{
    const float u = size / 40.0f;
    // At size 80 a unit is 2 px, so grid point (16, 6) lands at (x - 8, y - 28).
    const auto at = [x, y, u] (float gx, float gy) { return juce::Point<float> (x + (gx - 20.0f) * u, y + (gy - 20.0f) * u); };

    g.setColour (juce::Colour (0xff0b0b11));
    g.fillEllipse (gridSquare (x, y, 20.0f * u));

    g.setColour (juce::Colour (0xff9778ff));
    g.drawEllipse (gridSquare (x, y, 18.5f * u), 2.0f * u);

    g.setColour (juce::Colour (0xffb9a6ff));
    g.drawEllipse (gridSquare (x, y, 12.0f * u), 1.6f * u);

    static constexpr float chevrons[4][6] {
        { 16, 6, 20, 10, 24, 6 },
        { 16, 34, 20, 30, 24, 34 },
        { 6, 16, 10, 20, 6, 24 },
        { 34, 16, 30, 20, 34, 24 },
    };
    const juce::PathStrokeType stroke (2.0f * u, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    for (const auto& c : chevrons)
    {
        if (g.getClipBounds().isEmpty())
            break;
        juce::Path chevron;
        chevron.startNewSubPath (at (c[0], c[1]));
        chevron.lineTo (at (c[2], c[3]));
        chevron.lineTo (at (c[4], c[5]));
        g.strokePath (chevron, stroke);
    }

    g.setColour (juce::Colour (0xffff8a3d));
    g.fillEllipse (gridSquare (x, y, 3.5f * u));
}

void fillGridEllipse (const GridPlacement& grid, float w, float h, float gx, float gy, float angle)
{
    juce::Path ellipse;
    // Built around the origin, so the transform below turns the ellipse about its own centre
    // before moving it to its grid point.
    ellipse.addEllipse (-w / 2.0f, -h / 2.0f, w, h);

    const float u = grid.unit, c = std::cos (angle), s = std::sin (angle);
    ellipse.applyTransform (juce::AffineTransform (u * c, -u * s, grid.centreX + (gx - 20.0f) * u,
                                                   u * s, u * c, grid.centreY + (gy - 20.0f) * u));
    if (! grid.g.getClipBounds().isEmpty())
        grid.g.fillPath (ellipse);
}

void fillPawPrint (juce::Graphics& g, juce::Rectangle<float> square)
{
    const GridPlacement grid { square.getHeight() / 40.0f, square.getCentreX(), square.getCentreY(), g };
    fillGridEllipse (grid, 19.0f, 14.0f, 20.0f, 26.0f, 0.0f);     // the pad
    fillGridEllipse (grid, 6.6f, 9.4f, 9.0f, 15.0f, -0.55f);      // the toes, leaning outwards
    fillGridEllipse (grid, 6.6f, 9.4f, 31.0f, 15.0f, 0.55f);
    fillGridEllipse (grid, 6.6f, 9.4f, 15.6f, 9.6f, -0.18f);
    fillGridEllipse (grid, 6.6f, 9.4f, 24.4f, 9.6f, 0.18f);
}

juce::String urlSlug (const juce::String& text)
{
    const auto kept = keepOnly (text, "abcdefghijklmnopqrstuvwxyz0123456789-");
    juce::String slug;
    for (const auto c : kept)
    {
        // Skips a hyphen at the start or after another one. "-Amp -- 2-" is filtered to "-amp--2-"
        // and leaves this loop as "amp-2-", so one trailing hyphen at most remains to be cut.
        if (c == '-' && (slug.isEmpty() || slug.getLastCharacter() == '-'))
            continue;
        slug += c;
    }
    if (slug.endsWithChar ('-'))
        slug = slug.dropLastCharacters (1);
    return slug;
}

juce::URL taggedUrl (const juce::String& name, const juce::String& base, const juce::String& format)
{
    auto url = juce::URL (base);
    if (const auto slug = urlSlug (name); slug.isNotEmpty())
        url = url.withParameter ("from", slug);
    url = url.withParameter ("platform", "linux");
    // Hyphens go as well here, unlike in the slug: "VST-3" gives "vst3".
    if (const auto f = keepOnly (format, "abcdefghijklmnopqrstuvwxyz0123456789"); f.isNotEmpty())
        url = url.withParameter ("format", f);
    return url;
}

} // namespace quorvane::appkit

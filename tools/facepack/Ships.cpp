/*
 * Paints a ship as a right-facing picture at the stem's own size and returns it as unpremultiplied
 * pixels. shipSprite and shipGlow follow one path: drawRight paints either the body or the lights,
 * a converter turns the image into Pixels, and mirrored flips the result for a stem that faces
 * left. The body is converted by fromImage, the lights by asLight, which derives alpha from
 * brightness. Both passes take their size and nozzles from the same stem, so glow and sprite line
 * up.
 */
#include "Ships.h"

#include <cmath>

namespace facepack
{

namespace
{

// Points are fractions of w and h, so one outline scales to any sprite size: at w = 200 the nose
// at 0.995 lies at x = 199. The stern is on the left. Types other than 0 and 1 get the liner, and
// only that branch reads the variant.
juce::Path hullPath (const ShipStem& stem, float w, float h)
{
    juce::Path p;
    if (stem.type == 0)
    {
        // Long dart with a swept tail.
        p.startNewSubPath (w * 0.04f, h * 0.30f);
        p.lineTo (w * 0.55f, h * 0.22f);
        p.quadraticTo (w * 0.92f, h * 0.30f, w * 0.995f, h * 0.52f);
        p.quadraticTo (w * 0.90f, h * 0.70f, w * 0.55f, h * 0.76f);
        p.lineTo (w * 0.20f, h * 0.96f);
        p.lineTo (w * 0.05f, h * 0.92f);
        p.lineTo (w * 0.04f, h * 0.70f);
        p.closeSubPath();
    }
    else if (stem.type == 1)
    {
        // Blunt freighter with a dorsal fin.
        p.startNewSubPath (w * 0.03f, h * 0.36f);
        p.lineTo (w * 0.16f, h * 0.04f);
        p.lineTo (w * 0.30f, h * 0.04f);
        p.lineTo (w * 0.36f, h * 0.30f);
        p.lineTo (w * 0.86f, h * 0.30f);
        p.quadraticTo (w * 0.995f, h * 0.36f, w * 0.995f, h * 0.60f);
        p.quadraticTo (w * 0.98f, h * 0.86f, w * 0.84f, h * 0.90f);
        p.lineTo (w * 0.03f, h * 0.86f);
        p.closeSubPath();
    }
    else
    {
        // Aluminium liner; the second variant carries an engine pod under the belly.
        p.addRoundedRectangle (w * 0.03f, h * 0.26f, w * 0.965f, h * 0.46f, h * 0.22f);
        if (stem.variant == 0)
        {
            p.startNewSubPath (w * 0.05f, h * 0.60f);
            p.lineTo (w * 0.40f, h * 0.66f);
            p.lineTo (w * 0.14f, h * 0.97f);
            p.lineTo (w * 0.06f, h * 0.97f);
            p.closeSubPath();
        }
        else
            p.addRoundedRectangle (w * 0.04f, h * 0.66f, w * 0.5f, h * 0.22f, h * 0.1f);
    }
    return p;
}

// The drawing uses right-facing coordinates, so the nozzles are computed from a copy of the stem
// turned to the right: "l" becomes "r", "pl" becomes "pr", and other directions stay as they are.
std::vector<Nozzle> rightNozzles (const ShipStem& stem)
{
    auto right = stem;
    right.facesRight = true;
    right.direction = stem.direction == "l" ? "r" : (stem.direction == "pl" ? "pr" : stem.direction);
    return nozzlesOf (right);
}

juce::Image drawRight (const ShipStem& stem, bool glow)
{
    const int w = stem.width, h = stem.height;
    juce::Image image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    const float fw = (float) w, fh = (float) h;
    const auto hull = hullPath (stem, fw, fh);
    const bool alu = stem.type == 2;
    const auto nozzles = rightNozzles (stem);

    if (! glow)
    {
        if (alu)
            g.setGradientFill (juce::ColourGradient (juce::Colour (0xffe4e8ee), 0, fh * 0.25f, juce::Colour (0xff70767f), 0, fh * 0.8f, false));
        else
            g.setGradientFill (juce::ColourGradient (juce::Colour (0xff4a4e56), 0, fh * 0.2f, juce::Colour (0xff0b0c0e), 0, fh * 0.85f, false));
        g.fillPath (hull);
        g.setColour (alu ? juce::Colour (0xff3c4048) : juce::Colour (0xff8a9099));
        g.strokePath (hull, juce::PathStrokeType (std::max (1.0f, fw / 260.0f)));
        // Panel line and a half-transparent canopy.
        g.setColour (juce::Colour (0x80000000));
        g.fillRect (fw * 0.10f, fh * 0.50f, fw * 0.80f, std::max (1.0f, fh / 60.0f));
        g.setColour (juce::Colour (0x9a8fd0ff));
        g.fillEllipse (fw * 0.66f, fh * 0.26f, fw * 0.18f, fh * 0.16f);
        // An engine bell at every nozzle, opening along its exhaust direction.
        for (const auto& n : nozzles)
        {
            // The exhaust direction is scaled to length 1, so it may have any length but zero. The
            // throat lies 2.2 radii back from the mouth: with radius 5 and direction (-1, 0) it is
            // 11 pixels to the right, and the bell narrows from 10 pixels wide to 5.5.
            const float len = (float) std::hypot (n.dirX, n.dirY);
            const float ux = (float) n.dirX / len, uy = (float) n.dirY / len;
            const float r = (float) n.radius;
            const juce::Point<float> mouth ((float) n.x + 0.5f, (float) n.y + 0.5f);
            const juce::Point<float> throat = mouth - juce::Point<float> (ux, uy) * (r * 2.2f);
            const juce::Point<float> normal (-uy, ux);
            juce::Path bell;
            bell.startNewSubPath (mouth + normal * r);
            bell.lineTo (throat + normal * (r * 0.55f));
            bell.lineTo (throat - normal * (r * 0.55f));
            bell.lineTo (mouth - normal * r);
            bell.closeSubPath();
            g.setGradientFill (juce::ColourGradient (juce::Colour (0xffa8adb5), throat.x, throat.y, juce::Colour (0xff3d4047), mouth.x, mouth.y, false));
            g.fillPath (bell);
            g.setColour (juce::Colour (0xff15161a));
            g.drawLine ({ mouth + normal * r, mouth - normal * r }, std::max (1.0f, r * 0.3f));
        }
    }
    else
    {
        // Lit windows along the hull, and the engines' heat reaching past the stern.
        g.setColour (juce::Colour (0xffffd27a));
        // A sprite 260 pixels wide gets 10 windows, starting at 0.28 to 0.73 of the width; a
        // narrow one still gets three.
        const int count = std::max (3, w / 26);
        for (int i = 0; i < count; ++i)
        {
            const float x = fw * (0.28f + 0.5f * (float) i / (float) count);
            g.fillRect (x, fh * 0.40f, std::max (1.0f, fw / 140.0f), std::max (1.0f, fh / 18.0f));
        }
        for (const auto& n : nozzles)
        {
            // The gradient reaches alpha 0 exactly at the edge of the filled circle, so the heat
            // fades out without a rim.
            const float r = (float) n.radius * 2.2f;
            const float cx = (float) n.x + 0.5f, cy = (float) n.y + 0.5f;
            g.setGradientFill (juce::ColourGradient (juce::Colour (0xffbcd6ff), cx, cy, juce::Colour (0x00204080), cx + r, cy, true));
            g.fillEllipse (cx - r, cy - r, 2 * r, 2 * r);
        }
    }
    return image;
}

Pixels mirrored (const Pixels& in)
{
    Pixels out (in.width, in.height);
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x)
            std::copy (in.at (in.width - 1 - x, y), in.at (in.width - 1 - x, y) + 4, out.at (x, y));
    return out;
}

// Glow files carry light as premultiplied colour (the sprite drawing adds it as sampled), so the
// alpha follows the brightest channel.
Pixels asLight (const juce::Image& image)
{
    Pixels out (image.getWidth(), image.getHeight());
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
        {
            const auto p = pixelAt (data, x, y);
            // The channels are already premultiplied, so the image's own alpha is dropped and the
            // peak takes its place. Red 100, green 50, blue 25 becomes 255, 127, 63 with alpha
            // 100; multiplying by that alpha gives back the original light to within rounding.
            const int peak = std::max ({ p.r, p.g, p.b });
            // Unlit pixels would divide by zero; skipping them leaves the zeros that Pixels starts
            // with.
            if (peak == 0)
                continue;
            out.set (x, y, p.r * 255 / peak, p.g * 255 / peak, p.b * 255 / peak, peak);
        }
    return out;
}

} // namespace

Pixels shipSprite (const ShipStem& stem)
{
    const auto right = fromImage (drawRight (stem, false));
    return stem.facesRight ? right : mirrored (right);
}

Pixels shipGlow (const ShipStem& stem)
{
    const auto right = asLight (drawRight (stem, true));
    return stem.facesRight ? right : mirrored (right);
}

} // namespace facepack

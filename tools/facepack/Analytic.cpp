/*
 * Computes images pixel by pixel from formulas instead of drawing shapes: light to be added over
 * the face, masks taken from rendered pictures, and the sky with its planet. The glow functions
 * turn each pixel of a row into canvas coordinates, measure its distance from the glowing part and
 * hand a falling intensity to setLight; the tube glows are then tapered at the edges. The mask
 * functions compare the alpha of pictures that must share one size. The planet functions use just
 * the row's size and measure from its own corner, so the three of them line up with one another.
 */
#include "Analytic.h"

#include "FaceLayouts.h"

#include <cmath>

namespace facepack
{

namespace
{

// Light to add, as an unpremultiplied colour (the reader unpremultiplies before adding). The faint
// fringe keeps a partial alpha that still carries every colour step through premultiplication.
void setLight (Pixels& out, int x, int y, float r, float g, float b)
{
    // Intensities may exceed 1, so the clamp is part of the look: the strongest channel stops at
    // 255 while the others go on rising, which makes hot centres paler.
    const int ri = std::clamp ((int) std::lround (r), 0, 255);
    const int gi = std::clamp ((int) std::lround (g), 0, 255);
    const int bi = std::clamp ((int) std::lround (b), 0, 255);
    const int peak = std::max ({ ri, gi, bi });
    // A pixel that rounds to black is not written at all and keeps what it held.
    if (peak == 0)
        return;
    out.set (x, y, ri, gi, bi, peak >= 24 ? 255 : 208);
}

// Glows fade out over the last pixels of their rectangle, so no edge of a row ever shows.
void taperEdges (Pixels& out)
{
    constexpr int band = 16;
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
        {
            // Distance in pixels to the nearest border, 0 on the border itself. The square law
            // below gives a factor of 0 there, 0.25 at 8 px and 1 from 16 px inwards.
            const int edge = std::min ({ x, y, out.width - 1 - x, out.height - 1 - y });
            if (edge >= band)
                continue;
            auto* p = out.at (x, y);
            const float f = (float) (edge * edge) / (float) (band * band);
            // Stored pixels hold blue first, then green and red, while set takes red first.
            const int b = (int) std::lround (p[0] * f), g = (int) std::lround (p[1] * f), r = (int) std::lround (p[2] * f);
            // The alpha is chosen again after scaling, by the same rule as in setLight: a peak of
            // 40 at 8 px from the border becomes 10 and moves from alpha 255 to 208.
            const int peak = std::max ({ r, g, b });
            if (peak == 0)
                out.set (x, y, 0, 0, 0, 0);
            else
                out.set (x, y, r, g, b, peak >= 24 ? 255 : 208);
        }
}

// Distance from a point to a box, 0 anywhere inside it. For a box from 0 to 10 both ways, the
// point 13, 14 is 3 and 4 away and gives 5. The glows use it to stay even over the plates and fall
// off around them.
float boxDistance (float x, float y, float x0, float y0, float x1, float y1)
{
    const float dx = std::max ({ x0 - x, 0.0f, x - x1 });
    const float dy = std::max ({ y0 - y, 0.0f, y - y1 });
    return std::sqrt (dx * dx + dy * dy);
}

struct PlateBox
{
    float x0, y0, x1, y1;
};

// Gives the plates' rectangle in canvas pixels for a tube at rest (lift -1), with the proportions
// drawTube uses in AmpScene.cpp. The glows thus belong to a seated tube and do not follow a rising
// one.
PlateBox plateOf (const FaceKey& face, int side)
{
    const auto& tube = tubeTypes[(size_t) face.tube];
    const float cx = (float) tubeCentre (face, side);
    const float top = (float) tubeTop (face, -1);
    const float glassBottom = top + (float) (tube.height - tube.baseHeight);
    const float w = (float) tube.glassWidth;
    return { cx - w * 0.26f, top + (glassBottom - top) * 0.3f, cx + w * 0.26f, glassBottom - 14 };
}

// The SplitMix64 generator: each call moves `state` on, so the same seed always gives the same
// sequence.
std::uint64_t splitMix (std::uint64_t& state)
{
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Scales the top 53 bits to the range 0 to 1. Rounding to float can reach 1 itself, so callers
// must cope with that end value.
float unit (std::uint64_t& state) { return (float) (splitMix (state) >> 11) * (1.0f / 9007199254740992.0f); }

} // namespace

Pixels heatGlow (const FaceKey& face, int level, int side, const Box& row)
{
    Pixels out (row.w, row.h);
    const auto plate = plateOf (face, side);
    const float cx = (plate.x0 + plate.x1) / 2;
    for (int y = 0; y < row.h; ++y)
        for (int x = 0; x < row.w; ++x)
        {
            // The half pixel samples at the pixel's centre, which keeps a glow symmetric around
            // its tube.
            const float px = (float) (row.x + x) + 0.5f, py = (float) (row.y + y) + 0.5f;
            if (level == 0)
            {
                // Glimmer: the filament alone, a thin red line in the middle of the plates.
                const float d = boxDistance (px, py, cx - 3, plate.y0 + 10, cx + 3, plate.y1 - 10);
                const float i = std::exp (-(d * d) / 60.0f);
                setLight (out, x, y, 230 * i, 50 * i, 12 * i);
            }
            else
            {
                // The cathode glows through the gaps of the plates; around it a soft haze.
                const bool full = level == 2;
                // Level 2 is the full glow, and any other level except 0 gives the dimmer one. The
                // core falls off quickly and the haze slowly, both from the same distance.
                const float d = boxDistance (px, py, cx - 4, plate.y0 - 6, cx + 4, plate.y1 + 4);
                const float core = std::exp (-(d * d) / (full ? 420.0f : 200.0f));
                const float haze = std::exp (-(d * d) / (full ? 3200.0f : 1400.0f));
                // At the centre the full level reaches 1.2: red is capped at 255 while green comes
                // to 154 and blue to 53. The dimmer level reaches 0.75 and stays below the cap.
                float i = (full ? 0.9f : 0.6f) * core + (full ? 0.3f : 0.15f) * haze;
                if (full && py > (float) socketY)
                {
                    // Warm light on the deck and the top of the panel below the tube.
                    const float along = std::exp (-std::pow ((px - cx) / 70.0f, 2.0f));
                    // The deck light has full strength down to y 862 and ends at y 1104. Halfway,
                    // at y 983, the factor is 0.5 and its square leaves a quarter.
                    const float down = std::clamp ((1104.0f - py) / 242.0f, 0.0f, 1.0f);
                    i += 0.14f * along * down * down;
                }
                setLight (out, x, y, 255 * i, 128 * i, 44 * i);
            }
        }
    taperEdges (out);
    return out;
}

Pixels blueGlow (const FaceKey& face, int side, const Box& row)
{
    Pixels out (row.w, row.h);
    const auto plate = plateOf (face, side);
    for (int y = 0; y < row.h; ++y)
        for (int x = 0; x < row.w; ++x)
        {
            const float px = (float) (row.x + x) + 0.5f, py = (float) (row.y + y) + 0.5f;
            // The box is 6 px wider than the plates on each side and 20 px taller at the top, so
            // the blue shows in the glass around them. At 0.3 strength it stays well below the
            // heat glow.
            const float d = boxDistance (px, py, plate.x0 - 6, plate.y0 - 20, plate.x1 + 6, plate.y1);
            const float i = 0.3f * std::exp (-(d * d) / 260.0f);
            setLight (out, x, y, 70 * i, 110 * i, 255 * i);
        }
    taperEdges (out);
    return out;
}

Pixels transformerGlow (Part part, int size, const Box& row)
{
    Pixels out (row.w, row.h);
    const auto body = transformerBody (part, size);
    // The side that faces the tube bay: the supply's right edge or the output transformer's left
    // one.
    const float edge = part == Part::supply ? (float) body.right() : (float) body.x;
    const float bell = (float) body.w * 0.2f;
    for (int y = 0; y < row.h; ++y)
        for (int x = 0; x < row.w; ++x)
        {
            const float px = (float) (row.x + x) + 0.5f, py = (float) (row.y + y) + 0.5f;
            // Light stops at the body's edge, so none falls on the background. This cut takes the
            // place of the taper used by the tube glows.
            if (px < (float) body.x || px >= (float) body.right() || py < (float) body.y || py >= (float) body.bottom())
                continue;
            const float d = std::abs (px - edge);
            // Strongest at the height of the tubes' plates, fading up and down the bell.
            const float vertical = std::exp (-std::pow ((py - ((float) body.y + (float) body.h * 0.62f)) / ((float) body.h * 0.3f), 2.0f));
            // Across the body the light falls to about 14 percent at one bell's width from the lit
            // edge.
            const float i = 0.32f * std::exp (-(d * d) / (bell * bell * 0.5f)) * vertical;
            setLight (out, x, y, 255 * i, 120 * i, 40 * i);
        }
    return out;
}

Pixels pilotGlow (const Box& row)
{
    Pixels out (row.w, row.h);
    const float cx = 2230, cy = 1300;
    for (int y = 0; y < row.h; ++y)
        for (int x = 0; x < row.w; ++x)
        {
            const float px = (float) (row.x + x) + 0.5f, py = (float) (row.y + y) + 0.5f;
            const float d = std::hypot (px - cx, py - cy);
            if (d > 260)
                continue;
            // Inside the jewel's 26 px radius a strong term is added, giving 2.5 at the centre,
            // where red is capped at 255, green is 175 and blue 100. Just past the radius the sum
            // drops from about 1.75 to 0.4, which marks the jewel's edge against the halo.
            float i = d < 26 ? 2.0f - d / 40.0f : 0.0f;
            i += 0.5f * std::exp (-(d * d) / 3000.0f);
            setLight (out, x, y, 255 * i, 70 * i, 40 * i);
        }
    return out;
}

// Moves the picture's alpha into the red channel of an opaque image: an alpha of 128 becomes red
// 128, with green and blue 0.
Pixels copyMask (const juce::Image& picture)
{
    Pixels out (picture.getWidth(), picture.getHeight());
    const juce::Image::BitmapData data (picture, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            out.set (x, y, pixelAt (data, x, y).a, 0, 0, 255);
    return out;
}

// Finds the alpha that, painted over `base`, gives the alpha of `target`. `base` is read at the
// target's coordinates and must be at least as large, and `solid` counts from the picture's
// corner. Painting over cannot lower an alpha, so pixels where the target has less are left
// unwritten.
Pixels overMask (const juce::Image& target, const juce::Image& base, const Box& solid)
{
    Pixels out (target.getWidth(), target.getHeight());
    const juce::Image::BitmapData t (target, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData b (base, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
        {
            const int want = pixelAt (t, x, y).a, have = pixelAt (b, x, y).a;
            int a = 0;
            const bool inSolid = x >= solid.x && x < solid.right() && y >= solid.y && y < solid.bottom();
            if (want == 255 && (inSolid || have < 255))
                a = 255; // over with an opaque source gives 255 whatever lies below
            else if (want > have)
                a = std::clamp ((int) std::lround (255.0 * (want - have) / (255 - have)), 0, 255);
            if (a > 0)
                out.set (x, y, 255, 0, 0, a);
        }
    return out;
}

// This is a selection and not a subtraction: a pixel that differs in any channel is copied whole
// from `with`, and equal ones stay transparent. Laid over `without`, opaque copied pixels restore
// the `with` picture.
juce::Image difference (const juce::Image& with, const juce::Image& without)
{
    juce::Image out (juce::Image::ARGB, with.getWidth(), with.getHeight(), true, juce::SoftwareImageType());
    const juce::Image::BitmapData a (with, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData b (without, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData o (out, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < out.getHeight(); ++y)
        for (int x = 0; x < out.getWidth(); ++x)
        {
            const auto p = pixelAt (a, x, y);
            if (p != pixelAt (b, x, y))
                reinterpret_cast<juce::PixelARGB*> (o.getPixelPointer (x, y))->setARGB ((juce::uint8) p.a, (juce::uint8) p.r, (juce::uint8) p.g, (juce::uint8) p.b);
        }
    return out;
}

Pixels skyImage()
{
    Pixels out (canvasWidth, canvasHeight);
    struct Stop
    {
        float y, r, g, b;
    };
    const Stop stops[] { { 0, 4, 7, 22 }, { 600, 12, 22, 58 }, { 1000, 34, 44, 92 }, { 1200, 88, 62, 104 }, { 1440, 30, 22, 44 } };
    std::vector<float> rows ((size_t) canvasHeight * 3);
    for (int y = 0; y < canvasHeight; ++y)
    {
        size_t i = 0;
        // Finds the pair of stops around y. The bound keeps i at 3 or less, so stops[i + 1] exists
        // even on the last row. At y 300 the result lies halfway between the first two stops: 8,
        // 14.5, 40.
        while (i + 2 < std::size (stops) && (float) y > stops[i + 1].y)
            ++i;
        const float t = std::clamp (((float) y - stops[i].y) / (stops[i + 1].y - stops[i].y), 0.0f, 1.0f);
        rows[(size_t) y * 3] = stops[i].r + (stops[i + 1].r - stops[i].r) * t;
        rows[(size_t) y * 3 + 1] = stops[i].g + (stops[i + 1].g - stops[i].g) * t;
        rows[(size_t) y * 3 + 2] = stops[i].b + (stops[i + 1].b - stops[i].b) * t;
    }
    // Sky, band and stars are summed as floats and rounded once at the end, so faint light is not
    // lost to rounding at each step.
    std::vector<float> light ((size_t) canvasWidth * (size_t) canvasHeight * 3, 0.0f);
    for (int y = 0; y < canvasHeight; ++y)
        for (int x = 0; x < canvasWidth; ++x)
        {
            // A faint band of distant stars across the sky.
            const float band = std::exp (-std::pow (((float) y - 180.0f - (float) x * 0.16f) / 140.0f, 2.0f)) * 14.0f;
            auto* l = &light[((size_t) y * canvasWidth + (size_t) x) * 3];
            l[0] = rows[(size_t) y * 3] + band * 0.8f;
            l[1] = rows[(size_t) y * 3 + 1] + band * 0.8f;
            l[2] = rows[(size_t) y * 3 + 2] + band;
        }
    // The fixed seed gives the same stars on every run. The order of the draws matters: one more
    // or one fewer call to unit would move all the stars after it.
    std::uint64_t seed = 0x5eed51c0ull;
    for (int n = 0; n < 700; ++n)
    {
        const float sx = unit (seed) * canvasWidth, sy = unit (seed) * 1180.0f;
        // The product of two random numbers is mostly small, so small stars outnumber large ones;
        // sizes run from 0.6 to 2.2.
        const float size = 0.6f + 1.6f * unit (seed) * unit (seed);
        const float bright = 90.0f + 165.0f * unit (seed);
        const float tint = unit (seed);
        for (int y = (int) (sy - 4); y <= (int) (sy + 4); ++y)
            for (int x = (int) (sx - 4); x <= (int) (sx + 4); ++x)
            {
                // A star near the border keeps the part that lies inside the canvas.
                if (x < 0 || y < 0 || x >= canvasWidth || y >= canvasHeight)
                    continue;
                const float d = std::hypot ((float) x + 0.5f - sx, (float) y + 0.5f - sy);
                const float i = bright * std::exp (-(d * d) / (size * size));
                auto* l = &light[((size_t) y * canvasWidth + (size_t) x) * 3];
                l[0] += i * (tint > 0.7f ? 1.0f : 0.85f);
                l[1] += i * 0.9f;
                l[2] += i * (tint < 0.3f ? 0.8f : 1.0f);
            }
    }
    for (int y = 0; y < canvasHeight; ++y)
        for (int x = 0; x < canvasWidth; ++x)
        {
            const auto* l = &light[((size_t) y * canvasWidth + (size_t) x) * 3];
            // Every contribution is zero or more, so just the upper limit needs a check.
            out.set (x, y, std::min (255, (int) std::lround (l[0])), std::min (255, (int) std::lround (l[1])),
                     std::min (255, (int) std::lround (l[2])), 255);
        }
    return out;
}

namespace
{

constexpr float planetX = 380, planetY = 300, planetRadius = 214;

float planetCoverage (float x, float y)
{
    const float d = std::hypot (x - planetX, y - planetY);
    // The edge is blended over 3 px: full cover at 212.5 px from the centre, half at 214 and none
    // from 215.5 outwards.
    return std::clamp ((planetRadius - d) / 3.0f + 0.5f, 0.0f, 1.0f);
}

} // namespace

Pixels planetCover (const Box& row)
{
    Pixels out (row.w, row.h);
    for (int y = 0; y < row.h; ++y)
        for (int x = 0; x < row.w; ++x)
        {
            const int c = (int) std::lround (255.0f * planetCoverage ((float) x + 0.5f, (float) y + 0.5f));
            out.set (x, y, c, 0, 0, 255);
        }
    return out;
}

// Fills the whole row with opaque bands and does not cut out the disc; the disc's shape is in
// planetCover.
Pixels planetSurface (const Box& row)
{
    Pixels out (row.w, row.h);
    for (int y = 0; y < row.h; ++y)
        for (int x = 0; x < row.w; ++x)
        {
            const float px = (float) x + 0.5f, py = (float) y + 0.5f;
            const float v = (py - planetY) / planetRadius;
            const float u = (px - planetX) / planetRadius;
            // Tilted bands of a gas giant, shaded towards the night side at the lower left.
            const float band = std::sin ((v + u * 0.18f) * 11.0f) * 0.5f + 0.5f;
            const float fine = std::sin ((v + u * 0.18f) * 31.0f + 1.3f) * 0.5f + 0.5f;
            // The light comes from the upper right. The shade is about 0.64 at the centre, reaches
            // 1 near the upper right edge and falls to about 0.14 near the lower left one, with a
            // floor of 0.12.
            const float shade = std::clamp (0.35f + 0.65f * (0.6f * u - 0.5f * v + 0.45f), 0.12f, 1.0f);
            const float r = (150 + 70 * band + 20 * fine) * shade;
            const float g = (105 + 50 * band + 12 * fine) * shade;
            const float b = (80 + 30 * band) * shade;
            out.set (x, y, std::clamp ((int) r, 0, 255), std::clamp ((int) g, 0, 255), std::clamp ((int) b, 0, 255), 255);
        }
    return out;
}

Pixels planetLight (const Box& row)
{
    Pixels out (row.w, row.h);
    for (int y = 0; y < row.h; ++y)
        for (int x = 0; x < row.w; ++x)
        {
            const float px = (float) x + 0.5f, py = (float) y + 0.5f;
            const float d = std::hypot (px - planetX, py - planetY);
            // Sun-lit rim on the upper right, and a thin haze around the limb.
            const float dirLight = std::max (0.0f, ((px - planetX) * 0.7f - (py - planetY) * 0.7f) / planetRadius);
            // The rim is brightest 6 px inside the planet's edge, while the wider haze is centred
            // on the edge and also reaches outwards.
            const float rim = std::exp (-std::pow ((d - planetRadius + 6.0f) / 9.0f, 2.0f)) * dirLight;
            const float haze = std::exp (-std::pow ((d - planetRadius) / 26.0f, 2.0f)) * 0.35f * dirLight;
            const float i = std::min (1.0f, rim + haze);
            out.set (x, y, (int) std::lround (255 * i), (int) std::lround (230 * i), (int) std::lround (200 * i), 255);
        }
    return out;
}

} // namespace facepack

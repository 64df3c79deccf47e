/*
 * Paints the amp face with JUCE in canvas coordinates, so each helper places its shapes absolutely
 * and the render functions shift the origin to bring the wanted region to the image's corner.
 * renderScene works from back to front: chassis, resting transformers or their pits, sockets,
 * tubes, then rising transformers, lever plates and the front panel, with each step covering the
 * edges of the one before. The state that passes between helpers is the Graphics object's current
 * fill, so a helper that sets no colour draws in whatever its caller set last. Several outlines
 * and proportions are used twice, for painting and for clipping or glow, and must change together.
 */
#include "AmpScene.h"

#include "FaceLayouts.h"

#include <cmath>

namespace facepack
{

namespace
{

using juce::Colour;
using juce::ColourGradient;

const Colour towerTopColour (0xff434a55), towerBottomColour (0xff262a31);
const Colour deckLight (0xffc9cdd3), deckDark (0xff80858d);
const Colour panelColour (0xff16171a), printColour (0xffeadcb4);
const Colour chromeLight (0xfff2f4f7), chromeDark (0xff6f747c);

// Angles on the face count clockwise from straight up: callers take sin for x and minus cos for y,
// so 0 points up and 90 points right.
float radians (float degrees) { return degrees * juce::MathConstants<float>::pi / 180.0f; }

juce::Rectangle<float> toRect (const Box& b) { return { (float) b.x, (float) b.y, (float) b.w, (float) b.h }; }

// The numbers are indices into tubeTypes. A match gives the panel a 4 px bottom corner instead of
// 30 px.
bool squareCorners (const FaceKey& face) { return face.tube == 1 || face.tube == 2; }

// The rear towers. The single-ended chassis carries its output transformer's can in a tower with a
// square outer corner (the tube bay side stays alike, as the shared empty-socket picture shows it).
juce::Path towerPath (const FaceKey& face)
{
    // The extra 20 px of height put nearly all of the rounded bottom corners below deckTop, where
    // the deck painted later hides them.
    juce::Path towers;
    const float height = (float) (deckTop - towerTop + 20);
    towers.addRoundedRectangle ((float) chassisLeft, (float) towerTop, (float) (leftTowerRight - chassisLeft), height, 22.0f);
    // The four flags are top left, top right, bottom left and bottom right, so a single-ended face
    // squares just the top right corner.
    towers.addRoundedRectangle ((float) rightTowerLeft, (float) towerTop, (float) (chassisRight - rightTowerLeft), height, 22.0f,
                                22.0f, true, ! face.singleEnded, true, true);
    return towers;
}

// Both ends of the gradient lie at x 0, which makes the ramp purely vertical. Above y0 and below
// y1 the end colours carry on unchanged, so a path may reach past the ramp.
void fillGradient (juce::Graphics& g, const juce::Path& path, Colour top, Colour bottom, float y0, float y1)
{
    g.setGradientFill (ColourGradient (top, 0, y0, bottom, 0, y1, false));
    g.fillPath (path);
}

// The vertical form runs from light at the top to dark at the bottom. The other form runs across
// the shape, with a bright band at 30 percent and a weaker one at 80 percent, which makes a flat
// rectangle read as a rounded metal bell.
void drawChrome (juce::Graphics& g, juce::Rectangle<float> r, float corner, bool vertical = true)
{
    if (vertical)
        g.setGradientFill (ColourGradient (chromeLight, r.getX(), r.getY(), chromeDark, r.getX(), r.getBottom(), false));
    else
    {
        ColourGradient gradient (Colour (0xff5d6269), r.getX(), 0, Colour (0xff4a4e55), r.getRight(), 0, false);
        gradient.addColour (0.3, chromeLight);
        gradient.addColour (0.55, Colour (0xffa9aeb6));
        gradient.addColour (0.8, Colour (0xffd7dbe0));
        g.setGradientFill (gradient);
    }
    g.fillRoundedRectangle (r, corner);
}

// Rear towers, bay wall and deck: everything behind the transformers and tubes.
void drawChassisBack (juce::Graphics& g, const FaceKey& face)
{
    const auto towers = towerPath (face);
    fillGradient (g, towers, towerTopColour, towerBottomColour, (float) towerTop, (float) deckTop);

    // Louvres in the towers, for a sense of scale.
    g.setColour (Colour (0xff1b1e23));
    // Nine slots at a pitch of 34 px: the first starts 40 px below the tower top and the last 312
    // px below it. The x positions are fixed numbers, so they do not follow if the tower edges in
    // the layout move.
    for (int i = 0; i < 9; ++i)
    {
        const float y = (float) (towerTop + 40 + i * 34);
        g.fillRoundedRectangle (300.0f, y, 120.0f, 10.0f, 5.0f);
        g.fillRoundedRectangle (2140.0f, y, 120.0f, 10.0f, 5.0f);
    }
    g.setColour (Colour (0x30ffffff));
    g.drawRoundedRectangle ((float) chassisLeft + 2, (float) towerTop + 2, (float) (leftTowerRight - chassisLeft) - 4, 400.0f, 20.0f, 3.0f);
    // This highlight has four round corners and would not follow the square outer corner of the
    // single-ended tower, so it is left out there.
    if (! face.singleEnded)
        g.drawRoundedRectangle ((float) rightTowerLeft + 2, (float) towerTop + 2, (float) (chassisRight - rightTowerLeft) - 4, 400.0f, 20.0f, 3.0f);

    juce::Path bay;
    // The wall reaches 10 px into each tower and 20 px below the deck line. The overlap keeps soft
    // edges from leaving a seam, and the deck drawn next covers the lower part. chassisOutline
    // repeats this rectangle.
    bay.addRectangle ((float) leftTowerRight - 10, (float) bayTop, (float) (rightTowerLeft - leftTowerRight + 20), (float) (deckTop - bayTop + 20));
    fillGradient (g, bay, Colour (0xff30343b), towerBottomColour, (float) bayTop, (float) deckTop);
    g.setColour (Colour (0x40ffffff));
    g.fillRect ((float) leftTowerRight, (float) bayTop, (float) (rightTowerLeft - leftTowerRight), 3.0f);

    juce::Path deck;
    deck.addRectangle ((float) chassisLeft, (float) deckTop, (float) (chassisRight - chassisLeft), (float) (panelTop - deckTop));
    fillGradient (g, deck, deckLight, deckDark, (float) deckTop, (float) panelTop);
    g.setColour (Colour (0xff5c6168));
    g.fillRect ((float) chassisLeft, (float) deckTop, (float) (chassisRight - chassisLeft), 3.0f);
}

// The front panel: the octal power tubes' chassis has round bottom corners, the EL34/EL84 one
// square corners.
juce::Path panelOutline (const FaceKey& face)
{
    // The shape starts 20 px above panelTop so that it overlaps the deck when chassisOutline joins
    // the two. drawPanel clips that strip away before filling, or it would paint over the deck's
    // front edge.
    juce::Path p;
    const float corner = squareCorners (face) ? 4.0f : 30.0f;
    p.addRoundedRectangle ((float) chassisLeft, (float) panelTop - 20, (float) (chassisRight - chassisLeft),
                           (float) (chassisBottom - panelTop + 20), corner, corner, false, false, true, true);
    return p;
}

// Eleven ticks cover 270 degrees in steps of 27, from -135 at i = 0 through straight up at i = 5
// to 135 at i = 10. Ticks 0, 5 and 10 start 4 px nearer the centre and are thicker.
void drawScale (juce::Graphics& g, juce::Point<float> centre, float inner, float outer)
{
    g.setColour (printColour);
    for (int i = 0; i <= 10; ++i)
    {
        const float a = radians (-135.0f + 27.0f * (float) i);
        const float r0 = (i % 5 == 0) ? inner - 4 : inner;
        juce::Line<float> tick (centre.x + std::sin (a) * r0, centre.y - std::cos (a) * r0,
                                centre.x + std::sin (a) * outer, centre.y - std::cos (a) * outer);
        g.drawLine (tick, i % 5 == 0 ? 4.0f : 2.5f);
    }
}

// A near-black disc 4 px larger than the knob all round, so a dark ring stays visible once a cap
// of the given radius lies on it. It leaves its own colour set, so the caller must choose a colour
// again before printing.
void drawKnobSeat (juce::Graphics& g, juce::Point<float> centre, float radius)
{
    g.setColour (Colour (0xff0a0a0b));
    g.fillEllipse (centre.x - radius - 4, centre.y - radius - 4, 2 * radius + 8, 2 * radius + 8);
}

// Draws in the current colour, which the caller has to set first. The outline's corner radius is
// half its width, giving round ends, and the small block inside stands for the plates.
void drawTubeGlyph (juce::Graphics& g, float cx, float top, float w, float h)
{
    juce::Path glyph;
    glyph.addRoundedRectangle (cx - w / 2, top, w, h, w / 2);
    g.strokePath (glyph, juce::PathStrokeType (2.5f));
    g.fillRect (cx - w / 4, top + h * 0.4f, w / 2, h * 0.35f);
}

// Also uses the caller's colour. Each grid is a row of four dashes, the first 0.15 r above the
// centre and the next ones 0.22 r apart: with r = 40 and three grids the rows start at -6, 2.8 and
// 11.6 px from the centre.
void drawValveIcon (juce::Graphics& g, juce::Point<float> c, float r, int grids)
{
    g.drawEllipse (c.x - r, c.y - r, 2 * r, 2 * r, 3.0f);
    g.fillRect (c.x - r * 0.55f, c.y - r * 0.55f, r * 1.1f, 3.0f); // plate
    for (int i = 0; i < grids; ++i)
    {
        const float y = c.y - r * 0.15f + (float) i * r * 0.22f;
        for (int d = 0; d < 4; ++d)
            g.fillRect (c.x - r * 0.55f + (float) d * r * 0.3f, y, r * 0.16f, 3.0f);
    }
    g.fillRect (c.x - r * 0.4f, c.y + r * 0.6f, r * 0.8f, 3.0f); // cathode
}

void drawPanel (juce::Graphics& g, const SceneState& s, const Labels& labels)
{
    g.setColour (panelColour);
    {
        // The saved state limits the clip to this block. Without it the clip would stay in force
        // for everything drawn on the panel afterwards.
        juce::Graphics::ScopedSaveState save (g);
        g.reduceClipRegion ((int) chassisLeft, panelTop, chassisRight - chassisLeft, chassisBottom - panelTop);
        g.fillPath (panelOutline (s.face));
    }
    g.setGradientFill (ColourGradient (chromeLight, 0, (float) panelTop, chromeDark, 0, (float) panelTop + 14, false));
    g.fillRect ((float) chassisLeft, (float) panelTop, (float) (chassisRight - chassisLeft), 14.0f);

    g.setColour (printColour);
    labels.draw (g, "GLOWSTACK", 452, 1120, 32, 0, 330);
    g.setColour (printColour.withAlpha (0.7f));
    labels.draw (g, "KESTRUNE", 452, 1176, 16);
    g.fillRect (310.0f, 1148.0f, 284.0f, 2.0f);

    // Tube dial with its four printed names.
    const juce::Point<float> dial (tubeDial.cx, tubeDial.cy);
    g.setColour (printColour);
    for (size_t i = 0; i < 4; ++i)
    {
        // The tick sits at the detent angle, while the name has its own centre angle and radius
        // and is turned by that same angle, so it follows the curve of the dial.
        const float a = radians ((float) tubeDetentAngles[i]);
        g.drawLine ({ dial.x + std::sin (a) * 92, dial.y - std::cos (a) * 92, dial.x + std::sin (a) * 112, dial.y - std::cos (a) * 112 }, 4.0f);
        const auto& label = tubeLabels[i];
        const float la = radians ((float) label.centre);
        labels.draw (g, tubeTypes[i].name, dial.x + std::sin (la) * (float) label.radius, dial.y - std::cos (la) * (float) label.radius, 22, la, 66);
    }
    labels.draw (g, "TUBE", dial.x, 1300, 18);
    drawKnobSeat (g, { 748, 1134 }, 78);
    // The pointer angle comes from the same table as the ticks, so the knob points exactly at a
    // tick. The tube index must be valid for both tubeDetentAngles and tubeTypes.
    drawKnobCap (g, { 748, 1134 }, 78, (float) tubeDetentAngles[(size_t) s.face.tube]);

    // Class and mode toggles with their icons.
    g.setColour (printColour);
    // The icons above the toggles show two tubes and a valve with three grids, those below one
    // tube and a valve with one grid. The toggles therefore point up for a face that is not
    // single-ended and for a state that is not triode.
    drawTubeGlyph (g, 986, 1000, 22, 64);
    drawTubeGlyph (g, 1016, 1000, 22, 64);
    drawTubeGlyph (g, 1003, 1244, 22, 64);
    drawValveIcon (g, { 1153, 1037 }, 40, 3);
    drawValveIcon (g, { 1150, 1278 }, 36, 1);
    labels.draw (g, "CLASS", 1000, 1330, 14);
    labels.draw (g, "MODE", 1152, 1330, 14);
    drawToggle (g, { 1000, 1156 }, 1.0f, ! s.face.singleEnded);
    drawToggle (g, { 1152, 1156 }, 1.0f, ! s.triode);

    // Knob scales and names.
    struct Knob
    {
        const char* name;
        Box row;
    };
    // Each box gives a knob's centre and size. TIGHT at 1278, 1060 with 158 by 158 has its centre
    // at 1357, 1139 and a radius of 158 * 0.39, about 61.6, so its name is placed near y 1243.
    const Knob knobs[] { { "TIGHT", { 1278, 1060, 158, 158 } }, { "DEPTH", { 1490, 1060, 160, 158 } },
                         { "PRESENCE", { 1704, 1060, 162, 158 } }, { "VOLUME", { 1940, 1046, 194, 188 } } };
    for (const auto& knob : knobs)
    {
        const juce::Point<float> c ((float) knob.row.x + (float) knob.row.w / 2, (float) knob.row.y + (float) knob.row.h / 2);
        const float r = (float) std::min (knob.row.w, knob.row.h) * 0.39f;
        // These four knobs get a seat, a scale and a name here but no cap, unlike the tube dial
        // above, whose cap is part of the picture.
        drawKnobSeat (g, c, r);
        drawScale (g, c, r + 12, r + 24);
        g.setColour (printColour);
        labels.draw (g, knob.name, c.x, c.y + r + 42, 16, 0, 112);
    }

    // Power switch and pilot jewel.
    g.setColour (printColour);
    labels.draw (g, "POWER", 1896, 1306, 14, -juce::MathConstants<float>::halfPi);
    labels.draw (g, "ON", 1952, 1224, 12);
    drawToggle (g, { 1952, 1306 }, 0.9f, s.powerOn);
    g.setGradientFill (ColourGradient (chromeLight, 2200, 1260, chromeDark, 2260, 1340, false));
    g.fillEllipse (2192, 1262, 76, 76);
    // The jewel is painted dark whatever powerOn says, as that flag moves just the toggle. Its
    // centre at 2230, 1300 and its radius of 26 are repeated in pilotGlow in Analytic.cpp, which
    // makes the light.
    g.setGradientFill (ColourGradient (Colour (0xff7a1410), 2222, 1290, Colour (0xff2a0605), 2250, 1320, true));
    g.fillEllipse (2204, 1274, 52, 52);
    g.setColour (Colour (0x90ffffff));
    g.fillEllipse (2214, 1282, 14, 10);
}

// `body` must already hold the final position, including any rise. `size` affects nothing but the
// width of the small plate, and a reflectionY of zero or less means no glint.
void drawTransformer (juce::Graphics& g, Part part, int size, const Box& body, bool singleEnded, float reflectionY)
{
    const auto r = toRect (body);
    // Each end bell takes a fifth of the width. transformerGlow in Analytic.cpp uses the same
    // share to fade its light across the bell.
    const float bell = r.getWidth() * 0.2f;
    // Soft contact shadow on what stands behind.
    g.setColour (Colour (0x50000000));
    g.fillRoundedRectangle (r.expanded (3.0f), 12.0f);

    if (part == Part::iron && singleEnded)
    {
        // The single-ended output transformer lives in a painted can.
        g.setGradientFill (ColourGradient (Colour (0xff3b3027), r.getX(), 0, Colour (0xff120e0b), r.getRight(), 0, false));
        g.fillRoundedRectangle (r, 14.0f);
        g.setColour (Colour (0xff5e4b38));
        g.drawRoundedRectangle (r.reduced (6.0f), 10.0f, 3.0f);
        g.setGradientFill (ColourGradient (Colour (0xffd8b86a), r.getCentreX(), r.getY(), Colour (0xff8a6a2a), r.getCentreX(), r.getBottom(), false));
        g.fillRoundedRectangle (r.getCentreX() - r.getWidth() * 0.22f, r.getY() + r.getHeight() * 0.32f, r.getWidth() * 0.44f, r.getHeight() * 0.2f, 6.0f);
    }
    else
    {
        // Lamination stack between two end bells.
        const auto core = r.reduced (bell, r.getHeight() * 0.06f);
        g.setColour (Colour (0xff1c1d20));
        g.fillRect (core);
        g.setColour (Colour (0xff34363b));
        for (float y = core.getY() + 4; y < core.getBottom(); y += 7.0f)
            g.fillRect (core.getX(), y, core.getWidth(), 2.0f);
        const bool chromeBells = part == Part::supply;
        for (int side = 0; side < 2; ++side)
        {
            const juce::Rectangle<float> b (side == 0 ? r.getX() : r.getRight() - bell, r.getY(), bell, r.getHeight());
            if (chromeBells)
                drawChrome (g, b, 12.0f, false);
            else
            {
                // The gradient is radial, centred on the bell's left edge and reaching half the
                // bell's width. Beyond that the lighter end colour continues.
                g.setGradientFill (ColourGradient (Colour (0xff2b2d31), b.getX(), 0, Colour (0xff5a5d63), b.getCentreX(), 0, true));
                g.fillRoundedRectangle (b, 12.0f);
                g.setColour (Colour (0xffb8bcc2));
                g.drawRoundedRectangle (b.reduced (2.0f), 10.0f, 2.0f);
            }
        }
        // Mounting bolts.
        g.setColour (Colour (0xff9aa0a8));
        for (float x : { r.getX() + bell * 0.5f, r.getRight() - bell * 0.5f })
            for (float y : { r.getY() + 18.0f, r.getBottom() - 18.0f })
                g.fillEllipse (x - 7, y - 7, 14, 14);
    }
    // A size plate on the core, so the sizes read apart.
    g.setColour (Colour (0xffd9c99c));
    // The plate widens by 6 px a size, from 44 px at size 0 to 62 px at size 3.
    const float plateW = 44.0f + (float) size * 6.0f;
    g.fillRoundedRectangle (r.getCentreX() - plateW / 2, r.getBottom() - 54, plateW, 30, 4.0f);

    if (reflectionY > 0)
    {
        // Warm glint of the rising tube's glass on the end bell that faces the tube bay.
        const float x = part == Part::supply ? r.getRight() - bell : r.getX();
        // The glint fades to nothing 60 px from its centre, while the filled strip reaches 70 px
        // up and down, so its top and bottom edges cannot show. Both colours share the same RGB,
        // so just the alpha fades and no grey creeps in.
        g.setGradientFill (ColourGradient (Colour (0x58fff2dc), x + bell / 2, reflectionY, Colour (0x00fff2dc), x + bell / 2, reflectionY + 60, true));
        g.fillRect (x, reflectionY - 70, bell, 140.0f);
    }
}

// The eight pin holes lie on an ellipse 34 px by 9 px rather than a circle, because the round
// socket is seen at a low angle. They surround a wider centre hole.
void drawSocket (juce::Graphics& g, float cx)
{
    g.setColour (Colour (0xff2b2b2b));
    g.fillEllipse (cx - 66, (float) socketY - 20, 132, 40);
    g.setGradientFill (ColourGradient (Colour (0xffe9e4d8), cx, (float) socketY - 18, Colour (0xff9b968c), cx, (float) socketY + 16, false));
    g.fillEllipse (cx - 56, (float) socketY - 16, 112, 32);
    g.setColour (Colour (0xff3b3a36));
    for (int i = 0; i < 8; ++i)
    {
        const float a = juce::MathConstants<float>::twoPi * (float) i / 8.0f;
        g.fillEllipse (cx + std::cos (a) * 34 - 4, (float) socketY + std::sin (a) * 9 - 3, 8, 6);
    }
    g.fillEllipse (cx - 10, (float) socketY - 5, 20, 10);
}

// Builds the closed glass outline, symmetric about cx, from `bottom`, which is the top edge of the
// base and not the foot of the tube. drawTube both fills and strokes it. All curves scale with the
// glass width or the height, so one shape serves tubes of different size.
juce::Path glassPath (const TubeType& tube, float cx, float top, float bottom)
{
    const float w = (float) tube.glassWidth;
    const float h = bottom - top;
    juce::Path p;
    switch (tube.shape)
    {
        case 0: // coke bottle: waist below the widest point
            // The foot is 0.72 of the full width, and the widest point lies 60 percent of the way
            // up. With a width of 100 and a height of 200, the glass is 72 px wide at the foot and
            // 100 px wide 120 px above it.
            p.startNewSubPath (cx - w * 0.36f, bottom);
            p.cubicTo (cx - w * 0.36f, bottom - h * 0.25f, cx - w * 0.5f, bottom - h * 0.4f, cx - w * 0.5f, bottom - h * 0.6f);
            p.lineTo (cx - w * 0.44f, top + w * 0.3f);
            p.quadraticTo (cx - w * 0.4f, top, cx, top);
            p.quadraticTo (cx + w * 0.4f, top, cx + w * 0.44f, top + w * 0.3f);
            p.lineTo (cx + w * 0.5f, bottom - h * 0.6f);
            p.cubicTo (cx + w * 0.5f, bottom - h * 0.4f, cx + w * 0.36f, bottom - h * 0.25f, cx + w * 0.36f, bottom);
            p.closeSubPath();
            break;
        case 3: // shouldered
            // The sides are at full width between 35 and 62 percent of the height, then bend in to
            // 0.72 of the width and run straight up to the dome.
            p.startNewSubPath (cx - w * 0.38f, bottom);
            p.lineTo (cx - w * 0.5f, bottom - h * 0.35f);
            p.lineTo (cx - w * 0.5f, bottom - h * 0.62f);
            p.quadraticTo (cx - w * 0.5f, bottom - h * 0.72f, cx - w * 0.36f, bottom - h * 0.76f);
            p.lineTo (cx - w * 0.36f, top + w * 0.2f);
            p.quadraticTo (cx - w * 0.34f, top, cx, top);
            p.quadraticTo (cx + w * 0.34f, top, cx + w * 0.36f, top + w * 0.2f);
            p.lineTo (cx + w * 0.36f, bottom - h * 0.76f);
            p.quadraticTo (cx + w * 0.5f, bottom - h * 0.72f, cx + w * 0.5f, bottom - h * 0.62f);
            p.lineTo (cx + w * 0.5f, bottom - h * 0.35f);
            p.lineTo (cx + w * 0.38f, bottom);
            p.closeSubPath();
            break;
        default: // straight cylinder with a domed top
            p.addRoundedRectangle (cx - w / 2, top, w, h, w * 0.45f);
            break;
    }
    return p;
}

// `top` is the tip of the glass, so a rising tube is drawn by passing a smaller value; everything
// else is measured from it. Pins and base are painted before the glass, which covers the place
// where they meet.
void drawTube (juce::Graphics& g, const TubeType& tube, float cx, float top)
{
    const float bottom = top + (float) tube.height;
    const float glassBottom = bottom - (float) tube.baseHeight;
    const float w = (float) tube.glassWidth;

    // Pins, visible once the tube leaves its socket.
    g.setColour (Colour (0xffb5b0a0));
    // Five pins, spaced a tenth of the glass width apart, hang 16 px below the tube's foot.
    for (int i = -2; i <= 2; ++i)
        g.fillRect (cx + (float) i * w * 0.1f - 2, bottom - 2, 4.0f, 18.0f);

    // A tube with a base height of zero has no separate base: the block is skipped and the glass
    // runs down to the pins.
    if (tube.baseHeight > 0)
    {
        g.setGradientFill (ColourGradient (Colour (0xff3a2a1e), cx - w * 0.36f, 0, Colour (0xff0d0a08), cx + w * 0.36f, 0, false));
        g.fillRoundedRectangle (cx - w * 0.37f, glassBottom - 2, w * 0.74f, (float) tube.baseHeight + 2, 6.0f);
        g.setColour (Colour (0xff6b5a48));
        g.fillRect (cx - w * 0.37f, glassBottom + 6, w * 0.74f, 3.0f);
    }

    const auto glass = glassPath (tube, cx, top, glassBottom);
    g.setGradientFill (ColourGradient (Colour (0xff585c63), cx - w / 2, 0, Colour (0xff1e2024), cx + w / 2, 0, false));
    g.fillPath (glass);

    // Plates, mica and getter inside.
    const float plateTop = top + (glassBottom - top) * 0.3f;
    const float plateBottom = glassBottom - 14;
    g.setColour (Colour (0xff2a2b2e));
    g.fillRect (cx - w * 0.26f, plateTop, w * 0.52f, plateBottom - plateTop);
    g.setColour (Colour (0xff4a4c51));
    g.fillRect (cx - w * 0.04f, plateTop, w * 0.08f, plateBottom - plateTop);
    g.setColour (Colour (0xffd8d4c8));
    // The two pale bars above and below the plates are wider than them, 0.68 of the glass width
    // against 0.52.
    g.fillRect (cx - w * 0.34f, plateTop - 8, w * 0.68f, 5.0f);
    g.fillRect (cx - w * 0.34f, plateBottom + 2, w * 0.68f, 5.0f);
    g.setGradientFill (ColourGradient (Colour (0xffe8e8ee), cx, top + 6, Colour (0xff8d8f96), cx, top + 34, false));
    g.fillEllipse (cx - w * 0.2f, top + 10, w * 0.4f, 22.0f);

    // Glass highlight.
    g.setColour (Colour (0x50ffffff));
    g.fillRoundedRectangle (cx - w * 0.36f, top + 24, w * 0.08f, (glassBottom - top) * 0.6f, 4.0f);
    g.setColour (Colour (0x30ffffff));
    g.strokePath (glass, juce::PathStrokeType (2.0f));
}

} // namespace

void drawKnobCap (juce::Graphics& g, juce::Point<float> c, float radius, float angleDegrees)
{
    // Shadow, skirt, cap, pointer.
    g.setColour (Colour (0x60000000));
    // The shadow is 2 px larger than the knob and sits 6 px lower, so it shows mainly below the
    // knob, as if lit from above.
    g.fillEllipse (c.x - radius - 2, c.y - radius + 4, 2 * radius + 4, 2 * radius + 4);
    g.setGradientFill (ColourGradient (Colour (0xff3a3b40), c.x, c.y - radius, Colour (0xff08080a), c.x, c.y + radius, false));
    g.fillEllipse (c.x - radius, c.y - radius, 2 * radius, 2 * radius);
    const float top = radius * 0.7f;
    g.setGradientFill (ColourGradient (chromeLight, c.x - top * 0.5f, c.y - top, chromeDark, c.x + top * 0.5f, c.y + top, false));
    g.fillEllipse (c.x - top, c.y - top, 2 * top, 2 * top);
    g.setColour (Colour (0xff1a1a1d));
    g.drawEllipse (c.x - top, c.y - top, 2 * top, 2 * top, 2.0f);
    const float a = radians (angleDegrees);
    // A unit vector for the pointer: an angle of 0 gives (0, -1), which is up on the screen, and
    // positive angles turn it clockwise.
    const juce::Point<float> dir (std::sin (a), -std::cos (a));
    g.setColour (Colour (0xfff7f2e4));
    // The pointer runs from near the centre to 95 percent of the radius, past the metal cap, which
    // ends at 70 percent, and onto the dark skirt. Its thickness is 9 percent of the radius, about
    // 7 px at 78, but at least 3 px so that it stays visible on small knobs.
    g.drawLine ({ c + dir * (radius * 0.18f), c + dir * (radius * 0.95f) }, std::max (3.0f, radius * 0.09f));
}

void drawToggle (juce::Graphics& g, juce::Point<float> c, float scale, bool up)
{
    const float nut = 26 * scale;
    g.setGradientFill (ColourGradient (chromeLight, c.x - nut, c.y - nut, chromeDark, c.x + nut, c.y + nut, false));
    g.fillEllipse (c.x - nut, c.y - nut, 2 * nut, 2 * nut);
    g.setColour (Colour (0xff202124));
    g.drawEllipse (c.x - nut * 0.6f, c.y - nut * 0.6f, nut * 1.2f, nut * 1.2f, 2.0f * scale);
    const float length = 62 * scale;
    // Screen y grows downwards, so up means a smaller value. At scale 0.9 the bat is 55.8 px long,
    // which puts the power switch's tip at 1250.2 when on and 1361.8 when off.
    const float tipY = up ? c.y - length : c.y + length;
    juce::Path bat;
    bat.startNewSubPath (c.x - 8 * scale, c.y);
    bat.lineTo (c.x - 11 * scale, tipY);
    bat.lineTo (c.x + 11 * scale, tipY);
    bat.lineTo (c.x + 8 * scale, c.y);
    bat.closeSubPath();
    g.setGradientFill (ColourGradient (chromeDark, c.x - 11 * scale, 0, chromeLight, c.x + 4 * scale, 0, false));
    g.fillPath (bat);
    g.fillEllipse (c.x - 13 * scale, tipY - 13 * scale, 26 * scale, 26 * scale);
}

// Joins the same towers, bay, deck and panel shapes that are painted above. They overlap, and JUCE
// paths fill by the non-zero rule by default, so the overlaps count as inside and the result works
// as one clip region.
juce::Path chassisOutline (const FaceKey& face)
{
    auto p = towerPath (face);
    p.addRectangle ((float) leftTowerRight - 10, (float) bayTop, (float) (rightTowerLeft - leftTowerRight + 20), (float) (deckTop - bayTop + 20));
    p.addRectangle ((float) chassisLeft, (float) deckTop, (float) (chassisRight - chassisLeft), (float) (panelTop - deckTop));
    p.addPath (panelOutline (face));
    return p;
}

void drawPitShadow (juce::Graphics& g, Part part)
{
    // The pit is measured from the size 1 body whatever transformer was taken out, so one shadow
    // fits every size.
    const auto m = transformerBody (part, 1);
    // A dark opening in the deck where the transformer was bolted, and a soft shadow around it that
    // reaches over to the tube bay.
    const juce::Rectangle<float> hole ((float) m.x + 10, (float) transformerBase - 26, (float) m.w - 20, 40);
    // Six nested layers build the soft edge, the largest first. Layer 6 reaches 72 px sideways and
    // 24 px up and down with an alpha of 22; layer 1 has an alpha of 47. They add up, so the shade
    // deepens towards the hole.
    for (int i = 6; i >= 1; --i)
    {
        g.setColour (Colour::fromRGBA (0, 0, 0, (juce::uint8) (22 + 5 * (6 - i))));
        g.fillRoundedRectangle (hole.expanded ((float) i * 12.0f, (float) i * 4.0f), 18.0f);
    }
    g.setColour (Colour (0xff050506));
    g.fillRoundedRectangle (hole, 10.0f);
}

namespace
{

void drawLeverPlate (juce::Graphics& g, Part part, int position, const Labels& labels)
{
    const auto plate = toRect (leverPlate (part));
    const auto detents = leverDetents (part);
    g.setGradientFill (ColourGradient (Colour (0xff2e3035), plate.getX(), plate.getY(), Colour (0xff17181b), plate.getX(), plate.getBottom(), false));
    g.fillRoundedRectangle (plate, 10.0f);
    g.setColour (Colour (0xff8e939b));
    g.drawRoundedRectangle (plate.reduced (2.0f), 9.0f, 2.0f);
    g.setColour (Colour (0xff000000));
    // The slot extends 12 px past the first and last detents, which relies on the detents running
    // from left to right.
    g.fillRoundedRectangle (detents[0] - 12, (float) leverSlotY - 7, detents[3] - detents[0] + 24, 14.0f, 7.0f);
    g.setColour (printColour);
    for (size_t i = 0; i < 4; ++i)
    {
        labels.draw (g, sizeNames[i], detents[i], (float) leverSlotY - 40, 17);
        g.fillRect (detents[i] - 1.5f, (float) leverSlotY - 26, 3.0f, 10.0f);
    }
    labels.draw (g, part == Part::supply ? "SUPPLY" : "OUTPUT", plate.getCentreX(), (float) leverSlotY + 36, 14);
    // A position outside 0 to 3 puts the handle at the nearest end instead of reading past the
    // detent table.
    const float x = detents[(size_t) std::clamp (position, 0, 3)];
    g.setGradientFill (ColourGradient (Colour (0xfffff4e0), x - 8, (float) leverSlotY - 12, Colour (0xffb0501c), x + 8, (float) leverSlotY + 14, false));
    g.fillEllipse (x - 15, (float) leverSlotY - 15, 30, 30);
    g.setColour (Colour (0xff3a1a08));
    g.drawEllipse (x - 15, (float) leverSlotY - 15, 30, 30, 2.0f);
}

} // namespace

juce::Image renderScene (const SceneState& s, const Box& region, const Labels& labels)
{
    // The image starts fully transparent, so whatever lies outside the amp keeps an alpha of 0,
    // and the masks can read the silhouette from it. The software type keeps the pixels in plain
    // memory whatever the platform's native image type is.
    juce::Image image (juce::Image::ARGB, region.w, region.h, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    // After this shift canvas coordinates can be used directly: canvas point region.x, region.y
    // lands on pixel 0, 0. The clip below comes after it and is therefore given in canvas
    // coordinates too.
    g.setOrigin (-region.x, -region.y);
    g.reduceClipRegion (region.x, region.y, region.w, region.h);

    drawChassisBack (g, s.face);
    for (auto part : { Part::supply, Part::iron })
    {
        // Transformers at rest are painted in this first pass, so that sockets and tubes come out
        // in front of them. Rising ones wait for the second pass.
        const int swap = s.swap (part);
        if (swap < 0)
        {
            // The glint appears while the tube is rising, at lifts 0 to 9, and sits 60 px below
            // its tip. At rest, with the tube out or with the flag off, -1 switches it off.
            const float reflection = s.tubeReflection && s.tubeLift >= 0 && s.tubeLift <= 9
                                         ? (float) tubeTop (s.face, s.tubeLift) + 60.0f : -1.0f;
            drawTransformer (g, part, s.size (part), transformerBody (part, s.size (part)), s.face.singleEnded, reflection);
        }
        else if (s.pitShadow)
            drawPitShadow (g, part);
    }
    // Every socket is drawn, with or without a tube in it; a tube in place is then painted over
    // its socket.
    for (int x : socketX)
        drawSocket (g, (float) x);
    // A lift of -1 is a tube at rest and passes this test as well, while 10 means that no tube is
    // drawn. A single-ended face has one tube, at side 0.
    if (s.tubeLift < 10)
    {
        const auto& tube = tubeTypes[(size_t) s.face.tube];
        for (int i = 0; i < (s.face.singleEnded ? 1 : 2); ++i)
            drawTube (g, tube, (float) tubeCentre (s.face, i), (float) tubeTop (s.face, s.tubeLift));
    }
    for (auto part : { Part::supply, Part::iron })
    {
        // Frames 0 to 9 are painted after the tubes but before the lever plates and the panel, so
        // a rising transformer passes in front of the glass and behind the front parts. At 10 it
        // is gone and nothing is drawn.
        const int swap = s.swap (part);
        if (swap >= 0 && swap <= 9)
        {
            juce::Graphics::ScopedSaveState save (g);
            const auto lifted = renderLiftedTransformer (part, s.size (part), swap, s.face.singleEnded, region);
            // The lifted picture already has the region's size and offset. Moving the origin back
            // cancels the shift made at the start; otherwise the picture would be displaced a
            // second time.
            g.setOrigin (region.x, region.y);
            g.setOpacity (1.0f); // an image takes the opacity of the last colour set
            g.drawImageAt (lifted, 0, 0);
        }
        drawLeverPlate (g, part, s.lever (part), labels);
    }
    drawPanel (g, s, labels);
    return image;
}

juce::Image renderLiftedTransformer (Part part, int size, int frame, bool singleEnded, const Box& region)
{
    juce::Image image (juce::Image::ARGB, region.w, region.h, true, juce::SoftwareImageType());
    // Frames outside 0 to 9 return an empty picture, which also keeps the index within the rise
    // and opacity tables.
    if (frame < 0 || frame > 9)
        return image;
    juce::Graphics g (image);
    g.setOrigin (-region.x, -region.y);
    auto body = transformerBody (part, size);
    body.y -= transformerRise[(size_t) frame];
    // Frames after lastSilhouetteFrame are cut to the chassis, so from then on the transformer
    // adds nothing outside its outline. The default face is used for the clip whatever face is
    // being drawn.
    if (frame > lastSilhouetteFrame)
        g.reduceClipRegion (chassisOutline ({}));
    // The layer applies the opacity once to the finished transformer. Fading each shape by itself
    // would let the core and shadow show through the parts painted over them.
    g.beginTransparencyLayer (transformerOpacity[(size_t) frame]);
    drawTransformer (g, part, size, body, singleEnded, -1.0f);
    g.endTransparencyLayer();
    return image;
}

// Draws the plate over a transparent background with `size` as the handle position, using the same
// function as renderScene, so the result matches the full picture.
juce::Image renderLever (Part part, int size, const Labels& labels, const Box& region)
{
    juce::Image image (juce::Image::ARGB, region.w, region.h, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.setOrigin (-region.x, -region.y);
    drawLeverPlate (g, part, size, labels);
    return image;
}

} // namespace facepack

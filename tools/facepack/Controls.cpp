/*
 * Draws the knob frames, plus the backplate and controls of the strip, as pixel images. Each
 * function renders into transparent images through juce::Graphics and converts them with
 * fromImage. A control with several positions gets one image of equal size per position, in
 * position order, and sheet joins them into a grid with the given number of columns. The backplate
 * carries the printed names, so the control frames hold no text. Its fixed coordinates have to
 * agree with the places and sizes of the controls that go on top.
 */
#include "Controls.h"

#include "AmpScene.h"

#include <cmath>

namespace facepack
{

namespace
{

const juce::Colour printColour (0xffeadcb4);

// The true argument clears the pixels to transparent, so whatever a drawing leaves untouched stays
// see-through. The software image type keeps the pixels in main memory.
juce::Image blank (int w, int h) { return juce::Image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType()); }

float radians (float degrees) { return degrees * juce::MathConstants<float>::pi / 180.0f; }

// The opaque backing plate under each strip control.
void drawWell (juce::Graphics& g, juce::Rectangle<float> r)
{
    g.setColour (juce::Colour (0xff1d1f23));
    g.fillRoundedRectangle (r, 10.0f);
    g.setColour (juce::Colour (0xff3a3d43));
    // The 2 pixel stroke is centred on a path 1.5 pixels in, so it covers 0.5 to 2.5 pixels from
    // the edge and stays within the filled plate.
    g.drawRoundedRectangle (r.reduced (1.5f), 9.0f, 2.0f);
}

} // namespace

Pixels knobSheet (int cellWidth, int cellHeight)
{
    std::vector<Pixels> frames;
    frames.reserve (128);
    // The smaller side sets the radius, so a cell need not be square: 100 by 120 gives 39, which
    // leaves 11 pixels to the left and right of that circle.
    const float radius = (float) std::min (cellWidth, cellHeight) * 0.39f;
    for (int frame = 0; frame < 128; ++frame)
    {
        auto image = blank (cellWidth, cellHeight);
        juce::Graphics g (image);
        // Dividing by 127, not 128, puts the last frame exactly on +135 degrees. No frame is
        // exactly upright: 63 gives about -1.06 degrees and 64 about +1.06.
        drawKnobCap (g, { (float) cellWidth / 2, (float) cellHeight / 2 }, radius, -135.0f + 270.0f * (float) frame / 127.0f);
        frames.push_back (fromImage (image));
    }
    return sheet (frames, 8);
}

Pixels stripBackground (const Labels& labels)
{
    auto image = blank (stripWidth, stripHeight);
    juce::Graphics g (image);
    // Leaves a transparent margin of 8 pixels at the left, right and bottom and 16 at the top.
    const juce::Rectangle<float> body (8, 16, (float) stripWidth - 16, (float) stripHeight - 24);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff2c2f35), 0, body.getY(), juce::Colour (0xff121316), 0, body.getBottom(), false));
    g.fillRoundedRectangle (body, 18.0f);
    g.setColour (juce::Colour (0xff8e939b));
    g.drawRoundedRectangle (body.reduced (2.0f), 16.0f, 3.0f);

    // Smoked-glass windows behind the controls: the sky shows through a little.
    g.setColour (juce::Colour (0xff000000));
    const juce::Rectangle<float> windows[] { { 512, 60, 184, 168 }, { 736, 30, 210, 196 }, { 960, 86, 576, 106 }, { 1590, 100, 364, 96 } };
    for (const auto& w : windows)
        g.fillRoundedRectangle (w, 12.0f);
    {
        // Punch the windows down to 70 % opacity.
        juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
        for (const auto& w : windows)
            for (int y = (int) w.getY(); y < (int) w.getBottom(); ++y)
                for (int x = (int) w.getX(); x < (int) w.getRight(); ++x)
                {
                    // PixelARGB holds premultiplied colour, so no component may exceed the alpha
                    // of 180; 10, 12, 16 here show as roughly 14, 17, 23. The pass has to run
                    // before the names and icons are drawn, because it overwrites every opaque
                    // pixel inside a window, print included.
                    auto* p = reinterpret_cast<juce::PixelARGB*> (data.getPixelPointer (x, y));
                    if (p->getAlpha() == 255)
                        p->setARGB (180, 10, 12, 16);
                }
    }

    g.setColour (printColour);
    labels.draw (g, "GLOWSTACK", 250, 112, 30);
    g.setColour (printColour.withAlpha (0.7f));
    labels.draw (g, "KESTRUNE", 250, 152, 14);
    g.setColour (printColour);
    const char* knobNames[] { "TIGHT", "DEPTH", "PRESENCE", "VOLUME" };
    const int knobX[] { 970, 1124, 1280, 1436 };
    for (int i = 0; i < 4; ++i)
        labels.draw (g, knobNames[i], (float) knobX[i] + 47, 210, 13);
    for (size_t i = 0; i < 4; ++i)
    {
        const auto& l = stripTubeLabels[i];
        // Angles run clockwise from straight up, hence sine for x and minus cosine for y: 0
        // degrees puts a name directly above the dial's centre, 90 to its right.
        const float a = radians ((float) l.centre);
        labels.draw (g, tubeTypes[i].name, stripTubeDial.cx + std::sin (a) * (float) l.radius,
                     stripTubeDial.cy - std::cos (a) * (float) l.radius, 13, a, 50);
    }
    labels.draw (g, "SUPPLY", 1688, 212, 12);
    labels.draw (g, "OUTPUT", 1864, 212, 12);
    // The names sit at odd multiples of 20 pixels: 1628, 1668, 1708 and 1748 for the first slider,
    // 176 further right for the second. That equals stripSlider's odd eighths for a cell 160
    // pixels wide, so the two must change together.
    for (int s = 0; s < 2; ++s)
        for (int i = 0; i < 4; ++i)
            labels.draw (g, sizeNames[(size_t) i], (float) (1608 + s * 176) + 20.0f * (float) (2 * i + 1), 106, 11);

    // Class and mode icons.
    g.fillRoundedRectangle (756, 44, 12, 40, 6);
    g.fillRoundedRectangle (774, 44, 12, 40, 6);
    g.drawEllipse (848, 40, 50, 50, 2.5f);
    for (int i = 0; i < 3; ++i)
        g.fillRect (856.0f, 58.0f + (float) i * 8.0f, 34.0f, 2.5f);
    // The lower icons sit between the toggles' wells and the window's edge, small enough to show whole.
    g.fillRoundedRectangle (765, 198, 10, 24, 5);
    g.drawEllipse (858, 198, 26, 26, 2.0f);
    g.fillRect (863.0f, 210.0f, 16.0f, 2.0f);
    return fromImage (image);
}

Pixels stripTubeKnob()
{
    std::vector<Pixels> frames;
    // Four stops 40 degrees apart, symmetric about upright; their order here is the frame order in
    // the sheet.
    const float angles[] { -60, -20, 20, 60 };
    for (float angle : angles)
    {
        auto image = blank (176, 152);
        juce::Graphics g (image);
        drawWell (g, { 30, 24, 116, 116 });
        drawKnobCap (g, { 84, 80 }, 50, angle);
        frames.push_back (fromImage (image));
    }
    return sheet (frames, 4);
}

Pixels stripToggle (int width, int height)
{
    std::vector<Pixels> frames;
    // The order of this list sets the frame numbers, so false has to stay first.
    for (bool up : { false, true })
    {
        auto image = blank (width, height);
        juce::Graphics g (image);
        drawWell (g, { 8, 26, (float) width - 16, (float) height - 52 });
        drawToggle (g, { (float) width / 2, (float) height / 2 }, 0.62f, up);
        frames.push_back (fromImage (image));
    }
    return sheet (frames, 2);
}

Pixels stripSlider (int width, int height, const Labels& labels)
{
    // The size names are printed by stripBackground, so no text is drawn here.
    juce::ignoreUnused (labels);
    std::vector<Pixels> frames;
    for (int position = 0; position < 4; ++position)
    {
        auto image = blank (width, height);
        juce::Graphics g (image);
        drawWell (g, { 4, 10, (float) width - 8, (float) height - 20 });
        g.setColour (juce::Colour (0xff000000));
        // The groove reaches 8 pixels beyond the outer stops: at a width of 160 it runs from 12 to
        // 148, with the stops at 20 and 140.
        g.fillRoundedRectangle ((float) width / 8 - 8, (float) height / 2 - 5, (float) width * 0.75f + 16, 10, 5);
        g.setColour (printColour);
        for (int i = 0; i < 4; ++i)
            g.fillRect ((float) width * (float) (2 * i + 1) / 8 - 1, (float) height / 2 - 16, 2.0f, 6.0f);
        // Same odd eighths as the ticks above, so the handle is centred under its tick: position 2
        // at a width of 160 gives 160 * 5 / 8 = 100.
        const float x = (float) width * (float) (2 * position + 1) / 8;
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xfffff4e0), x - 6, (float) height / 2 - 10,
                                                 juce::Colour (0xffb0501c), x + 6, (float) height / 2 + 10, false));
        g.fillEllipse (x - 12, (float) height / 2 - 12, 24, 24);
        frames.push_back (fromImage (image));
    }
    return sheet (frames, 4);
}

} // namespace facepack

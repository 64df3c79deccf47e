/*
 * Builds the control strip in two stages and reports which canvas cells changed. A render first
 * brings stripImage up to date, loading and composing whatever is still absent, then copies the
 * changed control rectangles into output at half or full resolution. The two stages keep separate
 * records, drawnValues and blittedValues, because controls can be redrawn without a copy to
 * output. Loading can be spread over many loadStep calls beforehand; otherwise the first redraw
 * does all of it in one go.
 */
#include "stage/StripFace.h"

#include "stage/DirtyCells.h"
#include "stage/FaceBlend.h"
#include "stage/FaceImage.h"
#include "stage/FaceLayers.h"
#include "stage/FacePack.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace gstk
{

namespace
{

// The position here is the control index that controlValue, isKnob and the controls vector rely
// on, so the order has to change in all of them together.
constexpr std::string_view controlNames[StripFace::controlCount] {
    "knob_tube.webp", "toggle_class.webp", "toggle_mode.webp",
    "knob_tight.webp", "knob_depth.webp", "knob_presence.webp", "knob_volume.webp",
    "slider_supply.webp", "slider_iron.webp",
};

// These controls keep their frames in a grid of eight columns. Index 0 is not one of them despite
// its file name: its frames 0 to 3 lie in a single row.
bool isKnob (int index) noexcept { return index >= 3 && index <= 6; }

} // namespace

std::string_view StripFace::controlName (int index) noexcept
{
    return index >= 0 && index < controlCount ? controlNames[index] : std::string_view {};
}

std::optional<juce::Rectangle<int>> StripFace::findItem (std::string_view name) noexcept
{
    const auto& layout = face::faceLayouts[face::stripFaceId];
    for (size_t i = 0; i < layout.itemCount; ++i)
    {
        const auto& row = layout.items[i];
        if (row.name == name)
            return juce::Rectangle<int> { row.x, row.y, row.w, row.h };
    }
    return std::nullopt;
}

// Reduces the parameters to the frame a control shows. Changes are detected by comparing these
// frames, so a knob movement that stays on the same frame costs no redraw. For the two toggles a
// set flag selects frame 0 and a cleared one frame 1.
int32_t StripFace::controlValue (int index, const Values& v) noexcept
{
    switch (index)
    {
        case 0: return std::clamp (v.tube, 0, 3);
        case 1: return v.singleEnded != 0 ? 0 : 1;
        case 2: return v.triode != 0 ? 0 : 1;
        case 3: return face::knobFrame (v.tight);
        case 4: return face::knobFrame (v.depth);
        case 5: return face::knobFrame (v.presence);
        case 6: return face::knobFrame (v.volume);
        case 7: return std::clamp (v.supply, 0, 3);
        case 8: return std::clamp (v.iron, 0, 3);
        default: return 0;
    }
}

juce::Image StripFace::loadStripImage (std::string_view name)
{
    juce::MemoryBlock bytes;
    if (! face::loadFaceFile (face::stripFaceId, name, bytes))
        return {};
    auto image = face::decodeFaceImage (face::stripFaceId, name, bytes.getData(), bytes.getSize());
    // composeStrip reads alpha from the fourth byte of a pixel, which needs the ARGB format.
    if (image.isValid() && image.getFormat() != juce::Image::ARGB)
        image = image.convertedToFormat (juce::Image::ARGB);
    return image;
}

// Does one piece of work per call: the background, then the nine controls, then the composition,
// so the eleventh call is the first to return true. A file that fails is stored as a null image
// and not tried again, which lets a loop over this method finish.
bool StripFace::loadStep()
{
    if (stripImage.isValid())
        return true;

    if (! backgroundTried)
    {
        background = loadStripImage ("strip_cold.webp");
        backgroundTried = true;
        return false;
    }

    if (controls.size() < static_cast<size_t> (controlCount))
    {
        controls.push_back (loadStripImage (controlNames[controls.size()]));
        return false;
    }

    composeStrip();
    return true;
}

void StripFace::composeStrip()
{
    stripImage = juce::Image (juce::Image::ARGB, stripWidth, imageHeight, true);
    // The mask covers the whole canvas, not just the strip, so strip positions are moved by
    // canvasX and canvasY before they are stored.
    mask.assign (static_cast<size_t> (face::canvasWidth) * face::canvasHeight, 0);

    auto raise = [this] (int x, int y, uint8_t alpha)
    {
        if (x < 0 || y < 0 || x >= face::canvasWidth || y >= face::canvasHeight)
            return;
        auto& m = mask[static_cast<size_t> (y) * face::canvasWidth + static_cast<size_t> (x)];
        m = std::max (m, alpha);
    };

    if (background.isValid())
    {
        // The strip goes in one row down, which leaves image row 0 transparent.
        face::copyBlend (stripImage, background,
                         { 0, 0, std::min (background.getWidth(), stripWidth), std::min (background.getHeight(), stripHeight) },
                         { 0, 1 });

        const juce::Image::BitmapData pixels (background, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < pixels.height; ++y)
            for (int x = 0; x < pixels.width; ++x)
                raise (x + canvasX, y + canvasY, pixels.getPixelPointer (x, y)[3]);
    }

    // Every frame of a control folds onto the control's rectangle.
    for (size_t i = 0; i < controls.size(); ++i)
    {
        const auto row = findItem (controlNames[i]);
        if (! controls[i].isValid() || ! row || row->getWidth() <= 0 || row->getHeight() <= 0)
            continue;
        const juce::Image::BitmapData pixels (controls[i], juce::Image::BitmapData::readOnly);
        for (int y = 0; y < pixels.height; ++y)
            for (int x = 0; x < pixels.width; ++x)
            {
                const uint8_t alpha = pixels.getPixelPointer (x, y)[3];
                // The remainder takes a sheet pixel back to its place within one frame: with a
                // control 100 wide, sheet column 205 lands on column 5. The largest alpha over all
                // frames is kept, so the mask holds whichever frame is shown.
                if (alpha >= 1)
                    raise (x % row->getWidth() + row->getX() + canvasX, y % row->getHeight() + row->getY() + canvasY, alpha);
            }
    }

    // The fresh image holds the bare background, so the next redrawControls must draw all
    // controls, not just the changed ones.
    controlsDrawn = false;
}

void StripFace::redrawControl (int index, const Values& values)
{
    const auto row = findItem (controlName (index));
    if (! row || static_cast<size_t> (index) >= controls.size() || ! controls[static_cast<size_t> (index)].isValid()
        || ! background.isValid() || ! stripImage.isValid())
        return;

    const juce::Point<int> at (row->getX(), row->getY() + 1);
    // The background is restored first because the frame is blended over it; otherwise the old
    // frame would show through the translucent parts of the new one.
    face::copyBlend (stripImage, background, *row, at);

    const int v = controlValue (index, values);
    const int w = row->getWidth(), h = row->getHeight();
    // Knob frame 19 sits in column 3 of row 2, as 19 % 8 = 3 and 19 / 8 = 2. The other controls
    // advance along one row.
    const juce::Rectangle<int> cell = isKnob (index) ? juce::Rectangle<int> { w * (v % 8), h * (v / 8), w, h }
                                                     : juce::Rectangle<int> { w * v, 0, w, h };
    face::overBlend (stripImage, controls[static_cast<size_t> (index)], cell, at);
}

void StripFace::redrawControls (const Values& values)
{
    // Finishes the remaining load steps at once, blocking the caller until the strip exists.
    if (! stripImage.isValid())
        while (! loadStep()) {}

    if (controlsDrawn)
    {
        for (int i = 0; i < controlCount; ++i)
        {
            if (controlValue (i, drawnValues) != controlValue (i, values))
            {
                redrawControl (i, values);
                // The half-size copy no longer matches once a control has been redrawn.
                snapshotCurrent = false;
            }
        }
    }
    else
    {
        for (int i = 0; i < controlCount; ++i)
            redrawControl (i, values);
        controlsDrawn = true;
        snapshotCurrent = false;
    }
    drawnValues = values;
}

// Takes a rectangle in stripImage coordinates, one row lower than the layout rows, and does
// nothing until both images exist.
void StripFace::blitStrip (juce::Rectangle<int> rect)
{
    if (! stripImage.isValid() || ! output.isValid() || output.getFormat() != juce::Image::ARGB)
        return;

    // Even corners, so that a half-resolution block never straddles the edge of the blit.
    const int x0 = std::max (rect.getX(), 0) & ~1;
    // The right and bottom edges round up as the left and top round down: columns 5 to 12, with
    // right edge 13, become 4 to 13, with right edge 14.
    const int x1 = std::min ((rect.getRight() + 1) & ~1, stripImage.getWidth() & ~1);
    const int y0 = std::max (rect.getY(), 0) & ~1;
    const int y1 = std::min ((rect.getBottom() + 1) & ~1, stripImage.getHeight() & ~1);
    if (x1 <= x0 || y1 <= y0)
        return;

    const juce::Image::BitmapData from (stripImage, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData to (output, juce::Image::BitmapData::readWrite);
    // Both offsets, 228 and 1156, are even, so an even strip corner falls on a whole
    // half-resolution pixel: (0, 0) goes to (114, 578).
    const int outX = canvasX, outY = canvasY - 1;  // image row 0 lies one canvas row above the strip

    if (outputScale == 2)
    {
        for (int y = y0; y < y1; ++y)
        {
            if (y + outY < 0 || y + outY >= to.height)
                continue;
            for (int x = x0; x < x1; ++x)
            {
                if (x + outX < 0 || x + outX >= to.width)
                    continue;
                uint8_t* d = to.getPixelPointer (x + outX, y + outY);
                std::memcpy (d, from.getPixelPointer (x, y), 4);
                // ARGB colours are premultiplied, so setting alpha to opaque shows the strip over
                // black.
                d[3] = 255;
            }
        }
        return;
    }

    for (int y = y0; y < y1; y += 2)
    {
        const int oy = (y + outY) / 2;
        if (oy < 0 || oy >= to.height)
            continue;
        for (int x = x0; x < x1; x += 2)
        {
            const int ox = (x + outX) / 2;
            if (ox < 0 || ox >= to.width)
                continue;
            const uint8_t* a = from.getPixelPointer (x, y);
            const uint8_t* b = from.getPixelPointer (x + 1, y);
            const uint8_t* c = from.getPixelPointer (x, y + 1);
            const uint8_t* e = from.getPixelPointer (x + 1, y + 1);
            uint8_t* d = to.getPixelPointer (ox, oy);
            // Averages the 2 by 2 block, with 2 added to round to nearest: 10, 10, 11 and 11 give
            // 44 >> 2 = 11.
            for (int k = 0; k < 3; ++k)
                d[k] = static_cast<uint8_t> ((a[k] + b[k] + c[k] + e[k] + 2) >> 2);
            d[3] = 255;
        }
    }
}

juce::Image& StripFace::render (const Values& values, int scale)
{
    redrawControls (values);
    dirtyCells.assign (static_cast<size_t> (face::cellCount), 0);

    // Any scale other than 1 is taken as full resolution.
    const int m = scale == 1 ? 1 : 2;
    if (output.isValid() && outputScale == m)
    {
        // Compares with what output last received, not with drawnValues, which redrawControls has
        // already moved on to the new values.
        for (int i = 0; i < controlCount; ++i)
        {
            if (controlValue (i, blittedValues) == controlValue (i, values))
                continue;
            const auto row = findItem (controlNames[i]);
            if (! row)
                continue;
            blitStrip (row->translated (0, 1));
            // The control grown by 2 px on each side, on the canvas.
            juce::Rectangle<int> cells (row->getX() + canvasX - 2, row->getY() + canvasY - 2, row->getWidth() + 4, row->getHeight() + 4);
            face::markCells (dirtyCells, cells);
        }
    }
    else
    {
        // A new or rescaled output holds nothing usable, so the whole strip is copied and every
        // cell marked dirty.
        output = juce::Image (juce::Image::ARGB, face::canvasWidth * m / 2, face::canvasHeight * m / 2, false, juce::SoftwareImageType());
        output.clear (output.getBounds(), juce::Colours::black);
        outputScale = m;
        blitStrip (stripImage.getBounds());
        dirtyCells.assign (static_cast<size_t> (face::cellCount), 1);
    }

    blittedValues = values;
    return output;
}

// Frees the output alone; the strip and its controls stay loaded, and the next render rebuilds
// output with every cell dirty.
void StripFace::releaseOutput()
{
    output = {};
    outputScale = 0;
}

} // namespace gstk

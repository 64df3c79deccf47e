/*
 * Renders the strip face and compares its pixels, its mask and its dirty cells with values the
 * tests work out themselves. The expected picture of a control is composed from the strip's own
 * background and control sheets, then compared with the matching clip of stripImage. The first
 * render loads the pieces, composes the strip and places it on a black canvas; a later one redraws
 * only what a change of values or scale calls for. Order matters within a test: a baseline render
 * comes first, so that the next one shows the effect of a single change.
 */
#include "stage/FaceBlend.h"
#include "stage/FacePack.h"
#include "stage/StripFace.h"
#include "tests/stage/FaceImageTestSupport.h"
#include "tests/stage/FaceRenderChecks.h"
#include "tests/stage/FacePackFixture.h"

#include <gtest/gtest.h>

namespace
{

using gstk::StripFace;
using gstk::test::markedCells;
using gstk::test::pixelAt;

class StripFaceTest : public gstk::test::FacePackTest
{
};

// Canvas coordinates at scale 2. The controls' positions from findItem are relative to the strip's
// top left corner, so (228, 1157) is added to reach the canvas or the mask.
const juce::Rectangle<int> stripOnCanvas (228, 1157, 2104, 252);

// The control as the strip should show it: the background under it, its frame over that.
juce::Image expectedControl (const StripFace& strip, int index, int frame)
{
    // The lookup is dereferenced without a check, so the index must belong to a control that
    // findItem knows.
    const auto row = *StripFace::findItem (StripFace::controlName (index));
    juce::Image expected (juce::Image::ARGB, row.getWidth(), row.getHeight(), true);
    gstk::face::copyBlend (expected, strip.background, row, {});
    // Knobs, indexes 3 to 6, keep their frames in a sheet of eight columns: frame 10 lies at
    // column 10 % 8 = 2, row 10 / 8 = 1. The other controls have their frames side by side in one
    // row.
    const bool knob = index >= 3 && index <= 6;
    const juce::Rectangle<int> cell = knob ? juce::Rectangle<int> (row.getWidth() * (frame % 8), row.getHeight() * (frame / 8), row.getWidth(), row.getHeight())
                                           : juce::Rectangle<int> (row.getWidth() * frame, 0, row.getWidth(), row.getHeight());
    gstk::face::overBlend (expected, strip.controls[static_cast<size_t> (index)], cell, {});
    return expected;
}

// stripImage is 254 rows high for a strip of 252, so a control sits one row lower in it than
// findItem says. The copy detaches the clip from the strip's pixels, so a later render cannot
// change it.
juce::Image shownControl (const StripFace& strip, int index)
{
    const auto row = *StripFace::findItem (StripFace::controlName (index));
    return strip.stripImage.getClippedImage (row.translated (0, 1)).createCopy();
}

TEST_F (StripFaceTest, FirstRenderMarksEverythingAndIsBlackAroundTheStrip)
{
    StripFace strip;
    const auto& output = strip.render ({}, 2);
    ASSERT_EQ (output.getWidth(), 2560);
    ASSERT_EQ (output.getHeight(), 1440);
    // The canvas is divided into 80 x 45 cells of 32 pixels, which makes 3600.
    EXPECT_EQ (markedCells (strip.dirtyCells).size(), 3600u);
    EXPECT_EQ (strip.outputScale, 2);
    EXPECT_TRUE (strip.controlsDrawn);

    const juce::Image::BitmapData pixels (output, juce::Image::BitmapData::readOnly);
    int outside = 0, opaqueInside = 0;
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
        {
            // Copying the four bytes gives the pixel as one ARGB word with alpha on top, without
            // casting the byte pointer.
            uint32_t p;
            std::memcpy (&p, pixels.getPixelPointer (x, y), 4);
            if (stripOnCanvas.contains (x, y))
                opaqueInside += (p >> 24) == 255 ? 1 : 0;
            else if (p != 0xff000000u)
                ++outside;
        }
    EXPECT_EQ (outside, 0);
    EXPECT_EQ (opaqueInside, stripOnCanvas.getWidth() * stripOnCanvas.getHeight());

    // Same values and same scale: nothing is redrawn, and the cells marked by the first render
    // must be gone.
    strip.render ({}, 2);
    EXPECT_TRUE (markedCells (strip.dirtyCells).empty());
}

TEST_F (StripFaceTest, OnlyAControlWhoseFrameChangesIsRedrawn)
{
    StripFace strip;
    StripFace::Values values;
    strip.render (values, 2);
    const auto before = strip.output.createCopy();
    // Set by hand as a marker: a render that changes nothing has to leave it set, one that draws
    // has to clear it.
    strip.snapshotCurrent = true;

    values.presence = 5.02f;  // still frame 64
    strip.render (values, 2);
    EXPECT_TRUE (markedCells (strip.dirtyCells).empty());
    EXPECT_TRUE (strip.snapshotCurrent);

    values.presence = 6.0f;
    strip.render (values, 2);
    // The knob covers x 1508 to 1601 and y 1249 to 1342 on the canvas, which is columns 47 to 50
    // and rows 39 to 41. The marked area reaches slightly past the knob, far enough to touch rows
    // 38 and 42. Cells are numbered row by row, 80 to a row.
    std::vector<int> expected;
    for (int r = 38; r <= 42; ++r)
        for (int c = 47; c <= 50; ++c)
            expected.push_back (r * 80 + c);
    EXPECT_EQ (markedCells (strip.dirtyCells), expected);
    EXPECT_FALSE (strip.snapshotCurrent);

    // The marked cells may be wider than the control, but pixels may change only inside it. Its
    // place is the knob's position in the strip plus the strip's position on the canvas.
    const juce::Rectangle<int> control (1280 + 228, 92 + 1157, 94, 94);
    int changed = 0;
    for (int y = 0; y < 1440; ++y)
        for (int x = 0; x < 2560; ++x)
            if (pixelAt (before, x, y) != pixelAt (strip.output, x, y))
            {
                ++changed;
                ASSERT_TRUE (control.contains (x, y)) << x << ", " << y;
            }
    EXPECT_GT (changed, 0);
}

TEST_F (StripFaceTest, ControlsShowTheirFrames)
{
    StripFace strip;
    StripFace::Values values;
    values.presence = 10.0f;   // frame 127: column 7, row 15 of the sheet
    values.tube = 9;           // clamped to 3
    values.singleEnded = 0;    // class frame 1
    values.triode = 0;         // mode frame 1
    values.iron = -2;
    strip.render (values, 2);

    struct Case { int index; int frame; };
    // Controls 3 and 7 were left at their default values, and the iron's -2 is clamped to 0.
    for (const Case c : { Case { 5, 127 }, { 0, 3 }, { 1, 1 }, { 2, 1 }, { 8, 0 }, { 3, 0 }, { 7, 1 } })
        EXPECT_EQ (gstk::test::pixelsBeyond (shownControl (strip, c.index), expectedControl (strip, c.index, c.frame), nullptr), 0)
            << "control " << c.index;

    // The two flags count backwards on the strip: a set flag shows frame 0, a cleared one frame 1.
    values.singleEnded = 1;
    values.triode = 1;
    strip.render (values, 2);
    EXPECT_EQ (gstk::test::pixelsBeyond (shownControl (strip, 1), expectedControl (strip, 1, 0), nullptr), 0);
    EXPECT_EQ (gstk::test::pixelsBeyond (shownControl (strip, 2), expectedControl (strip, 2, 0), nullptr), 0);

    EXPECT_EQ (StripFace::controlValue (9, values), 0);
    EXPECT_EQ (StripFace::controlValue (-1, values), 0);
}

TEST_F (StripFaceTest, MaskFoldsEveryFrameOntoItsControl)
{
    StripFace strip;
    strip.render ({}, 2);
    ASSERT_EQ (strip.mask.size(), 2560u * 1440u);

    std::vector<uint8_t> expected (2560u * 1440u, 0);
    // Folds a whole sheet onto the control's place by taking the position modulo the control's
    // size, and keeps the largest alpha. With cells 94 pixels wide, x = 663 is 5 pixels into
    // column 7 and lands on x = 5. The mask therefore covers the control in whichever frame it
    // shows.
    auto place = [&expected] (const juce::Image& image, juce::Rectangle<int> at)
    {
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto alpha = static_cast<uint8_t> (pixelAt (image, x, y) >> 24);
                auto& m = expected[static_cast<size_t> (at.getY() + y % at.getHeight() + 1157) * 2560 + static_cast<size_t> (at.getX() + x % at.getWidth() + 228)];
                m = std::max (m, alpha);
            }
    };
    place (strip.background, { 0, 0, strip.background.getWidth(), strip.background.getHeight() });
    for (int i = 0; i < StripFace::controlCount; ++i)
        place (strip.controls[static_cast<size_t> (i)], *StripFace::findItem (StripFace::controlName (i)));
    EXPECT_EQ (strip.mask, expected);

    // The strip's corners are less than opaque somewhere, so the mask is not just a rectangle.
    EXPECT_NE (std::count (strip.mask.begin(), strip.mask.end(), uint8_t { 255 }), 2104 * 252);
}

TEST_F (StripFaceTest, ScaleChangeRecreatesTheOutputAndKeepsTheStrip)
{
    StripFace strip;
    strip.render ({}, 2);
    // A copy, because the next render at another scale replaces the output.
    const auto full = strip.output.createCopy();
    // Kept as an address, so that the check below tells a reused strip image from one composed
    // again with equal pixels.
    const auto* stripPixels = strip.stripImage.getPixelData();
    const auto mask = strip.mask;

    const auto& half = strip.render ({}, 1);
    EXPECT_EQ (half.getWidth(), 1280);
    EXPECT_EQ (half.getHeight(), 720);
    EXPECT_EQ (strip.outputScale, 1);
    EXPECT_EQ (markedCells (strip.dirtyCells).size(), 3600u);
    EXPECT_EQ (strip.stripImage.getPixelData(), stripPixels);
    EXPECT_EQ (strip.mask, mask);

    // Each half pixel is the rounded mean of its four full pixels, opaque.
    for (int y = 0; y < 720; ++y)
        for (int x = 0; x < 1280; ++x)
        {
            const uint32_t p[4] { pixelAt (full, 2 * x, 2 * y), pixelAt (full, 2 * x + 1, 2 * y),
                                  pixelAt (full, 2 * x, 2 * y + 1), pixelAt (full, 2 * x + 1, 2 * y + 1) };
            uint32_t expected = 0xff000000u;
            for (int shift = 0; shift < 24; shift += 8)
            {
                // Starting at 2 makes the division by four round to nearest: 10, 10, 11, 11 gives
                // 44 >> 2 = 11. Alpha is left out of the loop and set to 255.
                uint32_t sum = 2;
                for (const auto q : p)
                    sum += (q >> shift) & 0xffu;
                expected |= (sum >> 2) << shift;
            }
            ASSERT_EQ (pixelAt (half, x, y), expected) << x << ", " << y;
        }

    strip.render ({}, 2);
    EXPECT_EQ (strip.outputScale, 2);
    EXPECT_EQ (markedCells (strip.dirtyCells).size(), 3600u);
    EXPECT_EQ (gstk::test::pixelsBeyond (strip.output, full, nullptr), 0);

    strip.releaseOutput();
    EXPECT_FALSE (strip.output.isValid());
    EXPECT_EQ (strip.outputScale, 0);
}

TEST_F (StripFaceTest, MissingControlIsLeftOutAndTheRestDrawn)
{
    StripFace strip;
    {
        // The first render loads the pieces, so the file has to be away during that call; the
        // block ends right after it.
        gstk::test::MissingPackFile missing (folder, 10, "slider_iron.webp");
        ASSERT_TRUE (missing.moved);
        strip.render ({}, 2);
    }
    // The list keeps its nine places, with an invalid image at index 8, so the other controls keep
    // their indexes.
    ASSERT_EQ (strip.controls.size(), 9u);
    EXPECT_FALSE (strip.controls[8].isValid());
    EXPECT_EQ (gstk::test::pixelsBeyond (shownControl (strip, 7), expectedControl (strip, 7, 1), nullptr), 0);

    // Where the missing slider stands the strip shows its background, and the mask only that.
    const auto row = *StripFace::findItem ("slider_iron.webp");
    EXPECT_EQ (gstk::test::pixelsBeyond (shownControl (strip, 8), strip.background.getClippedImage (row), nullptr), 0);
    for (int y = 0; y < row.getHeight(); ++y)
        for (int x = 0; x < row.getWidth(); ++x)
            ASSERT_EQ (strip.mask[static_cast<size_t> (row.getY() + y + 1157) * 2560 + static_cast<size_t> (row.getX() + x + 228)],
                       pixelAt (strip.background, row.getX() + x, row.getY() + y) >> 24);
}

TEST_F (StripFaceTest, WithoutTheBackgroundNothingIsDrawn)
{
    StripFace strip;
    {
        gstk::test::MissingPackFile missing (folder, 10, "strip_cold.webp");
        ASSERT_TRUE (missing.moved);
        strip.render ({}, 2);
    }
    EXPECT_FALSE (strip.background.isValid());
    ASSERT_TRUE (strip.stripImage.isValid());
    for (int y = 0; y < strip.stripImage.getHeight(); ++y)
        for (int x = 0; x < strip.stripImage.getWidth(); ++x)
            ASSERT_EQ (pixelAt (strip.stripImage, x, y), 0u) << x << ", " << y;
    // The strip is fully transparent here, so a point well inside it shows the black of the
    // canvas.
    EXPECT_EQ (pixelAt (strip.output, 228 + 1300, 1157 + 130), 0xff000000u);
    EXPECT_GT (std::count_if (strip.mask.begin(), strip.mask.end(), [] (uint8_t m) { return m != 0; }), 0);  // controls still mask
}

TEST_F (StripFaceTest, LoadStepTakesOnePiecePerCall)
{
    StripFace strip;
    // Starts at 1 because the call that ends the loop by returning true counts as well.
    int steps = 1;
    while (! strip.loadStep())
        ++steps;
    EXPECT_EQ (steps, 11);  // background, nine controls, then the composition
    EXPECT_EQ (strip.stripImage.getWidth(), 2104);
    EXPECT_EQ (strip.stripImage.getHeight(), 254);
    // Loading composes the strip without its controls, which are drawn by render. A further call
    // after the last piece just reports that loading is done.
    EXPECT_FALSE (strip.controlsDrawn);
    EXPECT_TRUE (strip.loadStep());
}

TEST_F (StripFaceTest, FindItemMatchesExactNamesOnly)
{
    EXPECT_EQ (StripFace::findItem ("knob_tight.webp"), juce::Rectangle<int> (970, 92, 94, 94));
    // Negative coordinates are valid results, so a caller has to test the optional, not the sign,
    // to learn whether a name was found.
    EXPECT_EQ (StripFace::findItem ("hit_label_6L6"), juce::Rectangle<int> (-61, -81, -40, 104));
    for (const char* name : { "knob_tight", "KNOB_TIGHT.webp", "knob_tight.webp ", "", "knob_tight.webpx" })
        EXPECT_FALSE (StripFace::findItem (name).has_value()) << name;
}

} // namespace

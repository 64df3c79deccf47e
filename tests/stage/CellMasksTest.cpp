#include "stage/CellMasks.h"
#include "stage/DirtyCells.h"
#include "tests/stage/FaceImageTestSupport.h"
#include "tests/stage/FaceRenderChecks.h"

#include <gtest/gtest.h>

namespace
{

using namespace gstk::face;
using gstk::test::markedCells;

// A mask the amp covers wholly above the sky's last row, with one byte changed.
std::vector<uint8_t> coveredMask (int x, int y, uint8_t value)
{
    std::vector<uint8_t> mask (static_cast<size_t> (canvasWidth) * canvasHeight, 0);
    std::fill (mask.begin(), mask.begin() + 1180 * canvasWidth, uint8_t { 255 });
    if (x >= 0)
        mask[static_cast<size_t> (y) * canvasWidth + static_cast<size_t> (x)] = value;
    return mask;
}

TEST (OpaqueCells, MarksTheSkyCellsWhereTheMaskIsNotFull)
{
    struct Case { int x, y; uint8_t value; std::vector<int> cells; };
    const Case cases[] {
        { -1, 0, 0, {} },                         // covered everywhere above row 1180
        { 100, 40, 254, { 1 * 80 + 3 } },         // one byte short of full marks its cell
        { 2559, 1179, 0, { 36 * 80 + 79 } },      // the last sky row is the last cell row
        { 0, 1180, 0, {} },                       // below the sky: not looked at
    };
    for (const auto& c : cases)
    {
        const auto cells = opaqueCells (coveredMask (c.x, c.y, c.value));
        ASSERT_EQ (cells.size(), 2960u);
        EXPECT_EQ (markedCells (cells), c.cells) << c.x << ", " << c.y;
    }

    const std::vector<uint8_t> shortMask (static_cast<size_t> (canvasWidth) * canvasHeight - 1, 0);
    const auto none = opaqueCells (shortMask);
    ASSERT_EQ (none.size(), 2960u);
    EXPECT_TRUE (markedCells (none).empty());
    EXPECT_EQ (markedCells (opaqueCells (std::vector<uint8_t> (static_cast<size_t> (canvasWidth) * canvasHeight, 0))).size(), 2960u);
}

TEST (OpaqueCellsHalf, MarksTheCellsAroundColouredPixels)
{
    struct Case { int x, y; uint32_t pixel; std::vector<int> cells; };
    const Case cases[] {
        { 16, 0, 0xffff0000, { 0, 1 } },          // the widened columns reach the cell to the left
        { 1279, 589, 0xffff0000, { 2959 } },      // right edge: cell 79 only, never the next row
        { 40, 20, 0xff000000, {} },               // black with alpha counts as empty
        { 40, 20, 0x00010000, { 80 + 2 } },       // colour with alpha 0 counts (alpha ignored)
        { 31, 16, 0xff00ff00, { 1, 2, 80 + 1, 80 + 2 } },  // canvas rows 31..34 and columns 30..64
        { 40, 20, 0xff0000ff, { 80 + 2 } },       // inside one cell: that cell alone
    };
    for (const auto& c : cases)
    {
        auto image = gstk::test::filledImage (1280, 590, 0);
        gstk::test::setPixel (image, c.x, c.y, c.pixel);
        const auto cells = opaqueCellsHalf (image);
        ASSERT_EQ (cells.size(), 2960u);
        EXPECT_EQ (markedCells (cells), c.cells) << c.x << ", " << c.y;
    }

    for (const auto size : { juce::Point<int> (1279, 590), juce::Point<int> (1280, 589) })
    {
        const auto small = gstk::test::filledImage (size.x, size.y, 0xffffffff);
        const auto cells = opaqueCellsHalf (small);
        ASSERT_EQ (cells.size(), 2960u);
        EXPECT_TRUE (markedCells (cells).empty()) << size.x << "x" << size.y;
    }
    EXPECT_TRUE (markedCells (opaqueCellsHalf (juce::Image())).empty());
}

} // namespace

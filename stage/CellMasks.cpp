#include "stage/CellMasks.h"

#include "stage/DirtyCells.h"

#include <algorithm>

namespace gstk::face
{

namespace
{

constexpr int skyRows = 1180;
constexpr int panelWidth = 1280;
constexpr int panelHeight = 590;

} // namespace

std::vector<uint8_t> opaqueCells (const std::vector<uint8_t>& mask)
{
    std::vector<uint8_t> cells (static_cast<size_t> (skyCellCount), 0);
    if (mask.size() < static_cast<size_t> (canvasWidth) * canvasHeight)
        return cells;

    for (int y = 0; y < skyRows; ++y)
    {
        const uint8_t* row = mask.data() + static_cast<size_t> (y) * canvasWidth;
        uint8_t* cellRow = cells.data() + static_cast<size_t> (y / cellSize) * cellColumns;
        for (int c = 0; c < cellColumns; ++c)
        {
            if (cellRow[c] != 0)
                continue;
            const uint8_t* span = row + c * cellSize;
            cellRow[c] = std::any_of (span, span + cellSize, [] (uint8_t b) { return b < 255; }) ? 1 : 0;
        }
    }
    return cells;
}

std::vector<uint8_t> opaqueCellsHalf (const juce::Image& image)
{
    std::vector<uint8_t> cells (static_cast<size_t> (skyCellCount), 0);
    if (! image.isValid() || image.getWidth() < panelWidth || image.getHeight() < panelHeight)
        return cells;

    juce::Image source = image;  // shares the pixels; BitmapData wants a non-const image
    const juce::Image::BitmapData pixels (source, 0, 0, panelWidth, panelHeight, juce::Image::BitmapData::readOnly);
    const bool colourBytes = pixels.pixelStride >= 3;  // ARGB and RGB keep B, G, R in bytes 0..2
    for (int y = 0; y < panelHeight; ++y)
    {
        // Integer division truncates toward zero, so row 0 starts at cell row 0.
        const int firstRow = std::clamp ((2 * y - 1) / cellSize, 0, skyCellRows - 1);
        const int lastRow = std::clamp ((2 * y + 2) / cellSize, 0, skyCellRows - 1);
        for (int x = 0; x < panelWidth; ++x)
        {
            bool black;
            if (colourBytes)
            {
                const uint8_t* p = pixels.getPixelPointer (x, y);
                black = (p[0] | p[1] | p[2]) == 0;
            }
            else
            {
                const auto colour = pixels.getPixelColour (x, y);
                black = colour.getRed() == 0 && colour.getGreen() == 0 && colour.getBlue() == 0;
            }
            if (black)
                continue;
            // Cell c takes the image columns 16c - 1 .. 16c + 16. Only the 80 columns of a row
            // are marked, so a pixel at the right edge never spills into the next row.
            const int firstColumn = std::max (0, (x - 1) / 16);
            const int lastColumn = std::min (cellColumns - 1, (x + 1) / 16);
            for (int r = firstRow; r <= lastRow; ++r)
                for (int c = firstColumn; c <= lastColumn; ++c)
                    cells[static_cast<size_t> (r * cellColumns + c)] = 1;
        }
    }
    return cells;
}

} // namespace gstk::face

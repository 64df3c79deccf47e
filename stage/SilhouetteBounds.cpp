/*
 * Finds where a face's silhouettes lie and which sky cells a panel image covers. The rectangles
 * come from the layout table of the faces with keys 0 to 7, either as the union of rows picked by
 * name prefix or from two named rows; a key outside that range gives an empty rectangle. The cell
 * mask does not use the layouts: it is computed from the pixels of a half-resolution image.
 */
#include "stage/SilhouetteBounds.h"
#include "stage/FacePack.h"

#include <algorithm>

namespace gstk::face
{
namespace
{

constexpr int cellColumns = 80;
constexpr int skyCellRows = 37;

juce::Rectangle<int> rowRect (const LayoutItem* item)
{
    return item != nullptr ? juce::Rectangle<int> (item->x, item->y, item->w, item->h) : juce::Rectangle<int>();
}

bool isTubeFace (int32_t faceKey) { return faceKey >= 0 && faceKey <= 7; }

} // namespace

juce::Rectangle<int> layoutBoundsByPrefix (int32_t faceKey, std::initializer_list<std::string_view> prefixes)
{
    juce::Rectangle<int> bounds;
    if (! isTubeFace (faceKey))
        return bounds;
    // Layout entries are shifted by one against the face keys: key 0 reads entry 1 and key 7 reads
    // entry 8.
    const auto& layout = faceLayouts[static_cast<std::size_t> (faceKey) + 1];
    for (std::size_t i = 0; i < layout.itemCount; ++i)
    {
        const auto& row = layout.items[i];
        if (row.w <= 0 || row.h <= 0)
            continue;
        const bool named = std::any_of (prefixes.begin(), prefixes.end(), [&] (std::string_view prefix) {
            return row.name.substr (0, prefix.size()) == prefix;
        });
        if (named)
            bounds = bounds.isEmpty() ? rowRect (&row) : bounds.getUnion (rowRect (&row));
    }
    return bounds;
}

juce::Rectangle<int> liftSilhouetteRect (int32_t faceKey)
{
    if (! isTubeFace (faceKey))
        return {};
    const auto& layout = faceLayouts[static_cast<std::size_t> (faceKey) + 1];
    const auto a = rowRect (findLayoutItem (layout, "sil_lift.webp"));
    const auto b = rowRect (findLayoutItem (layout, "lift_own"));
    if (a.isEmpty())
        return b.isEmpty() ? juce::Rectangle<int>() : b;
    return b.isEmpty() ? a : a.getUnion (b);
}

juce::Rectangle<int> silhouetteBounds (int32_t faceKey, int32_t part)
{
    if (part == 0)
        return layoutBoundsByPrefix (faceKey, { "sil_supply_", "sil_pit_supply", "xsil_supply_" });
    if (part == 1)
        return layoutBoundsByPrefix (faceKey, { "sil_iron_", "sil_pit_iron", "xsil_iron_" });
    return {};
}

std::vector<uint8_t> opaqueCellsHalf (const juce::Image& image)
{
    std::vector<uint8_t> cells (cellColumns * skyCellRows, 0);
    // A null or too small image still yields all 2960 cells, set to zero.
    if (! image.isValid() || image.getWidth() < 1280 || image.getHeight() < 590)
        return cells;
    const juce::Image::BitmapData data (const_cast<juce::Image&> (image), juce::Image::BitmapData::readOnly);
    for (int y = 0; y < 590; ++y)
    {
        // Image row y stands for full-resolution rows 2y and 2y + 1, widened by one on either
        // side, in cells 32 rows high. Row 15 spans 29 to 32 and so marks cell rows 0 and 1; row
        // 17 spans 33 to 36 and marks row 1 alone.
        const int rowFrom = std::clamp ((2 * y - 1) / 32, 0, skyCellRows - 1);
        const int rowTo = std::clamp ((2 * y + 2) / 32, 0, skyCellRows - 1);
        for (int x = 0; x < 1280; ++x)
        {
            // Colour decides, not alpha: a pixel whose three colour bytes are zero marks nothing.
            const auto* p = data.getPixelPointer (x, y);
            if (p[0] == 0 && p[1] == 0 && p[2] == 0)
                continue;
            // Cell c covers image columns 16c - 1 .. 16c + 16.
            for (int c = std::max (x / 16 - 1, 0); c <= std::min ((x + 1) / 16, cellColumns - 1); ++c)
                if (16 * c - 1 <= x && x <= 16 * c + 16)
                    for (int r = rowFrom; r <= rowTo; ++r)
                        cells[static_cast<std::size_t> (r * cellColumns + c)] = 1;
        }
    }
    return cells;
}

} // namespace gstk::face

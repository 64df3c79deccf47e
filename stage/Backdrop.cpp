/*
 * Composes the backdrop into 64 image tiles and redraws only what changed since the last call.
 * render compares each request with what it remembers and marks 32x32 cells: layerCells where the
 * sky-light layer must be redone, tileCells where composing the tiles is enough. It then updates
 * visibility, sky light and tiles, in that order. Marks from invalidateCells and addDirtyCells
 * wait for the next render. paint and toImage only read the tiles, so they show what the last
 * render left. Cells and returned rectangles count in full-resolution pixels, tiles and layers in
 * pixels of the current resolution.
 */
#include "stage/Backdrop.h"
#include "stage/DirtyCells.h"
#include "stage/CellMasks.h"
#include "stage/FaceSilhouettes.h"

#include <algorithm>
#include <cmath>

namespace gstk
{
namespace
{

using Rect = juce::Rectangle<int>;

constexpr int canvasWidth = 2560;
constexpr int canvasHeight = 1440;
constexpr int cellColumns = 80;
constexpr std::size_t cellCount = 3600;
constexpr int skyLayerCellRows = 37; // down to row 1184: nothing of the sky layer reaches lower
constexpr int tileCellRows = 45;
constexpr std::size_t fullMaskBytes = static_cast<std::size_t> (canvasWidth) * canvasHeight;

void growCells (std::vector<uint8_t>& cells)
{
    if (cells.size() < cellCount)
        cells.resize (cellCount, 0);
}

// Marks the 32x32 cells a full-resolution rectangle touches.
void markCanvasCells (std::vector<uint8_t>& cells, Rect r) { face::markCells (cells, r); }

// Runs of set cells, row by row, as full-resolution rectangles 32 rows high.
std::vector<Rect> cellRects (const std::vector<uint8_t>& cells, int rows)
{
    // Cells 3 to 5 of row 2 give { 96, 64, 96, 32 }. Runs of different rows are not merged, so the
    // rectangles never overlap. cells must hold at least rows * 80 entries.
    std::vector<Rect> out;
    for (int row = 0; row < rows; ++row)
    {
        int column = 0;
        while (column < cellColumns)
        {
            const auto at = [&] (int c) { return cells[static_cast<std::size_t> (row * cellColumns + c)] != 0; };
            if (! at (column))
            {
                ++column;
                continue;
            }
            const int first = column;
            while (column < cellColumns && at (column))
                ++column;
            out.push_back ({ 32 * first, 32 * row, 32 * (column - first), 32 });
        }
    }
    return out;
}

Rect unite (const Rect& a, const Rect& b)
{
    if (a.isEmpty())
        return b;
    if (b.isEmpty())
        return a;
    return a.getUnion (b);
}

// Down to the current resolution, rounded outward so that odd rectangles keep their last row and
// column.
Rect scaledDown (const Rect& r, int s) { return s == 1 ? r : face::halvedOutward (r); }

bool hasPixels (const juce::Image* image) { return image != nullptr && image->isValid(); }

void clearCells (std::vector<uint8_t>& cells) { std::fill (cells.begin(), cells.end(), 0); }

} // namespace

// Weight in 256ths of a full-resolution row at the panel's edge: 256 down to row 1171, then a ramp
// that gives 227 at row 1172, 28 at row 1179 and 0 at row 1180. Row 1181 would already give -28,
// so the range ends at 1180.
int32_t panelEdgeWeight (int32_t fullRow) { return fullRow < 1172 ? 256 : (1180 - fullRow) * 256 / 9; }

Backdrop::Backdrop() = default;

// The layers drawn for one canvas size and sky line: rebuilt, with the whole picture, next frame.
void Backdrop::dropSkyLayers()
{
    skyVisibility.clear();
    skyLight.clear();
    halfMask.clear();
    halfMaskKey.fill (-1);
    // A real key starts with 0 or 1, so -2 never matches and the next render rebuilds what depends
    // on the key.
    layerKey.fill (-2);
    fullRedraw = true;
}

void Backdrop::setHalfResolution (int newScale)
{
    const bool half = newScale == 1;
    if (half == halfResolution && ! tiles.empty())
        return;
    halfResolution = half;
    tiles.clear();
    sky.clear();
    dropSkyLayers();
}

void Backdrop::invalidateCells (const std::vector<uint8_t>& cells)
{
    growCells (layerCells);
    growCells (tileCells);
    // A cell under a ship goes to layerCells, because the glow there is part of the sky-light
    // layer. render later adds layerCells to tileCells, so the tiles are composed there too.
    std::vector<uint8_t> underShips (cellCount, 0);
    for (const auto& r : shipRects)
        markCanvasCells (underShips, r);
    const auto n = std::min (cellCount, cells.size());
    for (std::size_t i = 0; i < n; ++i)
        if (cells[i] != 0)
            (underShips[i] != 0 ? layerCells : tileCells)[i] = 1;
}

void Backdrop::addDirtyCells (const std::vector<uint8_t>& cells)
{
    growCells (tileCells);
    const auto n = std::min (tileCells.size(), cells.size());
    for (std::size_t i = 0; i < n; ++i)
        tileCells[i] = static_cast<uint8_t> (tileCells[i] | cells[i]);
}

void Backdrop::setUpTiles()
{
    const int s = scale();
    width = canvasWidth / s;
    height = canvasHeight / s;
    skyBottomScaled = skyBottom / s;
    // The sizes above are refreshed on each call because the sky bottom can change while the tiles
    // stay.
    if (! tiles.empty())
        return;

    const int border = 8 / s;
    tiles.reserve (64);
    for (int y0 = 0; y0 < canvasHeight; y0 += 180)
    {
        for (int x0 = 0; x0 < canvasWidth; x0 += 320)
        {
            Tile tile;
            tile.area = { x0 / s, y0 / s, 320 / s, 180 / s };
            // At half resolution the second tile covers columns 160 to 319 and its image columns
            // 156 to 323. paint clips the overlap off; it gives resampling at the tile's edge some
            // pixels to read beyond it.
            tile.imageArea = Rect::leftTopRightBottom (std::max (x0 / s - border, 0), std::max (y0 / s - border, 0),
                                                       std::min (x0 / s - border + 320 / s + 2 * border, width),
                                                       std::min (y0 / s - border + 180 / s + 2 * border, height));
            tile.image = juce::Image (juce::Image::ARGB, tile.imageArea.getWidth(), tile.imageArea.getHeight(), false,
                                      juce::NativeImageType());
            tiles.push_back (std::move (tile));
        }
    }
    layerCells.assign (cellCount, 0);
    tileCells.assign (cellCount, 0);
    fullRedraw = true;
}

// taken holds the sprite's last place in full-resolution pixels, empty when there was none. A move
// from x 100 to x 164 of a 64 pixel wide sprite marks the union, x 100 to 227, which is cell
// columns 3 to 7. A vanished sprite marks its old place once. Without spritesUnchanged, a sprite
// that stayed in place is marked as well, since its image may differ.
void Backdrop::takeSprite (const SpriteImage* sprite, bool skyPresent, bool spritesUnchanged, Rect& taken)
{
    const int s = scale();
    Rect r;
    if (skyPresent && sprite != nullptr && sprite->image.isValid() && ! sprite->bounds.isEmpty())
        r = { sprite->bounds.getX() * s, sprite->bounds.getY() * s, sprite->bounds.getWidth() * s,
              sprite->bounds.getHeight() * s };
    if ((! r.isEmpty() || ! taken.isEmpty()) && ! (spritesUnchanged && r == taken))
    {
        markCanvasCells (layerCells, unite (r, taken));
        taken = r;
    }
}

// Steps 2 to 10 bring the remembered state up to date and mark cells; exactly one of steps 11 to
// 13 then draws. The result lists the areas composed by this call and is empty when nothing
// changed.
std::vector<juce::Rectangle<int>> Backdrop::render (const Request& req)
{
    // 1. Without a usable face or a complete mask nothing changes, so the next frame tries again.
    // A face of the other resolution's size counts as missing: composing nothing would still
    // clear a pending full redraw and leave the tiles' memory on screen.
    const int s = scale();
    if (! hasPixels (req.face) || req.face->getFormat() != juce::Image::ARGB
        || req.face->getWidth() != canvasWidth / s || req.face->getHeight() != canvasHeight / s
        || req.faceMask == nullptr || req.faceMask->size() < fullMaskBytes)
        return {};

    // 2. The sky bottom.
    const int32_t sb = std::clamp (req.skyBottom, 1102, 1440);
    if (sb != skyBottom)
    {
        // Has to happen before setUpTiles, which derives skyBottomScaled from it: 1102 becomes 551
        // at half resolution.
        skyBottom = sb;
        dropSkyLayers();
    }

    // 3., 4. Tiles and sky.
    setUpTiles();
    if (sky.empty())
        buildSky();

    // 5., 6. Whether the sky-light layer is in use, and the grid.
    const bool skyPresent = ! sky.empty();
    const bool active = skyPresent || hasPixels (req.spectrum);
    if (active != skyLayerActive)
    {
        skyLayerActive = active;
        fullRedraw = true;
    }
    if (req.grid != gridImage)
    {
        gridImage = req.grid;
        fullRedraw = true;
    }

    // 7. What the face shows.
    const std::array<int32_t, 7> key { skyPresent ? 1 : 0, req.faceKey, req.supplySize, req.ironSize,
                                       req.liftFrame, req.supplySwapFrame, req.ironSwapFrame };
    if (key != layerKey)
    {
        bool partial = false;
        Rect changed;
        // A change of sky presence or face reaches the whole picture. The other entries stay
        // local: entry 4 touches the lift silhouette, entries 2 and 5 silhouette 0, entries 3 and
        // 6 silhouette 1, and their united rectangle is marked.
        if (key[0] != layerKey[0] || key[1] != layerKey[1] || fullRedraw)
        {
            fullRedraw = true;
        }
        else
        {
            partial = true;
            if (key[4] != layerKey[4])
                changed = face::liftSilhouetteRect (req.faceKey);
            if (key[2] != layerKey[2] || key[5] != layerKey[5])
                changed = unite (changed, face::silhouetteBounds (req.faceKey, 0));
            if (key[3] != layerKey[3] || key[6] != layerKey[6])
                changed = unite (changed, face::silhouetteBounds (req.faceKey, 1));
            markCanvasCells (layerCells, changed);
        }

        if (skyPresent)
        {
            skyVisibility.resize (static_cast<std::size_t> (width) * static_cast<std::size_t> (skyBottomScaled), 0);
            // With a band height set, a full redraw leaves visibility alone here, because step 11
            // updates it band by band.
            if (partial)
                updateVisibility (req, scaledDown (changed, s));
            else if (bandHeight <= 0)
                updateVisibility (req, { 0, 0, width, skyBottomScaled });
        }
        else
        {
            skyVisibility.clear();
        }
        layerKey = key;
    }

    // 8., 9. The sprites: old and new places are redrawn unless nothing moved.
    takeSprite (req.star, skyPresent, req.spritesUnchanged, starRect);
    // The ship places must be current before step 10, whose invalidateCells sorts cells by them.
    takeSprite (req.upperShip, skyPresent, req.spritesUnchanged, shipRects[0]);
    takeSprite (req.lowerShip, skyPresent, req.spritesUnchanged, shipRects[1]);

    // 10. The spectrum fade; the glow under a ship sits in the sky-light layer.
    const float fade = req.spectrumFade;
    // The fade counts in 256ths, so 0.5 and 0.501 both give 128 and the second redraws nothing. A
    // NaN or infinite fade counts as 0.
    const int32_t level = std::isfinite (fade) ? static_cast<int32_t> (std::lround (std::clamp (fade, 0.0f, 1.0f) * 256.0f)) : 0;
    if (level != spectrumLevel)
    {
        spectrumLevel = level;
        if (hasPixels (req.spectrum))
            invalidateCells (face::opaqueCellsHalf (*req.spectrum));
        for (const auto& r : shipRects)
            if (! r.isEmpty())
                markCanvasCells (layerCells, r);
    }

    const auto freshSkyLight = [this] {
        if (skyLayerActive)
            skyLight.assign (static_cast<std::size_t> (width) * static_cast<std::size_t> (skyBottomScaled) * 4, 0);
        else
            skyLight.clear();
    };

    // 11. A full redraw spread over several renders.
    if (fullRedraw && bandHeight > 0)
    {
        // A negative row means that no spread redraw is running. The marks are cleared only at its
        // start: a sprite that moves while the bands are under way may cross rows already drawn,
        // so its cells stay marked for step 13 after the last band.
        if (nextBandRow < 0)
        {
            nextBandRow = 0;
            freshSkyLight();
            clearCells (layerCells);
            clearCells (tileCells);
        }
        // A band height of 200 at half resolution gives 100 rows, so 720 rows take seven full
        // bands and one of 20. The minimum of 2 keeps the redraw advancing when the division gives
        // 0.
        const int rows = std::min (std::max (bandHeight / s, 2), height - nextBandRow);
        const Rect band { 0, nextBandRow, width, rows };
        if (skyPresent)
            updateVisibility (req, band);
        if (skyLayerActive)
            updateSkyLight (req, band);
        composeTiles (*req.face, band, req);

        std::vector<Rect> result { { 0, nextBandRow * s, canvasWidth, rows * s } };
        nextBandRow += rows;
        if (nextBandRow >= height)
        {
            fullRedraw = false;
            nextBandRow = -1;
        }
        return result;
    }

    // 12. A full redraw at once.
    if (fullRedraw)
    {
        // The band height was set to zero during a spread redraw. Only the bands drawn so far have
        // current visibility, so all of it is computed again.
        if (nextBandRow >= 0)
        {
            nextBandRow = -1;
            if (skyPresent)
                updateVisibility (req, { 0, 0, width, skyBottomScaled });
        }
        freshSkyLight();
        if (skyLayerActive)
            updateSkyLight (req, { 0, 0, width, skyBottomScaled });
        composeTiles (*req.face, { 0, 0, width, height }, req);
        clearCells (layerCells);
        clearCells (tileCells);
        fullRedraw = false;
        return { { 0, 0, canvasWidth, canvasHeight } };
    }

    // 13. Only the changed cells.
    if (skyLayerActive)
        for (const auto& r : cellRects (layerCells, skyLayerCellRows))
            updateSkyLight (req, scaledDown (r, s));
    // Cells whose sky light changed need their tiles composed as well; the reverse does not hold,
    // so layerCells stays as it is.
    for (std::size_t i = 0; i < cellCount; ++i)
        tileCells[i] = static_cast<uint8_t> (tileCells[i] | layerCells[i]);
    auto changedRects = cellRects (tileCells, tileCellRows);
    for (const auto& r : changedRects)
        composeTiles (*req.face, scaledDown (r, s), req);
    clearCells (layerCells);
    clearCells (tileCells);
    return changedRects;
}

// The picture measures 1280 by 720 drawing units at either resolution, and a is the size of one
// tile pixel in those units. When a * physicalScale is 1, tile pixels match screen pixels and the
// tile edges are whole units, so no snapping is needed.
void Backdrop::paint (juce::Graphics& g, double physicalScale)
{
    const float a = halfResolution ? 1.0f : 0.5f;
    const auto clip = g.getClipBounds();
    const double p = physicalScale;
    for (const auto& tile : tiles)
    {
        const float L = static_cast<float> (tile.area.getX()) * a, T = static_cast<float> (tile.area.getY()) * a;
        const float W = static_cast<float> (tile.area.getWidth()) * a, H = static_cast<float> (tile.area.getHeight()) * a;
        if (! (W > 0 && H > 0 && ! clip.isEmpty() && static_cast<float> (clip.getX()) < L + W
               && static_cast<float> (clip.getY()) < T + H && static_cast<float> (clip.getRight()) > L
               && static_cast<float> (clip.getBottom()) > T))
            continue;

        juce::Graphics::ScopedSaveState saved (g);
        if (std::abs (a * p - 1.0) < 0.0001)
        {
            g.reduceClipRegion (juce::Rectangle<float> (L, T, W, H).toNearestInt());
        }
        else
        {
            // Tile edges on physical pixels, so that neighbouring tiles meet without a seam.
            // JUCE 7 clips to a fractional rectangle only as a path.
            const auto snap = [p] (float v) { return static_cast<float> (std::round (v * p) / p); };
            // Neighbours compute the shared edge from the same value: at a scale of 1.25 the edge
            // at 90 lies on pixel 112.5, rounds to 113 and becomes 90.4 for both tiles.
            const auto edges = juce::Rectangle<float>::leftTopRightBottom (snap (L), snap (T), snap (L + W), snap (T + H));
            juce::Path path;
            path.addRectangle (edges);
            g.reduceClipRegion (path);
        }
        if (g.isClipEmpty())
            continue;
        g.drawImageTransformed (tile.image, juce::AffineTransform::scale (a).translated (
                                                static_cast<float> (tile.imageArea.getX()) * a,
                                                static_cast<float> (tile.imageArea.getY()) * a));
    }
}

juce::Image Backdrop::toImage()
{
    if (tiles.empty())
        return {};
    juce::Image out (juce::Image::ARGB, width, height, false, juce::SoftwareImageType());
    juce::Image::BitmapData dst (out, juce::Image::BitmapData::writeOnly);
    for (auto& tile : tiles)
    {
        const juce::Image::BitmapData src (tile.image, juce::Image::BitmapData::readOnly);
        const auto& area = tile.area;
        // Copies the tile without its border. The areas cover the whole canvas, so each pixel of
        // the uncleared image gets written.
        for (int y = area.getY(); y < area.getBottom(); ++y)
            std::memcpy (dst.getPixelPointer (area.getX(), y),
                         src.getPixelPointer (area.getX() - tile.imageArea.getX(), y - tile.imageArea.getY()),
                         static_cast<std::size_t> (area.getWidth()) * 4);
    }
    return out;
}

} // namespace gstk

#pragma once

#include "stage/SpriteImage.h"

#include <array>
#include <cstdint>
#include <vector>

namespace gstk
{

// The picture the stage paints: the frame's face image with the sky, the planet, the spectrum
// panel and its grid, the shooting stars and the ships showing where the face is transparent.
// Held in 64 cached tiles; each render recomposes only what the request changed and returns the
// changed rectangles (full-resolution canvas pixels) for the repaint. Message thread only.
struct Backdrop
{
    struct Tile
    {
        juce::Rectangle<int> area;      // what the tile shows, current resolution
        juce::Rectangle<int> imageArea; // area with its border, clipped to the canvas
        juce::Image image;              // ARGB, the size of imageArea
    };

    // What one frame shows; filled by the editor every frame.
    struct Request
    {
        const juce::Image* face = nullptr;            // ARGB premultiplied, width x height
        const std::vector<uint8_t>* faceMask = nullptr; // 2560 x 1440, 255 = face, 0 = sky
        int32_t faceKey = 0;
        int32_t supplySize = 1, ironSize = 3;
        int32_t liftFrame = -1;
        int32_t supplySwapFrame = -1, ironSwapFrame = -1;
        const juce::Image* spectrum = nullptr; // 1280x590 ARGB curve image
        float spectrumFade = 1.0f;
        const juce::Image* grid = nullptr; // 1280x590 ARGB grid image
        const SpriteImage* upperShip = nullptr;
        const SpriteImage* lowerShip = nullptr;
        const SpriteImage* star = nullptr;
        bool spritesUnchanged = false; // the stage clock has not moved since the last request
        int32_t skyBottom = 1180;      // full-resolution row where the sky ends
    };

    Backdrop();

    bool useVectorRows = true;
    std::vector<uint16_t> rowSums;  // upsampled spectrum sums of one row, B, G, R, A a column
    std::vector<uint8_t> rowScratch; // glow colours of one row, B, G, R, 0 a pixel
    bool halfResolution = false;
    int32_t width = 2560, height = 1440;
    int32_t skyBottomScaled = 1180, skyBottom = 1180;
    std::vector<Tile> tiles;
    std::vector<uint8_t> sky;           // R, G, B, width x height
    std::vector<uint8_t> skyVisibility; // width x skyBottomScaled
    std::vector<uint8_t> skyLight;      // R, G, B, ship flag, width x skyBottomScaled
    int32_t spectrumLevel = 256;
    std::vector<uint8_t> halfMask;
    const std::vector<uint8_t>* halfMaskSource = nullptr;
    std::array<int32_t, 6> halfMaskKey { -1, -1, -1, -1, -1, -1 };
    std::array<int32_t, 7> layerKey { -2, -2, -2, -2, -2, -2, -2 };
    bool skyLayerActive = false;
    const juce::Image* gridImage = nullptr;
    std::vector<uint8_t> layerCells, tileCells;
    std::array<juce::Rectangle<int>, 2> shipRects;
    juce::Rectangle<int> starRect;
    bool fullRedraw = true;
    int32_t bandHeight = 0;
    int32_t nextBandRow = -1;

    // 1 = half resolution, 2 = full.
    void setHalfResolution (int scale);
    void invalidateCells (const std::vector<uint8_t>& cells);
    void addDirtyCells (const std::vector<uint8_t>& cells);
    std::vector<juce::Rectangle<int>> render (const Request& req);
    void paint (juce::Graphics& g, double physicalScale);
    juce::Image toImage();

    // The sky's pixel work, over rectangles of the current resolution.
    void buildSky();
    const uint8_t* maskRows (const Request& req);
    void updateVisibility (const Request& req, juce::Rectangle<int> r);
    void updateSkyLight (const Request& req, juce::Rectangle<int> r);
    void composeTiles (const juce::Image& face, juce::Rectangle<int> r, const Request& req);

private:
    int scale() const { return halfResolution ? 2 : 1; }
    void setUpTiles();
    void dropSkyLayers();
    void takeSprite (const SpriteImage* sprite, bool skyPresent, bool spritesUnchanged, juce::Rectangle<int>& taken);
};

// The rows of the full-resolution canvas over which the spectrum panel fades out: 256 above row
// 1172, falling to 0 at row 1180.
int32_t panelEdgeWeight (int32_t fullRow);

} // namespace gstk

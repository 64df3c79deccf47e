#pragma once

#include "stage/DirtyCells.h"
#include "stage/FaceLayers.h"
#include "stage/FaceState.h"
#include "stage/FaceTurn.h"
#include "stage/GlowCache.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace gstk::face
{

// Keeps one image of the amp face up to date. Each frame it finds what changed since the last
// face state, redraws only the layers inside that rectangle (or re-shades the glow through the
// glow cache when only flicker and blue levels moved) and reports the changed 32-pixel cells.
// Message thread only.
class FaceRenderer
{
public:
    using ImageMap = std::map<std::string, juce::Image, std::less<>>;

    // Decoded images by file name: the shared folder, the face shown and one other face. A file
    // that fails to load is kept as a null image and not tried again while its map lives.
    ImageMap sharedImages;
    ImageMap currentImages;
    int32_t currentFace = -1;
    ImageMap otherImages;
    int32_t otherFace = -1;

    bool halfResolution = false;      // the face image and everything drawn into it are half size
    juce::Image faceImage;            // ARGB, 2560x1440 (1280x720 at half resolution)
    FaceState lastState;              // what faceImage shows
    bool hasLastState = false;
    juce::Rectangle<int> dirtyRect;   // changed canvas area of the last render
    std::vector<uint8_t> dirtyCells = std::vector<uint8_t> (static_cast<size_t> (cellCount), 0);
    bool glowUsed = false;            // the last render re-shaded through the glow cache
    GlowCache glowCache;
    int32_t pitFlags = 0;             // bit 0 supply, bit 1 iron transformer lifting
    bool drawingTurn = false;

    // Silhouettes and pits (FaceSilhouettes.cpp, FacePits.cpp). The mask is 2560x1440 bytes at
    // both resolutions, 255 where the amp covers the sky.
    std::vector<uint8_t> silhouetteMaskBytes;
    TurnKey maskKey;
    bool swapFramesUsed = false;      // swap-frame images used since the last eviction
    ImageMap pittedImages;            // glow images darkened under the pits
    int32_t pittedKey = -1;           // pitFlags + 4 x face key of pittedImages
    ImageMap silhouettes;
    int32_t silhouetteFace = -1;
    ImageMap turnSilhouettes;         // of the face a turn prepares
    int32_t turnSilhouetteFace = -1;
    std::vector<std::string>* silhouetteNames = nullptr;  // while set, lookups only record names

    // Face turns and the decoding worker (FaceTurns.cpp, FacePrefetch.cpp).
    using Turn = FaceTurn;
    using TurnJob = FaceTurnJob;
    Turn turn;
    std::thread worker;
    std::shared_ptr<TurnJob> workerJob;    // the job the worker runs or ran
    std::shared_ptr<TurnJob> prefetchJob;
    std::array<int32_t, 4> prefetchKey { -1, -1, -1, -1 };  // face, supply, iron, half flag

    FaceRenderer() = default;
    ~FaceRenderer();
    // Movable (the worker holds only its job, never the renderer), but never assigned over a
    // renderer whose worker may still run.
    FaceRenderer (FaceRenderer&&) = default;
    FaceRenderer& operator= (FaceRenderer&&) = delete;

    // Brings the face image, dirtyRect and dirtyCells up to date for the state.
    const juce::Image& render (const FaceState& state);

    // 1 = half resolution, 2 = full. A change drops every image, the last state and the cache.
    void setHalfResolution (int scale);

    // Draws one layer into target inside clip (full-resolution canvas), with the target's top
    // left corner at origin (output scale). Lift layers narrow the clip to the lifted tube's
    // area in place.
    void drawLayer (juce::Image& target, const Layer& layer, int32_t faceKey,
                    juce::Rectangle<int>& clip, juce::Point<int> origin);

    // Redraws the whole stack of the state inside rect of the face image.
    void redrawLayers (const FaceState& state, int32_t faceKey, juce::Rectangle<int> rect);

    void buildGlowCache (const FaceState& state, int32_t faceKey);
    void reshadeGlow (const FaceState& state);

    // The image caches.
    juce::Image loadImage (uint64_t faceId, std::string_view name) const;
    juce::Image& currentImage (int32_t faceKey, std::string_view name);
    juce::Image& turnImage (int32_t faceKey, std::string_view name);
    void storeImage (int32_t faceKey, std::string name, juce::Image image);
    void makeCurrent (int32_t faceKey);
    void clearOtherFace();
    void evictCurrent (const std::vector<std::string_view>& prefixes);

    // Face turns: prepared over several frame ticks while the tube is up, adopted by render.
    void prepareTurn (const FaceState& target, double budgetMs);
    void cancelTurn();
    void prefetchAnimation (const FaceState& shown);
    void startTurn (const FaceState& target, int32_t faceKey, const TurnKey& key);
    bool stepTurn();
    static void runTurnJob (std::shared_ptr<TurnJob> job);

    // The silhouette mask, brought up to date for a face state's key.
    const std::vector<uint8_t>& silhouetteMask (int32_t faceKey, int32_t supplySize, int32_t ironSize,
                                                int32_t liftFrame, int32_t supplyLiftFrame, int32_t ironLiftFrame);
    void buildSilhouetteMask (std::vector<uint8_t>& mask, const TurnKey& key, juce::Rectangle<int>& clip);
    juce::Image& silhouetteImage (int32_t faceKey, std::string_view name);
    juce::Image& pittedImage (int32_t faceKey, std::string_view name, int32_t flags);
    void evictSwapFrames();

    // Canvas pixels per image pixel: 2 at half resolution, else 1.
    int scaleDivisor() const noexcept { return halfResolution ? 2 : 1; }

private:
    bool adoptFinishedTurn (int32_t faceKey);
    void afterRender();
    void startWorker (std::shared_ptr<TurnJob> job);
    void composeTurnBand();
    void compareTurnBand();
    bool isCachedFor (int32_t faceKey, std::string_view name) const;
    juce::Image& sharedImage (std::string_view name);
    bool glowPathOpen (const FaceState& state, int32_t faceKey) const noexcept;
};

} // namespace gstk::face

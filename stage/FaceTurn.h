#pragma once

#include "stage/FaceState.h"
#include "stage/TurnKey.h"

#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace gstk::face
{

// The images a worker decodes for a face turn or a prefetch. The message thread reads every
// item's bytes before the worker starts and touches no item again until `done` is set; the
// worker writes only the items' images and then `done`.
struct FaceTurnJob
{
    struct Item
    {
        std::string name;
        int32_t faceId = -1;   // a face key 0..7 (the manifest face is faceId + 1)
        bool own = false;      // a silhouette image, never halved
        bool half = false;     // halve after decoding
        juce::MemoryBlock bytes;
        juce::Image image;
    };

    std::vector<Item> items;
    std::atomic<bool> done { false };  // stored with release by the worker, read with acquire
};

// A face change under way: the decoding job, then the next face image, its silhouette mask and
// the cells that differ from the face shown, built in banded steps. Moved, never copied.
struct FaceTurn
{
    bool active = false;
    bool half = false;       // the renderer's resolution when the turn began
    bool applied = false;    // the next image has been adopted
    bool maskTaken = false;  // the next mask has been taken over
    FaceState target;
    int32_t faceKey = -1;
    TurnKey key;
    std::shared_ptr<FaceTurnJob> job;
    juce::Image nextImage;
    std::vector<uint8_t> mask;
    std::vector<uint8_t> dirtyCells;
    int32_t rowsComposed = 0, rowsMasked = 0, rowsCompared = 0;  // canvas rows, done at 1440
    juce::Rectangle<int> pendingRect;  // redrawn on the shown face while the turn was prepared

    FaceTurn() = default;
    FaceTurn (FaceTurn&&) noexcept = default;
    FaceTurn& operator= (FaceTurn&&) noexcept = default;
    FaceTurn (const FaceTurn&) = delete;
    FaceTurn& operator= (const FaceTurn&) = delete;
};

} // namespace gstk::face

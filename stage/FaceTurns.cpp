// Face turns: a change of tube or class is prepared while the tube is lifted. The files are read
// here, decoded on one worker thread, and the next face image, its silhouette mask and the cells
// that differ are then built in short banded steps; render adopts the result in one frame.
#include "stage/FaceImage.h"
#include "stage/FaceLayerRows.h"
#include "stage/FacePack.h"
#include "stage/FaceRenderer.h"
#include "stage/FaceTurnHooks.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace gstk::face
{

namespace detail
{

TurnHooks& turnHooks()
{
    static TurnHooks hooks;
    return hooks;
}

} // namespace detail

namespace
{

constexpr int composeBand = 128;
constexpr int maskBand = 256;
constexpr int compareBand = 256;

bool holdsItem (const FaceTurnJob& job, std::string_view name, int32_t faceId, bool own) noexcept
{
    return std::any_of (job.items.begin(), job.items.end(),
                        [&] (const FaceTurnJob::Item& item) { return item.own == own && item.faceId == faceId && item.name == name; });
}

void addItem (FaceTurnJob& job, std::string_view name, int32_t faceId, bool own, bool half)
{
    FaceTurnJob::Item item;
    item.name = std::string (name);
    item.faceId = faceId;
    item.own = own;
    item.half = half;
    job.items.push_back (std::move (item));
}

} // namespace

FaceRenderer::~FaceRenderer()
{
    if (worker.joinable())
        worker.join();
    workerJob.reset();
    prefetchJob.reset();
}

bool FaceRenderer::isCachedFor (int32_t faceKey, std::string_view name) const
{
    if (faceKey == currentFace)
        return currentImages.find (name) != currentImages.end();
    if (faceKey == otherFace)
        return otherImages.find (name) != otherImages.end();
    return false;
}

void FaceRenderer::prepareTurn (const FaceState& target, double budgetMs)
{
    const int32_t c = faceKeyOf (target);
    if (! hasLastState || c == faceKeyOf (lastState) || target.supplyLiftFrame >= 0 || target.ironLiftFrame >= 0
        || ! faceImage.isValid())
    {
        if (turn.active)
            cancelTurn();
        return;
    }

    const auto k = makeTurnKey (c, target.supplySize, target.ironSize, target.liftFrame, target.supplyLiftFrame, target.ironLiftFrame);
    const bool continues = turn.active && ! turn.applied && turn.faceKey == c && turn.key == k && turn.half == halfResolution;
    if (! continues)
        startTurn (target, c, k);

    const double deadline = juce::Time::getMillisecondCounterHiRes() + budgetMs;
    while (stepTurn() && juce::Time::getMillisecondCounterHiRes() < deadline)
    {
    }
}

void FaceRenderer::startTurn (const FaceState& target, int32_t faceKey, const TurnKey& key)
{
    if (turn.active && ! turn.applied)
    {
        clearOtherFace();
        turnSilhouettes.clear();
        turnSilhouetteFace = -1;
    }

    turn = Turn {};
    turn.active = true;
    turn.target = target;
    turn.faceKey = faceKey;
    turn.key = key;
    turn.half = halfResolution;
    auto job = std::make_shared<TurnJob>();

    auto gatherLayers = [&] (const FaceState& state)
    {
        for (const auto& layer : buildLayers (state))
        {
            if (layerDefault (layer.kind).shared)
                continue;
            const auto* row = layerItem (layer, faceKey);
            if (row == nullptr || row->w <= 0 || row->h <= 0)
                continue;
            const auto name = layerFileName (layer);
            if (! isCachedFor (faceKey, name.view()) && ! holdsItem (*job, name.view(), faceKey, false))
                addItem (*job, name.view(), faceKey, false, turn.half);
        }
    };
    gatherLayers (target);

    // Every heater and blue glow of the new face, so that the glow can rise without a decode.
    auto glowing = target;
    glowing.heatGlimmer = glowing.heatHalf = glowing.heatFull = 1.0f;
    glowing.blueLeft = glowing.blueRight = 1.0f;
    glowing.liftFrame = -1;
    gatherLayers (glowing);

    // The tube-lift frames of the new face and of the face being lifted out.
    for (const int32_t liftFace : { faceKey, hasLastState ? faceKeyOf (lastState) : -1 })
    {
        const auto* layout = tubeFaceLayout (liftFace);
        if (layout == nullptr || findLayoutItem (*layout, "lift_f00..f09.webp") == nullptr)
            continue;
        for (int frame = 0; frame <= 9; ++frame)
        {
            char name[24];
            std::snprintf (name, sizeof (name), "lift_f%02d.webp", frame);
            if (! isCachedFor (liftFace, name) && ! holdsItem (*job, name, liftFace, false))
                addItem (*job, name, liftFace, false, turn.half);
        }
    }

    // The silhouettes the next mask needs: the mask walk records names without drawing.
    std::vector<std::string> names;
    silhouetteNames = &names;
    juce::Rectangle<int> nothing;
    buildSilhouetteMask (turn.mask, key, nothing);
    silhouetteNames = nullptr;
    for (const auto& name : names)
    {
        const bool cached = (faceKey == silhouetteFace && silhouettes.count (name) != 0)
                         || (faceKey == turnSilhouetteFace && turnSilhouettes.count (name) != 0);
        if (! cached && ! holdsItem (*job, name, faceKey, true))
            addItem (*job, name, faceKey, true, false);
    }

    // A failed read leaves the bytes empty, which decodes to a null image.
    for (auto& item : job->items)
        loadFaceFile (static_cast<uint64_t> (item.faceId) + 1, item.name, item.bytes);

    turn.job = std::move (job);
}

void FaceRenderer::startWorker (std::shared_ptr<TurnJob> job)
{
    if (worker.joinable())
        worker.join();
    try
    {
        if (detail::turnHooks().beforeThreadStart)
            detail::turnHooks().beforeThreadStart();
        worker = std::thread (&FaceRenderer::runTurnJob, job);
    }
    catch (const std::exception&)
    {
        // The system refused a thread: decode here, and the job is finished.
        runTurnJob (std::move (job));
    }
}

void FaceRenderer::runTurnJob (std::shared_ptr<TurnJob> job)
{
    for (auto& item : job->items)
    {
        // An exception must not leave the worker: it would end the host.
        try
        {
            if (detail::turnHooks().beforeDecode)
                detail::turnHooks().beforeDecode (item);
            // The item's faceId is a face key; its file lies in manifest face faceId + 1.
            auto image = decodeFaceImage (static_cast<uint64_t> (item.faceId) + 1, item.name, item.bytes.getData(), item.bytes.getSize());
            if (item.half)
                image = halveImage (image);
            else if (image.isValid() && image.getFormat() != juce::Image::ARGB)
                image = image.convertedToFormat (juce::Image::ARGB);
            item.image = std::move (image);
        }
        catch (...)
        {
            item.image = {};
        }
    }
    job->done.store (true, std::memory_order_release);
}

bool FaceRenderer::stepTurn()
{
    if (turn.job != nullptr)
    {
        if (workerJob == nullptr)
        {
            workerJob = turn.job;
            startWorker (workerJob);
            return false;
        }
        if (! workerJob->done.load (std::memory_order_acquire))
            return false;
        if (worker.joinable())
            worker.join();
        if (workerJob != turn.job)
        {
            // A stale job (an earlier turn's or a prefetch) has ended; the turn's starts next.
            workerJob.reset();
            return true;
        }

        for (auto& item : turn.job->items)
        {
            if (! item.image.isValid())
                continue;
            if (item.own)
            {
                if (turnSilhouetteFace != turn.faceKey)
                {
                    turnSilhouettes.clear();
                    turnSilhouetteFace = turn.faceKey;
                }
                turnSilhouettes.insert_or_assign (item.name, std::move (item.image));
            }
            else if (item.faceId != turn.faceKey && isCachedFor (item.faceId, item.name))
                continue;
            else
                storeImage (item.faceId, item.name, std::move (item.image));
        }
        workerJob.reset();
        turn.job.reset();
        return true;
    }

    if (turn.rowsComposed < canvasHeight)
    {
        composeTurnBand();
        return true;
    }
    if (turn.rowsMasked < canvasHeight)
    {
        const int rows = std::min (maskBand, canvasHeight - turn.rowsMasked);
        juce::Rectangle<int> band (0, turn.rowsMasked, canvasWidth, rows);
        drawingTurn = true;
        buildSilhouetteMask (turn.mask, turn.key, band);
        drawingTurn = false;
        turn.rowsMasked += rows;
        return true;
    }
    if (turn.rowsCompared < canvasHeight)
    {
        compareTurnBand();
        return true;
    }
    return false;
}

void FaceRenderer::composeTurnBand()
{
    const int s = turn.half ? 2 : 1;
    if (! turn.nextImage.isValid())
    {
        turn.nextImage = juce::Image (juce::Image::ARGB, canvasWidth / s, canvasHeight / s, true, juce::NativeImageType());
        return;
    }

    const int rows = std::min (composeBand, canvasHeight - turn.rowsComposed);
    const juce::Rectangle<int> band (0, turn.rowsComposed, canvasWidth, rows);
    const auto stack = buildLayers (turn.target);
    const int32_t shownPits = pitFlags;
    pitFlags = (turn.target.ironLiftFrame >= 0 ? 2 : 0) | (turn.target.supplyLiftFrame >= 0 ? 1 : 0);
    drawingTurn = true;
    for (const auto& layer : stack)
    {
        auto clip = band;  // drawLayer narrows lift clips in place
        drawLayer (turn.nextImage, layer, turn.faceKey, clip, {});
    }
    drawingTurn = false;
    pitFlags = shownPits;
    turn.rowsComposed += rows;
}

void FaceRenderer::compareTurnBand()
{
    if (turn.rowsCompared == 0)
        turn.dirtyCells.assign (static_cast<size_t> (cellCount), 0);

    const int rows = std::min (compareBand, canvasHeight - turn.rowsCompared);
    const int s = turn.half ? 2 : 1;
    const int firstCellRow = turn.rowsCompared / cellSize;
    const int endCellRow = (turn.rowsCompared + rows + cellSize - 1) / cellSize;
    turn.rowsCompared += rows;

    const bool comparable = faceImage.isValid() && faceImage.getBounds() == turn.nextImage.getBounds();
    if (! comparable)
    {
        for (int r = firstCellRow; r < endCellRow; ++r)
            std::fill_n (turn.dirtyCells.begin() + r * cellColumns, cellColumns, uint8_t { 1 });
        return;
    }

    const juce::Image::BitmapData next (turn.nextImage, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData shown (faceImage, juce::Image::BitmapData::readOnly);
    const int cellPixels = cellSize / s;
    for (int r = firstCellRow; r < endCellRow; ++r)
    {
        const int top = r * cellPixels, bottom = std::min ((r + 1) * cellPixels, next.height);
        for (int c = 0; c < cellColumns; ++c)
        {
            auto& cell = turn.dirtyCells[static_cast<size_t> (r * cellColumns + c)];
            for (int y = top; y < bottom && cell == 0; ++y)
                if (std::memcmp (next.getPixelPointer (c * cellPixels, y), shown.getPixelPointer (c * cellPixels, y),
                                 static_cast<size_t> (cellPixels) * 4) != 0)
                    cell = 1;
        }
    }
}

bool FaceRenderer::adoptFinishedTurn (int32_t faceKey)
{
    if (! turn.active || turn.applied || ! hasLastState || faceKey == faceKeyOf (lastState) || faceKey != turn.faceKey
        || turn.job != nullptr || turn.rowsComposed < canvasHeight || turn.rowsMasked < canvasHeight
        || turn.rowsCompared < canvasHeight || turn.half != halfResolution || ! faceImage.isValid()
        || turn.nextImage.getBounds() != faceImage.getBounds())
        return false;

    std::swap (faceImage, turn.nextImage);
    lastState = turn.target;
    dirtyCells = turn.dirtyCells;
    auto pending = turn.pendingRect;
    markCells (dirtyCells, pending);
    turn.nextImage = {};
    turn.applied = true;
    makeCurrent (turn.faceKey);
    return true;
}

// Render's last steps: what the shown face redrew while a turn is prepared, the turn's end once
// both its image and its mask were taken, and the eviction after a transformer swap.
void FaceRenderer::afterRender()
{
    if (turn.active && ! turn.applied && ! dirtyRect.isEmpty())
        turn.pendingRect = turn.pendingRect.isEmpty() ? dirtyRect : turn.pendingRect.getUnion (dirtyRect);
    else if (turn.active && turn.applied && turn.maskTaken)
        turn = Turn {};

    if (lastState.supplyLiftFrame >= 0 || lastState.ironLiftFrame >= 0)
        swapFramesUsed = true;
    else if (swapFramesUsed && maskKey.supplyLiftFrame < 0 && maskKey.ironLiftFrame < 0)
        evictSwapFrames();
}

void FaceRenderer::cancelTurn()
{
    // A running job is left to finish (its thread holds its own reference). A job decoded here
    // because no thread could start has no thread to join, and is released all the same.
    if (workerJob != nullptr && workerJob != prefetchJob && workerJob->done.load (std::memory_order_acquire))
    {
        if (worker.joinable())
            worker.join();
        workerJob.reset();
    }
    if (turn.active && ! turn.applied)
    {
        clearOtherFace();
        turnSilhouettes.clear();
        turnSilhouetteFace = -1;
    }
    turn = Turn {};
}

} // namespace gstk::face

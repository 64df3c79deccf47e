// Prefetch: while the stage is idle, the worker decodes ahead what the next tube lift of the face
// shown will draw first (lift frame 0, the lift sizes, the pits) and its silhouettes.
#include "stage/DirtyCells.h"
#include "stage/FaceLayerRows.h"
#include "stage/FacePack.h"
#include "stage/FaceRenderer.h"

namespace gstk::face
{

namespace
{

bool isPrefetchKind (uint8_t kind) noexcept
{
    return (kind >= kindValue (LayerKind::lift) && kind <= kindValue (LayerKind::liftsizeIron))
        || kind == kindValue (LayerKind::pitSupplyTop) || kind == kindValue (LayerKind::pitIronTop);
}

} // namespace

void FaceRenderer::prefetchAnimation (const FaceState& shown)
{
    if (turn.active || ! hasLastState || shown.liftFrame >= 0 || shown.supplyLiftFrame >= 0 || shown.ironLiftFrame >= 0)
        return;

    const int32_t c = faceKeyOf (shown);
    const std::array<int32_t, 4> key { c, shown.supplySize, shown.ironSize, halfResolution ? 1 : 0 };

    if (prefetchJob != nullptr)
    {
        if (prefetchJob != workerJob)
        {
            prefetchJob.reset();  // a turn took the worker over
            return;
        }
        if (! prefetchJob->done.load (std::memory_order_acquire))
            return;
        if (worker.joinable())
            worker.join();
        workerJob.reset();
        if (key == prefetchKey)
        {
            // Null results stay out of the caches, so they load again on demand.
            for (auto& item : prefetchJob->items)
            {
                if (! item.image.isValid())
                    continue;
                if (! item.own)
                    storeImage (c, item.name, std::move (item.image));
                else if (c == silhouetteFace)
                    silhouettes.insert_or_assign (item.name, std::move (item.image));
            }
        }
        prefetchJob.reset();
        return;
    }

    if (key == prefetchKey || workerJob != nullptr)
        return;

    prefetchKey = key;
    auto job = std::make_shared<TurnJob>();
    auto lifted = shown;
    lifted.liftFrame = 0;
    for (const auto& layer : buildLayers (lifted))
    {
        if (! isPrefetchKind (layer.kind) || layerDefault (layer.kind).shared)
            continue;
        const auto* row = layerItem (layer, c);
        if (row == nullptr || row->w <= 0 || row->h <= 0)
            continue;
        const auto name = layerFileName (layer);
        if (isCachedFor (c, name.view()))
            continue;
        TurnJob::Item item;
        item.name = std::string (name.view());
        item.faceId = c;
        item.half = halfResolution;
        job->items.push_back (std::move (item));
    }

    if (silhouetteMaskBytes.size() == static_cast<size_t> (canvasWidth) * canvasHeight)
    {
        std::vector<std::string> names;
        silhouetteNames = &names;
        juce::Rectangle<int> nothing;
        buildSilhouetteMask (silhouetteMaskBytes, makeTurnKey (c, shown.supplySize, shown.ironSize, 0, shown.supplyLiftFrame, shown.ironLiftFrame), nothing);
        silhouetteNames = nullptr;
        for (auto& name : names)
        {
            if (c == silhouetteFace && silhouettes.count (name) != 0)
                continue;
            TurnJob::Item item;
            item.name = std::move (name);
            item.faceId = c;
            item.own = true;
            job->items.push_back (std::move (item));
        }
    }

    // A job without items is dropped; the key stays recorded, so it is not gathered again.
    if (job->items.empty())
        return;
    for (auto& item : job->items)
        loadFaceFile (static_cast<uint64_t> (item.faceId) + 1, item.name, item.bytes);
    workerJob = prefetchJob = job;
    startWorker (std::move (job));
}

} // namespace gstk::face

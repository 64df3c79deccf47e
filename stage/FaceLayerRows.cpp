#include "stage/FaceLayerRows.h"

#include "stage/DirtyCells.h"
#include "stage/FacePack.h"

namespace gstk::face
{

const FaceLayout* tubeFaceLayout (int32_t faceKey) noexcept
{
    if (faceKey < 0 || faceKey > 7)
        return nullptr;
    return &faceLayouts[static_cast<size_t> (faceKey) + 1];
}

const LayoutItem* layerRect (uint8_t kind, int32_t faceKey) noexcept
{
    const auto def = layerDefault (kind);
    if (def.name.empty())
        return nullptr;
    if (def.shared)
        return findLayoutItem (faceLayouts[sharedFaceId], def.name);
    const auto* layout = tubeFaceLayout (faceKey);
    return layout != nullptr ? findLayoutItem (*layout, def.name) : nullptr;
}

const LayoutItem* layerItem (const Layer& layer, int32_t faceKey) noexcept
{
    if (isKind (layer, LayerKind::xliftSupply) || isKind (layer, LayerKind::xliftIron))
    {
        const auto* layout = tubeFaceLayout (faceKey);
        return layout != nullptr ? findLayoutItem (*layout, layerFileName (layer).view()) : nullptr;
    }
    return layerRect (layer.kind, faceKey);
}

juce::Rectangle<int> liftOwnRect (int32_t faceKey) noexcept
{
    const auto* layout = tubeFaceLayout (faceKey);
    return layout != nullptr ? rowRect (findLayoutItem (*layout, "lift_own")) : juce::Rectangle<int> {};
}

juce::Rectangle<int> dirtyRectBetween (const FaceState& a, const FaceState& b) noexcept
{
    const int32_t key = faceKeyOf (b);
    if (faceKeyOf (a) != key)
        return canvasBounds();
    if (a == b)
        return {};

    const auto stackA = buildLayers (a);
    const auto stackB = buildLayers (b);
    auto firstOfKind = [] (const LayerStack& stack, uint8_t kind) -> const Layer*
    {
        for (const auto& layer : stack)
            if (layer.kind == kind)
                return &layer;
        return nullptr;
    };

    const auto liftOwn = liftOwnRect (key);
    juce::Rectangle<int> result;
    auto addRow = [&] (const Layer* layer)
    {
        if (layer == nullptr)
            return;
        auto r = rowRect (layerItem (*layer, key));
        if (isLiftKind (layer->kind))
            r = r.getIntersection (liftOwn);
        if (r.getWidth() > 0 && r.getHeight() > 0)
            result = result.isEmpty() ? r : result.getUnion (r);
    };

    for (const auto* stack : { &stackA, &stackB })
    {
        for (const auto& layer : *stack)
        {
            const auto* u = firstOfKind (stackA, layer.kind);
            const auto* v = firstOfKind (stackB, layer.kind);
            if (u == nullptr || v == nullptr || *u != *v)
            {
                addRow (u);
                addRow (v);
            }
        }
    }
    return result.getIntersection (canvasBounds());
}

} // namespace gstk::face

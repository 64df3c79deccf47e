/*
 * Keeps one image of the face and brings it up to date for each new state, redrawing just what
 * differs from the last one. When both states are at rest and fully lit, render re-shades the glow
 * from a cache and redraws the layers only where something else changed; otherwise it redraws the
 * whole stack inside the dirty rectangle. Both ways go through redrawLayers to drawLayer, which
 * picks the image, clips it and blends it. Rectangles stay in full canvas units until drawLayer
 * scales them, and dirtyCells records the touched areas.
 */
#include "stage/FaceRenderer.h"

#include "stage/FaceBlend.h"
#include "stage/FaceLayerRows.h"

#include <algorithm>

namespace gstk::face
{

namespace
{

bool restingAndLit (const FaceState& s) noexcept
{
    return s.liftFrame < 0 && s.supplyLiftFrame < 0 && s.ironLiftFrame < 0 && s.supplyGlow >= 1.0f && s.ironGlow >= 1.0f;
}

// Where a layer's frame lies in its image: knob sheets of 8 columns, one-row strips of toggle
// and lift-size frames, whole images for the rest.
juce::Point<int> frameOffset (const Layer& layer, int w, int h) noexcept
{
    const int frame = layer.frame;
    const auto kind = layer.kind;
    // Frames run along the rows: frame 127 lies in column 7, row 15.
    if (kind >= kindValue (LayerKind::knobTight) && kind <= kindValue (LayerKind::knobVolume))
        return { w * (frame % 8), h * (frame / 8) };
    if (kind == kindValue (LayerKind::toggleMode) || kind == kindValue (LayerKind::togglePower))
        return { w * frame, 0 };
    // Frames past 10 hold the last image of the strip, and negative ones the first.
    if (kind == kindValue (LayerKind::liftsizeSupply) || kind == kindValue (LayerKind::liftsizeIron))
        return { w * std::clamp (frame, 0, 10), 0 };
    return {};
}

} // namespace

const juce::Image& FaceRenderer::render (const FaceState& state)
{
    const int32_t key = faceKeyOf (state);
    const int s = scaleDivisor();

    if (! faceImage.isValid())
    {
        // A new image holds nothing to build on, so forgetting the last state makes the whole
        // canvas dirty.
        faceImage = juce::Image (juce::Image::ARGB, canvasWidth / s, canvasHeight / s, true, juce::NativeImageType());
        hasLastState = false;
    }

    // A finished face turn replaces the face image and the last state, and seeds the cells.
    const bool adopted = adoptFinishedTurn (key);
    // Copied because the glow path below overwrites dirtyCells; the turn's cells are merged back
    // at the end.
    const auto adoptedCells = adopted ? dirtyCells : std::vector<uint8_t>();

    dirtyRect = hasLastState ? dirtyRectBetween (lastState, state) : canvasBounds();
    // Must be set before any drawing, since drawLayer reads it to choose darkened glow images.
    pitFlags = (state.ironLiftFrame >= 0 ? 2 : 0) | (state.supplyLiftFrame >= 0 ? 1 : 0);
    if (! adopted)
        dirtyCells.assign (static_cast<size_t> (cellCount), 0);
    glowUsed = false;

    if (! dirtyRect.isEmpty())
    {
        if (glowPathOpen (state, key))
        {
            const auto staticKey = glowStaticKey (state);
            if (! (glowCache.valid && glowCache.faceKey == key && glowCache.key == staticKey))
                buildGlowCache (state, key);
            // If the build left no valid cache, the ordinary redraw below takes over.
            glowUsed = glowCache.valid;
        }

        if (glowUsed)
        {
            reshadeGlow (state);
            const auto knobRect = glowCache.knobRect;
            if (! knobRect.isEmpty())
                redrawLayers (state, key, knobRect);

            // What changed besides the re-shaded glow.
            FaceState shaded = lastState;
            // With the flicker and blue values taken over from the new state, the comparison no
            // longer reports them, and only other changes, such as a turned knob, remain in rest.
            shaded.flickerLeft = state.flickerLeft;
            shaded.flickerRight = state.flickerRight;
            shaded.blueLeft = state.blueLeft;
            shaded.blueRight = state.blueRight;
            auto rest = dirtyRectBetween (shaded, state);
            redrawLayers (state, key, rest);

            dirtyCells = glowCache.reshadeCells;
            markCells (dirtyCells, rest);
            if (! knobRect.isEmpty())
            {
                auto knobs = knobRect;
                markCells (dirtyCells, knobs);
            }
        }
        else
        {
            redrawLayers (state, key, dirtyRect);
            markCells (dirtyCells, dirtyRect);
        }
    }

    for (size_t i = 0; i < adoptedCells.size() && i < dirtyCells.size(); ++i)
        dirtyCells[i] = static_cast<uint8_t> (dirtyCells[i] | adoptedCells[i]);

    // Stored only after drawing, because the dirty rectangle and the glow path both compare
    // against the previous state.
    lastState = state;
    hasLastState = true;
    afterRender();
    return faceImage;
}

// hasLastState is tested first, as lastState means nothing without it. Face and static key must
// also be unchanged, or the image would hold more differences than a re-shade covers.
bool FaceRenderer::glowPathOpen (const FaceState& state, int32_t faceKey) const noexcept
{
    return hasLastState && restingAndLit (lastState) && restingAndLit (state) && glowCacheCovers (state)
        && faceKeyOf (lastState) == faceKey && glowStaticKey (lastState) == glowStaticKey (state);
}

// A scale of 1 selects half resolution and any other value full. Images decoded or drawn at the
// old size are dropped, and the next render starts from an empty face image.
void FaceRenderer::setHalfResolution (int scale)
{
    const bool half = scale == 1;
    if (half == halfResolution)
        return;

    halfResolution = half;
    sharedImages.clear();
    currentImages.clear();
    clearOtherFace();
    pittedImages.clear();
    pittedKey = -1;
    faceImage = {};
    hasLastState = false;
    glowCache = GlowCache {};
    // The silhouettes and the mask are full resolution and stay.
    cancelTurn();
}

void FaceRenderer::redrawLayers (const FaceState& state, int32_t faceKey, juce::Rectangle<int> rect)
{
    if (rect.isEmpty())
        return;
    const auto stack = buildLayers (state);
    for (const auto& layer : stack)
    {
        // Each layer gets a fresh copy because drawLayer narrows the clip for lift kinds; a shared
        // one would confine the layers above to the lift area too.
        auto clip = rect;
        drawLayer (faceImage, layer, faceKey, clip, {});
    }
}

// The origin is the canvas position of the target's top-left pixel, in the scaled units of the
// image. A layer without a usable row or image is skipped.
void FaceRenderer::drawLayer (juce::Image& target, const Layer& layer, int32_t faceKey,
                              juce::Rectangle<int>& clip, juce::Point<int> origin)
{
    const auto* row = layerItem (layer, faceKey);
    if (row == nullptr || row->w <= 0 || row->h <= 0)
        return;

    const auto name = layerFileName (layer);
    const bool shared = layerDefault (layer.kind).shared;
    // Only additive layers from the face's own folder are darkened under an open pit, apart from
    // the two sizeheat kinds.
    const bool pitted = ! shared && pitFlags != 0 && layer.blend == static_cast<uint8_t> (Blend::add)
                     && layer.kind != kindValue (LayerKind::sizeheatSupply) && layer.kind != kindValue (LayerKind::sizeheatIron);
    const juce::Image& image = pitted ? pittedImage (faceKey, name.view(), pitFlags)
                             : shared ? sharedImage (name.view())
                             : drawingTurn ? turnImage (faceKey, name.view())
                                           : currentImage (faceKey, name.view());
    if (! image.isValid())
        return;

    const int s = scaleDivisor();
    const juce::Rectangle<int> layerArea (row->x / s, row->y / s, row->w / s, row->h / s);
    const auto offset = frameOffset (layer, layerArea.getWidth(), layerArea.getHeight());

    if (isLiftKind (layer.kind))
        clip = clip.getIntersection (liftOwnRect (faceKey));

    // The clip arrives in full canvas units while layerArea is already divided, so it is scaled
    // before they are intersected.
    auto scaledClip = clip;
    if (s == 2 && ! scaledClip.isEmpty())
        scaledClip = halvedOutward (scaledClip);

    const auto area = layerArea.getIntersection (scaledClip);
    if (area.isEmpty())
        return;

    // The source starts at the frame plus whatever the clip cut off: for frame 3 of a toggle 50
    // wide at x 100, clipped to start at 120, it is 150 + 120 - 100 = 170.
    const auto sourceRect = area.withPosition (offset + area.getPosition() - layerArea.getPosition());
    const auto destination = area.getPosition() - origin;
    switch (static_cast<Blend> (layer.blend))
    {
        case Blend::copy: copyBlend (target, image, sourceRect, destination); break;
        case Blend::add:  addBlend (target, image, sourceRect, destination, layer.level); break;
        case Blend::over: overBlend (target, image, sourceRect, destination); break;
    }
}

} // namespace gstk::face

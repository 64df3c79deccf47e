// The stage component and the composition of the live frame.
#include "editor/GlowstackEditor.h"

#include "stage/CellMasks.h"
#include "stage/FacePack.h"

namespace gstk
{

GlowstackEditor::Stage::Stage (GlowstackEditor& owner) : editor (owner) {}

// Painting also advances the picture: the resolution is matched to the display, composeFrame
// brings the backdrop or the view switch up to date, and then one of three pictures is drawn.
void GlowstackEditor::Stage::paint (juce::Graphics& g)
{
    auto& e = editor;
    const float physical = g.getInternalContext().getPhysicalPixelScaleFactor();
    // Anything above a factor of 1 is drawn at double resolution, so a 125 % display gets scale 2;
    // the margin of 0.001 absorbs float error.
    const int scale = physical > 1.001f ? 2 : 1;
    const bool half = scale == 1;
    if (e.faceRenderer.halfResolution != half || e.backdrop.halfResolution != half)
    {
        // Both setters take the scale, 1 or 2, not the flag tested above. They are called together
        // so that the face and the sky stay on the same cell size.
        e.faceRenderer.setHalfResolution (scale);
        e.backdrop.setHalfResolution (scale);
    }

    // This has to come before the branches below, because composeFrame may set faceFilesMissing or
    // end the view switch through checkFaceFiles.
    e.repaintDirty (e.composeFrame());
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    if (e.faceFilesMissing)
    {
        g.fillAll (juce::Colour (0xff0b0b10));
        g.setColour (juce::Colour (0xffd8d8d8));
        g.setFont (juce::Font (15.0f));
        g.drawFittedText (faceFilesMissingMessage(), juce::Rectangle<int> (120, 0, getWidth() - 240, getHeight()),
                          juce::Justification::centred, 2);
    }
    else if (e.viewSwitch.active && e.viewSwitch.blendImage.isValid())
    {
        g.drawImageAt (e.viewSwitch.blendImage, 0, 0);
    }
    else
    {
        e.backdrop.paint (g, physical);
    }

    // The first paint after the window showed again restarts the frame loop.
    if (! e.isTimerRunning() && e.isOnScreen())
        e.startTimer (e.stageModel.isAnimating() ? 1000 / 30 : 100);
}

void GlowstackEditor::Stage::mouseMove (const juce::MouseEvent& e)
{
    editor.setHoverRegion (editor.hintRegionAt (e.position));
    if (editor.isBackdropAt (e.position))
        editor.lastSkyHover = editor.clock();
}

void GlowstackEditor::Stage::mouseExit (const juce::MouseEvent&)
{
    editor.setHoverRegion (-1);
}

// A click on the sky switches the view; a drag that ends there does not.
void GlowstackEditor::Stage::mouseUp (const juce::MouseEvent& e)
{
    if (! e.mouseWasDraggedSinceMouseDown() && editor.isBackdropAt (e.position))
        editor.setView (1 - editor.view);
}

// Returns the areas that changed, for repaintDirty. Missing face files and a running view switch
// each end the frame early; otherwise the live request is built, completed and rendered.
std::vector<juce::Rectangle<int>> GlowstackEditor::composeFrame()
{
    checkFaceFiles();
    if (faceFilesMissing)
        return {};
    if (viewSwitch.active)
        return composeViewSwitch();
    auto request = composeLiveRequest (view);
    // composeLiveRequest has just rendered the face of this view, so the dirty cells taken here
    // belong to this frame.
    backdrop.addDirtyCells (view == 0 ? faceRenderer.dirtyCells : stripFace.dirtyCells);
    // The order matters: renderSpectrum filters its changed cells through visibleCells, so these
    // are updated first, and its invalidated cells must reach the backdrop before render.
    updateVisibleCells (request);
    if (! panelImage.isValid())
    {
        renderSpectrum();
        // The request was built while panelImage was still invalid and holds a null spectrum, so
        // the pointer is filled in here.
        request.spectrum = &panelImage;
    }
    return backdrop.render (request);
}

StripFace::Values GlowstackEditor::stripValues() const
{
    StripFace::Values v;
    v.tube = juce::jlimit (0, 3, settings.tube);
    v.singleEnded = settings.singleEnded ? 1 : 0;
    v.triode = settings.triode ? 1 : 0;
    v.tight = settings.tight;
    v.depth = settings.depth;
    v.presence = settings.contour;
    v.volume = settings.volume;
    v.supply = settings.supply;
    v.iron = settings.iron;
    return v;
}

// Gathers all layers of one live frame. The request points at images and masks instead of copying
// them, so it is meant to be rendered at once, before the next frame changes them.
Backdrop::Request GlowstackEditor::composeLiveRequest (int forView)
{
    Backdrop::Request r;
    r.spectrum = panelImage.isValid() ? &panelImage : nullptr;
    r.liftFrame = r.supplySwapFrame = r.ironSwapFrame = -1;
    // Asking for the grid has a side effect: after a change of sample rate gridImage rebuilds both
    // grids and orders a full redraw.
    r.grid = &gridImage (forView);

    int skyLimit = 1180;
    if (forView == 0)
    {
        r.face = &faceRenderer.render (faceState);
        r.faceMask = &currentSilhouetteMask();
        r.faceKey = face::faceKeyOf (faceState);
        r.supplySize = faceState.supplySize;
        r.ironSize = faceState.ironSize;
        r.liftFrame = faceState.liftFrame;
        r.supplySwapFrame = faceState.supplyLiftFrame;
        r.ironSwapFrame = faceState.ironLiftFrame;
        r.spectrumFade = face::liftFade (faceState.liftFrame);
        r.skyBottom = 1180;
    }
    else
    {
        // If the strip's images are not loaded yet, the remaining steps run here in one go and
        // hold up this frame.
        if (! stripFace.stripImage.isValid())
            while (! stripFace.loadStep()) {}
        r.face = &stripFace.render (stripValues(), backdrop.halfResolution ? 1 : 2);
        r.faceMask = &stripFace.mask;
        // All six fields that form the key in updateVisibleCells get the same constant, so the
        // strip's cells are not worked out again from frame to frame.
        r.faceKey = r.supplySize = r.ironSize = r.liftFrame = r.supplySwapFrame = r.ironSwapFrame = -9;
        r.spectrumFade = 1.0f;
        r.skyBottom = 1440;
        skyLimit = 1157;
    }

    const double t = isSkyVBlankDriving() ? skyFrameTime : clock();
    const int mode = backdrop.halfResolution ? 1 : 2;
    // Compared before the two fields below are overwritten. A change of scale at the same time
    // still counts as a change, since the sprites are then drawn at another size.
    r.spritesUnchanged = isSkyVBlankDriving() && t == lastSkyDrawTime && mode == lastSkyDrawScale;
    lastSkyDrawTime = t;
    lastSkyDrawScale = mode;

    if (! stars.meteors.empty())
        r.star = &ShootingStars::render (starLayer, stars.meteors, t, mode, skyLimit);

    std::array<const SpriteImage*, 2> shown { nullptr, nullptr };
    for (int i = 0; i < 2; ++i)
        if (ships.active[static_cast<size_t> (i)])
            shown[static_cast<size_t> (i)] = shipSprites[static_cast<size_t> (i)].render (ships.passFor (i, t), t, mode, skyLimit);
    // Slot 0 is the upper ship by default; slot 1 takes its place when it alone is large, or when
    // it is the only ship shown.
    if (shown[0] != nullptr && shown[1] != nullptr && ships.passes[0].large == 0 && ships.passes[1].large != 0)
    {
        r.upperShip = shown[1];
        r.lowerShip = shown[0];
    }
    else if (shown[0] != nullptr)
    {
        r.upperShip = shown[0];
        r.lowerShip = shown[1];
    }
    else
    {
        r.upperShip = shown[1];
    }
    return r;
}

void GlowstackEditor::updateVisibleCells (const Backdrop::Request& request)
{
    const std::array<int32_t, 6> key { request.faceKey, request.supplySize, request.ironSize,
                                       request.liftFrame, request.supplySwapFrame, request.ironSwapFrame };
    // Finding the opaque cells is skipped while the key stands still. A null mask leaves the old
    // cells and the old key, so the next call tries again.
    if (key == visibleCellsKey || request.faceMask == nullptr)
        return;
    visibleCells = face::opaqueCells (*request.faceMask);
    visibleCellsKey = key;
}

const std::vector<uint8_t>& GlowstackEditor::currentSilhouetteMask()
{
    // These are the same six values composeLiveRequest puts into the request, which is why they
    // can serve as the key for this mask.
    return faceRenderer.silhouetteMask (face::faceKeyOf (faceState), faceState.supplySize, faceState.ironSize,
                                        faceState.liftFrame, faceState.supplyLiftFrame, faceState.ironLiftFrame);
}

void GlowstackEditor::checkFaceFiles()
{
    // The failure is final: once the flag is set the pack's status is not asked again, and
    // placeControls keeps the controls hidden too.
    if (faceFilesMissing || face::facePackStatus() == face::FacePackStatus::Ok)
        return;
    faceFilesMissing = true;
    viewSwitch.active = false;
    viewSwitch.targetView = 0;
    viewSwitch.startTime = 0.0;
    viewSwitch.lastFrameTime = -1.0;
    viewSwitch.fromImage = viewSwitch.toImage = viewSwitch.blendImage = {};
    // The tube selector and the levers are used without a null test and must exist by the first
    // frame; the hit areas may still be null.
    for (juce::Component* c : std::initializer_list<juce::Component*> {
             &tightKnob, &depthKnob, &presenceKnob, &volumeKnob, tubeSelector.get(), &classToggle, &modeToggle,
             &powerToggle, supplyLever.get(), ironLever.get() })
        c->setVisible (false);
    for (auto* hit : hitAreas())
        if (hit != nullptr)
            hit->setVisible (false);
    stage->repaint();
}

} // namespace gstk

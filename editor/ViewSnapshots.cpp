// The full-frame pictures of both views at half resolution that the crossfade blends, rendered by
// a backdrop of their own so that the live backdrop's cached tiles stay untouched.
#include "editor/GlowstackEditor.h"

#include "stage/FaceImage.h"
#include "stage/FacePack.h"

namespace gstk
{

void GlowstackEditor::renderViewSnapshot (int v)
{
    if (! snapshotPanelImage.isValid())
        snapshotPanelImage = juce::Image (juce::Image::ARGB, 1280, 590, true, juce::SoftwareImageType());
    snapshotPanelImage.clear (snapshotPanelImage.getBounds());
    drawPanel (snapshotPanelImage, v);

    switchBackdrop.setHalfResolution (1);
    Backdrop::Request r;
    r.liftFrame = r.supplySwapFrame = r.ironSwapFrame = -1;
    r.spectrum = &snapshotPanelImage;
    r.grid = &gridImage (v);

    juce::Image halved;
    if (v == 1)
    {
        if (! snapshotStripImage.isValid() || snapshotStripImage.getWidth() != 1280)
        {
            snapshotStripImage = juce::Image (juce::Image::ARGB, 1280, 720, false, juce::SoftwareImageType());
            snapshotStripImage.clear (snapshotStripImage.getBounds(), juce::Colour (0xff000000));
        }
        snapshotMask.assign (static_cast<std::size_t> (2560) * 1440, 0);
        r.face = &snapshotStripImage;
        r.faceMask = &snapshotMask;
        r.faceKey = -8;
        r.skyBottom = 1440;
    }
    else
    {
        const auto& rendered = faceRenderer.render (faceState);
        backdrop.addDirtyCells (faceRenderer.dirtyCells);
        if (faceRenderer.halfResolution)
        {
            r.face = &rendered;
        }
        else
        {
            halved = face::halveImage (rendered);
            r.face = &halved;
        }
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

    switchBackdrop.fullRedraw = true;
    switchBackdrop.nextBandRow = -1;
    switchBackdrop.render (r);
    const auto index = v == 1 ? 1u : 0u;
    viewSnapshots[index] = switchBackdrop.toImage();
    snapshotTimes[index] = clock();
}

void GlowstackEditor::refreshViewSnapshots (bool force)
{
    const double t = clock();
    if (! force)
    {
        if (t < nextSnapshotTime)
            return;
        // The strip is composed a piece per idle frame rather than all at once.
        if (! stripFace.stripImage.isValid())
        {
            stripFace.loadStep();
            nextSnapshotTime = t + 0.05;
            return;
        }
    }

    stripFace.redrawControls (stripValues());
    if (force)
    {
        renderViewSnapshot (0);
        renderViewSnapshot (1);
    }
    else
    {
        if (snapshotTimes[1] >= snapshotTimes[0])
            renderViewSnapshot (0);
        if (snapshotTimes[0] > snapshotTimes[1])
            renderViewSnapshot (1);
    }

    // A pointer over the sky may click soon: the pictures are kept fresher then.
    nextSnapshotTime = t + (t - lastSkyHover < 1.0 ? 0.25 : 2.0);
}

} // namespace gstk

// The two views and the crossfade between them: clicks on the sky, the switch itself and the frames
// that blend the two snapshots.
#include "editor/GlowstackEditor.h"
#include "editor/ViewCrossfade.h"

#include "state/SettingsKeys.h"
#include "stage/FaceImage.h"

#include <cmath>

namespace gstk
{

namespace
{

constexpr double switchSeconds = 0.4;
constexpr int switchBandHeight = 144; // rows of the live backdrop's spread redraw per crossfade frame
const juce::Rectangle<int> wholeCanvas { 0, 0, 2560, 1440 };

} // namespace

// Without a usable face pack the stage shows the reinstall message and no sky: a switch started
// there would never end, since nothing is composed.
bool GlowstackEditor::isBackdropAt (juce::Point<float> p)
{
    if (faceFilesMissing)
        return false;
    const int cx = static_cast<int> (std::round (2.0f * p.x));
    const int cy = static_cast<int> (std::round (2.0f * p.y));
    if (view == 1)
        return cx >= 0 && cx <= 2559 && cy >= 0 && cy <= 1156;
    if (cx < 0 || cx >= 2560 || cy < 0 || cy >= 1180)
        return false;
    const auto& mask = currentSilhouetteMask();
    const auto at = static_cast<std::size_t> (cy) * 2560 + static_cast<std::size_t> (cx);
    return at < mask.size() && mask[at] < 26;
}

void GlowstackEditor::restartSky (double t)
{
    ships.clear (t);
    stars.meteors.clear();
    for (auto& sprite : switchShipSprites)
        sprite.clear();
    switchStarLayer = {};
}

void GlowstackEditor::setView (int v)
{
    if (v == view && ! viewSwitch.active)
        return;
    const double now = clock();

    if (auto* file = processorRef.settingsStore != nullptr ? processorRef.settingsStore->file.get() : nullptr)
    {
        file->setValue (prefs::keys::view, v == 1 ? "spectrum" : "amp");
        file->saveIfNeeded();
    }

    ships.spectrumView = v == 1 ? 1 : 0;
    stars.view = v == 1 ? 1 : 0;

    // A lift or swap in flight ends where it is going; the face never turns during the crossfade.
    stageModel.setLiftAnimations (false, false, now);
    stageModel.advance (now);
    stageModel.liftAnimations = stageModel.swapAnimations = 1;
    if (stageModel.paused == 0)
        stageModel.startPending (now);
    faceState = currentFaceState();

    if (animationOn)
    {
        const bool missing = ! viewSnapshots[0].isValid() || ! viewSnapshots[1].isValid();
        if (missing || std::min (snapshotTimes[0], snapshotTimes[1]) < now - 3.0)
            refreshViewSnapshots (true);
        stripFace.redrawControls (stripValues());
        viewSwitch.fromImage = viewSnapshots[0];
        viewSwitch.toImage = viewSnapshots[1];
        viewSwitch.targetView = v;
        viewSwitch.startTime = now;
        viewSwitch.lastFrameTime = -1.0;
        viewSwitch.active = true;
        backdrop.bandHeight = switchBandHeight;
    }

    view = v;
    placeControls();

    if (! viewSwitch.active)
    {
        if (v == 0)
            stripFace.releaseOutput();
        restartSky (now);
    }

    renderSpectrum();
    visibleCellsKey = { -1, -1, -1, -2, -2, -2 };
    backdrop.fullRedraw = true;
    backdrop.nextBandRow = -1;

    repaintDirty (composeFrame());
    updateHint();
    updateTimer();
}

std::vector<juce::Rectangle<int>> GlowstackEditor::composeViewSwitch()
{
    auto& sw = viewSwitch;
    const double t = clock();
    const double p = (t - sw.startTime) / switchSeconds;

    // The live frame of the new view is redrawn in bands under the crossfade, so that it is ready
    // when the crossfade ends.
    auto request = composeLiveRequest (view);
    backdrop.addDirtyCells (view == 0 ? faceRenderer.dirtyCells : stripFace.dirtyCells);
    updateVisibleCells (request);
    if (backdrop.fullRedraw)
        backdrop.render (request);

    if (p < 1.0 && sw.fromImage.isValid() && sw.toImage.isValid() && sw.fromImage.getBounds() == sw.toImage.getBounds())
    {
        if (sw.blendImage.isValid() && t == sw.lastFrameTime)
            return {};

        const double s = std::clamp (p, 0.0, 1.0);
        double h = crossfadeWeight (s);
        if (sw.targetView == 0)
            h = 1.0 - h;
        sw.progress = s;
        sw.weight = h;

        if (! sw.blendImage.isValid() || sw.blendImage.getBounds() != sw.fromImage.getBounds())
            sw.blendImage = juce::Image (juce::Image::ARGB, sw.fromImage.getWidth(), sw.fromImage.getHeight(), false);
        blendViewImages (sw.fromImage, sw.toImage, h, sw.blendImage);

        if (stripFace.stripImage.isValid())
        {
            if (! stripFace.halfStrip.isValid() || ! stripFace.snapshotCurrent)
            {
                stripFace.halfStrip = face::halveImage (stripFace.stripImage);
                stripFace.snapshotCurrent = true;
            }
            drawStripSlide (sw.blendImage, stripFace.halfStrip, h);
        }

        if (1.0 - s > 0.0)
        {
            if (! stars.meteors.empty())
            {
                const auto& layer = ShootingStars::render (switchStarLayer, stars.meteors, t, 1, 1157);
                overlaySprite (layer, layer.bounds, false);
            }
            for (int i = 0; i < 2; ++i)
                if (ships.active[static_cast<size_t> (i)])
                    if (const auto* ship = switchShipSprites[static_cast<size_t> (i)].render (ships.passFor (i, t), t, 1, 1157))
                        overlaySprite (*ship, ship->bounds, true);
        }

        sw.lastFrameTime = t;
        return { wholeCanvas };
    }

    // The crossfade is over (or cannot run): the live frame takes over, finished at once.
    backdrop.bandHeight = 0;
    if (backdrop.fullRedraw)
        backdrop.render (request);
    sw.active = false;
    sw.fromImage = sw.toImage = sw.blendImage = {};
    if (view == 0)
        stripFace.releaseOutput();
    restartSky (t);
    if (backdrop.fullRedraw)
        backdrop.render (composeLiveRequest (view));
    nextSnapshotTime = t + 0.5;
    return { wholeCanvas };
}

void GlowstackEditor::overlaySprite (const SpriteImage& sprite, juce::Rectangle<int> region, bool useAlpha)
{
    // The amp's silhouette, also once the view has flipped: the sprites hide behind the amp for
    // as long as it still shows.
    const SpriteImage placed { region, sprite.image };
    overlaySpriteOnto (viewSwitch.blendImage, placed, &currentSilhouetteMask(), viewSwitch.weight, viewSwitch.progress,
                       useAlpha);
}

} // namespace gstk

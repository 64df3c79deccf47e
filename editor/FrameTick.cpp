// The frame loop: the timer, the vertical-blank callback and one full frame.
#include "editor/GlowstackEditor.h"
#include "editor/StageTarget.h"

#include "stage/MergeDirtyRects.h"
#include "state/SettingsKeys.h"

#include <cmath>

namespace gstk
{

namespace
{

// The fields a control or the face shows; even harmonics, blocking and the oversampling have none.
bool sameOnFace (const ProcessorSettings& a, const ProcessorSettings& b) noexcept
{
    // Compared exactly, so the smallest change counts. tick calls syncFromProcessor when this is
    // false; a field left out here reaches the settings copy but does not start a face update.
    return a.tube == b.tube && a.singleEnded == b.singleEnded && a.triode == b.triode && a.powerOn == b.powerOn
           && a.depth == b.depth && a.contour == b.contour && a.volume == b.volume && a.tight == b.tight
           && a.supply == b.supply && a.iron == b.iron;
}

} // namespace

bool GlowstackEditor::fastMotion() const noexcept
{
    // Ships or meteors in flight: the motion that asks for 60 frames a second or the display's own
    // rhythm.
    return ships.active[0] || ships.active[1] || ! stars.meteors.empty();
}

bool GlowstackEditor::liftMotion() const noexcept
{
    // State 0 means at rest; the tube lift and the two transformer slots move independently.
    return stageModel.liftState != 0 || stageModel.supplySlot.state != 0 || stageModel.ironSlot.state != 0;
}

bool GlowstackEditor::isVBlankDriving() const
{
    if (viewSwitch.active || ! (fastMotion() || liftMotion()))
        return false;
    // The callback counts as driving for 0.25 s after its last tick or sky frame. If the display
    // stops calling, this turns false and the timer takes over at full rate.
    const double now = clock();
    return now - lastVBlankTick < 0.25 || now - lastSkyVBlank < 0.25;
}

bool GlowstackEditor::isSkyVBlankDriving() const
{
    if (viewSwitch.active || ! fastMotion())
        return false;
    return clock() - lastSkyVBlank < 0.25;
}

void GlowstackEditor::updateTimer()
{
    // The spectrum keeps the medium rate for half a second after its last rendering, then the loop
    // may fall back to 10 frames a second.
    const bool medium = stageModel.isAnimating() || viewSwitch.active
                        || (animationOn && clock() - lastSpectrumChange < 0.5);
    const bool fast = fastMotion();
    const bool on = isOnScreen();
    if (on != wasOnScreen)
    {
        updateAnalysisFlags();
        if (on)
            stage->repaint();
    }

    if ((fast || liftMotion()) && on)
    {
        if (vblank == nullptr)
        {
            // A new attachment has no earlier callback to measure from, so its first one must set
            // the time base anew.
            vblankSynced = false;
            vblank = std::make_unique<juce::VBlankAttachment> (stage.get(), [this] { onVBlank (clock()); });
        }
    }
    else
    {
        // Never destroyed from inside its own callback.
        if (! inVBlank)
            vblank.reset();
        // Unseen, the timer stops as well. The loop then cannot wake itself: updateTimer has to be
        // called from elsewhere once the window is visible again.
        if (! on)
        {
            if (isTimerRunning())
                stopTimer();
            return;
        }
    }

    // While vertical blanks drive the frames, the timer stays on at 10 a second as a fallback.
    // Otherwise the intervals come to 16, 33 or 100 ms.
    const int fps = isVBlankDriving() ? 10 : fast ? 60 : medium ? 30 : 10;

    // The first time the display is known, the window is fitted into it. Inside a plug-in host a
    // window as large as the display counts as the full screen it was left in.
    if (! fittedToDisplay)
    {
        const auto area = displayUserArea();
        // No width means the display is not known yet; the flag stays false and the next call
        // tries again.
        if (area.width > 0)
        {
            fittedToDisplay = true;
            auto* file = storeFile();
            // Both must hold: the stored flag, and a height within 2 pixels of the largest that
            // fits. A smaller window is therefore not taken for full screen because of an old
            // setting.
            if (file != nullptr && processorRef.wrapperType != juce::AudioProcessor::wrapperType_Standalone)
                fullScreen = file->getBoolValue (prefs::keys::fullScreen, prefs::keys::defaultFullScreen)
                             && std::abs (getHeight() - SizeLimits::largestFit (area).height) <= 2;
            const auto size = SizeLimits::fitWithin ({ getWidth(), getHeight() }, area);
            if (size != SizeLimits::Size { getWidth(), getHeight() })
            {
                // Recorded before setSize, because that calls resized before it returns.
                lastSetSize = size;
                setSize (size.width, size.height);
            }
            syncFullScreenButton();
        }
    }

    const int interval = 1000 / fps;
    // Restarted only for a new interval: starting a running timer begins its wait afresh, and
    // frequent calls could keep it from firing.
    if (! isTimerRunning() || getTimerInterval() != interval)
        startTimer (interval);
}

void GlowstackEditor::timerCallback()
{
    // If the callback drives and ticked within the last 67 ms, only the pace is checked. An older
    // tick means the callback has fallen behind, so the timer does a full frame itself.
    if (isVBlankDriving() && clock() - lastTick < 1.0 / 15.0)
        updateTimer();
    else
        tick();
}

void GlowstackEditor::onVBlank (double t)
{
    const bool fast = fastMotion(), lift = liftMotion();
    if (faceFilesMissing || viewSwitch.active || ! (fast || lift))
        return;
    const double now = clock();
    // offset translates t to the time of clock(), so skyFrameTime stays right even if the caller's
    // t has another origin.
    const double offset = now - t;

    double dt = 0.0;
    bool resync = false;
    if (vblankSynced)
    {
        dt = t - lastVBlankTime;
        lastVBlankTime = t;
        // A jump of more than 0.25 s between the two time bases makes the stored offset useless.
        resync = std::abs (offset - vblankOffset) > 0.25;
    }
    else
    {
        lastVBlankTime = t;
        resync = true;
    }
    if (resync)
    {
        vblankOffset = offset;
        vblankSynced = true;
        // Far in the past, so this very callback counts as due, and the sky does not pass as
        // driven until a frame is composed.
        lastVBlankFrame = lastSkyVBlank = -1e9;
    }

    // Limits frames to 80 a second. At 60 Hz each blank, 16.7 ms apart, is due; at 144 Hz it is
    // each second one, 13.9 ms apart.
    const bool due = t - lastVBlankFrame >= 0.0125;
    if (due)
    {
        lastVBlankFrame = t;
        if (fast)
        {
            skyFrameTime = vblankOffset + t;
            lastSkyVBlank = now;
        }
    }

    // tick ends in updateTimer, which would otherwise destroy the attachment whose callback is
    // still running.
    inVBlank = true;
    // A first callback has dt = 0 and counts as a slow display.
    const bool fastDisplay = dt > 0.0 && dt < 0.0125;
    // On a slow display a lift gets a whole tick per due blank, which composes the sky too. On a
    // fast one the work is split: the sky on due blanks, the lift's tick on a blank between them.
    if (lift && ! fastDisplay)
    {
        if (due)
        {
            lastVBlankTick = now;
            tick();
        }
    }
    else
    {
        if (due && fast)
            repaintDirty (composeFrame());
        if (lift)
        {
            if (! due && t - lastLiftVBlankTick >= 0.0125)
            {
                lastLiftVBlankTick = t;
                lastVBlankTick = now;
                tick();
            }
        }
        else if (! (due && fastDisplay) && now - lastTick >= 0.03)
        {
            // Without a lift the model needs a tick just about every 30 ms, at 60 Hz on each
            // second blank. On a fast display it avoids the blanks that already composed a frame.
            lastVBlankTick = now;
            tick();
        }
    }
    inVBlank = false;
}

void GlowstackEditor::setMeterGlow()
{
    auto& meter = processorRef.driveMeter;
    // The three values are loaded separately and may stem from different updates of the meter,
    // which a glow tolerates. With the animation off they are zeroed, so no old glow stays lit.
    if (animationOn)
        stageModel.meterGlow = { meter.positiveGlow.load (std::memory_order_relaxed),
                                 meter.negativeGlow.load (std::memory_order_relaxed),
                                 meter.peakGlow.load (std::memory_order_relaxed) };
    else
        stageModel.meterGlow = { 0.0f, 0.0f, 0.0f };
}

void GlowstackEditor::tick()
{
    // One full frame: follow the processor's settings, advance the model, ships and stars, render
    // the spectrum, repaint what changed, then settle window state and the next interval.
    const double now = clock();
    lastTick = now;

    // A host-state load: followed once both counters agree again.
    const int started = processorRef.stateLoadsStarted.load();
    // While a load is under way the counters differ; this frame then keeps the old settings
    // instead of picking up half-loaded ones.
    const int completed = processorRef.stateLoadsCompleted.load();
    if (started == completed)
    {
        if (started != seenStateLoads)
        {
            seenStateLoads = started;
            const int height = processorRef.editorHeight.load();
            if (height > 0 && height != getHeight())
            {
                // A stored height of 900 gives scale 1.25 and asks for 1600 x 900. The limits
                // correspond to heights of 360 and 1440.
                const double scale = juce::jlimit (0.5, 2.0, height / 720.0);
                const auto size = SizeLimits::constrain (static_cast<int> (std::round (1280.0 * scale)),
                                                         static_cast<int> (std::round (720.0 * scale)));
                lastSetSize = size;
                setSize (size.width, size.height);
            }
            settings = processorRef.currentSettings();
            pushParametersToControls();
            setMeterGlow();
            stageModel.reload (stageTargetFor (processorRef.currentSettings()), clock());
            faceState = currentFaceState();
            repaintDirty (composeFrame());
            updateHint();
            updateTimer();
        }
        else
        {
            const auto s = processorRef.currentSettings();
            const bool unchanged = sameOnFace (s, settings);
            // Stored even when the face is unchanged, so the fields sameOnFace ignores stay
            // current.
            settings = s;
            // If a load completed since the counters were read, the sync is left to the next tick,
            // which takes the load branch above.
            if (! unchanged && processorRef.stateLoadsCompleted.load() == completed)
                syncFromProcessor();
        }
    }

    setMeterGlow();
    // The face state reads the model's look, so it has to be taken after the advance.
    stageModel.advance (now);
    faceState = currentFaceState();

    // Face turns: decoded ahead while the tube is up, cancelled once it is down.
    const int liftState = stageModel.liftState;
    if (view == 0 && (liftState == 2 || (liftState == 1 && faceState.liftFrame >= 1)))
    {
        // faceState still shows the old tube during a lift, whereas settings already hold the
        // chosen one; the target combines the present face with the new tube.
        auto target = faceState;
        target.tube = juce::jlimit (0, 3, settings.tube);
        target.singleEnded = settings.singleEnded ? 1 : 0;
        target.liftFrame = 9;
        faceRenderer.prepareTurn (target, 3.0);
    }
    else if (liftState == 0)
    {
        faceRenderer.cancelTurn();
        if (view == 0 && animationOn)
            faceRenderer.prefetchAnimation (faceState);
    }

    ships.update (now, animationOn, liftMotion());
    for (size_t i = 0; i < 2; ++i)
        if (! ships.active[i] && shipSprites[i].result.image.isValid())
            shipSprites[i].clear();

    stars.update (now, animationOn);
    if (stars.meteors.empty())
        starLayer = {};

    // Idle: the view snapshots are kept fresh for the next switch (none without a face to show).
    if (isOnScreen() && animationOn && ! faceFilesMissing && ! viewSwitch.active && ! fastMotion() && ! liftMotion())
        refreshViewSnapshots (false);

    // The response line follows the settings; the spectra run only with the animation.
    processorRef.responseAnalyser.request (processorRef.currentSettings(), spectrumSampleRate());
    if (animationOn)
    {
        if (pullSpectrumFrames())
            spectrumDirty = true;
        // New data stays marked until 22 / 750 s, about 29 ms, have passed since the last
        // rendering, so a frame that comes too early delays it but does not lose it.
        if (spectrumDirty && now - lastSpectrumRender >= 22.0 / 750.0)
        {
            renderSpectrum();
            lastSpectrumRender = lastSpectrumChange = now;
            spectrumDirty = false;
        }
    }
    else if (processorRef.responseAnalyser.fetch (responseCurve, referenceCurve, responseGeneration)
             || processorRef.currentSettings().powerOn != panelPowerOn)
    {
        renderSpectrum();
    }

    repaintDirty (composeFrame());
    updateHint();
    syncHeader();

    // The oversampling choice is shared live between every instance in the process.
    if (auto* file = storeFile())
    {
        const int q = parseQuality (file->getValue (prefs::keys::quality, prefs::keys::defaultQuality));
        if (q != processorRef.quality.load())
        {
            // Values other than 4, 8 and 32 are stored as 16.
            processorRef.quality = (q == 4 || q == 8 || q == 32) ? q : 16;
            footer->setOversampling (q);
        }
    }

    // The stand-alone window may enter or leave full screen by itself.
    auto* window = processorRef.wrapperType == juce::AudioProcessor::wrapperType_Standalone
                       ? findParentComponentOfClass<juce::ResizableWindow>()
                       : nullptr;
    if (window != nullptr && window->isFullScreen() != fullScreen)
    {
        fullScreen = window->isFullScreen();
        writeSetting (prefs::keys::fullScreen, fullScreen);
        syncFullScreenButton();
    }

    // Called directly because setSize does not lay out again when the size stays the same.
    if (isStandaloneFullScreen() != letterboxed)
        resized();

    // A size the user or the host gave is remembered once it settles, or when the corner is let go.
    if (! letterboxed && heightSavePending && ! isCornerDragging()
        && (heightSaveAfterDrag || now - lastSizeChange >= 0.5))
        saveWindowHeight();

    // Last, so the pace follows the motion this frame started or ended.
    updateTimer();
}

void GlowstackEditor::syncFromProcessor()
{
    settings = processorRef.currentSettings();
    pushParametersToControls();
    setMeterGlow();
    // The target goes in before currentFaceState reads the look, so the composed frame already
    // reflects it.
    stageModel.setTarget (stageTargetFor (processorRef.currentSettings()), clock());
    faceState = currentFaceState();
    repaintDirty (composeFrame());
    updateHint();
    updateTimer();
}

face::FaceState GlowstackEditor::currentFaceState() const
{
    const auto s = processorRef.currentSettings();
    const auto look = stageModel.look();
    face::FaceState f;
    // look.face packs tube and topology as 2 * tube + single-ended: 5 is tube 2, single-ended.
    // Taken from the look, not the settings, so the face keeps the tube the stage is showing.
    f.tube = look.face / 2;
    f.singleEnded = (look.face & 1) != 0 ? 1 : 0;
    f.triode = s.triode ? 1 : 0;
    f.powerOn = s.powerOn ? 1 : 0;
    f.tight = s.tight;
    f.depth = s.depth;
    f.presence = s.contour;
    f.volume = s.volume;
    f.supplySize = look.supplySize;
    f.ironSize = look.ironSize;
    f.heatGlimmer = look.heatGlimmer;
    f.heatHalf = look.heatHalf;
    f.heatFull = look.heatFull;
    f.flickerLeft = look.flickerLeft;
    f.flickerRight = look.flickerRight;
    f.liftFrame = look.liftFrame;
    f.blueLeft = look.blueLeft;
    f.blueRight = look.blueRight;
    f.supplyLiftFrame = look.supplyFrame;
    f.ironLiftFrame = look.ironFrame;
    // The levers take the target size, while supplySize and ironSize above take the size the stage
    // currently shows.
    f.supplyLever = look.supplyTarget;
    f.ironLever = look.ironTarget;
    f.supplyGlow = look.supplyGlow;
    f.ironGlow = look.ironGlow;
    return f;
}

void GlowstackEditor::repaintDirty (const std::vector<juce::Rectangle<int>>& rects)
{
    if (rects.empty())
        return;
    for (const auto& r : mergeDirtyRects (rects))
    {
        if (r.getWidth() <= 0 || r.getHeight() <= 0)
            continue;
        // Rectangles come in at twice the stage's resolution and are rounded outwards: x from 3 to
        // 8 becomes 1 to 4. Rounding the right edge down would leave a stale column of pixels.
        const auto area = juce::Rectangle<int>::leftTopRightBottom (r.getX() / 2, r.getY() / 2, (r.getRight() + 1) / 2,
                                                                    (r.getBottom() + 1) / 2);
        stage->repaint (area);
        if (onStageRepaint)
            onStageRepaint (area);
    }
}

} // namespace gstk

// The footer's settings switches: animation, the response line and the preview oversampling. Each
// is this machine's setting, written to the settings file at once.
#include "editor/GlowstackEditor.h"

#include "state/SettingsKeys.h"

#include <cmath>

namespace gstk
{

juce::PropertiesFile* GlowstackEditor::storeFile() const noexcept
{
    return processorRef.settingsStore != nullptr ? processorRef.settingsStore->file.get() : nullptr;
}

void GlowstackEditor::writeSetting (const char* key, const juce::var& value)
{
    if (auto* file = storeFile())
    {
        file->setValue (key, value);
        file->saveIfNeeded();
    }
}

void GlowstackEditor::setAnimation (bool on)
{
    footer->animationToggle.setToggleState (on, juce::dontSendNotification);
    if (on == animationOn)
        return;
    animationOn = on;
    writeSetting (prefs::keys::animation, on);

    // Lifts, swaps and warm-ups jump to where they were going, and start settled when switched on.
    double now = clock();
    const uint8_t wantPaused = on ? 0 : 1;
    if (stageModel.paused != wantPaused)
    {
        stageModel.paused = wantPaused;
        stageModel.snapTo (stageModel.target, now);
        stageModel.flickerAge = 0.0;
        stageModel.flickerLeft = stageModel.flickerRight = 1.0f;
    }
    analyserIn->reset();
    analyserOut->reset();

    if (! on)
    {
        ships.reschedule (now);
        stars.meteors.clear();
        // A running view switch ends in this frame: its start goes back a whole crossfade, and a
        // hair more where the subtraction rounds the elapsed time below it.
        if (viewSwitch.active)
        {
            viewSwitch.startTime = now - 0.4;
            while (now - viewSwitch.startTime < 0.4)
                viewSwitch.startTime = std::nextafter (viewSwitch.startTime, -1e300);
        }
    }
    else
    {
        ships.setInterval (shipInterval, now);
        repaintDirty (composeFrame());
        now = clock();
        stars.setRate (std::max (1.0 / 75.0, 0.01) * starRate, now);
        repaintDirty (composeFrame());
    }

    faceState = currentFaceState();
    renderSpectrum();
    updateAnalysisFlags();
    repaintDirty (composeFrame());
    updateHint();
    updateTimer();
}

void GlowstackEditor::setResponseLine (bool on)
{
    responseLine = on;
    writeSetting (prefs::keys::responseLine, on);
    footer->responseToggle.setToggleState (on, juce::dontSendNotification);
    renderSpectrum();
    repaintDirty (composeFrame());
}

void GlowstackEditor::setQuality (int factor)
{
    if (factor != 4 && factor != 8 && factor != 16 && factor != 32)
        return;
    processorRef.quality = factor;
    writeSetting (prefs::keys::quality, juce::String (factor) + "x");
    footer->setOversampling (processorRef.quality.load());
}

} // namespace gstk

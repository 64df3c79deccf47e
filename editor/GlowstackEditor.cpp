/*
 * Builds and tears down the plug-in window, and switches the processor's metering and spectrum
 * capture to follow what is seen. The constructor binds the controls to parameters, restores the
 * stored settings, starts the animated models from the current parameters and only then sets the
 * window size, because sizing lays out what was built before. Showing, hiding or re-parenting the
 * window updates the frame timer and the atomic flags shared with the audio thread, and the
 * destructor clears those flags. Without a settings file the members keep their initial values.
 */
#include "editor/GlowstackEditor.h"
#include "editor/Header.h"
#include "editor/StageTarget.h"

#include "appkit/WindowTitle.h"
#include "state/SettingsKeys.h"

#include <cmath>

namespace gstk
{

namespace
{

// The editor's defaults before the first snapshot: EL34 push-pull pentode, knobs at 5, tight 0.
ProcessorSettings editorDefaults() noexcept
{
    // Only tight is set here; the other fields keep the values ProcessorSettings starts with. The
    // constructor replaces the whole set with the processor's current settings once the controls
    // are bound.
    ProcessorSettings s;
    s.tight = 0.0f;
    return s;
}

// Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3.
int roundHalfAway (double v) noexcept { return static_cast<int> (std::round (v)); }

} // namespace

double stageClock() { return juce::Time::getMillisecondCounterHiRes() * 0.001; }

juce::String faceFilesMissingMessage()
{
    // The text holds bytes beyond ASCII, so it goes through fromUTF8; JUCE's plain constructor
    // from a char pointer expects ASCII.
    return juce::String::fromUTF8 ("Glowstack's face files are missing or from another version \xe2\x80\x94 reinstall Glowstack");
}

// The height decides and the width follows from it. As minWidth equals maxWidth, lo and hi always
// coincide and w has no effect on the result.
GlowstackEditor::SizeLimits::Size GlowstackEditor::SizeLimits::constrain (int w, int h) noexcept
{
    const int lowH = roundHalfAway (baseHeight * minScale), highH = roundHalfAway (baseHeight * maxScale);
    const int hc = juce::jlimit (lowH, highH, h);
    // Adding baseHeight - 1 rounds the division up. For h = 500, lo is 640719 / 720 = 889, while
    // the rounded-down upper bound is 888; the max lifts hi to 889, so jlimit never gets a
    // reversed range.
    const int lo = (minWidth * hc + baseHeight - 1) / baseHeight;
    const int hi = std::max (lo, maxWidth * hc / baseHeight);
    return { juce::jlimit (lo, hi, w), hc };
}

GlowstackEditor::GlowstackEditor (GlowstackProcessor& p)
    : juce::AudioProcessorEditor (p), processorRef (p), settings (editorDefaults())
{
    stage = std::make_unique<Stage> (*this);
    // An opaque component lets JUCE skip painting what lies behind it, so Stage::paint has to
    // cover its whole area.
    stage->setOpaque (true);
    footer = std::make_unique<ui::Footer>();
    sizeRules = std::make_unique<SizeRules>();
    // The minimum width is rounded up as in SizeLimits::constrain: 461519 / 720 gives 640 for a
    // height of 360.
    sizeRules->setSizeLimits ((360 * 1280 + 719) / 720, 360, 2560, 1440);
    sizeRules->setFixedAspectRatio (16.0 / 9.0);
    lastSetSize = {};
    animationOn = true;

    // Narrow bands keep a single harmonic a sharp peak on the wide panel.
    analyserIn = makeSpectrumAnalyser();
    analyserOut = makeSpectrumAnalyser();
    analyserIn->bandOctaves = analyserOut->bandOctaves = 1.0 / 96.0;

    stage->setBounds (0, 0, designWidth, designHeight);
    addAndMakeVisible (*stage);

    addKnob (tightKnob, links[0], "tight");
    addKnob (depthKnob, links[1], "depth");
    addKnob (presenceKnob, links[2], "contour");
    addKnob (volumeKnob, links[3], "volume");
    presenceKnob.onHover = [this] (bool over) { setHoverRegion (over ? 2 : -1); };
    // This must come after addKnob: the handler the knob holds by then is copied into the new one
    // and called first, and a plain assignment would lose it. The syncing flag keeps changes made
    // by the editor itself from counting as the user's.
    presenceKnob.onValueChange = [this, linked = presenceKnob.onValueChange] {
        linked();
        if (! syncing)
            noteChanged (2);
    };

    tubeSelector->setMouseDragSensitivity (160);
    // With zero alpha the slider is not seen but still receives the mouse, which hiding it with
    // setVisible would prevent.
    tubeSelector->setAlpha (0.0f);
    if (auto* tube = processorRef.parameters.getParameter ("tube"))
        tubeSelector->setTitle (tube->getName (64));
    stage->addAndMakeVisible (*tubeSelector);
    bind (links[4], *tubeSelector, "tube");

    addToggle (classToggle, links[5], "class");
    addToggle (modeToggle, links[6], "mode");
    addToggle (powerToggle, links[7], "power");
    powerToggle.setTitle ("Power");   // the parameter itself is named for the host's bypass
    addPrintedLabels();
    addLevers();
    stage->addAndMakeVisible (*footer);
    // A second link to the parameter that links[7] already drives, with the opposite sense: this
    // button is pressed while power is below 0.5.
    bind (links[10], footer->bypassToggle, "power", true);   // shown the way the host sees it, as bypass
    // The power switches stay out of the undo history.
    links[7].recordsHistory = links[10].recordsHistory = false;
    // The bubble lets the pointer through, so showing it does not take the mouse from the control
    // beneath.
    hint->setInterceptsMouseClicks (false, false);
    stage->addChildComponent (*hint);

    header = std::make_unique<ui::Header> (processorRef);
    stage->addAndMakeVisible (*header);
    header->setBounds (0, 0, designWidth, 50);

    setWantsKeyboardFocus (true);

    // Null when there is no store or the store has no file, so every later read tests it first.
    auto* file = processorRef.settingsStore != nullptr ? processorRef.settingsStore->file.get() : nullptr;
    if (file != nullptr)
        view = file->getValue (prefs::keys::view, prefs::keys::defaultView) == "spectrum" ? 1 : 0;

    placeControls();
    footer->setBounds (0, 688, 1280, 32);
    pushParametersToControls();

    // The std::function is empty until now, and calling it earlier would throw. The models below
    // take their times from it.
    clock = stageClock;

    // The stage model starts where the parameters are, without animating the way there.
    auto now = clock();
    stageModel.snapTo (stageTargetFor (processorRef.currentSettings()), now);
    settings = processorRef.currentSettings();
    if (file != nullptr)
        animationOn = file->getBoolValue (prefs::keys::animation, prefs::keys::defaultAnimation);
    // A stored "animation off" pauses the model at its target with both flicker levels at 1, so
    // the picture does not freeze partway through a change.
    const uint8_t wantPaused = animationOn ? 0 : 1;
    if (stageModel.paused != wantPaused)
    {
        stageModel.paused = wantPaused;
        stageModel.snapTo (stageModel.target, now);
        stageModel.flickerAge = 0.0;
        stageModel.flickerLeft = stageModel.flickerRight = 1.0f;
    }
    stageModel.reload (stageTargetFor (processorRef.currentSettings()), now);

    if (file != nullptr)
        responseLine = file->getBoolValue (prefs::keys::responseLine, prefs::keys::defaultResponseLine);

    now = clock();
    ships = ShipFleet (static_cast<uint64_t> (juce::Time::getHighResolutionTicks()));
    ships.spectrumView = view == 1 ? 1 : 0;
    ships.setInterval (shipInterval, now);
    ships.reset (now);

    now = clock();
    // The XOR keeps this seed different from the ships' even if both tick readings are equal.
    stars = ShootingStars (static_cast<uint64_t> (juce::Time::getHighResolutionTicks()) ^ 0x6d6574656f72ull);
    stars.view = view;
    // 1/75 is about 0.0133 and exceeds the 0.01 floor, so with starRate at 1.0 the rate passed is
    // about 0.0133.
    stars.setRate (std::max (1.0 / 75.0, 0.01) * starRate, now);
    stars.reset (now);

    nextSnapshotTime = clock() + 2.5;

    // The switches are set without notification and before their callbacks exist, so restoring a
    // setting does not run the code that handles a user's click.
    footer->animationToggle.setToggleState (animationOn, juce::dontSendNotification);
    footer->onAnimation = [this] (bool on) { setAnimation (on); };
    footer->setOversampling (processorRef.quality.load());
    footer->onOversampling = [this] (int factor) { setQuality (factor); };
    footer->responseToggle.setToggleState (responseLine, juce::dontSendNotification);
    footer->onResponse = [this] (bool on) { setResponseLine (on); };

    header->onFullScreen = [this] { setFullScreen (! fullScreen); };
    header->onSettings = [this] {
        // The menu answers later, when the editor may already be deleted; the safe pointer then
        // reads null and the choice is dropped.
        header->showGearMenu (buildZoomMenu(), [safe = juce::Component::SafePointer<GlowstackEditor> (this)] (int id) {
            if (safe != nullptr)
                safe->applyZoom (id);
        });
    };

    // The stand-alone window comes back in full screen once it is on the desktop.
    if (file != nullptr && file->getBoolValue (prefs::keys::fullScreen, prefs::keys::defaultFullScreen)
        && processorRef.wrapperType == juce::AudioProcessor::wrapperType_Standalone)
        juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<GlowstackEditor> (this)] {
            if (safe != nullptr)
                safe->setFullScreen (true);
        });

    sizeRules->isFullScreen = [this] { return isStandaloneFullScreen(); };
    setConstrainer (sizeRules.get());
    setResizable (true, true);

    // Opening size: the processor's remembered height, else the setting, else the design size.
    int h = processorRef.editorHeight.load();
    if (h <= 0 && file != nullptr)
        h = file->getIntValue (prefs::keys::windowHeight, prefs::keys::defaultWindowHeight);
    // A height of 900 gives 1.25 and a window of 1600x900; 200 is raised to the 0.5 limit, giving
    // 640x360; zero or less means scale 1.
    const double scale = juce::jlimit (SizeLimits::minScale, SizeLimits::maxScale, h > 0 ? h / 720.0 : 1.0);
    const auto size = SizeLimits::constrain (roundHalfAway (1280.0 * scale), roundHalfAway (720.0 * scale));
    // Stored before setSize, which calls resized() before it returns, so the layout code already
    // finds the new size here.
    lastSetSize = size;
    setSize (size.width, size.height);
    processorRef.editorHeight = getHeight() > 0 ? getHeight() : 0;

    seenStateLoads = processorRef.stateLoadsStarted.load();
    faceState = currentFaceState();

    processorRef.updateChecker.checkIfDue ({});

    updateTimer();
}

// The timer stops first so that no frame runs during teardown, and a height still waiting to be
// saved is written before the controls are released.
GlowstackEditor::~GlowstackEditor()
{
    stopTimer();
    if (heightSavePending)
        saveWindowHeight();
    releaseControls();
    processorRef.analysisEnabled.store (false, std::memory_order_release);
    processorRef.meterEnabled.store (false, std::memory_order_release);
    vblank.reset();
}

void GlowstackEditor::visibilityChanged()
{
    updateTimer();
    updateAnalysisFlags();
}

void GlowstackEditor::parentHierarchyChanged()
{
    // The title can only be set once the editor has a DocumentWindow above it; until then the
    // search returns null and nothing happens.
    if (processorRef.wrapperType == juce::AudioProcessor::wrapperType_Standalone)
        if (auto* window = findParentComponentOfClass<juce::DocumentWindow>())
            window->setName (quorvane::appkit::windowTitle());
    updateTimer();
    updateAnalysisFlags();
}

// The drive meter and the spectrum capture run exactly while the window is seen with the animation
// on. The audio thread reads the enabled flags, so a reset is requested and the glow zeroed before
// the flag that lets it run is published.
void GlowstackEditor::updateAnalysisFlags()
{
    const bool on = isOnScreen();
    wasOnScreen = on;
    auto& p = processorRef;
    if (on && animationOn)
    {
        // The reset belongs to the change from off to on. Repeated calls while the meter runs
        // leave its glow and state alone.
        if (! p.meterEnabled.load (std::memory_order_acquire))
        {
            p.driveMeter.clearGlow();
            p.meterResetRequested.store (true, std::memory_order_release);
        }
        p.meterEnabled.store (true, std::memory_order_release);
        // The same rule for the capture, tested on its own flag, so either one can be started
        // without resetting the other.
        if (! p.analysisEnabled.load (std::memory_order_acquire))
            p.analysisResetRequested.store (true, std::memory_order_release);
        p.analysisEnabled.store (true, std::memory_order_release);
    }
    else
    {
        // Switching off only clears the flags; old meter and capture state stays until the next
        // switch-on requests a reset.
        p.meterEnabled.store (false, std::memory_order_release);
        p.analysisEnabled.store (false, std::memory_order_release);
    }
}

} // namespace gstk

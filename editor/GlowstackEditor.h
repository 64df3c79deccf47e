#pragma once

#include "editor/Footer.h"
#include "editor/FrequencyGrid.h"
#include "editor/HintBubble.h"
#include "editor/Lever.h"
#include "editor/PrintHit.h"
#include "editor/SpectrumAnalyser.h"
#include "plugin/GlowstackProcessor.h"
#include "plugin/ProcessorSettings.h"
#include "stage/Backdrop.h"
#include "stage/FaceRenderer.h"
#include "stage/FaceState.h"
#include "stage/ShipFleet.h"
#include "stage/ShipSprite.h"
#include "stage/ShootingStars.h"
#include "stage/SpriteImage.h"
#include "stage/StripFace.h"
#include "stage/TubeStageModel.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace gstk
{

namespace ui
{
class Header;
}

// The plug-in window over one processor. It owns every object of the stage picture, runs the frame
// loop on the message thread (a timer, and the display's vertical blank while something moves) and
// switches the processor's drive meter and spectrum capture on only while it is seen. Members are
// public so that tests and benches can drive a frame by hand; the declaration order is the order of
// construction.
class GlowstackEditor : public juce::AudioProcessorEditor, public juce::Timer
{
public:
    // The 1280x720 design surface: paints the composed stage picture.
    class Stage : public juce::Component
    {
    public:
        explicit Stage (GlowstackEditor& owner);
        void paint (juce::Graphics& g) override;
        void mouseMove (const juce::MouseEvent& e) override;
        void mouseExit (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;

        GlowstackEditor& editor;
    };

    // A knob that tells when the pointer is over it (the Presence knob's hint).
    class HoverKnob : public juce::Slider
    {
    public:
        void mouseEnter (const juce::MouseEvent& e) override;
        void mouseExit (const juce::MouseEvent& e) override;

        std::function<void (bool)> onHover;
    };

    // The tube dial: turned by a rotary drag, or set by a click to the nearest tube's angle.
    class TubeSelector : public juce::Slider
    {
    public:
        TubeSelector();
        void mouseUp (const juce::MouseEvent& e) override;

        float detentAngles[4] { -52.0f, -18.0f, 18.0f, 52.0f };   // degrees clockwise from up
    };

    // One control bound to one parameter: its changes reach the host as bracketed change gestures
    // and, when it records history, the Workspace as one named undo step.
    struct Link
    {
        juce::RangedAudioParameter* parameter = nullptr;
        juce::Slider* slider = nullptr;
        juce::Button* button = nullptr;
        bool inverted = false;        // a button pressed means a value below 0.5
        bool dragging = false;        // a slider drag holds its gestures open
        bool recordsHistory = true;
    };

    // The window's size rules: half to double the design size, always 16:9.
    struct SizeLimits
    {
        struct Size
        {
            int width = 0, height = 0;
            bool operator== (const Size& o) const noexcept { return width == o.width && height == o.height; }
            bool operator!= (const Size& o) const noexcept { return ! (*this == o); }
        };

        static constexpr int baseHeight = 720;
        static constexpr int minWidth = 1280;
        static constexpr int maxWidth = 1280;
        static constexpr double minScale = 0.5;
        static constexpr double maxScale = 2.0;

        static Size constrain (int w, int h) noexcept;
        // The size shrunk, keeping its aspect, until it fits the area; an empty area fits anything.
        static Size fitWithin (Size size, Size area) noexcept;
        // The largest size that fits the area: what counts as full screen inside a plug-in host.
        static Size largestFit (Size area) noexcept;
    };

    // The editor's bounds constrainer: every drag lands on 16:9 within the size limits, and the
    // stand-alone window's full screen is left as it is.
    class SizeRules : public juce::ComponentBoundsConstrainer
    {
    public:
        void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                          const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                          bool isStretchingBottom, bool isStretchingRight) override;

        std::function<bool()> isFullScreen;
    };

    // The header's zoom steps, menu ids 40 to 44.
    static constexpr std::array<double, 5> zoomFactors { 0.75, 1.0, 1.25, 1.5, 2.0 };
    static constexpr int firstZoomId = 40;

    // The crossfade between the views: from the amp snapshot to the spectrum snapshot (either way
    // round), with the blend of the current frame.
    struct ViewSwitch
    {
        bool active = false;
        int targetView = 0;
        double startTime = 0.0;
        double lastFrameTime = -1.0;
        juce::Image fromImage, toImage, blendImage;
        double progress = 0.0, weight = 0.0; // of the current frame: clamped progress, spectrum weight
    };

    static constexpr int shipInterval = 10;   // seconds between ship passes
    static constexpr double starRate = 1.0;
    static constexpr int designWidth = 1280, designHeight = 720;

    explicit GlowstackEditor (GlowstackProcessor& processor);
    ~GlowstackEditor() override;

    void visibilityChanged() override;
    void parentHierarchyChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;
    bool keyPressed (const juce::KeyPress& key) override;

    bool isOnScreen();
    void updateAnalysisFlags();

    // The frame loop.
    void updateTimer();
    void onVBlank (double timestamp);
    void tick();
    void syncFromProcessor();
    face::FaceState currentFaceState() const;
    void repaintDirty (const std::vector<juce::Rectangle<int>>& rects);
    bool isVBlankDriving() const;
    bool isSkyVBlankDriving() const;
    bool fastMotion() const noexcept;
    bool liftMotion() const noexcept;

    // The header bar: the full-screen button in slot 2, the load badge's numbers and the compare
    // cell and preset slot kept in step with the Workspace.
    void syncFullScreenButton();
    void syncHeader();

    // The live frame.
    std::vector<juce::Rectangle<int>> composeFrame();
    Backdrop::Request composeLiveRequest (int forView);
    void updateVisibleCells (const Backdrop::Request& request);
    void checkFaceFiles();
    const std::vector<uint8_t>& currentSilhouetteMask();
    StripFace::Values stripValues() const;
    void setMeterGlow();

    // The stage controls and their parameters.
    void addKnob (juce::Slider& knob, Link& link, const char* parameterId);
    void addToggle (juce::ToggleButton& toggle, Link& link, const char* parameterId);
    void addPrintedLabels();
    void addLevers();
    void bind (Link& link, juce::Slider& slider, const char* parameterId);
    void bind (Link& link, juce::Button& button, const char* parameterId, bool inverted);
    void setParameterFromControl (Link& link, float value);
    void pushParametersToControls();
    void placeControls();
    std::vector<PrintHit*> hitAreas() const;
    void releaseControls();
    // The supply (0) or output-transformer (1) lever with its amp-view positions.
    static std::unique_ptr<ui::Lever> makeAmpLever (int which);

    // Hover hints.
    int hintRegionAt (juce::Point<float> p);
    void updateHint();
    void setHoverRegion (int region);
    void noteChanged (int region);

    // The two views and the crossfade between them.
    void setView (int v);
    std::vector<juce::Rectangle<int>> composeViewSwitch();
    void overlaySprite (const SpriteImage& sprite, juce::Rectangle<int> region, bool useAlpha);
    void renderViewSnapshot (int v);
    void refreshViewSnapshots (bool force);
    void restartSky (double t);
    bool isBackdropAt (juce::Point<float> p);

    // The spectrum panel.
    bool pullSpectrumFrames();
    void renderSpectrum();
    std::vector<float> bandSignature() const;
    void drawPanel (juce::Image& image, int forView);
    const juce::Image& gridImage (int forView);
    std::vector<GridLabel> frequencyGridLabels (int forView) const;
    double spectrumSampleRate() const noexcept;

    // Window size, zoom and full screen.
    SizeLimits::Size displayUserArea() const;
    bool isStandaloneFullScreen() const;
    bool isCornerDragging() const;
    void setLetterboxed (bool on);
    void setFullScreen (bool on);
    void applyZoom (int id);
    juce::PopupMenu buildZoomMenu();
    void saveWindowHeight();

    // The footer's settings switches.
    juce::PropertiesFile* storeFile() const noexcept; // null without a settings file
    void writeSetting (const char* key, const juce::var& value); // written and saved at once
    void setAnimation (bool on);
    void setResponseLine (bool on);
    void setQuality (int factor);

    GlowstackProcessor& processorRef;
    face::FaceRenderer faceRenderer;
    TubeStageModel stageModel;
    std::function<double()> clock;
    face::FaceState faceState;
    ProcessorSettings settings;
    std::unique_ptr<Stage> stage;
    juce::Slider tightKnob, depthKnob, volumeKnob;
    HoverKnob presenceKnob;
    std::unique_ptr<TubeSelector> tubeSelector = std::make_unique<TubeSelector>();
    std::array<std::unique_ptr<PrintHit>, 4> tubeLabels;   // 6L6, EL34, EL84, KT88
    std::unique_ptr<PrintHit> pushPullHit, singleEndedHit, pentodeHit, triodeHit;
    std::unique_ptr<ui::Lever> supplyLever = makeAmpLever (0), ironLever = makeAmpLever (1);
    juce::ToggleButton classToggle, modeToggle, powerToggle;
    std::unique_ptr<ui::Footer> footer;
    std::unique_ptr<ui::Header> header;
    std::unique_ptr<ui::HintBubble> hint = std::make_unique<ui::HintBubble>();
    // tight, depth, contour, volume, tube, class, mode, power, supply, iron, footer power
    std::array<Link, 11> links;
    bool syncing = false;
    std::unique_ptr<SizeRules> sizeRules;
    bool heightSavePending = false, heightSaveAfterDrag = false;
    double lastSizeChange = 0.0;
    SizeLimits::Size lastSetSize;
    bool fittedToDisplay = false;
    int seenStateLoads = 0;
    bool animationOn = true;
    std::unique_ptr<SpectrumAnalyser> analyserIn, analyserOut;
    std::vector<float> responseCurve, referenceCurve;
    std::vector<float> spectrumSignature;
    int responseGeneration = 0;
    bool panelPowerOn = true;
    juce::Image panelImage, panelBackImage;
    Backdrop backdrop;
    ShipFleet ships { 1 };
    std::array<ShipSprite, 2> shipSprites;
    ShootingStars stars { 1 };
    SpriteImage starLayer;
    int view = 0;
    bool faceFilesMissing = false;
    bool fullScreen = false;
    bool responseLine = false;
    bool letterboxed = false;
    juce::Image marginSky;
    int savedTitleBarHeight = 0;
    std::array<juce::Image, 2> gridImages;
    double gridSampleRate = 0.0;
    StripFace stripFace;
    ViewSwitch viewSwitch;
    std::array<ShipSprite, 2> switchShipSprites;
    SpriteImage switchStarLayer;
    Backdrop switchBackdrop;
    std::array<juce::Image, 2> viewSnapshots;
    juce::Image snapshotPanelImage;
    std::array<double, 2> snapshotTimes { -1e9, -1e9 };
    double nextSnapshotTime = 1.0;
    double lastSkyHover = -1e9;
    std::vector<uint8_t> snapshotMask;
    juce::Image snapshotStripImage;
    std::vector<uint8_t> visibleCells;
    std::array<int32_t, 6> visibleCellsKey { -1, -1, -1, -2, -2, -2 };
    double lastTick = 0.0;
    double lastSpectrumChange = -1e9;
    double lastSpectrumRender = -1e9;
    bool spectrumDirty = false;
    std::unique_ptr<juce::VBlankAttachment> vblank;
    bool wasOnScreen = false;
    double skyFrameTime = 0.0;
    double lastSkyVBlank = -1e9;
    double vblankOffset = 0.0;
    double lastSkyDrawTime = -1e9;
    double lastVBlankTime = 0.0;
    double lastVBlankFrame = -1e9, lastVBlankTick = -1e9, lastLiftVBlankTick = -1e9;
    int lastSkyDrawScale = 0;
    bool vblankSynced = false, inVBlank = false;
    int hoverRegion = -1;
    int changedRegion = -1;
    int shownHint = -1;
    double changeHintUntil = -1.0;
    // Told each stage area repaintDirty repaints; empty in the product. Benches and tests watch
    // what a frame repaints without a window.
    std::function<void (juce::Rectangle<int>)> onStageRepaint;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlowstackEditor)
};

// The stage clock: seconds from the high-resolution counter.
double stageClock();

// The window's message when the face pack cannot be used.
juce::String faceFilesMissingMessage();

} // namespace gstk

// Full screen: a stand-alone editor in its document window, letterboxed between sky margins, and
// a plug-in's window that only counts as full screen when it was left at the display's size.
#include "editor/Header.h"
#include "stage/FaceImage.h"
#include "stage/FacePack.h"
#include "state/SettingsStore.h"
#include "tests/support/EditorHost.h"
#include "tests/support/TestImages.h"

#include <gtest/gtest.h>

namespace gstk::test
{
namespace
{

// Opens real windows around the editor, switches them in and out of full screen, and compares the
// editor's state, the geometry of its parts, the screen's pixels and the saved settings. Window
// changes arrive through messages and frames, so most steps poll for a state before checking the
// rest. Settings must exist before the processor and its editor, and the processor must outlive
// the window; the fixtures keep that order through their members. Settings are read back through a
// fresh PropertiesFile, which shows what was really written, not what the running store holds in
// memory.
juce::String settingOnDisk (const char* key)
{
    juce::PropertiesFile file (prefs::settingsFile(), prefs::settingsOptions());
    return file.getValue (key);
}

// A processor made for the stand-alone wrapper or a plug-in format.
struct TypedHost
{
    explicit TypedHost (juce::AudioProcessor::WrapperType type)
    {
        // The type is picked up by the next processor constructed, so the host is made in the
        // body, between setting and resetting it. Without the reset a later processor could
        // inherit the type.
        juce::AudioProcessor::setTypeOfNextNewPlugin (type);
        host = std::make_unique<ProcessorHost>();
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    }
    GlowstackProcessor& processor() { return *host->processor; }
    std::unique_ptr<ProcessorHost> host;
};

// The editor in a document window with its own title bar, as the stand-alone application shows it.
struct StandaloneWindow
{
    explicit StandaloneWindow (GlowstackProcessor& p) : processor (p)
    {
        window = std::make_unique<juce::DocumentWindow> ("Window", juce::Colours::black, juce::DocumentWindow::allButtons, true);
        // JUCE must draw the title bar itself for getTitleBarHeight to give a height the tests can
        // follow: 26 in a window, 0 in full screen.
        window->setUsingNativeTitleBar (false);
        if (auto* e = processor.createEditorIfNeeded())
            window->setContentNonOwned (e, true);
        window->setTopLeftPosition (40, 40);
        window->setVisible (true);
    }

    ~StandaloneWindow()
    {
        if (auto* e = processor.getActiveEditor())
        {
            // The order matters: the window lets go of the editor first, then the processor
            // forgets it, and only then is it deleted. JUCE expects a processor to have dropped
            // its active editor by the time that editor is destroyed.
            window->clearContentComponent();
            processor.editorBeingDeleted (e);
            delete e;
        }
    }

    GlowstackEditor* editor() const { return dynamic_cast<GlowstackEditor*> (processor.getActiveEditor()); }

    GlowstackProcessor& processor;
    std::unique_ptr<juce::DocumentWindow> window;
};

// A stand-alone window with the animation off, on its way into full screen.
struct FullScreenStandalone
{
    // True once the editor went full screen and letterboxed.
    bool enter()
    {
        // Returning false lets the caller's ASSERT_TRUE stop the test before it uses the null
        // editor.
        if (editor == nullptr)
            return false;
        editor->setFullScreen (true);
        // The letterboxed layout is waited for, since the window's new size need not have reached
        // the editor when the call returns.
        return pollUntil ([this] { return editor->letterboxed; });
    }

    // Members are built in this order and destroyed in reverse: the settings are in place before
    // the processor starts, and the window goes before the processor it refers to.
    EditorHome home { Settings { { "animation", "0" } } };
    TypedHost host { juce::AudioProcessor::wrapperType_Standalone };
    StandaloneWindow window { host.processor() };
    GlowstackEditor* editor = window.editor();
};

juce::Rectangle<float> stageArea (const GlowstackEditor& e)
{
    // getBounds leaves out a component's own transform, so it is applied here to get the area the
    // stage really covers in the editor.
    return e.stage->getBounds().toFloat().transformedBy (e.stage->getTransform());
}

// 55 % of the sky's mirrored copy below the stage, at an editor pixel in that margin.
juce::Colour mirroredSkyBelow (const GlowstackEditor& e, int x, int y)
{
    juce::MemoryBlock bytes;
    EXPECT_TRUE (face::loadFaceFile (face::sharedFaceId, "sky_a.webp", bytes));
    const auto sky = face::decodeFaceImage (face::sharedFaceId, "sky_a.webp", bytes.getData(), bytes.getSize());
    const auto area = stageArea (e);
    const float scale = area.getWidth() / static_cast<float> (sky.getWidth());
    const int sx = static_cast<int> ((static_cast<float> (x) + 0.5f - area.getX()) / scale);
    // Reflects at the stage's lower edge. For y = 1144 the pixel's centre is 1144.5 - 1138.875 =
    // 5.625 below the stage, so the sky is sampled 5.625 above its own bottom, at (1078.875 -
    // 5.625) / scale.
    const int sy = static_cast<int> ((area.getHeight() - (static_cast<float> (y) + 0.5f - area.getBottom())) / scale);
    return juce::Colours::black.interpolatedWith (sky.getPixelAt (sx, sy).withAlpha (1.0f), 0.55f);
}

// Rows of the sky strip left of the amp that are darker than both their neighbours nearly all the
// way along: the seams tiles leave when they do not meet on pixel edges.
int seamRows (const juce::Image& shot, juce::Rectangle<int> strip)
{
    int seams = 0;
    // The first and last rows are left out because each row is compared with the ones above and
    // below it.
    for (int y = strip.getY() + 1; y < strip.getBottom() - 1; ++y)
    {
        int darker = 0;
        for (int x = strip.getX(); x < strip.getRight(); ++x)
        {
            const auto b = [&] (int row) { return shot.getPixelAt (x, row).getPerceivedBrightness() * 255.0f; };
            darker += (b (y) + 4.0f < b (y - 1) && b (y) + 4.0f < b (y + 1)) ? 1 : 0;
        }
        // More than four fifths of the width must be darker: in a strip 160 wide, at least 129
        // pixels. Stars or texture that darken only part of a row are not counted.
        seams += darker * 5 > strip.getWidth() * 4 ? 1 : 0;
    }
    return seams;
}

// Compares RGB channel by channel and ignores alpha.
bool near (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

TEST (FullScreen, TheStandaloneWindowGoesLetterboxedWithSkyMarginsAndComesBack)
{
    struct Case { PackSetup pack; const char* name; };
    // The generated pack supplies a sky for the margins; without a pack they must be plain black,
    // with the same window behaviour and geometry.
    for (const auto& c : { Case { PackSetup::generated, "generated" }, Case { PackSetup::none, "no pack" } })
    {
        EditorHome home (Settings { { "animation", "0" } }, c.pack);
        TypedHost host (juce::AudioProcessor::wrapperType_Standalone);
        StandaloneWindow w (host.processor());
        auto* e = w.editor();
        ASSERT_NE (e, nullptr);
        // The click waits until the opening size has been settled, so the later return to 1280 x
        // 720 has a known start.
        ASSERT_TRUE (pollUntil ([&] { return e->fittedToDisplay; }));
        ASSERT_EQ (w.window->getTitleBarHeight(), 26);
        auto& header = *e->header;
        ASSERT_EQ (header.productHeader.slot (2).component, &header.fullScreenButton);

        header.fullScreenButton.triggerClick();
        ASSERT_TRUE (pollUntil ([&] { return w.window->isFullScreen() && e->letterboxed; })) << c.name;
        EXPECT_EQ (header.productHeader.slot (2).component, &header.leaveFullScreenButton) << c.name;
        EXPECT_TRUE (e->fullScreen);
        EXPECT_EQ (settingOnDisk ("fullScreen"), "1") << c.name;
        EXPECT_EQ (w.window->getTitleBarHeight(), 0) << c.name;
        EXPECT_EQ (e->savedTitleBarHeight, 26);
        // JUCE keeps a one-pixel border round a full-screen document window.
        EXPECT_EQ (e->getWidth(), 1918) << c.name;
        EXPECT_EQ (e->getHeight(), 1198) << c.name;

        // The stage centred at min (1918 / 1280, 1198 / 720) on whole pixels, the bars at the
        // screen's edges.
        const auto stage = stageArea (*e);
        // The width gives the smaller scale, 1918 / 1280 = 1.4984, so the stage is 720 * 1.4984 =
        // 1078.875 high. Centring leaves 59.56 above it, rounded to 60, and the bottom lands at
        // 1138.875.
        EXPECT_NEAR (stage.getX(), 0.0f, 0.01f);
        EXPECT_NEAR (stage.getY(), 60.0f, 0.01f);
        EXPECT_NEAR (stage.getBottom(), 1138.875f, 0.01f);
        // In full screen the bars hang from the editor instead of the stage, which lets them reach
        // the screen's edges outside the stage.
        EXPECT_EQ (e->footer->getParentComponent(), e);
        EXPECT_EQ (header.getParentComponent(), e);
        EXPECT_TRUE (e->footer->letterboxed);
        const auto top = header.getBounds().toFloat().transformedBy (header.getTransform());
        EXPECT_NEAR (top.getY(), 0.0f, 0.01f);
        EXPECT_NEAR (top.getWidth(), 1918.0f, 0.01f);
        EXPECT_NEAR (top.getHeight(), 50.0f * 1918.0f / 1280.0f, 0.01f);
        const auto bar = e->footer->getBounds().toFloat().transformedBy (e->footer->getTransform());
        EXPECT_NEAR (bar.getBottom(), 1198.0f, 0.01f);
        EXPECT_NEAR (bar.getWidth(), 1918.0f, 0.01f);
        EXPECT_EQ (e->marginSky.isValid(), c.pack == PackSetup::generated);

        // Gives the new layout time to be painted and reach the screen before the picture is
        // taken.
        pump (400);
        const auto shot = screenshot (*e);
        ASSERT_TRUE (shot.isValid());
        saveTestImage (shot, juce::String ("full-screen-letterboxed-") + (c.pack == PackSetup::generated ? "sky" : "black"));
        // Row 1144 is in the narrow margin between the stage's end at 1138.875 and the footer bar.
        const auto margin = shot.getPixelAt (959, 1144);
        if (c.pack == PackSetup::generated)
        {
            const auto expected = mirroredSkyBelow (*e, 959, 1144);
            EXPECT_TRUE (near (margin, expected, 6)) << margin.toDisplayString (false) << " not " << expected.toDisplayString (false);
            // A black sample would match a black margin, so this makes sure that a sky is really
            // visible.
            EXPECT_TRUE (margin.getBrightness() > 0.0f);
            // The strip starts at row 80, just below the header, which ends at about 75 at this
            // scale.
            EXPECT_EQ (seamRows (shot, { 10, 80, 160, 560 }), 0);
        }
        else
        {
            EXPECT_EQ (margin.getARGB(), 0xff000000u) << c.name;
        }
        EXPECT_EQ (shot.getPixelAt (100, 1190).getARGB(), 0xff0b0b11u) << c.name;

        header.leaveFullScreenButton.triggerClick();
        ASSERT_TRUE (pollUntil ([&] { return ! w.window->isFullScreen() && ! e->letterboxed; })) << c.name;
        EXPECT_EQ (header.productHeader.slot (2).component, &header.fullScreenButton) << c.name;
        // Back in the stage the bars use its 1280 x 720 coordinates again, so the footer's top is
        // at 720 - 32 = 688. The title bar gets its saved height back and the saved value returns
        // to 0.
        EXPECT_EQ (header.getParentComponent(), e->stage.get());
        EXPECT_EQ (header.getBounds(), juce::Rectangle<int> (0, 0, 1280, 50));
        EXPECT_EQ (w.window->getTitleBarHeight(), 26) << c.name;
        EXPECT_EQ (e->savedTitleBarHeight, 0);
        EXPECT_EQ (settingOnDisk ("fullScreen"), "0") << c.name;
        EXPECT_EQ (e->footer->getParentComponent(), e->stage.get());
        EXPECT_EQ (e->footer->getBounds(), juce::Rectangle<int> (0, 688, 1280, 32));
        EXPECT_FALSE (e->footer->letterboxed);
        EXPECT_FALSE (e->marginSky.isValid());
        EXPECT_EQ (e->getWidth(), 1280) << c.name;
        EXPECT_EQ (e->getHeight(), 720) << c.name;
    }
}

TEST (FullScreen, LeavingByTheWindowItselfIsFollowedInTheNextFrame)
{
    FullScreenStandalone s;
    ASSERT_TRUE (s.enter());
    auto& w = s.window;
    auto* e = s.editor;

    w.window->setFullScreen (false);
    // The window has left full screen but the editor does not know yet; it finds out in a frame,
    // so the tick is noted first and the test waits for it to move on.
    ASSERT_TRUE (e->fullScreen);
    const double before = e->lastTick;
    ASSERT_TRUE (pollUntil ([&] { return e->lastTick > before; }));
    EXPECT_FALSE (e->fullScreen);
    EXPECT_FALSE (e->letterboxed);
    EXPECT_EQ (settingOnDisk ("fullScreen"), "0");
    EXPECT_EQ (w.window->getTitleBarHeight(), 26);
    EXPECT_EQ (e->header->productHeader.slot (2).component, &e->header->fullScreenButton);
}

TEST (FullScreen, AZoomStepLeavesTheStandaloneFullScreenForItsSize)
{
    FullScreenStandalone s;
    ASSERT_TRUE (s.enter());
    auto& w = s.window;
    auto* e = s.editor;

    // Everything up to the saved settings is checked without running the message loop, so the zoom
    // step must leave full screen and resize within the call. Id 40 selects a height of 540.
    e->applyZoom (40);
    EXPECT_FALSE (w.window->isFullScreen());
    EXPECT_FALSE (e->fullScreen);
    EXPECT_FALSE (e->letterboxed);
    EXPECT_EQ (w.window->getTitleBarHeight(), 26);
    EXPECT_EQ (e->getWidth(), 960);
    EXPECT_EQ (e->getHeight(), 540);
    EXPECT_EQ (settingOnDisk ("fullScreen"), "0");
    EXPECT_EQ (settingOnDisk ("windowHeight"), "540");
    // Later frames and window messages must not bring back full screen or the old size.
    pump (300);
    EXPECT_FALSE (e->fullScreen);
    EXPECT_EQ (e->getHeight(), 540);
}

TEST (FullScreen, TheSettingReopensTheStandaloneWindowInFullScreen)
{
    EditorHome home (Settings { { "animation", "0" }, { "fullScreen", "1" } });
    TypedHost host (juce::AudioProcessor::wrapperType_Standalone);
    StandaloneWindow w (host.processor());
    auto* e = w.editor();
    ASSERT_NE (e, nullptr);
    // Nothing is clicked: the saved setting alone leads to full screen, at some point after the
    // window opens, hence the wait.
    EXPECT_TRUE (pollUntil ([&] { return w.window->isFullScreen() && e->letterboxed && e->fullScreen; }));
    EXPECT_EQ (w.window->getTitleBarHeight(), 0);
}

TEST (FullScreen, APluginWindowAtTheDisplaysSizeCountsAsFullScreenUntilAZoomStep)
{
    struct Case { const char* height; bool fullScreen; };
    // On a display 1920 wide a 16:9 window is at most 1920 x 1080, so height 1080 fills it while
    // 900 gives only 1600 x 900. Both cases start with the fullScreen setting at 1, so the size
    // alone makes the difference.
    for (const auto& c : { Case { "1080", true }, Case { "900", false } })
    {
        EditorHome home (Settings { { "animation", "0" }, { "fullScreen", "1" }, { "windowHeight", c.height } });
        TypedHost host (juce::AudioProcessor::wrapperType_VST3);
        EditorWindow w (host.processor());
        auto* e = w.editor();
        ASSERT_NE (e, nullptr);
        ASSERT_TRUE (pollUntil ([&] { return e->fittedToDisplay; }));
        // Leaves time for a posted call to arrive; without it the next check could pass too early.
        pump (200);
        // No full-screen call is posted inside a plug-in host.
        EXPECT_FALSE (w.window->isFullScreen()) << c.height;
        EXPECT_FALSE (e->letterboxed) << c.height;
        EXPECT_EQ (e->fullScreen, c.fullScreen) << c.height;

        int ticked = 0;
        const auto menu = e->buildZoomMenu();
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            ticked += it.getItem().isTicked ? 1 : 0;
        // Full screen matches no zoom step, so nothing is ticked; at height 900 exactly one item
        // is.
        EXPECT_EQ (ticked, c.fullScreen ? 0 : 1) << c.height;

        e->applyZoom (41);
        EXPECT_FALSE (e->fullScreen);
        EXPECT_EQ (e->getHeight(), 720);
        // The zoom step writes 0 only when it ends a full screen. At height 900 there was none to
        // end, so the setting keeps the 1 it was opened with.
        EXPECT_EQ (settingOnDisk ("fullScreen"), c.fullScreen ? "0" : "1") << c.height;
    }
}

} // namespace
} // namespace gstk::test

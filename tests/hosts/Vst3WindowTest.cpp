// The built VST3 module's editor in a host window, through JUCE's VST3 hosting: what the screen
// shows against the editor's reference pictures, the window's size going both ways between the
// host and the plug-in's saved state, and a person's drags and clicks through the X server.
#include "tests/support/ModuleHome.h"
#include "tests/support/ReferencePicture.h"
#include "tests/support/StageLayout.h"
#include "tests/support/TestImages.h"
#include "tests/support/WindowPixels.h"
#include "tests/support/XTestInput.h"
#include "tools/hostkit/HostedEditorWindow.h"
#include "tools/hostkit/HostedParameters.h"
#include "tools/hostkit/ModuleHost.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <string_view>
#include <vector>

namespace
{

const juce::File moduleFile { GLOWSTACK_VST3_MODULE };

int ignoreXError (::Display*, XErrorEvent*) { return 0; }

void pump (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

// Runs the host's loop until done() holds, at most timeoutMs.
bool pollUntil (const std::function<bool()>& done, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() >= deadline)
            return false;
        pump (20);
    }
    return true;
}

// What the screen shows of the host window, the plug-in's embedded window included.
juce::Image screenOf (const gstk::host::HostedEditorWindow& window)
{
    return gstk::test::readWindowPixels (nullptr, window.nativeWindow(), window.getLocalBounds());
}

// The editor height the plug-in keeps in the state the host saves; 0 when it keeps none.
int savedEditorHeight (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock hosted;
    plugin.getStateInformation (hosted);
    const auto component = gstk::host::vst3ComponentState (hosted);
    if (const auto xml = juce::AudioProcessor::getXmlFromBinary (component.getData(), static_cast<int> (component.getSize())))
        return xml->getIntAttribute ("editorHeight", 0);
    return 0;
}

juce::Rectangle<int> stageRectOf (std::string_view row)
{
    const auto rect = gstk::test::stageRectOf (row);
    EXPECT_FALSE (rect.isEmpty()) << "no layout row " << row;
    return rect;
}

// The bounds of every pixel below the header band where two pictures differ by more than 2 in
// a channel; empty when none does.
juce::Rectangle<int> changedArea (const juce::Image& a, const juce::Image& b)
{
    juce::Rectangle<int> area;
    for (int y = gstk::test::headerBandRows (a.getHeight()); y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            if (std::abs (p.getRed() - q.getRed()) > 2 || std::abs (p.getGreen() - q.getGreen()) > 2
                || std::abs (p.getBlue() - q.getBlue()) > 2)
                area = area.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : area.getUnion ({ x, y, 1, 1 });
        }
    return area;
}

// The change gestures the host sees on one parameter.
struct GestureCount : juce::AudioProcessorParameter::Listener
{
    explicit GestureCount (juce::AudioProcessorParameter* p) : parameter (p)
    {
        if (parameter != nullptr)
            parameter->addListener (this);
    }
    ~GestureCount() override
    {
        if (parameter != nullptr)
            parameter->removeListener (this);
    }
    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int, bool starting) override { ++(starting ? starts : ends); }

    juce::AudioProcessorParameter* parameter;
    std::atomic<int> starts { 0 }, ends { 0 };
};

std::vector<float> parameterValues (juce::AudioPluginInstance& plugin)
{
    std::vector<float> values;
    for (auto* parameter : plugin.getParameters())
        values.push_back (parameter->getValue());
    return values;
}

class Vst3Window : public testing::Test
{
protected:
    void SetUp() override
    {
        XSetErrorHandler (ignoreXError);
        juce::String error;
        plugin = gstk::host::loadVst3Plugin (gstk::host::vst3BundleOf (moduleFile), 48000.0, 512, error);
        ASSERT_NE (plugin, nullptr) << error;
        window = std::make_unique<gstk::host::HostedEditorWindow> (*plugin, juce::Point<int> { 0, 0 });
        ASSERT_NE (window->editor(), nullptr);
    }

    void TearDown() override
    {
        window.reset();
        pump (100);
        plugin.reset();
    }

    // Polls the screen until the window shows the reference picture, at most timeoutMs; on failure
    // the last screenshot and its difference are written beside the reference.
    testing::AssertionResult showsReference (const juce::String& reference, const juce::String& label, int timeoutMs = 2000)
    {
        const auto picture = gstk::test::loadReferencePicture (reference);
        if (! picture.isValid())
            return testing::AssertionFailure() << "no reference picture " << reference;
        juce::Image shot;
        pollUntil ([&] {
            shot = screenOf (*window);
            return gstk::test::compareWithReference (shot, picture).matches();
        }, timeoutMs);
        return gstk::test::matchesReference (shot, reference, label);
    }

    // Runs the host's loop until two screenshots 100 ms apart agree below the header band.
    juce::Image settledScreen()
    {
        auto last = screenOf (*window);
        for (int i = 0; i < 20; ++i)
        {
            pump (100);
            auto next = screenOf (*window);
            if (changedArea (last, next).isEmpty())
                return next;
            last = next;
        }
        return last;
    }

    float hostValue (const char* id) const
    {
        const auto* parameter = gstk::host::findHostedParameter (*plugin, id);
        return parameter != nullptr ? parameter->getValue() : -1.0f;
    }

    bool windowIs (int width, int height) const
    {
        return window->getWidth() == width && window->getHeight() == height && window->editor()->getWidth() == width
               && window->editor()->getHeight() == height;
    }

    gstk::test::ModuleHome home { { { "animation", "0" } } };
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::unique_ptr<gstk::host::HostedEditorWindow> window;
};

TEST_F (Vst3Window, ShowsTheFaceWithinTwoSeconds)
{
    EXPECT_TRUE (windowIs (1280, 720));
    EXPECT_TRUE (showsReference ("face-1280x720", "vst3"));
}

// The host resizes its window; the plug-in draws at the new size and keeps the height in its
// state once the size has held for a moment. A state with another height, loaded while the editor
// is open, brings the window to that height.
TEST_F (Vst3Window, ResizingTheWindowResizesAndRemembersTheEditor)
{
    ASSERT_TRUE (showsReference ("face-1280x720", "vst3-before-resize"));

    window->setSize (960, 540);
    EXPECT_TRUE (pollUntil ([&] { return windowIs (960, 540); }, 2000))
        << window->getWidth() << "x" << window->getHeight();
    EXPECT_TRUE (showsReference ("face-960x540", "vst3-resized"));
    pump (500);
    EXPECT_TRUE (pollUntil ([&] { return savedEditorHeight (*plugin) == 540; }, 2000)) << savedEditorHeight (*plugin);
    juce::MemoryBlock smallState;
    plugin->getStateInformation (smallState);

    window->setSize (1280, 720);
    ASSERT_TRUE (showsReference ("face-1280x720", "vst3-resized-back"));
    EXPECT_TRUE (pollUntil ([&] { return savedEditorHeight (*plugin) == 720; }, 2500)) << savedEditorHeight (*plugin);

    plugin->setStateInformation (smallState.getData(), static_cast<int> (smallState.getSize()));
    EXPECT_TRUE (pollUntil ([&] { return windowIs (960, 540); }, 2000))
        << window->getWidth() << "x" << window->getHeight();
    EXPECT_TRUE (showsReference ("face-960x540", "vst3-state-loaded"));
}

// The window sits at the screen's top left, so screen positions are the editor's own.

// Dragging the depth knob 40 pixels up turns it a fifth of its range: 5 to 7. The host sees one
// gesture around it, and below the header band only the knob's own rectangle changes.
TEST_F (Vst3Window, ADragOnTheDepthKnobTurnsItInOneGesture)
{
    ASSERT_TRUE (showsReference ("face-1280x720", "vst3-before-drag"));
    const auto before = settledScreen();
    GestureCount gestures (gstk::host::findHostedParameter (*plugin, "depth"));
    ASSERT_NE (gestures.parameter, nullptr);
    gstk::test::XTestInput input (pump);
    ASSERT_TRUE (input.available());

    input.drag (785, 569, 785, 529);
    EXPECT_TRUE (input.waitUntil ([&] { return gestures.ends.load() > 0; }));
    EXPECT_EQ (gestures.starts.load(), 1);
    EXPECT_EQ (gestures.ends.load(), 1);
    EXPECT_NEAR (hostValue ("depth"), 0.70f, 0.005f);

    pollUntil ([&] { return ! changedArea (before, screenOf (*window)).isEmpty(); }, 1000);
    const auto after = settledScreen();
    gstk::test::saveTestImage (after, "vst3-depth-dragged");
    const auto changed = changedArea (before, after);
    const auto knob = stageRectOf ("knob_depth.webp");
    EXPECT_FALSE (changed.isEmpty()) << "the knob was not redrawn";
    EXPECT_TRUE (knob.expanded (2).contains (changed)) << changed.toString() << " outside " << knob.toString();
}

// A click on the class toggle makes the amp single-ended in one gesture, and the face shows it.
TEST_F (Vst3Window, AClickOnTheClassToggleShowsTheSingleEndedFace)
{
    ASSERT_TRUE (showsReference ("face-1280x720", "vst3-before-click"));
    GestureCount gestures (gstk::host::findHostedParameter (*plugin, "class"));
    ASSERT_NE (gestures.parameter, nullptr);
    gstk::test::XTestInput input (pump);
    ASSERT_TRUE (input.available());

    const auto toggle = stageRectOf ("toggle_class").getCentre();
    input.click (toggle.x, toggle.y);
    EXPECT_TRUE (input.waitUntil ([&] { return gestures.ends.load() > 0; }));
    EXPECT_EQ (gestures.starts.load(), 1);
    EXPECT_EQ (gestures.ends.load(), 1);
    EXPECT_EQ (hostValue ("class"), 1.0f);
    EXPECT_TRUE (showsReference ("single-ended-1280x720", "vst3-class-clicked"));
}

// Each release reaches the editor by itself: after 40 drags of the depth knob, each followed by
// no other X event, every gesture ended within 100 ms of its release.
TEST_F (Vst3Window, EveryDragEndsWithinATenthOfASecondOfItsRelease)
{
    ASSERT_TRUE (showsReference ("face-1280x720", "vst3-before-drags"));
    GestureCount gestures (gstk::host::findHostedParameter (*plugin, "depth"));
    ASSERT_NE (gestures.parameter, nullptr);
    gstk::test::XTestInput input (pump);
    ASSERT_TRUE (input.available());

    const auto knob = stageRectOf ("knob_depth.webp").getCentre();
    const auto delays = gstk::test::dragReleaseDelays (input, knob.x, knob.y, 20, 40, [&] { return gestures.ends.load(); });
    for (size_t i = 0; i < delays.size(); ++i)
        EXPECT_LE (delays[i], 100) << "drag " << i;
    EXPECT_EQ (gestures.starts.load(), 40);
}

// A state saved with the editor open and loaded again after two controls were changed in the
// editor brings back every value and the picture within a second.
TEST_F (Vst3Window, LoadingASavedStateBringsBackValuesAndPicture)
{
    ASSERT_TRUE (showsReference ("face-1280x720", "vst3-before-save"));
    juce::MemoryBlock saved;
    plugin->getStateInformation (saved);
    const auto savedValues = parameterValues (*plugin);

    gstk::test::XTestInput input (pump);
    ASSERT_TRUE (input.available());
    input.drag (785, 569, 785, 529);
    const auto toggle = stageRectOf ("toggle_class").getCentre();
    input.click (toggle.x, toggle.y);
    ASSERT_TRUE (input.waitUntil ([&] { return hostValue ("class") == 1.0f && hostValue ("depth") > 0.6f; }))
        << hostValue ("class") << " " << hostValue ("depth");
    ASSERT_TRUE (showsReference ("single-ended-1280x720", "vst3-before-load"));

    plugin->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    const auto reference = gstk::test::loadReferencePicture ("face-1280x720");
    juce::Image shot;
    EXPECT_TRUE (pollUntil ([&] {
        shot = screenOf (*window);
        return parameterValues (*plugin) == savedValues && gstk::test::compareWithReference (shot, reference).matches();
    }, 1000));
    EXPECT_EQ (parameterValues (*plugin), savedValues);
    EXPECT_TRUE (gstk::test::matchesReference (shot, "face-1280x720", "vst3-state-restored"));
}

} // namespace

// The built VST3 module's editor in a host window, through JUCE's VST3 hosting: what the screen
// shows against the editor's reference pictures, and the window's size going both ways between
// the host and the plug-in's saved state.
#include "tests/support/ModuleHome.h"
#include "tests/support/ReferencePicture.h"
#include "tests/support/WindowPixels.h"
#include "tools/hostkit/HostedEditorWindow.h"
#include "tools/hostkit/ModuleHost.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <functional>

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

} // namespace

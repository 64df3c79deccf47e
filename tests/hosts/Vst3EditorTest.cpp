// The built VST3 module's editor, opened and closed through JUCE's VST3 hosting in a window of
// its own, as a host does when the user opens and closes the plug-in window.
#include "tests/support/FacePackHome.h"
#include "tests/support/TemporaryHome.h"
#include "tests/support/TestImages.h"
#include "tests/support/WindowPixels.h"
#include "tools/hostkit/ModuleHost.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <filesystem>
#include <fstream>

namespace
{

const juce::File moduleFile { GLOWSTACK_VST3_MODULE };

int ignoreXError (::Display*, XErrorEvent*) { return 0; }

void pump (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

// What the screen shows of the host's window, the plug-in's embedded window included.
juce::Image screenOf (juce::Component& component)
{
    auto* peer = component.getPeer();
    if (peer == nullptr)
        return {};
    const auto area = peer->getComponent().getLocalArea (&component, component.getLocalBounds());
    return gstk::test::readWindowPixels (nullptr, reinterpret_cast<::Window> (peer->getNativeHandle()), area);
}

TEST (Vst3Editor, OpensShowsTheStageAndClosesTwice)
{
    XSetErrorHandler (ignoreXError);
    gstk::test::TemporaryHome home;
    gstk::test::installFacePack (home);
    {
        // No release check towards the network from a test.
        const auto folder = std::filesystem::path (home.path()) / ".config" / "Kestrune" / "Glowstack";
        std::ofstream (folder / "Glowstack.settings")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
               "  <VALUE name=\"updateAutoCheck\" val=\"0\"/>\n  <VALUE name=\"animation\" val=\"0\"/>\n</PROPERTIES>\n";
    }

    juce::String error;
    auto plugin = gstk::host::loadVst3Plugin (gstk::host::vst3BundleOf (moduleFile), 48000.0, 512, error);
    ASSERT_NE (plugin, nullptr) << error;
    ASSERT_TRUE (plugin->hasEditor());

    for (int round = 0; round < 2; ++round)
    {
        auto* editor = plugin->createEditorIfNeeded();
        ASSERT_NE (editor, nullptr) << "round " << round;
        {
            juce::DocumentWindow window ("Host", juce::Colours::black, 0, false);
            window.setContentNonOwned (editor, true);
            window.setTopLeftPosition (0, 0);
            window.addToDesktop (0);
            window.setVisible (true);
            pump (1500);
            EXPECT_EQ (editor->getWidth(), 1280) << "round " << round;
            EXPECT_EQ (editor->getHeight(), 720) << "round " << round;

            const auto shot = screenOf (*editor);
            ASSERT_TRUE (shot.isValid());
            if (round == 0)
                gstk::test::saveTestImage (shot, "vst3-editor");
            // The night sky at the top left, the amp's dark front panel low in the middle.
            EXPECT_LT (shot.getPixelAt (10, 60).getBrightness(), 0.3f) << "round " << round;
            EXPECT_LT (shot.getPixelAt (640, 660).getBrightness(), 0.3f) << "round " << round;
            window.clearContentComponent();
        }
        plugin->editorBeingDeleted (editor);
        delete editor;
        pump (100);
    }
    plugin.reset();
}

} // namespace

// The built standalone application run as a person runs it: a process of its own on the test's X
// server, with a home of its own whose settings and face pack are in place before it starts.
#include "tests/support/ModuleHome.h"
#include "tests/support/ReferencePicture.h"
#include "tests/support/StageLayout.h"
#include "tests/support/TestImages.h"
#include "tests/support/WindowPixels.h"
#include "tests/support/XTestInput.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace
{

constexpr const char* windowName = "Kestrune Glowstack";
constexpr int inputStripHeight = 30; // JUCE's "Audio input is muted" notification above the editor

// Polls done() every 20 ms until it holds, at most timeoutMs.
bool pollUntil (const std::function<bool()>& done, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
    while (! done())
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }
    return true;
}

// The program as a child process with this process's environment (the test's HOME and DISPLAY).
// In a sanitizer build its leak check at exit is off: JUCE unloads libX11 while shutting down, and
// what the library still holds then looks leaked (with the library kept loaded nothing is).
class ProgramRun
{
public:
    explicit ProgramRun (const char* path)
    {
        std::vector<std::string> settings;
        std::string sanitizer = "detect_leaks=0";
        for (char** e = environ; *e != nullptr; ++e)
        {
            const std::string setting (*e);
            if (setting.rfind ("ASAN_OPTIONS=", 0) == 0)
                sanitizer = setting.substr (13) + ":" + sanitizer;
            else
                settings.push_back (setting);
        }
        settings.push_back ("ASAN_OPTIONS=" + sanitizer);
        std::vector<char*> environment;
        for (auto& setting : settings)
            environment.push_back (setting.data());
        environment.push_back (nullptr);

        char* argv[] = { const_cast<char*> (path), nullptr };
        if (posix_spawn (&pid, path, nullptr, nullptr, argv, environment.data()) != 0)
            pid = -1;
    }

    ~ProgramRun()
    {
        if (pid > 0 && ! status)
        {
            kill (pid, SIGKILL);
            waitpid (pid, nullptr, 0);
        }
    }

    bool started() const noexcept { return pid > 0; }
    bool interrupt() const { return pid > 0 && kill (pid, SIGINT) == 0; }

    // The wait status once the program has ended, polled for at most timeoutMs.
    std::optional<int> waitForExit (int timeoutMs)
    {
        pollUntil ([this] {
            int s = 0;
            if (! status && waitpid (pid, &s, WNOHANG) == pid)
                status = s;
            return status.has_value();
        }, timeoutMs);
        return status;
    }

private:
    pid_t pid = -1;
    std::optional<int> status;
};

// How a program ended, for messages.
std::string describe (int status)
{
    if (WIFEXITED (status))
        return "exit code " + std::to_string (WEXITSTATUS (status));
    if (WIFSIGNALED (status))
        return "ended by signal " + std::to_string (WTERMSIG (status));
    return "wait status " + std::to_string (status);
}

// A top-level window of the X server, found by its name.
struct TopLevel
{
    ::Window id = 0;
    juce::Rectangle<int> bounds;
};

// Windows come and go while the program starts and ends, so a query about one may meet a window
// that is already gone: such errors are answered by the failed call itself, not by Xlib's default
// handler, which would end the test.
int ignoreXError (::Display*, XErrorEvent*) { return 0; }

class Screen
{
public:
    Screen() : display (XOpenDisplay (nullptr)) { XSetErrorHandler (ignoreXError); }
    ~Screen()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    // The mapped top-level window called `name`, if there is one.
    std::optional<TopLevel> findWindow (const char* name) const
    {
        std::optional<TopLevel> found;
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (display == nullptr || XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count) == 0)
            return found;
        for (unsigned int i = 0; i < count && ! found; ++i)
        {
            XWindowAttributes attributes {};
            if (nameOf (children[i]) == name && XGetWindowAttributes (display, children[i], &attributes) != 0
                && attributes.map_state == IsViewable)
                found = TopLevel { children[i], { attributes.x, attributes.y, attributes.width, attributes.height } };
        }
        if (children != nullptr)
            XFree (children);
        return found;
    }

    // The window's WM_NAME, which JUCE writes as UTF-8 (XFetchName reads only Latin-1 names).
    juce::String nameOf (::Window window) const
    {
        juce::String name;
        XTextProperty property {};
        if (XGetWMName (display, window, &property) != 0 && property.value != nullptr)
        {
            char** list = nullptr;
            int items = 0;
            if (Xutf8TextPropertyToTextList (display, &property, &list, &items) >= Success && list != nullptr)
            {
                if (items > 0)
                    name = juce::String::fromUTF8 (list[0]);
                XFreeStringList (list);
            }
            XFree (property.value);
        }
        return name;
    }

    juce::Rectangle<int> size() const
    {
        return display == nullptr ? juce::Rectangle<int>()
                                  : juce::Rectangle<int> (DisplayWidth (display, 0), DisplayHeight (display, 0));
    }

    juce::Image read (const TopLevel& window) const
    {
        return gstk::test::readWindowPixels (display, window.id, window.bounds.withZeroOrigin());
    }

    Display* display;
};

// JUCE's own title bar across the top of a window: below the frame's 4-pixel border, at least 90 %
// of its first rows in the title bar's colour (the title and the buttons take the rest).
bool showsJuceTitleBar (const juce::Image& shot)
{
    const auto colour = juce::LookAndFeel_V4::getDarkColourScheme().getUIColour (
        juce::LookAndFeel_V4::ColourScheme::UIColour::widgetBackground);
    const auto band = shot.getBounds().reduced (4, 0).withTrimmedTop (4).withHeight (20);
    if (band.isEmpty() || ! shot.getBounds().contains (band))
        return false;
    long same = 0;
    for (int y = band.getY(); y < band.getBottom(); ++y)
        for (int x = band.getX(); x < band.getRight(); ++x)
            same += shot.getPixelAt (x, y).getARGB() == colour.getARGB() ? 1 : 0;
    return same * 10 >= 9L * band.getWidth() * band.getHeight();
}

// The mean absolute difference of two pictures of one size over their RGB channels, below the
// header band.
double meanDifference (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return 255.0;
    double sum = 0.0;
    long count = 0;
    for (int y = gstk::test::headerBandRows (a.getHeight()); y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            sum += std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen())
                   + std::abs (p.getBlue() - q.getBlue());
            count += 3;
        }
    return count > 0 ? sum / static_cast<double> (count) : 255.0;
}

// The plug-in state JUCE's standalone window keeps in its own settings file
// (~/.config/Glowstack.settings, "filterState"), as the text of its XML; empty when there is none.
juce::String savedPluginState (const gstk::test::ModuleHome& home)
{
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    juce::PropertiesFile settings (juce::File (home.home.path()).getChildFile (".config/Glowstack.settings"), options);
    juce::MemoryBlock state;
    if (! state.fromBase64Encoding (settings.getValue ("filterState")) || state.getSize() == 0)
        return {};
    if (const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), static_cast<int> (state.getSize())))
        return xml->toString();
    return {};
}

class Standalone : public testing::Test
{
protected:
    std::optional<TopLevel> waitForWindow (int timeoutMs)
    {
        std::optional<TopLevel> window;
        pollUntil ([&] { return (window = screen.findWindow (windowName)).has_value(); }, timeoutMs);
        return window;
    }

    struct EditorPicture
    {
        juce::Image shot;                        // the whole window
        juce::Rectangle<int> window, editorArea; // on the screen; the editor's inside the window
    };

    // Polls until the window shows the reference picture where the editor sits, at most
    // timeoutMs; the last screenshot when it never does. The editor sits at the bottom of the
    // window inside JUCE's frame: the title bar and the "input muted" strip above it, the same
    // border on the left, right and bottom.
    EditorPicture waitForEditorPicture (const juce::String& reference, int timeoutMs = 5000)
    {
        EditorPicture seen;
        const auto picture = gstk::test::loadReferencePicture (reference);
        EXPECT_TRUE (picture.isValid()) << reference;
        pollUntil ([&] {
            if (const auto now = screen.findWindow (windowName))
            {
                const int border = (now->bounds.getWidth() - 1280) / 2;
                seen.window = now->bounds;
                seen.editorArea = { border, now->bounds.getHeight() - border - 720, 1280, 720 };
                seen.shot = screen.read (*now);
            }
            return seen.shot.isValid() && gstk::test::compareWithReference (seen.shot, picture, seen.editorArea).matches();
        }, timeoutMs);
        return seen;
    }

    Screen screen;
};

TEST_F (Standalone, OpensItsWindowWithTheFaceAndEndsOnInterrupt)
{
    gstk::test::ModuleHome home { { { "animation", "0" } } };
    ASSERT_NE (screen.display, nullptr);
    ProgramRun program (GLOWSTACK_STANDALONE_PROGRAM);
    ASSERT_TRUE (program.started());

    const auto window = waitForWindow (10000);
    ASSERT_TRUE (window.has_value()) << "no window named \"" << windowName << "\" within 10 s";

    const auto seen = waitForEditorPicture ("face-1280x720");
    gstk::test::saveTestImage (seen.shot, "standalone-window");
    EXPECT_TRUE (gstk::test::matchesReference (seen.shot, "face-1280x720", "standalone", seen.editorArea));
    EXPECT_TRUE (showsJuceTitleBar (seen.shot));
    EXPECT_GE (seen.editorArea.getY(), 26 + inputStripHeight) << "the title bar and the input strip lie above the editor";

    ASSERT_TRUE (program.interrupt());
    const auto status = program.waitForExit (5000);
    ASSERT_TRUE (status.has_value()) << "still running 5 s after SIGINT";
    EXPECT_TRUE (WIFEXITED (*status) && WEXITSTATUS (*status) == 0) << describe (*status);

    // Quitting on the interrupt keeps the plug-in's state for the next start, as closing the
    // window does: JUCE's standalone settings file holds it.
    EXPECT_TRUE (savedPluginState (home).contains ("GlowstackState"));
}

// With full screen remembered in the settings the program opens straight into full screen: one
// window over the whole screen with no title bar, the editor's picture filling it.
TEST_F (Standalone, OpensFullScreenWhenTheSettingsSaySo)
{
    gstk::test::ModuleHome home { { { "animation", "0" }, { "fullScreen", "1" } } };
    ASSERT_NE (screen.display, nullptr);
    ProgramRun program (GLOWSTACK_STANDALONE_PROGRAM);
    ASSERT_TRUE (program.started());
    ASSERT_TRUE (waitForWindow (10000).has_value()) << "no window named \"" << windowName << "\" within 10 s";

    // JUCE's "input muted" strip stays across the top; the editor below it is letterboxed, its
    // stage scaled to the height left and centred. Rescaled to the design size, the stage's
    // picture must be the face's.
    const auto reference = gstk::test::loadReferencePicture ("face-1280x720");
    ASSERT_TRUE (reference.isValid());
    const auto screenArea = screen.size();
    const auto editorArea = screenArea.withTrimmedTop (inputStripHeight);
    const float scale = std::min (editorArea.getWidth() / 1280.0f, editorArea.getHeight() / 720.0f);
    const auto stageArea = juce::Rectangle<float> (1280.0f * scale, 720.0f * scale)
                               .withCentre (editorArea.toFloat().getCentre())
                               .withY (static_cast<float> (editorArea.getY()))
                               .toNearestInt();
    std::optional<TopLevel> window;
    juce::Image shot, stage;
    pollUntil ([&] {
        window = screen.findWindow (windowName);
        if (! window || window->bounds != screenArea)
            return false;
        shot = screen.read (*window);
        if (! shot.isValid())
            return false;
        // About 2.7 when the face fills the stage; a picture pushed down by a title bar is near 17.
        stage = shot.getClippedImage (stageArea).rescaled (1280, 720, juce::Graphics::highResamplingQuality);
        return meanDifference (stage, reference) < 4.0;
    }, 5000);
    ASSERT_TRUE (window.has_value());
    EXPECT_EQ (window->bounds, screenArea);
    ASSERT_TRUE (shot.isValid());
    gstk::test::saveTestImage (shot, "standalone-full-screen");
    EXPECT_FALSE (showsJuceTitleBar (shot));
    EXPECT_LT (meanDifference (stage, reference), 4.0);

    ASSERT_TRUE (program.interrupt());
    const auto status = program.waitForExit (5000);
    ASSERT_TRUE (status.has_value()) << "still running 5 s after SIGINT";
    EXPECT_TRUE (WIFEXITED (*status) && WEXITSTATUS (*status) == 0) << describe (*status);
}

// A change made in the window just before an interrupt is there at the next start.
TEST_F (Standalone, AChangeMadeBeforeAnInterruptIsThereAtTheNextStart)
{
    gstk::test::ModuleHome home { { { "animation", "0" } } };
    ASSERT_NE (screen.display, nullptr);
    {
        ProgramRun program (GLOWSTACK_STANDALONE_PROGRAM);
        ASSERT_TRUE (program.started());
        ASSERT_TRUE (waitForWindow (10000).has_value()) << "no window named \"" << windowName << "\" within 10 s";
        const auto seen = waitForEditorPicture ("face-1280x720");
        ASSERT_TRUE (gstk::test::matchesReference (seen.shot, "face-1280x720", "standalone-before-click", seen.editorArea));

        gstk::test::XTestInput input ([] (int ms) { std::this_thread::sleep_for (std::chrono::milliseconds (ms)); });
        ASSERT_TRUE (input.available());
        const auto toggle = gstk::test::stageRectOf ("toggle_class").getCentre() + seen.editorArea.getPosition()
                            + seen.window.getPosition();
        // The pointer rests on the toggle while the program's first frames settle (the face
        // still matching a moment later), then presses.
        input.move (toggle.x, toggle.y);
        std::this_thread::sleep_for (std::chrono::milliseconds (300));
        const auto settled = waitForEditorPicture ("face-1280x720");
        ASSERT_TRUE (gstk::test::matchesReference (settled.shot, "face-1280x720", "standalone-settled", settled.editorArea));
        input.press();
        input.release();
        const auto clicked = waitForEditorPicture ("single-ended-1280x720", 3000);
        ASSERT_TRUE (gstk::test::matchesReference (clicked.shot, "single-ended-1280x720", "standalone-clicked", clicked.editorArea));

        ASSERT_TRUE (program.interrupt());
        const auto status = program.waitForExit (5000);
        ASSERT_TRUE (status.has_value()) << "still running 5 s after SIGINT";
        ASSERT_TRUE (WIFEXITED (*status) && WEXITSTATUS (*status) == 0) << describe (*status);
    }

    ProgramRun again (GLOWSTACK_STANDALONE_PROGRAM);
    ASSERT_TRUE (again.started());
    ASSERT_TRUE (waitForWindow (10000).has_value()) << "no window named \"" << windowName << "\" within 10 s at the restart";
    const auto restarted = waitForEditorPicture ("single-ended-1280x720");
    EXPECT_TRUE (gstk::test::matchesReference (restarted.shot, "single-ended-1280x720", "standalone-restarted", restarted.editorArea));
    ASSERT_TRUE (again.interrupt());
    const auto status = again.waitForExit (5000);
    ASSERT_TRUE (status.has_value()) << "still running 5 s after SIGINT";
    EXPECT_TRUE (WIFEXITED (*status) && WEXITSTATUS (*status) == 0) << describe (*status);
}

} // namespace

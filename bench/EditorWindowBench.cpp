// The editor in a real window for five seconds a case, animation off and on: the share of one core
// the process takes and how often the stage paints. Run it under an X server of its own, e.g.
//     xvfb-run -s "-screen 0 1600x900x24" build/bench/EditorWindowBench [still|off|on]
// Targets: with the animation off, what a still window costs (at most 1 % of a core); 35 % with it
// on. The still case is the processor with a window but no editor: the floor the editor adds to.
#include "editor/GlowstackEditor.h"
#include "state/SettingsStore.h"
#include "tests/support/FacePackHome.h"
#include "tests/support/WindowManagerAtoms.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>

#include <sys/resource.h>

#include <cstdio>
#include <utility>

// JUCE's Linux message loop step (declared the same way inside JUCE's plug-in client): dispatches
// what is pending, else sleeps in poll until the next event arrives.
namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{

// Runs the message loop the way a host's event loop does: asleep until something arrives. JUCE's
// runDispatchLoopUntil instead polls every millisecond, a thousand wake-ups a second of its own.
void runMessageLoopFor (double seconds)
{
    const double end = juce::Time::getMillisecondCounterHiRes() * 0.001 + seconds;
    while (juce::Time::getMillisecondCounterHiRes() * 0.001 < end)
        juce::dispatchNextMessageOnSystemQueue (false);
}

// Lies over the whole stage without drawing: JUCE paints it with every stage repaint.
struct PaintCounter : juce::Component
{
    PaintCounter() { setInterceptsMouseClicks (false, false); }
    void paint (juce::Graphics&) override { ++paints; }
    int paints = 0;
};

// User and system seconds of the whole process.
std::pair<double, double> cpuSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return { static_cast<double> (usage.ru_utime.tv_sec) + static_cast<double> (usage.ru_utime.tv_usec) * 1e-6,
             static_cast<double> (usage.ru_stime.tv_sec) + static_cast<double> (usage.ru_stime.tv_usec) * 1e-6 };
}

int ignoreXError (::Display*, XErrorEvent*) { return 0; }

// The share of a core the process takes and the stage's paints a second over five seconds, after
// three for the opening, the first frames and the decoding.
void measure (const char* name, const PaintCounter& counter, const gstk::GlowstackEditor* editor = nullptr)
{
    runMessageLoopFor (3.0);
    const int paintsBefore = counter.paints;
    const auto cpuBefore = cpuSeconds();
    const double wallBefore = juce::Time::getMillisecondCounterHiRes() * 0.001;
    runMessageLoopFor (5.0);
    const double wall = juce::Time::getMillisecondCounterHiRes() * 0.001 - wallBefore;
    const auto cpu = cpuSeconds();
    const double user = 100.0 * (cpu.first - cpuBefore.first) / wall, system = 100.0 * (cpu.second - cpuBefore.second) / wall;
    std::printf ("%-14s  cpu %5.1f %% of a core (user %.1f, system %.1f)  %5.1f paints a second", name,
                 user + system, user, system, (counter.paints - paintsBefore) / wall);
    if (editor != nullptr)
        std::printf ("  (then: timer %d ms, vertical blank %s)", editor->getTimerInterval(),
                     editor->vblank != nullptr ? "attached" : "off");
    std::printf ("\n");
    std::fflush (stdout);
}

// The floor: the processor without its editor and the same window holding a plain component that
// never repaints. JUCE's Linux peer wakes the message thread at the display's refresh rate
// whatever the window shows; the processor's workspace keeps its own 100 ms timer.
void runStillWindow()
{
    gstk::GlowstackProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    juce::DocumentWindow window ("Glowstack", juce::Colours::black, 0, false);
    PaintCounter counter;
    counter.setSize (1280, 720);
    window.setContentNonOwned (&counter, true);
    window.addToDesktop (0);
    window.setVisible (true);
    measure ("still window", counter);
    window.clearContentComponent();
}

void runEditor (bool animation)
{
    {
        juce::PropertiesFile file (gstk::prefs::settingsFile(), gstk::prefs::settingsOptions());
        file.setValue ("updateAutoCheck", false);
        file.setValue ("animation", animation);
        file.saveIfNeeded();
    }
    gstk::GlowstackProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    {
        juce::DocumentWindow window ("Glowstack", juce::Colours::black, 0, false);
        auto* editor = dynamic_cast<gstk::GlowstackEditor*> (processor.createEditorIfNeeded());
        window.setContentNonOwned (editor, true);
        window.addToDesktop (0);
        window.setVisible (true);
        PaintCounter counter;
        counter.setBounds (0, 0, 1280, 720);
        editor->stage->addAndMakeVisible (counter);

        measure (animation ? "animation on" : "animation off", counter, editor);

        editor->stage->removeChildComponent (&counter);
        window.clearContentComponent();
        processor.editorBeingDeleted (editor);
        delete editor;
    }
}

} // namespace

int main (int argc, char** argv)
{
    const juce::String only = argc > 1 ? juce::String (argv[1]) : juce::String(); // "still", "off" or "on": one case

    gstk::test::TemporaryHome home;
    gstk::test::installFacePack (home);

    // Without a window manager JUCE sends atoms it never made; make them first.
    if (auto* display = gstk::test::openDisplayWithWindowManagerAtoms())
        XCloseDisplay (display);
    XSetErrorHandler (ignoreXError);

    juce::ScopedJuceInitialiser_GUI juce;
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        std::printf ("display refresh %.0f Hz (JUCE's peer falls back to 100 Hz without one)\n",
                     display->verticalFrequencyHz.value_or (0.0));
    if (only.isEmpty() || only == "still")
        runStillWindow();
    if (only.isEmpty() || only == "off")
        runEditor (false);
    if (only.isEmpty() || only == "on")
        runEditor (true);
    return 0;
}

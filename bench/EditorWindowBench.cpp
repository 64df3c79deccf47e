// The editor in a real window for five seconds a case, animation off and on: the share of one core
// the process takes and how often the stage paints. Run it under an X server of its own, e.g.
//     xvfb-run -s "-screen 0 1600x900x24" build/bench/EditorWindowBench [off|on]
// Targets: at most 1 % of a core with the animation off (a still window), 35 % with it on.
#include "editor/GlowstackEditor.h"
#include "state/SettingsStore.h"
#include "tests/support/FacePackHome.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>

#include <sys/resource.h>

#include <cstdio>

namespace
{

// Lies over the whole stage without drawing: JUCE paints it with every stage repaint.
struct PaintCounter : juce::Component
{
    PaintCounter() { setInterceptsMouseClicks (false, false); }
    void paint (juce::Graphics&) override { ++paints; }
    int paints = 0;
};

double cpuSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return static_cast<double> (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + static_cast<double> (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

int ignoreXError (::Display*, XErrorEvent*) { return 0; }

void runCase (bool animation)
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

        juce::MessageManager::getInstance()->runDispatchLoopUntil (3000); // opening, first frames and decoding
        const int paintsBefore = counter.paints;
        const double cpuBefore = cpuSeconds();
        const double wallBefore = juce::Time::getMillisecondCounterHiRes() * 0.001;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5000);
        const double wall = juce::Time::getMillisecondCounterHiRes() * 0.001 - wallBefore;
        std::printf ("animation %-3s  cpu %5.1f %% of a core  %5.1f paints a second\n", animation ? "on" : "off",
                     100.0 * (cpuSeconds() - cpuBefore) / wall, (counter.paints - paintsBefore) / wall);

        editor->stage->removeChildComponent (&counter);
        window.clearContentComponent();
        processor.editorBeingDeleted (editor);
        delete editor;
    }
}

} // namespace

int main (int argc, char** argv)
{
    const juce::String only = argc > 1 ? juce::String (argv[1]) : juce::String(); // "off" or "on": one case

    gstk::test::TemporaryHome home;
    gstk::test::installFacePack (home);

    // Without a window manager JUCE sends atoms it never made; make them first.
    if (auto* display = XOpenDisplay (nullptr))
    {
        for (const char* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE", "WM_STATE" })
            XInternAtom (display, name, False);
        XSync (display, False);
        XCloseDisplay (display);
    }
    XSetErrorHandler (ignoreXError);

    juce::ScopedJuceInitialiser_GUI juce;
    if (only != "on")
        runCase (false);
    if (only != "off")
        runCase (true);
    return 0;
}

// The main of every test program that opens windows. Each runs under an X server of its own with
// no window manager. JUCE 7 looks up the window manager's atoms without creating them and then
// sends them, which such a server refuses (BadAtom): the atoms are made here first, on a
// connection kept open for the life of the program.
#include "tests/support/TemporaryHome.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstdio>

int main (int argc, char** argv)
{
    gstk::test::TemporaryHome home;
    testing::InitGoogleTest (&argc, argv);

    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
    {
        std::fprintf (stderr, "window tests need an X server (DISPLAY)\n");
        return 1;
    }
    for (const char* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE", "WM_STATE" })
        XInternAtom (display, name, False);
    XSync (display, False);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }
    XCloseDisplay (display);
    return result;
}

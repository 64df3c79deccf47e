// The main of every test program that opens windows. Each runs under an X server of its own with
// no window manager, so the window manager's atoms are made first, on a connection kept open for
// the life of the program.
#include "tests/support/TemporaryHome.h"
#include "tests/support/WindowManagerAtoms.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstdio>

int main (int argc, char** argv)
{
    gstk::test::TemporaryHome home;
    testing::InitGoogleTest (&argc, argv);

    Display* display = gstk::test::openDisplayWithWindowManagerAtoms();
    if (display == nullptr)
    {
        std::fprintf (stderr, "window tests need an X server (DISPLAY)\n");
        return 1;
    }

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }
    XCloseDisplay (display);
    return result;
}

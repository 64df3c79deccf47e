// The main of every test program that uses JUCE: a temporary home first, then JUCE's message
// manager on the main thread, so the main thread is the message thread as in a host.
#include "tests/support/TemporaryHome.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cstdlib>

int main (int argc, char** argv)
{
    // These programs open no window. Without DISPLAY, JUCE would connect to ":0.0", which may be
    // a window test's own X server, and die when that server goes; a name no server answers to
    // keeps them off every display.
    setenv ("DISPLAY", ":no-window-tests", 1);

    gstk::test::TemporaryHome home;
    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}

// The main of every test program that uses JUCE: a temporary home first, then JUCE's message
// manager on the main thread, so the main thread is the message thread as in a host.
#include "tests/support/TemporaryHome.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    gstk::test::TemporaryHome home;
    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}

#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <vector>

namespace gstk::test
{

// Runs one test of this very program in a child process with extra environment, for what a
// process can do only once (the first call of a one-time initialisation). The child test reads
// GLOWSTACK_TEST_HELPER to know it runs as the helper.
struct HelperRun
{
    bool started = false;
    juce::uint32 exitCode = 0;
    juce::String output;
};

inline bool runningAsHelper() { return std::getenv ("GLOWSTACK_TEST_HELPER") != nullptr; }

inline HelperRun runSelfAsHelper (const juce::String& testName, const std::vector<const char*>& environment)
{
    juce::StringArray command { "/usr/bin/env", "GLOWSTACK_TEST_HELPER=1" };
    for (const char* setting : environment)
        command.add (setting);
    command.add (juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName());
    command.add ("--gtest_filter=" + testName);

    HelperRun run;
    juce::ChildProcess child;
    run.started = child.start (command);
    if (run.started)
    {
        run.output = child.readAllProcessOutput();
        child.waitForProcessToFinish (60000);
        run.exitCode = child.getExitCode();
    }
    return run;
}

} // namespace gstk::test

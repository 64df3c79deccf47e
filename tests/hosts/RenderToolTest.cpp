// The command-line render host, run as a user runs it, on the built VST3 module.
#include "tools/hostkit/ModuleHost.h"
#include "tools/hostkit/WavFiles.h"

#include <gtest/gtest.h>

namespace
{
// Runs the render tool as a child process and judges it by its exit code, its printed text and the
// WAV file it writes. Before each test the fixture makes a fresh folder and has the test signal
// tool write a 44.1 kHz input there, which is also read into memory as the reference. Tests then
// pass their options to render(), which adds the module and the file paths, and compare the result
// with that reference. Nothing is shared between tests but the three paths below.
const juce::File renderTool { GLOWSTACK_RENDER_TOOL };
const juce::File testSignalTool { GLOWSTACK_TESTSIGNAL_TOOL };
const juce::File moduleFile { GLOWSTACK_VST3_MODULE };

// An exit code of -1 with empty output means that the program could not be started.
struct ToolRun
{
    int exitCode = -1;
    juce::String output;
};

ToolRun run (const juce::File& program, const juce::StringArray& arguments)
{
    juce::StringArray command { program.getFullPathName() };
    command.addArray (arguments);

    juce::ChildProcess process;
    ToolRun result;
    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return result;
    // Output is drained before the wait, because a child that fills its pipe blocks until someone
    // reads it and would then never finish.
    result.output = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    result.exitCode = static_cast<int> (process.getExitCode());
    return result;
}

class RenderTool : public testing::Test
{
protected:
    void SetUp() override
    {
        folder = juce::File::createTempFile ("render");
        // createTempFile only picks an unused name, so the folder still has to be made.
        ASSERT_TRUE (folder.createDirectory());
        input = folder.getChildFile ("in.wav");
        output = folder.getChildFile ("out.wav");

        const auto made = run (testSignalTool, { input.getFullPathName(), "--rate", "44100" });
        ASSERT_EQ (made.exitCode, 0) << made.output;
        juce::String error;
        ASSERT_TRUE (gstk::host::readWavFile (input, inputSamples, inputRate, error)) << error;
    }

    void TearDown() override { folder.deleteRecursively(); }

    // Takes the arguments by value, so adding the common options leaves the caller's list
    // unchanged.
    ToolRun render (juce::StringArray arguments)
    {
        arguments.addArray ({ "--module", gstk::host::vst3BundleOf (moduleFile).getFullPathName(), "--in", input.getFullPathName(),
                              "--out", output.getFullPathName() });
        return run (renderTool, arguments);
    }

    juce::File folder, input, output;
    juce::AudioBuffer<float> inputSamples;
    double inputRate = 0.0;
};

TEST_F (RenderTool, TheTestSignalIsAShortStereoPhraseThatIsNotSilent)
{
    EXPECT_EQ (inputRate, 44100.0);
    EXPECT_EQ (inputSamples.getNumChannels(), 2);
    // At 44100 Hz six seconds are 264600 samples; the tolerance of 0.01 s allows 441 either way.
    EXPECT_NEAR (inputSamples.getNumSamples() / inputRate, 6.0, 0.01);
    EXPECT_NEAR (inputSamples.getMagnitude (0, inputSamples.getNumSamples()), 0.5f, 1e-6f);
}

TEST_F (RenderTool, PowerOffGivesTheInputBackAlignedAndThenTheTail)
{
    for (const char* mode : { "realtime", "offline" })
    {
        // For a six-second input the output is 264600 + 22050 = 286650 samples, or 955.5 blocks of
        // 300, so the length is no whole number of blocks.
        juce::StringArray arguments { "--set", "power=0", "--block", "300" };
        if (juce::String (mode) == "offline")
            arguments.add ("--offline");

        const auto result = render (arguments);
        ASSERT_EQ (result.exitCode, 0) << mode << ": " << result.output;
        EXPECT_TRUE (result.output.contains ("Plug-in cost:")) << result.output;

        juce::AudioBuffer<float> rendered;
        double rate = 0.0;
        juce::String error;
        ASSERT_TRUE (gstk::host::readWavFile (output, rendered, rate, error)) << error;
        EXPECT_EQ (rate, inputRate);
        ASSERT_EQ (rendered.getNumChannels(), 2);
        // Has to be an ASSERT: the loops below index the rendered buffer by the input's length.
        ASSERT_EQ (rendered.getNumSamples(), inputSamples.getNumSamples() + 22050) << "the input and 0.5 s of tail";

        for (int channel = 0; channel < 2; ++channel)
        {
            // Compared bit for bit, so a leftover delay of a single sample fails. ASSERT stops at
            // the first mismatch instead of reporting thousands.
            for (int i = 0; i < inputSamples.getNumSamples(); ++i)
                ASSERT_EQ (rendered.getSample (channel, i), inputSamples.getSample (channel, i)) << mode << " " << channel << ":" << i;
            EXPECT_EQ (rendered.getMagnitude (channel, inputSamples.getNumSamples(), 22050), 0.0f) << mode;
        }
    }
}

TEST_F (RenderTool, BadRequestsFailWithAReason)
{
    struct Case
    {
        juce::StringArray arguments;
        const char* reason;
    };
    const Case cases[] {
        { { "--set", "loudness=3" }, "no parameter \"loudness\"" },
        { { "--set", "volume=loud" }, "not a number" },
        { { "--rate", "48000" }, "does not resample" },
        { { "--block", "0" }, "block size" },
        { { "--frobnicate" }, "unknown option" },
    };

    for (const auto& c : cases)
    {
        const auto result = render (c.arguments);
        // A tool that never started also gives a nonzero code (-1), so the text check below is
        // what ties the failure to its cause.
        EXPECT_NE (result.exitCode, 0) << c.reason;
        EXPECT_TRUE (result.output.contains (c.reason)) << result.output;
    }
}

} // namespace

// glowstack-render: loads the built VST3 module through JUCE's VST3 hosting, as a host does, and
// renders a WAV file through it.
#include "tools/hostkit/BlockRenderer.h"
#include "tools/hostkit/HostedParameters.h"
#include "tools/hostkit/ModuleHost.h"
#include "tools/hostkit/WavFiles.h"
#include "tools/testsignal/PluckedChords.h"

#include <iostream>

namespace
{
// Turns a command line into one rendered file. The options are parsed first, then the input is
// read or synthesised, and the plug-in is loaded, set to the input's channel count, given its
// settings, prepared and run over one long buffer in blocks. That buffer holds the input followed
// by silence for the latency and the tail. Helpers report failure by returning false, mostly with
// a message in a shared error string. The exit code is 2 for a bad command line and 1 for a failed
// render.
const char* const usage =
    "usage: glowstack-render --out OUTPUT.wav [options]\n"
    "  --in INPUT.wav     the signal to process (default: the built-in strummed chords)\n"
    "  --module PATH      the VST3 bundle (default: ~/.vst3/Glowstack.vst3)\n"
    "  --set ID=VALUE     a parameter in its own units, as the saved state holds it:\n"
    "                     choices by index (tube=2), knobs 0..10 (volume=7.5), percentages 0..100,\n"
    "                     power 1 = on, 0 = off; may be given more than once\n"
    "  --offline          render as a host's offline bounce (otherwise as real-time playback)\n"
    "  --block N          block size in samples (default 512)\n"
    "  --rate HZ          sample rate without --in (default 48000); with --in it must match the file\n"
    "The output is aligned with the input (the plug-in's latency removed) and carries its tail.\n";

struct Options
{
    // A default-constructed File means the option was not given; the checks for input and output
    // rely on that.
    juce::File input, output, module;
    juce::StringPairArray settings;
    // Ids in order of first mention. A repeated id keeps its place but takes the latest value:
    // a=1, b=2, a=3 applies a=3, then b=2.
    juce::StringArray settingOrder;
    bool offline = false;
    int blockSize = 512;
    // Zero stands for "not given".
    double sampleRate = 0.0;
};

// Success is judged by error being empty at the end, so the caller must pass in an empty string.
bool parseOptions (int argc, char** argv, Options& options, juce::String& error)
{
    const auto here = juce::File::getCurrentWorkingDirectory();
    options.module = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".vst3/Glowstack.vst3");

    for (int i = 1; i < argc; ++i)
    {
        const juce::String argument (argv[i]);
        if (argument == "--offline")
        {
            options.offline = true;
            continue;
        }

        // Every option from here on takes a value, so one left as the last argument ends here,
        // whether known or not.
        if (i + 1 >= argc)
        {
            error = "unknown option or missing value: " + argument;
            return false;
        }

        const juce::String value (argv[++i]);
        if (argument == "--in")
            options.input = here.getChildFile (value);
        else if (argument == "--out")
            options.output = here.getChildFile (value);
        else if (argument == "--module")
            options.module = here.getChildFile (value);
        else if (argument == "--block")
            options.blockSize = value.getIntValue();
        else if (argument == "--rate")
            options.sampleRate = value.getDoubleValue();
        else if (argument == "--set" && value.containsChar ('='))
        {
            const auto id = value.upToFirstOccurrenceOf ("=", false, false).trim();
            const auto number = value.fromFirstOccurrenceOf ("=", false, false).trim();
            // Checks characters only, before getDoubleValue could quietly turn a word into 0:
            // tube=on is refused, volume=7.5 passes.
            if (! number.containsOnly ("0123456789.-+eE") || number.isEmpty())
            {
                error = "not a number: " + value;
                return false;
            }
            if (! options.settingOrder.contains (id))
                options.settingOrder.add (id);
            options.settings.set (id, number);
        }
        else
        {
            error = "unknown option or bad value: " + argument + " " + value;
            return false;
        }
    }

    // Only the first failing check sets the message. Text without a leading number gives a block
    // size of 0, which the range refuses. The negated rate test also refuses NaN, for which both
    // comparisons are false.
    if (options.output == juce::File())
        error = "--out is required";
    else if (options.blockSize < 1 || options.blockSize > 65536)
        error = "the block size must lie between 1 and 65536";
    else if (options.sampleRate != 0.0 && ! (options.sampleRate >= 8000.0 && options.sampleRate <= 768000.0))
        error = "the sample rate must lie between 8000 and 768000 Hz";
    return error.isEmpty();
}

// On success sampleRate holds the rate that the plug-in, the tail length and the output file all
// use.
bool loadInput (const Options& options, juce::AudioBuffer<float>& input, double& sampleRate, juce::String& error)
{
    if (options.input == juce::File())
    {
        // parseOptions has already held the rate to the range pluckedChords accepts, outside which
        // it returns an empty signal.
        sampleRate = options.sampleRate > 0.0 ? options.sampleRate : 48000.0;
        const auto signal = gstk::testsignal::pluckedChords (sampleRate);
        input.setSize (2, static_cast<int> (signal.size()));
        for (int channel = 0; channel < 2; ++channel)
            input.copyFrom (channel, 0, signal.data(), input.getNumSamples());
        return true;
    }

    if (! gstk::host::readWavFile (options.input, input, sampleRate, error))
        return false;

    // Without --rate the file's own rate stands; a given rate serves only as a check.
    if (options.sampleRate > 0.0 && options.sampleRate != sampleRate)
    {
        error = "the input is at " + juce::String (sampleRate) + " Hz; this tool does not resample";
        return false;
    }
    if (input.getNumChannels() > 2)
    {
        error = "the plug-in takes mono or stereo; the input has " + juce::String (input.getNumChannels()) + " channels";
        return false;
    }
    return true;
}

// JUCE's VST3 hosting learns the plug-in's latency from a message the plug-in posts after its
// first prepare, so the message loop has to run before the value is known.
int waitForLatency (juce::AudioPluginInstance& plugin)
{
    // Waits at most 20 rounds of 25 ms, half a second in all, and stops at the first non-zero
    // value. A plug-in with no latency uses up the whole wait. Needs the message manager that main
    // sets up.
    for (int i = 0; i < 20 && plugin.getLatencySamples() == 0; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (25);
    return plugin.getLatencySamples();
}

int render (const Options& options)
{
    juce::AudioBuffer<float> input;
    double sampleRate = 0.0;
    juce::String error;
    if (! loadInput (options, input, sampleRate, error))
    {
        std::cerr << "glowstack-render: " << error << "\n";
        return 1;
    }

    auto plugin = gstk::host::loadVst3Plugin (gstk::host::vst3BundleOf (options.module), sampleRate,
                                              options.blockSize, error);
    if (plugin == nullptr)
    {
        std::cerr << "glowstack-render: cannot load " << options.module.getFullPathName() << ": " << error << "\n";
        return 1;
    }

    const int channels = input.getNumChannels();
    // The channel layout is settled before prepareToPlay, and the buffers below are sized to the
    // same count.
    if (! gstk::host::setChannelCount (*plugin, channels))
    {
        std::cerr << "glowstack-render: the plug-in refuses " << channels << " channels\n";
        return 1;
    }

    for (const auto& id : options.settingOrder)
    {
        if (! gstk::host::setHostedParameter (*plugin, id, options.settings[id].getDoubleValue(), error))
        {
            std::cerr << "glowstack-render: " << error << "\n";
            return 1;
        }
    }

    // Before prepareToPlay, so that the plug-in sees an offline render from its set-up on.
    plugin->setNonRealtime (options.offline);
    plugin->prepareToPlay (sampleRate, options.blockSize);
    const int latency = waitForLatency (*plugin);

    const int tail = static_cast<int> (std::lround (plugin->getTailLengthSeconds() * sampleRate));
    // The extra length gives the plug-in silence in which to push out its delayed signal and its
    // tail. With 48000 input samples, latency 64 and tail 24000, the buffer holds 72064.
    juce::AudioBuffer<float> buffer (channels, input.getNumSamples() + latency + tail);
    buffer.clear();
    for (int channel = 0; channel < channels; ++channel)
        buffer.copyFrom (channel, 0, input, channel, 0, input.getNumSamples());

    const double seconds = gstk::host::processInBlocks (*plugin, buffer, options.blockSize);
    plugin->releaseResources();

    juce::AudioBuffer<float> output (channels, input.getNumSamples() + tail);
    // Starting at latency removes the delay. Latency plus output length equals the buffer length,
    // so the copy ends exactly at its last sample.
    for (int channel = 0; channel < channels; ++channel)
        output.copyFrom (channel, 0, buffer, channel, latency, output.getNumSamples());

    if (! gstk::host::writeWavFile (options.output, output, sampleRate))
    {
        std::cerr << "glowstack-render: cannot write " << options.output.getFullPathName() << "\n";
        return 1;
    }

    // Counts the whole buffer, latency and tail included, since all of it was processed. For
    // example, 0.03 s spent on 1.5 s of audio gives 20 ms per second, or 2 %.
    const double audioSeconds = buffer.getNumSamples() / sampleRate;
    const double costPerSecond = seconds / audioSeconds;
    std::cout << "Rendered " << options.output.getFullPathName() << " (" << channels << " ch, "
              << sampleRate << " Hz, blocks of " << options.blockSize << ", "
              << (options.offline ? "offline" : "real time") << ", latency " << latency << ")\n"
              << "Plug-in cost: " << juce::String (costPerSecond * 1000.0, 2) << " ms per second of audio ("
              << juce::String (costPerSecond * 100.0, 2) << " % of one core)\n";
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    // Help is recognised only as the sole argument; beside others it goes to the parser, which
    // refuses it.
    if (argc == 2 && (juce::String (argv[1]) == "--help" || juce::String (argv[1]) == "-h"))
    {
        std::cout << usage;
        return 0;
    }

    Options options;
    juce::String error;
    if (! parseOptions (argc, argv, options, error))
    {
        std::cerr << "glowstack-render: " << error << "\n" << usage;
        return 2;
    }

    // Must outlive render, whose plug-in and message loop depend on it; the plug-in is local to
    // render and so is destroyed first.
    juce::ScopedJuceInitialiser_GUI juce;
    return render (options);
}

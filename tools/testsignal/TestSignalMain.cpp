// Writes the plucked-chord test signal to a 32-bit float WAV file.
#include "tools/testsignal/PluckedChords.h"

#include "tools/hostkit/WavFiles.h"

#include <iostream>

namespace
{
// Parses the command line, synthesises one channel of signal, copies it to each output channel and
// writes the result. Bad arguments, including an unusable rate, exit with 2; a failed write exits
// with 1.
const char* const usage =
    "usage: glowstack-testsignal OUTPUT.wav [--rate HZ] [--channels 1|2]\n"
    "  Writes about six seconds of strummed guitar chords (default 48000 Hz, stereo).\n";

} // namespace

int main (int argc, char** argv)
{
    juce::String output;
    double sampleRate = 48000.0;
    int channels = 2;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String argument (argv[i]);
        // An option without its value matches no branch below and falls through to the usage text,
        // as does a second output name.
        const bool hasValue = i + 1 < argc;
        if (argument == "--rate" && hasValue)
            sampleRate = juce::String (argv[++i]).getDoubleValue();
        else if (argument == "--channels" && hasValue)
            channels = juce::String (argv[++i]).getIntValue();
        else if (! argument.startsWith ("-") && output.isEmpty())
            output = argument;
        else
        {
            std::cerr << usage;
            return 2;
        }
    }

    if (output.isEmpty() || (channels != 1 && channels != 2))
    {
        std::cerr << usage;
        return 2;
    }

    // The rate is not checked while parsing; an empty signal is how pluckedChords reports one out
    // of range.
    const auto signal = gstk::testsignal::pluckedChords (sampleRate);
    if (signal.empty())
    {
        std::cerr << "glowstack-testsignal: the sample rate must lie between 8000 and 768000 Hz\n";
        return 2;
    }

    juce::AudioBuffer<float> buffer (channels, static_cast<int> (signal.size()));
    for (int channel = 0; channel < channels; ++channel)
        buffer.copyFrom (channel, 0, signal.data(), buffer.getNumSamples());

    // A relative name is resolved against the working directory, while an absolute path is taken
    // as it is.
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (output);
    if (! gstk::host::writeWavFile (file, buffer, sampleRate))
    {
        std::cerr << "glowstack-testsignal: cannot write " << file.getFullPathName() << "\n";
        return 1;
    }

    std::cout << "Wrote " << file.getFullPathName() << "\n";
    return 0;
}

/*
 * Moves whole audio buffers to and from WAV files through JUCE's format classes, reporting failure
 * by the return value.
 */
#include "tools/hostkit/WavFiles.h"

namespace gstk::host
{

bool writeWavFile (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    // FileOutputStream opens an existing file at its end, so without this the new audio would
    // follow the old contents.
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (stream->failedToOpen())
        return false;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, static_cast<unsigned int> (buffer.getNumChannels()), 32, {}, 0));
    if (writer == nullptr)
        return false;
    // Released only once a writer exists; if creation fails, the unique_ptr still owns the stream
    // and closes it.
    stream.release(); // the writer owns the stream now

    return writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}

bool readWavFile (const juce::File& file, juce::AudioBuffer<float>& buffer, double& sampleRate, juce::String& error)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
    {
        error = "cannot read " + file.getFullPathName() + " as a WAV file";
        return false;
    }

    // AudioBuffer counts samples in int, so the length is checked before the cast below could cut
    // it short.
    if (reader->numChannels < 1 || reader->lengthInSamples > std::numeric_limits<int>::max())
    {
        error = file.getFullPathName() + " has no channels or is too long";
        return false;
    }

    buffer.setSize (static_cast<int> (reader->numChannels), static_cast<int> (reader->lengthInSamples));
    if (! reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true))
    {
        error = "cannot read the samples of " + file.getFullPathName();
        return false;
    }

    // Set only on success, though a failed read may already have resized the buffer.
    sampleRate = reader->sampleRate;
    return true;
}

} // namespace gstk::host

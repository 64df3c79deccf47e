// The built VST3 module processing audio in JUCE's VST3 hosting, compared with the engine run
// directly. Both link the same engine library, so equal settings and input give equal bits.
#include "engine/AmpEngine.h"
#include "tools/hostkit/BlockRenderer.h"
#include "tools/hostkit/HostedParameters.h"
#include "tools/hostkit/ModuleHost.h"
#include "tools/testsignal/PluckedChords.h"

#include <gtest/gtest.h>

namespace
{
const juce::File moduleFile { GLOWSTACK_VST3_MODULE };

// Every host prepare, engine prepare and render loop here uses this size, so the plug-in and the
// engine run alone are fed the same block boundaries.
constexpr int blockSize = 512;
// In samples, and expected to be the same at every rate tested. It is also the shift in the
// power-off test and the stretch skipped before the bounce's level is measured.
constexpr int latency = 31;
// Values for EngineSettings::oversamplingSlot. The tests expect the plug-in to match slot 0 in
// real time and slot 3 when the host renders offline.
constexpr int slot16x = 0;
constexpr int slot32x = 3;

// Failures are recorded with EXPECT because gtest's ASSERT macros need a function returning void.
// A failed load therefore comes back as null, and each caller has to assert on the pointer before
// using it.
std::unique_ptr<juce::AudioPluginInstance> loadPlugin (double sampleRate, int channels)
{
    juce::String error;
    auto plugin = gstk::host::loadVst3Plugin (gstk::host::vst3BundleOf (moduleFile), sampleRate, blockSize, error);
    EXPECT_NE (plugin, nullptr) << error;
    if (plugin != nullptr)
    {
        EXPECT_TRUE (gstk::host::setChannelCount (*plugin, channels));
    }
    return plugin;
}

// The hosting learns the latency from a message the plug-in posts after its first prepare: the
// module's own message thread passes it on and this thread's loop delivers it, each as soon as a
// loaded machine lets it run.
void prepare (juce::AudioPluginInstance& plugin, double sampleRate)
{
    plugin.prepareToPlay (sampleRate, blockSize);
    // Gives up after ten seconds without reporting anything itself; a latency that never arrived
    // shows up in the caller's own checks.
    const auto end = juce::Time::getMillisecondCounter() + 10000;
    while (plugin.getLatencySamples() == 0 && juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
}

// A guitar phrase, the second channel a little later than the first so the two differ.
juce::AudioBuffer<float> guitar (double sampleRate, int channels, int samples)
{
    // Channel 1 starts 100 samples late and is copied 100 samples shorter, so it still ends inside
    // the buffer: with 20000 samples it gets 19900. The clear matters because the copy never
    // writes those first 100 samples. The phrase must hold at least the requested number of
    // samples.
    const auto phrase = gstk::testsignal::pluckedChords (sampleRate);
    juce::AudioBuffer<float> buffer (channels, samples);
    buffer.clear();
    for (int channel = 0; channel < channels; ++channel)
        buffer.copyFrom (channel, channel * 100, phrase.data(), samples - channel * 100);
    return buffer;
}

// The engine alone over the same blocks, with flush-to-zero as the processor runs it.
juce::AudioBuffer<float> engineOutput (const juce::AudioBuffer<float>& input, double sampleRate,
                                       const gstk::EngineSettings& settings, gstk::AmpEngine* engineInUse = nullptr)
{
    juce::ScopedNoDenormals noDenormals;
    gstk::AmpEngine freshEngine;
    // An engine passed in is used as it stands, without a prepare, so it keeps its history and
    // must already be prepared for this rate, block size and channel count. With null, a fresh
    // engine is prepared here and starts with no history.
    auto& engine = engineInUse != nullptr ? *engineInUse : freshEngine;
    if (engineInUse == nullptr)
        engine.prepare (sampleRate, blockSize, input.getNumChannels());

    juce::AudioBuffer<float> output (input);
    for (int start = 0; start < output.getNumSamples(); start += blockSize)
    {
        // The last block may be short: 16000 samples make 31 full blocks and one of 128.
        const int length = juce::jmin (blockSize, output.getNumSamples() - start);
        // Room for two channels at most, so the input may not have more. For mono the second
        // pointer stays null.
        float* channels[2] {};
        for (int c = 0; c < output.getNumChannels(); ++c)
            channels[c] = output.getWritePointer (c, start);
        engine.process (channels, output.getNumChannels(), length, settings);
    }
    return output;
}

gstk::EngineSettings defaultSettingsAt (int slot)
{
    // Everything but the slot keeps the engine's defaults, so a comparison with the plug-in holds
    // only while its default parameters mean the same settings.
    gstk::EngineSettings settings;
    settings.oversamplingSlot = slot;
    return settings;
}

void expectBitEqual (const juce::AudioBuffer<float>& actual, const juce::AudioBuffer<float>& expected, const juce::String& what)
{
    // The sizes are checked first so that getSample stays in range below. ASSERT leaves only this
    // helper, not the calling test, and stops at the first differing sample instead of reporting
    // thousands.
    ASSERT_EQ (actual.getNumChannels(), expected.getNumChannels()) << what;
    ASSERT_EQ (actual.getNumSamples(), expected.getNumSamples()) << what;
    for (int c = 0; c < actual.getNumChannels(); ++c)
        for (int i = 0; i < actual.getNumSamples(); ++i)
            ASSERT_EQ (actual.getSample (c, i), expected.getSample (c, i)) << what << ", channel " << c << ", sample " << i;
}

TEST (Vst3Processing, LatencyAndTailAtTheCommonRates)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        auto plugin = loadPlugin (rate, 2);
        ASSERT_NE (plugin, nullptr);
        prepare (*plugin, rate);
        EXPECT_EQ (plugin->getLatencySamples(), latency) << rate;
        // The tail is expected in seconds, so unlike the latency in samples it does not depend on
        // the rate.
        EXPECT_DOUBLE_EQ (plugin->getTailLengthSeconds(), 0.5) << rate;
        plugin->releaseResources();
    }
}

TEST (Vst3Processing, PowerOffGivesTheInputDelayedByTheLatency)
{
    const double rate = 48000.0;
    for (const int channels : { 1, 2 })
    {
        auto plugin = loadPlugin (rate, channels);
        ASSERT_NE (plugin, nullptr);
        juce::String error;
        // Set before the prepare and the first block, so no audio runs through with the power on.
        ASSERT_TRUE (gstk::host::setHostedParameter (*plugin, "power", 0.0, error)) << error;
        prepare (*plugin, rate);

        const auto input = guitar (rate, channels, 20000);
        // processInBlocks writes its result over the buffer it is given, so the untouched input is
        // kept for building the expectation.
        auto output = input;
        gstk::host::processInBlocks (*plugin, output, blockSize);

        juce::AudioBuffer<float> delayed (channels, input.getNumSamples());
        delayed.clear();
        // Input sample 0 lands at sample 31, the 31 samples before it stay zero from the clear,
        // and the last 31 input samples fall off the end.
        for (int c = 0; c < channels; ++c)
            delayed.copyFrom (c, latency, input, c, 0, input.getNumSamples() - latency);
        expectBitEqual (output, delayed, juce::String (channels) + " channels");
    }
}

TEST (Vst3Processing, PowerOnGivesTheEngineOutputAtTheChosenOversampling)
{
    struct Case
    {
        const char* name;
        double rate;
        int channels;
        bool offline;
        int slot;
    };
    const Case cases[] {
        { "stereo, real time, 16x", 48000.0, 2, false, slot16x },
        { "mono, real time, 16x", 44100.0, 1, false, slot16x },
        { "stereo, offline, 32x", 48000.0, 2, true, slot32x },
    };

    for (const auto& c : cases)
    {
        auto plugin = loadPlugin (c.rate, c.channels);
        ASSERT_NE (plugin, nullptr);
        // Set before the prepare here, so the plug-in is prepared already knowing the mode; the
        // next test changes it afterwards.
        plugin->setNonRealtime (c.offline);
        prepare (*plugin, c.rate);

        const auto input = guitar (c.rate, c.channels, 16000);
        auto output = input;
        gstk::host::processInBlocks (*plugin, output, blockSize);
        expectBitEqual (output, engineOutput (input, c.rate, defaultSettingsAt (c.slot)), c.name);
    }
}

TEST (Vst3Processing, SwitchToOfflineWithoutPrepareStartsAFresh32xRenderAtFullGain)
{
    const double rate = 48000.0;
    auto plugin = loadPlugin (rate, 2);
    ASSERT_NE (plugin, nullptr);
    prepare (*plugin, rate);

    // 24 blocks of one phrase: the first 16 are played in real time and the remaining 8, from
    // sample 8192 on, are bounced.
    const auto input = guitar (rate, 2, 24 * blockSize);
    juce::AudioBuffer<float> playback (2, 16 * blockSize);
    for (int c = 0; c < 2; ++c)
        playback.copyFrom (c, 0, input, c, 0, playback.getNumSamples());
    gstk::host::processInBlocks (*plugin, playback, blockSize);

    // The host starts a bounce: same rate and block size, so no new prepare.
    plugin->setNonRealtime (true);
    juce::AudioBuffer<float> bounce (2, 8 * blockSize);
    for (int c = 0; c < 2; ++c)
        bounce.copyFrom (c, 0, input, c, playback.getNumSamples(), bounce.getNumSamples());
    // Computed before the plug-in runs, because the bounce buffer is then overwritten in place.
    // The fresh engine hears only the bounce, so equal bits mean that nothing of the playback
    // before it is left in the plug-in's output.
    const auto expected = engineOutput (bounce, rate, defaultSettingsAt (slot32x));
    gstk::host::processInBlocks (*plugin, bounce, blockSize);

    expectBitEqual (bounce, expected, "the bounce");
    // Equal bits alone would also hold for two silent buffers. This measures the 481 samples of
    // the first block that follow the latency.
    EXPECT_GT (bounce.getRMSLevel (0, latency, blockSize - latency), 0.01f) << "full gain from the first block";
}

// Joined into one string, so a mismatch prints every parameter's name and value at once.
juce::String parameterTexts (juce::AudioPluginInstance& plugin)
{
    juce::String texts;
    for (auto* parameter : plugin.getParameters())
        texts << parameter->getName (100) << "=" << parameter->getCurrentValueAsText() << " ";
    return texts;
}

TEST (Vst3Processing, StateOfOneInstanceRestoredIntoASecondGivesTheSameParametersAndOutput)
{
    const double rate = 48000.0;
    auto first = loadPlugin (rate, 2);
    ASSERT_NE (first, nullptr);
    juce::String error;
    // The values are in each parameter's own units, not 0 to 1. Spelling out the pair type on the
    // first entry lets the compiler deduce the type of the whole list.
    for (const auto& [id, value] : { std::pair<const char*, double> { "tube", 2.0 }, { "volume", 7.5 }, { "depth", 8.0 },
                                     { "evenHarmonics", 30.0 }, { "supply", 0.0 }, { "tight", 2.0 } })
        ASSERT_TRUE (gstk::host::setHostedParameter (*first, id, value, error)) << error;
    // Lets messages posted by these changes be delivered before the state is read.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    juce::MemoryBlock state;
    first->getStateInformation (state);

    auto second = loadPlugin (rate, 2);
    ASSERT_NE (second, nullptr);
    second->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100); // the posted Workspace restore

    EXPECT_EQ (parameterTexts (*second), parameterTexts (*first));

    juce::MemoryBlock restored;
    second->getStateInformation (restored);
    // The hosting wraps the plug-in's own state in its own format, so the component part is taken
    // out before it can be read as XML.
    const auto firstState = gstk::host::vst3ComponentState (state);
    const auto secondState = gstk::host::vst3ComponentState (restored);
    const auto firstXml = juce::AudioProcessor::getXmlFromBinary (firstState.getData(), static_cast<int> (firstState.getSize()));
    const auto secondXml = juce::AudioProcessor::getXmlFromBinary (secondState.getData(), static_cast<int> (secondState.getSize()));
    ASSERT_NE (firstXml, nullptr);
    ASSERT_NE (secondXml, nullptr);
    EXPECT_NE (firstXml->getChildByName ("Workspace"), nullptr);
    // With false the order of attributes counts too, so the second state must match the first in
    // layout as well as in values. The Workspace check above rules out two states that agree only
    // because both lack it.
    EXPECT_TRUE (secondXml->isEquivalentTo (firstXml.get(), false))
        << firstXml->toString().toStdString() << "\n" << secondXml->toString().toStdString();

    // Both are prepared only after the restore, so neither has processed audio before the
    // comparison.
    prepare (*first, rate);
    prepare (*second, rate);
    const auto input = guitar (rate, 2, 16000);
    auto firstOutput = input;
    auto secondOutput = input;
    gstk::host::processInBlocks (*first, firstOutput, blockSize);
    gstk::host::processInBlocks (*second, secondOutput, blockSize);
    expectBitEqual (secondOutput, firstOutput, "the restored instance");
    EXPECT_GT (firstOutput.getRMSLevel (0, 0, firstOutput.getNumSamples()), 0.0f);
}

} // namespace

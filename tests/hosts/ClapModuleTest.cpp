// The built CLAP module, opened with dlopen and driven as a host drives it. Where the module's
// behaviour comes from the processor, it is compared with the same processor run directly.
#include "tests/hosts/ClapTestHost.h"
#include "tests/support/HostileStates.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <thread>

namespace
{
using gstk::test::Channels;
using gstk::test::ClapInstance;
using gstk::test::ClapModule;
using gstk::test::EventList;
using gstk::test::OutputEvents;
using gstk::test::TestHost;

// The module and the reference processor are both started with this rate and block size. Their
// outputs are compared sample by sample, so the two must be prepared alike. The rate also fixes
// expected frame counts: half a second of tail at 48000 Hz is 24000 frames.
constexpr double sampleRate = 48000.0;
constexpr uint32_t blockSize = 512;
// Looked up among the process's threads to tell whether the module runs a message thread of its
// own. It has 15 characters, the most that Linux keeps of a thread name, so a longer name would be
// cut and no longer match.
const char* const ownThreadName = "Glowstack event";

// Opens the module on the first call and keeps that one object until the program ends. All tests
// share it, so a test that changes the module's init count has to put it back before it returns.
ClapModule& module()
{
    static ClapModule m (GLOWSTACK_CLAP_MODULE);
    return m;
}

// The twelve parameters as hosts see them. The ids are written out: they are stored in hosts'
// projects and automation, so a change of the rule that derives them must fail here.
struct ParameterCase
{
    // The processor's own string id, used to find the parameter in the reference. It need not
    // resemble the displayed name: "contour" is shown to hosts as Presence, and "power" as Bypass.
    const char* id;
    clap_id clapId;
    const char* name;
    // In the host's units, not normalised to 0..1. The tests also take values from here that are
    // sure to be inside or at the edge of the range.
    double minimum, maximum, defaultValue;
    bool stepped;
    bool bypass;
};

// The order counts: entry i is compared with what the module reports for parameter index i, so a
// parameter that moves fails the test even when its id stays the same.
const ParameterCase parameterCases[] {
    { "tube", 3571332u, "Tube", 0, 3, 1, true, false },
    { "class", 94742904u, "Class", 0, 1, 0, true, false },
    { "mode", 3357091u, "Mode", 0, 1, 1, true, false },
    { "depth", 95472323u, "Depth", 0, 10, 5, false, false },
    { "contour", 951540442u, "Presence", 0, 10, 5, false, false },
    { "volume", 1336600346u, "Volume", 0, 10, 5, false, false },
    { "power", 106858757u, "Bypass", 0, 1, 0, true, true },
    { "evenHarmonics", 969182188u, "Even Harmonics", 0, 100, 0, false, false },
    { "blocking", 1482910773u, "Blocking", 0, 100, 0, false, false },
    { "tight", 110358814u, "Tight", 0, 10, 5, false, false },
    { "supply", 1256368367u, "Supply", 0, 3, 1, true, false },
    { "iron", 3241160u, "Iron", 0, 3, 3, true, false },
};

// An unknown id is recorded as a failure but does not end the test. The caller goes on with
// CLAP_INVALID_ID, so a misspelt id in a table shows up with its name.
clap_id clapIdOf (const char* id)
{
    for (const auto& c : parameterCases)
        if (std::strcmp (c.id, id) == 0)
            return c.clapId;
    ADD_FAILURE() << "no parameter " << id;
    return CLAP_INVALID_ID;
}

// ---------------------------------------------------------------------------------------------------
// The processor run directly, as the reference for what the module must give.

juce::AudioProcessor::BusesLayout layoutOf (int channels)
{
    // Input and output get the same set. Any count other than 1 gives stereo, so callers are
    // expected to pass 1 or 2.
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    return layout;
}

// Gives a newly built and prepared processor, owned by the caller, with its parameters at their
// defaults and no audio behind it. The module instance it is compared with must be equally new,
// because both carry state from block to block.
std::unique_ptr<juce::AudioProcessor> makeReference (int channels, bool offline = false)
{
    std::unique_ptr<juce::AudioProcessor> p (createPluginFilter());
    // The layout and the offline flag are set before prepareToPlay, so that the processor prepares
    // itself for the channel count and mode in which it will run.
    p->setBusesLayout (layoutOf (channels));
    p->setNonRealtime (offline);
    p->setRateAndBufferSizeDetails (sampleRate, static_cast<int> (blockSize));
    p->prepareToPlay (sampleRate, static_cast<int> (blockSize));
    return p;
}

// The string id belongs to JUCE's HostedAudioProcessorParameter, hence the cast; parameters of
// another kind are passed over. When nothing matches, a failure is recorded and the result is
// null.
juce::AudioProcessorParameter* referenceParameter (juce::AudioProcessor& p, const char* id)
{
    for (auto* parameter : p.getParameters())
        if (auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
            if (withId->getParameterID() == id)
                return parameter;
    ADD_FAILURE() << "no parameter " << id;
    return nullptr;
}

// Sets a parameter from a value in the host's units, as the module should.
void setReferenceValue (juce::AudioProcessor& p, const char* id, double clapValue)
{
    auto* parameter = referenceParameter (p, id);
    if (parameter == nullptr)
        return;
    // For the bypass the host value is already the normalised one, 1 meaning bypassed, and it goes
    // in without the parameter's own range. Other values are converted: tube 3, the top of its
    // range 0 to 3, becomes 1.0.
    const bool bypass = parameter == p.getBypassParameter();
    auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
    parameter->setValueNotifyingHost (bypass ? static_cast<float> (clapValue) : ranged->convertTo0to1 (static_cast<float> (clapValue)));
}

// The inverse of setReferenceValue, with the same exception for the bypass. The value has passed
// through the parameter's float, as the module's has, which is why tests can compare the two with
// exact equality.
double referenceValue (juce::AudioProcessor& p, const char* id)
{
    auto* parameter = referenceParameter (p, id);
    const bool bypass = parameter == p.getBypassParameter();
    auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
    return bypass ? parameter->getValue() : ranged->convertFrom0to1 (parameter->getValue());
}

// processBlock overwrites its buffer, so the input is copied in and the result copied out; the
// caller can then give the same input to the module. The processor keeps its history between
// calls, so a test must run its blocks here in the same order as through the module. The input
// needs at least one channel.
Channels runReference (juce::AudioProcessor& p, const Channels& input)
{
    const int channels = static_cast<int> (input.size());
    const int frames = static_cast<int> (input.front().size());
    juce::AudioBuffer<float> buffer (channels, frames);
    for (int c = 0; c < channels; ++c)
        buffer.copyFrom (c, 0, input[static_cast<size_t> (c)].data(), frames);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);

    Channels output (input.size(), std::vector<float> (static_cast<size_t> (frames)));
    for (int c = 0; c < channels; ++c)
        std::memcpy (output[static_cast<size_t> (c)].data(), buffer.getReadPointer (c), sizeof (float) * static_cast<size_t> (frames));
    return output;
}

// Copies the state out of JUCE's block into a plain vector, so that it can be compared byte for
// byte with what the module writes to a host stream.
std::vector<unsigned char> referenceState (juce::AudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    const auto* bytes = static_cast<const unsigned char*> (block.getData());
    return { bytes, bytes + block.getSize() };
}

// ---------------------------------------------------------------------------------------------------
// Host streams for state

struct ByteSink
{
    std::vector<unsigned char> bytes;
    // The most bytes one write call takes. The default of 1 << 30 is far above what these tests
    // save; 1 forces the module to call again for each byte.
    int64_t largestWrite = 1 << 30;
    std::optional<int64_t> answer; // when set, every write returns this instead

    // The callback finds its object through ctx, which holds this object's address. A copied or
    // moved sink would still write into the original, so a sink has to stay where it was built
    // while its stream is in use.
    clap_ostream_t stream { this, [] (const clap_ostream_t* s, const void* buffer, uint64_t size) -> int64_t {
                               auto& self = *static_cast<ByteSink*> (s->ctx);
                               if (self.answer.has_value())
                                   return *self.answer;
                               // A short write is legal for a host stream: asked for 100 bytes
                               // with largestWrite 1, this takes one and returns 1, and the caller
                               // must offer the other 99 again.
                               const auto n = std::min<uint64_t> (size, static_cast<uint64_t> (self.largestWrite));
                               const auto* b = static_cast<const unsigned char*> (buffer);
                               self.bytes.insert (self.bytes.end(), b, b + n);
                               return static_cast<int64_t> (n);
                           } };
};

struct ByteSource
{
    std::vector<unsigned char> bytes;
    size_t position = 0;
    // The most bytes one read call gives. With 7 and 16 bytes stored, the reads return 7, 7, 2 and
    // then 0.
    uint64_t largestRead = 1u << 30;
    bool failAtEnd = false;  // -1 instead of 0 at the end
    bool endless = false;    // never reaches the end

    // As in ByteSink, ctx points at this very object, so a source must not be copied or moved once
    // its stream is used. Position only moves forward, so a second load needs a new source.
    clap_istream_t stream { this, [] (const clap_istream_t* s, void* buffer, uint64_t size) -> int64_t {
                               auto& self = *static_cast<ByteSource*> (s->ctx);
                               // Tested first, so the stored bytes and the other settings play no
                               // part in an endless stream. The reader has to stop by a limit of
                               // its own.
                               if (self.endless)
                               {
                                   std::memset (buffer, 0x5a, size);
                                   return static_cast<int64_t> (size);
                               }
                               const auto n = std::min<uint64_t> ({ size, self.largestRead, self.bytes.size() - self.position });
                               // Zero means the end of the stream and -1 an error. With failAtEnd
                               // the stored bytes are all delivered first, so the reader meets the
                               // error after data that looked complete.
                               if (n == 0)
                                   return self.failAtEnd ? -1 : 0;
                               std::memcpy (buffer, self.bytes.data() + self.position, n);
                               self.position += n;
                               return static_cast<int64_t> (n);
                           } };
};

// A refused save is recorded as a failure, and whatever was written up to then is still returned,
// so the test can go on and report more.
std::vector<unsigned char> saveState (const ClapInstance& instance)
{
    ByteSink sink;
    EXPECT_TRUE (instance.state->save (instance.plugin, &sink.stream));
    return sink.bytes;
}

// Compares for exact equality, since the module and the reference run the same processor code on
// the same input. The ASSERTs stop at the first differing sample instead of printing hundreds of
// lines; they leave this helper only, and the calling test carries on.
void expectSameAudio (const Channels& actual, const Channels& expected, const char* what)
{
    ASSERT_EQ (actual.size(), expected.size()) << what;
    for (size_t c = 0; c < actual.size(); ++c)
    {
        ASSERT_EQ (actual[c].size(), expected[c].size()) << what;
        for (size_t i = 0; i < actual[c].size(); ++i)
            ASSERT_EQ (actual[c][i], expected[c][i]) << what << ", channel " << c << ", sample " << i;
    }
}

// ---------------------------------------------------------------------------------------------------

class ClapModuleTest : public testing::Test
{
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use the entry
    // and the factory without checking them again.
    void SetUp() override
    {
        ASSERT_NE (module().entry, nullptr) << module().error;
        ASSERT_NE (module().factory, nullptr);
    }
};

class ClapPlugin : public ClapModuleTest
{
protected:
    void SetUp() override
    {
        ClapModuleTest::SetUp();
        instance = std::make_unique<ClapInstance> (module(), host);
        ASSERT_TRUE (instance->ok());
        // The extensions the tests call directly are checked once here. Descriptor and timer
        // support are not among them, because they depend on what the host offers; the tests of
        // the message loop check those themselves.
        ASSERT_NE (instance->params, nullptr);
        ASSERT_NE (instance->ports, nullptr);
        ASSERT_NE (instance->portsConfig, nullptr);
        ASSERT_NE (instance->state, nullptr);
        ASSERT_NE (instance->latency, nullptr);
        ASSERT_NE (instance->tail, nullptr);
        ASSERT_NE (instance->render, nullptr);
    }

    // Destroys the plug-in while the host record it was created with still exists.
    void TearDown() override { instance.reset(); }

    // Applies host values outside processing.
    void flushValues (ClapInstance& target, const std::vector<std::pair<const char*, double>>& values)
    {
        // Both lists are locals that live until flush has returned, as the module reads them
        // through the pointers given here. Flush works on an inactive plug-in as well as between
        // blocks, so tests use this to set values without running audio.
        EventList events;
        for (const auto& [id, v] : values)
            events.add (clapIdOf (id), v);
        OutputEvents out;
        target.params->flush (target.plugin, events.get(), out.get());
    }

    // Declared before the instance, so it is built earlier and destroyed later: the plug-in calls
    // back into its host right up to its own destruction.
    TestHost host { TestHost::Options {} };
    std::unique_ptr<ClapInstance> instance;
};

// ---------------------------------------------------------------------------------------------------
// Entry, factory and descriptor

TEST_F (ClapModuleTest, EntryAnswersOnlyForThePluginFactory)
{
    const auto* entry = module().entry;
    EXPECT_EQ (entry->clap_version.major, 1u);
    EXPECT_EQ (entry->clap_version.minor, 2u);
    EXPECT_EQ (entry->clap_version.revision, 7u);
    EXPECT_EQ (entry->get_factory (CLAP_PLUGIN_FACTORY_ID), module().factory);
    // An id of another kind of factory must give null and not the plug-in factory, since a host
    // would cast the pointer to the type it asked for.
    EXPECT_EQ (entry->get_factory ("clap.preset-discovery-factory/2"), nullptr);
    EXPECT_EQ (entry->get_factory (nullptr), nullptr);
}

// The shared module is already initialised once when this starts. An extra init and deinit must
// leave it usable, and the last deinit must close the factory even though an instance is still
// alive.
TEST_F (ClapModuleTest, InitAndDeinitAreCountedAndInstancesOutliveThem)
{
    const auto* entry = module().entry;
    ASSERT_TRUE (entry->init (GLOWSTACK_CLAP_MODULE));
    entry->deinit();
    EXPECT_NE (entry->get_factory (CLAP_PLUGIN_FACTORY_ID), nullptr) << "one init is still open";

    // Two instances live side by side and then both go, which takes the count of instances back to
    // zero before the next one is created.
    TestHost host { TestHost::Options {} };
    {
        ClapInstance first (module(), host);
        ASSERT_TRUE (first.ok());
        ClapInstance second (module(), host);
        ASSERT_TRUE (second.ok());
    }
    // JUCE started again after the last instance went away.
    ClapInstance again (module(), host);
    ASSERT_TRUE (again.ok());
    ASSERT_TRUE (again.start (sampleRate, blockSize));
    Channels output;
    EXPECT_EQ (gstk::test::processBlock (again, gstk::test::noise (2, 64, 1), output), CLAP_PROCESS_CONTINUE);
    again.stop();

    // Takes the init count to zero while an instance still exists. It is destroyed at the end of
    // the test, after the init below.
    entry->deinit();
    EXPECT_EQ (entry->get_factory (CLAP_PLUGIN_FACTORY_ID), nullptr);
    // Gives the shared module its open init back. Without it the tests that run later in this
    // process would get no factory.
    ASSERT_TRUE (entry->init (GLOWSTACK_CLAP_MODULE));
}

TEST_F (ClapModuleTest, RunsWithoutTheVst3Module)
{
    TestHost host { TestHost::Options {} };
    ClapInstance plugin (module(), host);
    ASSERT_TRUE (plugin.ok());

    // Linux lists the files mapped into the process here, so a VST3 module loaded by the CLAP
    // module, even indirectly, would show up by its path.
    std::ifstream maps ("/proc/self/maps");
    std::string line;
    while (std::getline (maps, line))
        EXPECT_EQ (line.find (".vst3"), std::string::npos) << line;
}

TEST_F (ClapModuleTest, DescriptorNamesTheProductAndItsFeatures)
{
    const auto* factory = module().factory;
    ASSERT_EQ (factory->get_plugin_count (factory), 1u);
    // With a count of 1 the valid index is 0, so 1 is the first one out of range.
    EXPECT_EQ (factory->get_plugin_descriptor (factory, 1), nullptr);

    const auto* d = factory->get_plugin_descriptor (factory, 0);
    ASSERT_NE (d, nullptr);
    EXPECT_EQ (d->clap_version.major, 1u);
    // The id comes from the build, while the name, vendor and version are literals here. A new
    // version number therefore has to be entered in this test too.
    EXPECT_STREQ (d->id, GLOWSTACK_CLAP_ID);
    EXPECT_STREQ (d->name, "Glowstack");
    EXPECT_STREQ (d->vendor, "Kestrune");
    EXPECT_STREQ (d->version, "0.5.5");
    EXPECT_STREQ (d->description, "Glowstack");
    EXPECT_STREQ (d->url, "");
    EXPECT_STREQ (d->manual_url, "");
    EXPECT_STREQ (d->support_url, "");

    std::vector<std::string> features;
    // CLAP ends the feature list with a null pointer instead of giving a count. The order is
    // compared as well as the contents.
    for (auto* f = d->features; f != nullptr && *f != nullptr; ++f)
        features.emplace_back (*f);
    EXPECT_EQ (features, (std::vector<std::string> { "audio-effect", "distortion", "guitar" }));
}

TEST_F (ClapModuleTest, UnknownIdWritesOneWarningLineAndCreatesNothing)
{
    const auto* factory = module().factory;
    TestHost host { TestHost::Options {} };

    for (const char* id : { "com.example.other", "" })
    {
        // GoogleTest redirects the process's standard output itself, so text printed from inside
        // the loaded module is caught as well.
        testing::internal::CaptureStdout();
        const auto* plugin = factory->create_plugin (factory, host.clapHost(), id);
        const auto text = testing::internal::GetCapturedStdout();

        EXPECT_EQ (plugin, nullptr) << id;
        // One newline in total, and it is the last character: the warning is a single complete
        // line. The refused id must appear in it between quotes.
        EXPECT_EQ (std::count (text.begin(), text.end(), '\n'), 1) << text;
        EXPECT_EQ (text.back(), '\n') << text;
        EXPECT_NE (text.find (std::string ("\"") + id + "\""), std::string::npos) << text;
    }
}

TEST_F (ClapModuleTest, FactoryRefusesBadArguments)
{
    const auto* factory = module().factory;
    TestHost host { TestHost::Options {} };
    // A copy of a good host record with nothing but the major version changed, so a refusal can
    // only come from the version check. CLAP counts versions from major 1 upwards as compatible.
    clap_host_t tooOld = *host.clapHost();
    tooOld.clap_version.major = 0;
    // Holds the same functions as the real factory but lies at another address. The module must
    // recognise its factory by the pointer and not by the contents.
    clap_plugin_factory_t other = *factory;

    EXPECT_EQ (factory->create_plugin (factory, nullptr, GLOWSTACK_CLAP_ID), nullptr);
    EXPECT_EQ (factory->create_plugin (factory, &tooOld, GLOWSTACK_CLAP_ID), nullptr);
    EXPECT_EQ (factory->create_plugin (&other, host.clapHost(), GLOWSTACK_CLAP_ID), nullptr);
    EXPECT_EQ (factory->get_plugin_count (&other), 0u);
}

// ---------------------------------------------------------------------------------------------------
// Parameters

TEST_F (ClapPlugin, TwelveParametersWithFixedIdsNamesRangesAndDefaults)
{
    // An ASSERT, because the loop below relies on twelve entries on both sides.
    ASSERT_EQ (instance->params->count (instance->plugin), 12u);

    for (uint32_t i = 0; i < 12; ++i)
    {
        const auto& expected = parameterCases[i];
        clap_param_info_t info {};
        ASSERT_TRUE (instance->params->get_info (instance->plugin, i, &info)) << i;

        EXPECT_EQ (info.id, expected.clapId) << expected.id;
        EXPECT_STREQ (info.name, expected.name) << expected.id;
        EXPECT_STREQ (info.module, "") << expected.id;
        EXPECT_EQ (info.min_value, expected.minimum) << expected.id;
        EXPECT_EQ (info.max_value, expected.maximum) << expected.id;
        EXPECT_EQ (info.default_value, expected.defaultValue) << expected.id;
        EXPECT_EQ ((info.flags & CLAP_PARAM_IS_STEPPED) != 0, expected.stepped) << expected.id;
        EXPECT_EQ ((info.flags & CLAP_PARAM_IS_BYPASS) != 0, expected.bypass) << expected.id;
        EXPECT_NE (info.flags & CLAP_PARAM_IS_AUTOMATABLE, 0u) << expected.id;
        // Besides the advertised default, a new instance must really hold that value.
        EXPECT_EQ (instance->value (info.id), expected.defaultValue) << expected.id;
    }
}

TEST_F (ClapPlugin, ParameterTextsRoundTrip)
{
    // Each row is converted to text and compared, then the module's own text is parsed back, so
    // both directions must agree with one another.
    struct Case { const char* id; double value; const char* text; };
    const Case cases[] {
        { "tube", 0, "6L6" }, { "tube", 3, "KT88" }, { "class", 1, "Single-Ended" }, { "mode", 0, "Triode" },
        { "depth", 7.3, "7.3" }, { "contour", 0, "0.0" }, { "volume", 10, "10.0" },
        { "power", 0, "Off" }, { "power", 1, "On" },
        { "evenHarmonics", 12.5, "12.5" }, { "blocking", 100, "100" }, { "tight", 2.5, "2.5" },
        { "supply", 3, "XL" }, { "iron", 0, "S" },
    };

    for (const auto& c : cases)
    {
        char text[64] {};
        ASSERT_TRUE (instance->params->value_to_text (instance->plugin, clapIdOf (c.id), c.value, text, sizeof (text))) << c.id;
        EXPECT_STREQ (text, c.text) << c.id;

        // Outside every range in the table, so a call that returned true without writing a result
        // would fail the comparison below.
        double back = -1.0;
        ASSERT_TRUE (instance->params->text_to_value (instance->plugin, clapIdOf (c.id), text, &back)) << c.id;
        EXPECT_NEAR (back, c.value, 1.0e-5) << c.id << " from \"" << text << "\""; // the parameter keeps a float
    }

    // Room for two characters and the terminator: "Single-Ended" becomes "Si". The call still
    // succeeds, since a shortened text is of use to a host.
    char shortBuffer[3];
    ASSERT_TRUE (instance->params->value_to_text (instance->plugin, clapIdOf ("class"), 1, shortBuffer, sizeof (shortBuffer)));
    EXPECT_STREQ (shortBuffer, "Si") << "cut to the host's buffer, terminated";
}

TEST_F (ClapPlugin, PowerIsTheBypassZeroPlayingOneBypassed)
{
    const auto power = clapIdOf ("power");
    auto reference = makeReference (2);

    flushValues (*instance, { { "power", 1.0 } });
    EXPECT_EQ (instance->value (power), 1.0);
    setReferenceValue (*reference, "power", 1.0);
    EXPECT_EQ (reference->getBypassParameter()->getValue(), 1.0f) << "host value 1 is bypassed";

    // The parameter stands at 1 from the step above, so reading 0 proves that 0.3 was taken and
    // rounded to a step, and not simply ignored.
    flushValues (*instance, { { "power", 0.3 } });
    EXPECT_EQ (instance->value (power), 0.0) << "stepped: below one half plays";
}

// ---------------------------------------------------------------------------------------------------
// Latency, tail, audio ports and processing

TEST_F (ClapPlugin, LatencyIsTheProcessorsAndTailIsHalfASecond)
{
    auto reference = makeReference (2);
    // The reference was prepared when it was made, so the module is activated before the two
    // latencies are compared.
    ASSERT_TRUE (instance->start (sampleRate, blockSize));
    EXPECT_EQ (instance->latency->get (instance->plugin), static_cast<uint32_t> (reference->getLatencySamples()));
    // The literal pins half a second, 0.5 × 48000 = 24000 frames. The next line ties it to the
    // processor's own tail, so a change on either side is noticed.
    EXPECT_EQ (instance->tail->get (instance->plugin), 24000u);
    EXPECT_EQ (instance->tail->get (instance->plugin), static_cast<uint32_t> (std::lround (reference->getTailLengthSeconds() * sampleRate)));
    instance->stop();
}

TEST_F (ClapPlugin, StereoByDefaultAndMonoThroughThePortsConfig)
{
    struct Case { clap_id config; uint32_t channels; const char* portType; const char* name; };
    // Mono comes first because a new plug-in is stereo: both rows then make a real change, and the
    // second shows that the way back works too.
    const Case cases[] { { 1, 1, CLAP_PORT_MONO, "Mono" }, { 0, 2, CLAP_PORT_STEREO, "Stereo" } };

    ASSERT_EQ (instance->portsConfig->count (instance->plugin), 2u);
    for (const bool isInput : { true, false })
        ASSERT_EQ (instance->ports->count (instance->plugin, isInput), 1u);

    clap_audio_port_info_t info {};
    ASSERT_TRUE (instance->ports->get (instance->plugin, 0, false, &info));
    EXPECT_EQ (info.channel_count, 2u) << "stereo before any config is selected";

    for (const auto& c : cases)
    {
        clap_audio_ports_config_t config {};
        ASSERT_TRUE (instance->portsConfig->get (instance->plugin, c.config, &config));
        EXPECT_EQ (config.id, c.config);
        EXPECT_STREQ (config.name, c.name);
        EXPECT_EQ (config.main_input_channel_count, c.channels);
        EXPECT_EQ (config.main_output_channel_count, c.channels);
        EXPECT_STREQ (config.main_output_port_type, c.portType);

        ASSERT_TRUE (instance->portsConfig->select (instance->plugin, c.config)) << c.name;
        for (const bool isInput : { true, false })
        {
            ASSERT_TRUE (instance->ports->get (instance->plugin, 0, isInput, &info));
            EXPECT_EQ (info.channel_count, c.channels) << c.name;
            EXPECT_STREQ (info.port_type, c.portType) << c.name;
            EXPECT_NE (info.flags & CLAP_AUDIO_PORT_IS_MAIN, 0u);
            EXPECT_STREQ (info.name, isInput ? "Input" : "Output");
        }

        ASSERT_TRUE (instance->start (sampleRate, blockSize));
        // 1 - config names the other of the two configs, 0 for 1 and 1 for 0. The refusal must
        // also leave the current layout alone, which the audio comparison below would show.
        EXPECT_FALSE (instance->portsConfig->select (instance->plugin, 1 - c.config)) << "only while deactivated";

        auto reference = makeReference (static_cast<int> (c.channels));
        const auto input = gstk::test::noise (static_cast<int> (c.channels), static_cast<int> (blockSize), 3);
        Channels output;
        ASSERT_EQ (gstk::test::processBlock (*instance, input, output), CLAP_PROCESS_CONTINUE) << c.name;
        expectSameAudio (output, runReference (*reference, input), c.name);

        Channels wrong;
        // 3 - channels gives the other count: 2 for the mono config, 1 for stereo. The module has
        // to return an error and not read or write a channel that is absent.
        EXPECT_EQ (gstk::test::processBlock (*instance, gstk::test::noise (3 - static_cast<int> (c.channels), 64, 4), wrong),
                   CLAP_PROCESS_ERROR) << "the other channel count than the selected config";
        // Deactivates the plug-in, without which the next row could not select its config.
        instance->stop();
    }
}

// Several events for one parameter in a block: the last one holds for the whole block, as in the
// VST3 module, so both modules give the same output.
TEST_F (ClapPlugin, OutputEqualsTheProcessorWithTheLastValueBeforeEachBlock)
{
    struct Event { const char* id; double value; uint32_t time; };
    // In the first block volume is 2 and then 8, so the whole block sounds at 8. In the second,
    // power goes to 1 and back to 0, so the block plays as if never bypassed. The empty block
    // shows that values hold over, here still bypassed from the block before, until the last one
    // switches back.
    const std::vector<std::vector<Event>> blocks {
        { { "volume", 2.0, 0 }, { "depth", 3.0, 10 }, { "volume", 8.0, 100 } },
        { { "power", 1.0, 0 }, { "tube", 3.0, 5 }, { "power", 0.0, 300 } },
        { { "power", 1.0, 200 }, { "evenHarmonics", 40.0, 1 } },
        {},
        { { "power", 0.0, 0 }, { "class", 1.0, 0 }, { "supply", 0.0, 17 }, { "supply", 2.0, 18 } },
    };

    // Hosts may pass the same buffers for input and output. Each way gets a new plug-in and a new
    // reference, and the seed starts again at 10, so both passes run the same audio.
    for (const bool inPlace : { false, true })
    {
        TestHost otherHost { TestHost::Options {} };
        ClapInstance plugin (module(), otherHost);
        ASSERT_TRUE (plugin.ok());
        ASSERT_TRUE (plugin.start (sampleRate, blockSize));
        auto reference = makeReference (2);

        unsigned seed = 10;
        for (const auto& block : blocks)
        {
            EventList events;
            for (const auto& e : block)
            {
                // The module gets the values as events inside the block, the reference gets them
                // one after another before its block. The last value in the list wins on both
                // sides.
                events.add (clapIdOf (e.id), e.value, e.time);
                setReferenceValue (*reference, e.id, e.value);
            }

            const auto input = gstk::test::noise (2, static_cast<int> (blockSize), seed++);
            Channels output;
            ASSERT_EQ (gstk::test::processBlock (plugin, input, output, &events, inPlace), CLAP_PROCESS_CONTINUE);
            expectSameAudio (output, runReference (*reference, input), inPlace ? "in place" : "separate buffers");

            // Parameters without an event are compared too, so a value that lands on the wrong
            // parameter is noticed.
            for (const auto& c : parameterCases)
                EXPECT_EQ (plugin.value (c.clapId), referenceValue (*reference, c.id)) << c.id;
        }
        plugin.stop();
    }
}

TEST_F (ClapPlugin, EventsThatAreNotParameterValuesAreIgnored)
{
    ASSERT_TRUE (instance->start (sampleRate, blockSize));
    const auto volume = clapIdOf ("volume");

    // A well-formed event that would move volume from its default 5 to 9. Each case below spoils
    // one field of a copy, so a value still at 5 shows that this one field was enough to have the
    // event ignored.
    clap_event_param_value_t e {};
    e.header.size = sizeof (e);
    e.header.space_id = CLAP_CORE_EVENT_SPACE_ID;
    e.header.type = CLAP_EVENT_PARAM_VALUE;
    e.param_id = volume;
    e.value = 9.0;

    struct Case { const char* what; std::function<void (clap_event_param_value_t&)> spoil; };
    const Case cases[] {
        { "too small", [] (clap_event_param_value_t& x) { x.header.size = sizeof (clap_event_header_t); } },
        { "other space", [] (clap_event_param_value_t& x) { x.header.space_id = 7; } },
        { "modulation", [] (clap_event_param_value_t& x) { x.header.type = CLAP_EVENT_PARAM_MOD; } },
        { "unknown id", [] (clap_event_param_value_t& x) { x.param_id = 12345; } },
        { "not a number", [] (clap_event_param_value_t& x) { x.value = std::nan (""); } },
    };

    for (const auto& c : cases)
    {
        auto spoilt = e;
        c.spoil (spoilt);
        EventList events;
        // The header is the first member of the event, so passing it hands over the whole event,
        // as CLAP lists do. The spoilt copy is declared before the list and outlives it.
        events.addRaw (spoilt.header);
        Channels output;
        EXPECT_EQ (gstk::test::processBlock (*instance, gstk::test::noise (2, 64, 5), output, &events), CLAP_PROCESS_CONTINUE);
        EXPECT_EQ (instance->value (volume), 5.0) << c.what;
    }

    EventList outOfRange;
    // A finite value outside the range is treated differently from the cases above: it is applied,
    // but clamped, so 1e9 becomes 10.
    outOfRange.add (volume, 1.0e9);
    Channels output;
    EXPECT_EQ (gstk::test::processBlock (*instance, gstk::test::noise (2, 64, 5), output, &outOfRange), CLAP_PROCESS_CONTINUE);
    EXPECT_EQ (instance->value (volume), 10.0) << "clamped to the range";
    instance->stop();
}

TEST_F (ClapPlugin, FlushAppliesValuesInactiveAndBetweenBlocks)
{
    flushValues (*instance, { { "volume", 3.0 } });
    EXPECT_EQ (instance->value (clapIdOf ("volume")), 3.0);

    ASSERT_TRUE (instance->start (sampleRate, blockSize));
    // The same call as before, now on an active plug-in between blocks. Reading the values
    // straight afterwards shows that they do not wait for the next process call.
    flushValues (*instance, { { "volume", 6.0 }, { "tube", 0.0 } });
    EXPECT_EQ (instance->value (clapIdOf ("volume")), 6.0);
    EXPECT_EQ (instance->value (clapIdOf ("tube")), 0.0);
    EXPECT_EQ (host.flushRequests, 0) << "host values are not reported back as the processor's changes";
    instance->stop();
}

TEST_F (ClapPlugin, OfflineRenderModeIsTakenAlsoWhileActive)
{
    EXPECT_FALSE (instance->render->has_hard_realtime_requirement (instance->plugin));
    ASSERT_TRUE (instance->start (sampleRate, blockSize));
    // The mode must be accepted without deactivating first. What the first offline block sounds
    // like after such a switch is compared in a later test.
    EXPECT_TRUE (instance->render->set (instance->plugin, CLAP_RENDER_OFFLINE));

    auto reference = makeReference (2, true);
    const auto input = gstk::test::noise (2, static_cast<int> (blockSize), 21);
    Channels output;
    ASSERT_EQ (gstk::test::processBlock (*instance, input, output), CLAP_PROCESS_CONTINUE);
    EXPECT_TRUE (instance->render->set (instance->plugin, CLAP_RENDER_REALTIME));
    // Neither of CLAP's two render modes, so it is refused.
    EXPECT_FALSE (instance->render->set (instance->plugin, 7));
    instance->stop();
}

// ---------------------------------------------------------------------------------------------------
// State

TEST_F (ClapPlugin, SavedBytesAreTheProcessorsAndLoadingThemRestoresWhatTheProcessorRestores)
{
    // The module gets these values as host events and the reference gets them directly. The saved
    // bytes can then only agree if the events were converted in the same way.
    const std::vector<std::pair<const char*, double>> values { { "tube", 2 }, { "depth", 8.5 }, { "power", 1 }, { "iron", 0 } };
    flushValues (*instance, values);

    auto reference = makeReference (2);
    for (const auto& [id, v] : values)
        setReferenceValue (*reference, id, v);

    const auto saved = saveState (*instance);
    EXPECT_EQ (saved, referenceState (*reference));

    ByteSink trickle; // a host stream that takes one byte per call
    trickle.largestWrite = 1;
    ASSERT_TRUE (instance->state->save (instance->plugin, &trickle.stream));
    EXPECT_EQ (trickle.bytes, saved);

    // A second instance, and a second processor, load the same bytes (in short reads).
    TestHost secondHost { TestHost::Options {} };
    ClapInstance second (module(), secondHost);
    ASSERT_TRUE (second.ok());
    ByteSource source;
    source.bytes = saved;
    // Small and uneven reads, so the module has to put the state together from many pieces.
    source.largestRead = 7;
    ASSERT_TRUE (second.state->load (second.plugin, &source.stream));
    // One load asks the host to read the values again exactly once, and the flags must say that
    // values changed.
    EXPECT_EQ (secondHost.rescans, 1);
    EXPECT_NE (secondHost.rescanFlags & CLAP_PARAM_RESCAN_VALUES, 0u);

    // The yardstick is what the processor itself restores from these bytes, not the list of values
    // above. The module must add nothing to that and lose nothing.
    auto restored = makeReference (2);
    if (! saved.empty())
        restored->setStateInformation (saved.data(), static_cast<int> (saved.size()));
    for (const auto& c : parameterCases)
        EXPECT_EQ (second.value (c.clapId), referenceValue (*restored, c.id)) << c.id;

    ASSERT_TRUE (second.start (sampleRate, blockSize));
    const auto input = gstk::test::noise (2, static_cast<int> (blockSize), 30);
    Channels output;
    ASSERT_EQ (gstk::test::processBlock (second, input, output), CLAP_PROCESS_CONTINUE);
    expectSameAudio (output, runReference (*restored, input), "after the load");
    second.stop();
}

TEST_F (ClapPlugin, GarbageOrBrokenStreamsChangeNothing)
{
    // Both differ from their defaults, 5 and 1, so a failed load that reset the parameters would
    // be noticed as well as one that wrote rubbish.
    flushValues (*instance, { { "volume", 7 }, { "mode", 0 } });
    const auto before = saveState (*instance);

    // A fixed formula instead of random numbers, so a failure can be repeated: the bytes begin 0,
    // 187, 119.
    const auto garbage = [] (size_t size) {
        std::vector<unsigned char> bytes (size);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<unsigned char> ((i * 2654435761u) >> 13);
        return bytes;
    };
    // 64 MiB, or 67108864 bytes, is the largest state the module accepts. The last two rows test
    // both sides of that limit.
    constexpr size_t largestState = 64u * 1024u * 1024u;

    // "loads" is the answer expected from load. Garbage that arrives complete counts as loaded
    // although the processor makes nothing of it; a stream error or a stream above the size limit
    // gives false. In both cases the parameters must stay as they were.
    struct Case { const char* what; std::function<void (ByteSource&)> make; bool loads; };
    const Case cases[] {
        { "garbage bytes", [&] (ByteSource& s) { s.bytes = garbage (4096); }, true },
        { "a stream error", [&] (ByteSource& s) { s.bytes = garbage (4096); s.failAtEnd = true; }, false },
        { "a stream that never ends", [] (ByteSource& s) { s.endless = true; }, false },
        { "garbage of the largest size", [&] (ByteSource& s) { s.bytes = garbage (largestState); }, true },
        { "garbage one byte larger", [&] (ByteSource& s) { s.bytes = garbage (largestState + 1); }, false },
    };

    for (const auto& c : cases)
    {
        ByteSource source;
        c.make (source);
        // Far above what a linear read takes even in the sanitizer build; reading piece by piece
        // into a block copied whole on each piece took minutes there.
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ (instance->state->load (instance->plugin, &source.stream), c.loads) << c.what;
        EXPECT_LT (std::chrono::steady_clock::now() - start, std::chrono::seconds (5)) << c.what;
        EXPECT_EQ (instance->value (clapIdOf ("volume")), 7.0) << c.what;
        EXPECT_EQ (instance->value (clapIdOf ("mode")), 0.0) << c.what;
        EXPECT_EQ (saveState (*instance), before) << c.what;
    }
}

TEST_F (ClapPlugin, HostileStatesLeaveEveryParameterFiniteAndInRange)
{
    for (const auto& hostile : gstk::test::hostileStates())
    {
        // Depth 7 and tube 3 are not the defaults, 5 and 1. A state that resets the parameters can
        // thus be told from one that leaves them alone, and each round starts from the same point.
        flushValues (*instance, { { "depth", 7 }, { "tube", 3 } });
        std::map<clap_id, double> before;
        for (const auto& c : parameterCases)
            before[c.clapId] = instance->value (c.clapId);

        ByteSource source;
        source.bytes.assign (hostile.blob.begin(), hostile.blob.end());
        // The answer is not checked, since these states may be accepted or refused. What counts is
        // the values left behind.
        instance->state->load (instance->plugin, &source.stream);

        for (const auto& c : parameterCases)
        {
            const auto value = instance->value (c.clapId);
            EXPECT_TRUE (std::isfinite (value) && value >= c.minimum && value <= c.maximum) << hostile.name << ": " << c.id << " " << value;
            // A state marked readable must put every parameter at its default, whatever bad values
            // it holds. One that is not readable must leave the values from before the load.
            EXPECT_EQ (value, hostile.readable ? c.defaultValue : before[c.clapId]) << hostile.name << ": " << c.id;
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// Calls out of order and bad pointers

TEST_F (ClapPlugin, CallsOutOfOrderAreRefused)
{
    auto& p = *instance;
    Channels output;
    const auto block = [&] (int frames) { return gstk::test::processBlock (p, gstk::test::noise (2, frames, 6), output); };

    struct Case { const char* what; std::function<bool()> refused; };
    // The cases share one instance and run from top to bottom. Each has to leave it deactivated
    // and not processing, which is why those that activate it clean up before they return their
    // result.
    const Case cases[] {
        { "init twice", [&] { return ! p.plugin->init (p.plugin); } },
        { "process before activate", [&] { return block (64) == CLAP_PROCESS_ERROR; } },
        { "start processing before activate", [&] { return ! p.plugin->start_processing (p.plugin); } },
        { "activate at a rate that is not a number", [&] { return ! p.plugin->activate (p.plugin, std::nan (""), 1, 512); } },
        { "activate at rate 0", [&] { return ! p.plugin->activate (p.plugin, 0.0, 1, 512); } },
        { "activate for blocks of 0 frames", [&] { return ! p.plugin->activate (p.plugin, sampleRate, 0, 0); } },
        { "activate with min above max", [&] { return ! p.plugin->activate (p.plugin, sampleRate, 600, 512); } },
        { "activate twice", [&] {
              // Activates directly instead of through start, which would also begin processing.
              // The first call must succeed, or the refusal of the second would prove nothing.
              const bool first = p.plugin->activate (p.plugin, sampleRate, 1, 256);
              const bool second = p.plugin->activate (p.plugin, sampleRate, 1, 256);
              p.plugin->deactivate (p.plugin);
              return first && ! second;
          } },
        { "process after activate without start", [&] {
              p.plugin->activate (p.plugin, sampleRate, 1, 256);
              const bool refused = block (64) == CLAP_PROCESS_ERROR;
              p.plugin->deactivate (p.plugin);
              return refused;
          } },
        { "a block larger than the activated maximum", [&] {
              p.start (sampleRate, 256);
              // One frame above the maximum is refused, and the maximum itself still runs
              // afterwards: the refusal must not end processing.
              const bool refused = block (257) == CLAP_PROCESS_ERROR && block (256) == CLAP_PROCESS_CONTINUE;
              p.stop();
              return refused;
          } },
        { "start processing twice, deactivate while processing", [&] {
              p.start (sampleRate, 256);
              const bool secondStart = p.plugin->start_processing (p.plugin);
              // Out of order while processing, so it must have no effect; the block that follows
              // proves that the plug-in is still active.
              p.plugin->deactivate (p.plugin);
              const bool stillRuns = block (64) == CLAP_PROCESS_CONTINUE;
              p.stop();
              return ! secondStart && stillRuns;
          } },
        { "process after stop", [&] {
              p.start (sampleRate, 256);
              p.plugin->stop_processing (p.plugin);
              const bool refused = block (64) == CLAP_PROCESS_ERROR;
              p.plugin->deactivate (p.plugin);
              return refused;
          } },
    };

    for (const auto& c : cases)
        EXPECT_TRUE (c.refused()) << c.what;

    // Stray calls in the wrong state do nothing harmful.
    p.plugin->deactivate (p.plugin);
    p.plugin->stop_processing (p.plugin);
    p.plugin->reset (p.plugin);
    p.plugin->on_main_thread (p.plugin);
    // The stray calls above return nothing that could be checked, so the proof is that the plug-in
    // can still be started and run.
    ASSERT_TRUE (p.start (sampleRate, blockSize));
    EXPECT_EQ (block (64), CLAP_PROCESS_CONTINUE);
    p.stop();
}

TEST_F (ClapPlugin, CallsBeforeInitAreRefused)
{
    const auto* factory = module().factory;
    // Made straight from the factory, because ClapInstance would initialise it. The test owns this
    // plug-in and has to destroy it itself.
    const auto* raw = factory->create_plugin (factory, host.clapHost(), GLOWSTACK_CLAP_ID);
    ASSERT_NE (raw, nullptr);
    EXPECT_EQ (raw->get_extension (raw, CLAP_EXT_PARAMS), nullptr);
    EXPECT_FALSE (raw->activate (raw, sampleRate, 1, 512));
    EXPECT_FALSE (raw->start_processing (raw));
    // Before init the plug-in hands out no extensions, so the functions are borrowed from the
    // initialised instance. They take the plug-in as an argument and must check its state
    // themselves.
    EXPECT_EQ (instance->params->count (raw), 0u);
    double v = 0;
    EXPECT_FALSE (instance->params->get_value (raw, clapIdOf ("volume"), &v));
    // Destroying a plug-in that was never initialised is allowed and has to work.
    raw->destroy (raw);
}

TEST_F (ClapPlugin, BadPointersAndSizesAreRefused)
{
    auto& p = *instance;
    const auto* plugin = p.plugin;
    const auto volume = clapIdOf ("volume");
    double value = 0;
    char text[32];
    clap_param_info_t info {};
    clap_audio_port_info_t port {};
    clap_audio_ports_config_t config {};

    // A plug-in pointer that is not one of ours, with our own function pointers.
    clap_plugin_t foreign = *plugin;
    // 2048 bytes of zeros stand in for the plug-in's data, so a module that looks into them before
    // refusing reads memory that exists.
    std::array<uint64_t, 256> zeros {};
    foreign.plugin_data = zeros.data();
    clap_plugin_t empty = *plugin;
    empty.plugin_data = nullptr;
    clap_plugin_t copied = *plugin; // our data, but not the pointer we handed out

    // Stream records that exist but hold no function: checking the record for null is not enough,
    // the callback needs a check too.
    clap_ostream_t noWrite { nullptr, nullptr };
    clap_istream_t noRead { nullptr, nullptr };

    struct Case { const char* what; std::function<bool()> refused; };
    // Each entry returns true when the call was refused. Valid values are used for the other
    // arguments, so the one named is the reason for the refusal.
    const Case cases[] {
        { "extension id null", [&] { return plugin->get_extension (plugin, nullptr) == nullptr; } },
        { "extension not offered", [&] { return plugin->get_extension (plugin, "clap.note-ports") == nullptr; } },
        { "parameter index 12", [&] { return ! p.params->get_info (plugin, 12, &info); } },
        { "parameter info null", [&] { return ! p.params->get_info (plugin, 0, nullptr); } },
        { "unknown parameter id", [&] { return ! p.params->get_value (plugin, 42, &value); } },
        { "value pointer null", [&] { return ! p.params->get_value (plugin, volume, nullptr); } },
        { "text buffer null", [&] { return ! p.params->value_to_text (plugin, volume, 1.0, nullptr, 32); } },
        { "text capacity 0", [&] { return ! p.params->value_to_text (plugin, volume, 1.0, text, 0); } },
        { "text of a value that is not a number", [&] { return ! p.params->value_to_text (plugin, volume, std::nan (""), text, 32); } },
        { "text null", [&] { return ! p.params->text_to_value (plugin, volume, nullptr, &value); } },
        { "text empty", [&] { return ! p.params->text_to_value (plugin, volume, "  ", &value); } },
        { "parsed value pointer null", [&] { return ! p.params->text_to_value (plugin, volume, "3", nullptr); } },
        { "audio port 1", [&] { return ! p.ports->get (plugin, 1, true, &port); } },
        { "audio port info null", [&] { return ! p.ports->get (plugin, 0, false, nullptr); } },
        { "ports config 2", [&] { return ! p.portsConfig->get (plugin, 2, &config); } },
        { "ports config null", [&] { return ! p.portsConfig->get (plugin, 0, nullptr); } },
        { "unknown ports config", [&] { return ! p.portsConfig->select (plugin, 9); } },
        { "save to no stream", [&] { return ! p.state->save (plugin, nullptr); } },
        { "save to a stream without write", [&] { return ! p.state->save (plugin, &noWrite); } },
        { "load from no stream", [&] { return ! p.state->load (plugin, nullptr); } },
        { "load from a stream without read", [&] { return ! p.state->load (plugin, &noRead); } },
        { "foreign plug-in pointer", [&] { return ! foreign.activate (&foreign, sampleRate, 1, 64) && p.params->count (&foreign) == 0; } },
        { "copy of our plug-in record", [&] { return ! copied.start_processing (&copied) && copied.get_extension (&copied, CLAP_EXT_PARAMS) == nullptr; } },
        { "plug-in without data", [&] { return ! empty.init (&empty) && empty.process (&empty, nullptr) == CLAP_PROCESS_ERROR; } },
        { "null plug-in", [&] { return plugin->get_extension (nullptr, CLAP_EXT_PARAMS) == nullptr && p.latency->get (nullptr) == 0; } },
    };
    for (const auto& c : cases)
        EXPECT_TRUE (c.refused()) << c.what;
    // Null lists are allowed to pass without effect; flush returns nothing, so the test is that
    // the program survives it.
    p.params->flush (plugin, nullptr, nullptr);

    // Malformed process calls.
    ASSERT_TRUE (p.start (sampleRate, blockSize));
    std::vector<float> left (64), right (64);
    // Used for input and output alike, which makes the untouched block below a valid in-place one.
    float* channels[] { left.data(), right.data() };
    float* withHole[] { left.data(), nullptr };

    struct Block { const char* what; std::function<void (clap_process_t&, clap_audio_buffer_t&, clap_audio_buffer_t&)> spoil; };
    // Each case breaks one thing in an otherwise valid block that is built anew every time. For
    // three channels the module has to refuse by the count: the pointer array has two entries, so
    // looking at a third would read past its end.
    const Block blocks[] {
        { "no input buffers", [] (clap_process_t& x, clap_audio_buffer_t&, clap_audio_buffer_t&) { x.audio_inputs_count = 0; } },
        { "input array null", [] (clap_process_t& x, clap_audio_buffer_t&, clap_audio_buffer_t&) { x.audio_inputs = nullptr; } },
        { "64-bit data only", [] (clap_process_t&, clap_audio_buffer_t& in, clap_audio_buffer_t&) { in.data32 = nullptr; } },
        { "a channel pointer null", [&] (clap_process_t&, clap_audio_buffer_t&, clap_audio_buffer_t& out) { out.data32 = withHole; } },
        { "three channels", [] (clap_process_t&, clap_audio_buffer_t& in, clap_audio_buffer_t&) { in.channel_count = 3; } },
    };
    for (const auto& b : blocks)
    {
        clap_audio_buffer_t in {}, out {};
        in.data32 = channels;
        in.channel_count = 2;
        out.data32 = channels;
        out.channel_count = 2;
        clap_process_t process {};
        process.frames_count = 64;
        process.audio_inputs = &in;
        process.audio_outputs = &out;
        process.audio_inputs_count = 1;
        process.audio_outputs_count = 1;
        b.spoil (process, in, out);
        EXPECT_EQ (plugin->process (plugin, &process), CLAP_PROCESS_ERROR) << b.what;
    }
    EXPECT_EQ (plugin->process (plugin, nullptr), CLAP_PROCESS_ERROR);
    p.stop();
}

// ---------------------------------------------------------------------------------------------------
// JUCE's message loop inside the host

bool waitUntilReadable (const std::vector<int>& fds, int timeoutMs)
{
    // Looks at the descriptors every 2 ms until one is readable or the time is up. It reads
    // nothing from them, so the message that ended the wait is still there for whoever should
    // handle it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
    while (std::chrono::steady_clock::now() < end)
    {
        for (const int fd : fds)
            if (gstk::test::readable (fd, 0))
                return true;
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
    return false;
}

bool anyReadable (const std::vector<int>& fds)
{
    return std::any_of (fds.begin(), fds.end(), [] (int fd) { return gstk::test::readable (fd, 0); });
}

// Copies the descriptors out of the registry, so callers can keep using the list however the
// registrations change.
std::vector<int> keysOf (const std::map<int, clap_posix_fd_flags_t>& fds)
{
    std::vector<int> keys;
    for (const auto& entry : fds)
        keys.push_back (entry.first);
    return keys;
}

// JUCE's timers post messages to its queue several times a second (the parameter tree runs one),
// so its descriptors become readable on their own; only the host's callback may drain them.
TEST_F (ClapModuleTest, HostMainThreadDispatchesJuceThroughTheRegisteredDescriptors)
{
    TestHost host { TestHost::Options {} };
    ClapInstance plugin (module(), host);
    ASSERT_TRUE (plugin.ok());
    ASSERT_NE (plugin.fdSupport, nullptr);

    const auto fds = keysOf (host.fdRegistry->fds);
    ASSERT_FALSE (fds.empty());
    for (const auto& [fd, flags] : host.fdRegistry->fds)
        EXPECT_EQ (flags, static_cast<clap_posix_fd_flags_t> (CLAP_POSIX_FD_READ)) << fd;
    EXPECT_TRUE (host.timers.empty()) << "no timer when descriptors are served";
    EXPECT_FALSE (gstk::test::threadNamed (ownThreadName));

    // Each round waits for JUCE to post by itself, then leaves 20 ms in which any other thread
    // could take the message. It must still be there, and gone once the host has called back.
    // Three rounds show that the loop keeps going.
    for (int round = 0; round < 3; ++round)
    {
        ASSERT_TRUE (waitUntilReadable (fds, 3000)) << "round " << round;
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
        EXPECT_TRUE (anyReadable (fds)) << "nothing but the host drains the queue";
        EXPECT_GT (plugin.pumpFds (host, 0), 0);
        EXPECT_FALSE (anyReadable (fds)) << "round " << round;
    }
}

TEST_F (ClapModuleTest, DescriptorsAreRegisteredOnceAndMoveToTheNextInstance)
{
    // One registry for both hosts, like one host program with a record for each plug-in. It is
    // declared first because both hosts and their plug-ins use it until they are destroyed.
    gstk::test::FdRegistry registry;
    TestHost firstHost { TestHost::Options {}, &registry };
    TestHost secondHost { TestHost::Options {}, &registry };

    auto first = std::make_unique<ClapInstance> (module(), firstHost);
    ASSERT_TRUE (first->ok());
    const auto fdCount = registry.fds.size();
    ASSERT_GT (fdCount, 0u);

    ClapInstance second (module(), secondHost);
    ASSERT_TRUE (second.ok());
    EXPECT_EQ (registry.fds.size(), fdCount);
    EXPECT_EQ (registry.registerCalls, static_cast<int> (fdCount)) << "process-wide, not per instance";
    EXPECT_TRUE (secondHost.fdHostsSeen.empty());

    // The first instance had registered the descriptors through its own host. If they went away
    // with it, nobody would run JUCE's messages for the second.
    first.reset();
    EXPECT_EQ (registry.fds.size(), fdCount) << "handed over to the second instance's host";
    EXPECT_EQ (secondHost.fdHostsSeen.size(), fdCount);

    const auto fds = keysOf (registry.fds);
    ASSERT_TRUE (waitUntilReadable (fds, 3000));
    // The handover has to work in practice too: the second instance, called through its own host,
    // must empty the queue.
    EXPECT_GT (second.pumpFds (secondHost, 0), 0);
    EXPECT_FALSE (anyReadable (fds));
}

TEST_F (ClapModuleTest, LastInstanceUnregistersEverything)
{
    TestHost host { TestHost::Options {} };
    {
        ClapInstance plugin (module(), host);
        ASSERT_TRUE (plugin.ok());
        ASSERT_FALSE (host.fdRegistry->fds.empty());
    }
    EXPECT_TRUE (host.fdRegistry->fds.empty());
}

TEST_F (ClapModuleTest, HostTimerDrivesTheLoopWithoutDescriptorSupport)
{
    // Taken before the plug-in exists. With no descriptors registered, JUCE's queue can only be
    // found as a socket that was not open before.
    const auto socketsBefore = gstk::test::openSockets();
    // No descriptor support, but timers.
    TestHost host { TestHost::Options { false, true } };
    auto plugin = std::make_unique<ClapInstance> (module(), host);
    ASSERT_TRUE (plugin->ok());
    ASSERT_NE (plugin->timerSupport, nullptr);

    ASSERT_EQ (host.timers.size(), 1u);
    const auto [timerId, period] = *host.timers.begin();
    EXPECT_GT (period, 0u);
    // The period is in milliseconds, so at 50 or less the messages run at least 20 times a second.
    EXPECT_LE (period, 50u);
    EXPECT_FALSE (gstk::test::threadNamed (ownThreadName));

    // JUCE's queue is among the sockets the module opened.
    std::vector<int> queue;
    for (const int fd : gstk::test::openSockets())
        if (std::find (socketsBefore.begin(), socketsBefore.end(), fd) == socketsBefore.end())
            queue.push_back (fd);
    ASSERT_FALSE (queue.empty());

    for (int round = 0; round < 3; ++round)
    {
        ASSERT_TRUE (waitUntilReadable (queue, 3000)) << "round " << round;
        plugin->timerSupport->on_timer (plugin->plugin, timerId + 1000); // not its timer: nothing happens
        EXPECT_TRUE (anyReadable (queue));
        // The host's timer callback must empty the queue in one go, while the call with another id
        // above must leave it alone.
        plugin->timerSupport->on_timer (plugin->plugin, timerId);
        EXPECT_FALSE (anyReadable (queue)) << "round " << round;
    }

    plugin.reset();
    EXPECT_TRUE (host.timers.empty());
}

TEST_F (ClapModuleTest, OwnMessageThreadWhenTheHostOffersNeither)
{
    TestHost host { TestHost::Options { false, false } };
    auto plugin = std::make_unique<ClapInstance> (module(), host);
    ASSERT_TRUE (plugin->ok());
    EXPECT_TRUE (gstk::test::threadNamed (ownThreadName));
    EXPECT_TRUE (host.timers.empty());
    EXPECT_TRUE (host.fdRegistry->fds.empty());

    // Messages now run beside the audio on another thread. The output must not depend on that and
    // is compared with the same reference as elsewhere.
    ASSERT_TRUE (plugin->start (sampleRate, blockSize));
    auto reference = makeReference (2);
    const auto input = gstk::test::noise (2, static_cast<int> (blockSize), 40);
    Channels output;
    ASSERT_EQ (gstk::test::processBlock (*plugin, input, output), CLAP_PROCESS_CONTINUE);
    expectSameAudio (output, runReference (*reference, input), "with its own message thread");
    plugin->stop();

    plugin.reset();
    // The thread must have ended by the time destroy returns, since a host may unload the module
    // right after.
    EXPECT_FALSE (gstk::test::threadNamed (ownThreadName));
}

// Pins the number itself, where the earlier latency test only asks for agreement with the
// processor. The two bypass tests below rely on it.
TEST_F (ClapPlugin, LatencyIs31Samples)
{
    ASSERT_TRUE (instance->start (sampleRate, blockSize));
    EXPECT_EQ (instance->latency->get (instance->plugin), 31u);
    instance->stop();
}

TEST_F (ClapPlugin, PowerOffInTheFirstBlockGivesTheInputDelayedBy31Samples)
{
    ASSERT_TRUE (instance->start (sampleRate, blockSize));
    EventList events;
    events.add (clapIdOf ("power"), 1.0);

    const auto input = gstk::test::noise (2, static_cast<int> (blockSize), 50);
    Channels output;
    ASSERT_EQ (gstk::test::processBlock (*instance, input, output, &events), CLAP_PROCESS_CONTINUE);
    // With the bypass set from the very first block there is nothing to fade from. Samples 0 to 30
    // are silent, sample 31 is input sample 0, and so on, exactly equal.
    for (size_t c = 0; c < 2; ++c)
        for (size_t i = 0; i < blockSize; ++i)
            ASSERT_EQ (output[c][i], i < 31 ? 0.0f : input[c][i - 31]) << c << ":" << i;
    instance->stop();
}

TEST_F (ClapPlugin, PowerOffLaterInARunGivesTheDelayedInputAfterTheCrossfade)
{
    ASSERT_TRUE (instance->start (sampleRate, blockSize));
    // The whole input of the run for each channel, so that an output sample can be compared with
    // the input 31 samples earlier even when that lies in the previous block.
    std::vector<float> history[2];
    Channels output;
    unsigned seed = 60;
    for (int b = 0; b < 4; ++b)
    {
        const auto input = gstk::test::noise (2, static_cast<int> (blockSize), seed++);
        ASSERT_EQ (gstk::test::processBlock (*instance, input, output), CLAP_PROCESS_CONTINUE);
        for (size_t c = 0; c < 2; ++c)
            history[c].insert (history[c].end(), input[c].begin(), input[c].end());
    }

    // Four blocks have played, so the switch happens at sample 2048 of the run.
    const size_t switchAt = history[0].size();
    EventList events;
    events.add (clapIdOf ("power"), 1.0);
    for (int b = 0; b < 4; ++b)
    {
        const auto input = gstk::test::noise (2, static_cast<int> (blockSize), seed++);
        ASSERT_EQ (gstk::test::processBlock (*instance, input, output, b == 0 ? &events : nullptr), CLAP_PROCESS_CONTINUE);
        // Taken before this block is appended, so start + i is the place of output sample i in the
        // whole run. The block is appended before the comparison because most delayed samples lie
        // in it.
        const size_t start = history[0].size();
        for (size_t c = 0; c < 2; ++c)
            history[c].insert (history[c].end(), input[c].begin(), input[c].end());

        for (size_t c = 0; c < 2; ++c)
            for (size_t i = 0; i < blockSize; ++i)
            {
                // The first 960 samples after the switch, 20 ms at this rate, are left to the
                // crossfade. Checking starts at 2048 + 960 = 3008, which is sample 448 of the
                // second bypassed block, and expects input sample 2977 there.
                if (start + i >= switchAt + 960)
                {
                    ASSERT_EQ (output[c][i], history[c][start + i - 31]) << c << ":" << start + i;
                }
            }
    }
    instance->stop();
}

TEST_F (ClapPlugin, OfflineModeSetWhileActiveGivesAFirstOfflineBlockAtFullGain)
{
    ASSERT_TRUE (instance->start (sampleRate, blockSize));
    // The plug-in was activated for real time and is switched before its first block, while the
    // reference was offline from the start. A switch that waited for the next activation, or left
    // a fade-in running, would make the two differ.
    ASSERT_TRUE (instance->render->set (instance->plugin, CLAP_RENDER_OFFLINE));

    auto offlineFromTheStart = makeReference (2, true);
    const auto input = gstk::test::noise (2, static_cast<int> (blockSize), 70);
    Channels output;
    ASSERT_EQ (gstk::test::processBlock (*instance, input, output), CLAP_PROCESS_CONTINUE);
    expectSameAudio (output, runReference (*offlineFromTheStart, input), "first offline block");
    instance->stop();
}

TEST_F (ClapPlugin, StateFromOneInstanceGivesASecondTheSameParametersAndOutput)
{
    flushValues (*instance, { { "tube", 0 }, { "volume", 9.5 }, { "blocking", 30 }, { "supply", 3 } });
    const auto saved = saveState (*instance);
    ASSERT_FALSE (saved.empty());

    TestHost secondHost { TestHost::Options {} };
    ClapInstance second (module(), secondHost);
    ASSERT_TRUE (second.ok());
    ByteSource source;
    source.bytes = saved;
    ASSERT_TRUE (second.state->load (second.plugin, &source.stream));
    for (const auto& c : parameterCases)
        EXPECT_EQ (second.value (c.clapId), instance->value (c.clapId)) << c.id;

    // Neither instance has processed anything yet, so both start without history and any
    // difference must come from the restored state.
    ASSERT_TRUE (instance->start (sampleRate, blockSize));
    ASSERT_TRUE (second.start (sampleRate, blockSize));
    const auto input = gstk::test::noise (2, static_cast<int> (blockSize), 80);
    Channels first, other;
    ASSERT_EQ (gstk::test::processBlock (*instance, input, first), CLAP_PROCESS_CONTINUE);
    ASSERT_EQ (gstk::test::processBlock (second, input, other), CLAP_PROCESS_CONTINUE);
    expectSameAudio (other, first, "the second instance");
    instance->stop();
    second.stop();
}

TEST_F (ClapPlugin, SaveFailsWhenTheHostStreamTakesNothing)
{
    // A stream that takes 0 bytes reports no error, but retrying it would never end; the module
    // has to give up on it just as on -1.
    for (const int64_t answer : { int64_t { 0 }, int64_t { -1 } })
    {
        ByteSink sink;
        sink.answer = answer;
        EXPECT_FALSE (instance->state->save (instance->plugin, &sink.stream)) << answer;
    }
}

// The saved state with registers A (active) and C holding a state in its Workspace. A stored A
// is dropped when the registers are restored, so a save shows whether the restore has run yet:
// while it is pending the save gives the loaded tree back as it was.
std::vector<unsigned char> withRegistersAAndC (const std::vector<unsigned char>& saved)
{
    // Unpacks the XML that JUCE wraps in its binary state, so that registers can be added without
    // a plug-in that filled them.
    auto xml = juce::AudioProcessor::getXmlFromBinary (saved.data(), static_cast<int> (saved.size()));
    auto* workspace = xml != nullptr ? xml->getChildByName ("Workspace") : nullptr;
    if (workspace == nullptr || workspace->getChildByName ("Snaps") == nullptr)
    {
        ADD_FAILURE() << "the saved state has no Workspace registers";
        return saved;
    }

    // Depth 9 is neither the default nor the 7.5 that the test saves, so a register applied by
    // mistake would show in the parameters.
    juce::XmlElement registerState ("GlowstackState");
    auto* depth = registerState.createNewChildElement ("PARAM");
    depth->setAttribute ("id", "depth");
    depth->setAttribute ("value", 9.0);

    workspace->setAttribute ("active", 0);
    // Index 0 is A and 2 is C. The parent element takes ownership of what is added, so each
    // register gets its own copy.
    for (auto* snap : workspace->getChildByName ("Snaps")->getChildIterator())
        if (snap->getIntAttribute ("i") == 0 || snap->getIntAttribute ("i") == 2)
            snap->addChildElement (new juce::XmlElement (registerState));

    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*xml, block);
    const auto* bytes = static_cast<const unsigned char*> (block.getData());
    return { bytes, bytes + block.getSize() };
}

// Registers of a saved state: which "Snap" indexes hold a state.
std::vector<int> storedRegisters (const std::vector<unsigned char>& saved)
{
    // Stays empty when the bytes cannot be read or hold no registers. For the state built above it
    // gives 0 and 2 while the restore is pending, and 2 alone once it has run.
    std::vector<int> stored;
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.data(), static_cast<int> (saved.size()));
    if (const auto* workspace = xml != nullptr ? xml->getChildByName ("Workspace") : nullptr)
        if (const auto* snaps = workspace->getChildByName ("Snaps"))
            for (const auto* snap : snaps->getChildIterator())
                if (snap->getNumChildElements() > 0)
                    stored.push_back (snap->getIntAttribute ("i"));
    return stored;
}

// Whatever thread runs the module's messages, every load gives the saved parameters, and nothing
// the load does later undoes a value the host sets afterwards.
TEST_F (ClapModuleTest, EveryLoadGivesTheSavedParametersWhateverThreadRunsTheMessages)
{
    const struct Case
    {
        const char* name;
        TestHost::Options options;
        bool appliesAtOnce; // the host's main thread is the module's message thread
    } cases[] { { "neither posix-fd nor timer support: the module's own message thread", { false, false }, false },
                { "posix-fd support: the host's main thread", { true, true }, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TestHost host { c.options };
        ClapInstance plugin (module(), host);
        ASSERT_TRUE (plugin.ok());
        EXPECT_EQ (gstk::test::threadNamed (ownThreadName), ! c.appliesAtOnce);

        const auto setValue = [&] (clap_id id, double value)
        {
            EventList events;
            events.add (id, value);
            OutputEvents out;
            plugin.params->flush (plugin.plugin, events.get(), out.get());
        };
        // None of these is the default, so a load that reset the parameters could not pass for one
        // that restored them.
        for (const auto& [id, value] : { std::pair<const char*, double> { "tube", 3 }, { "class", 1 }, { "depth", 7.5 },
                                         { "contour", 2.5 }, { "evenHarmonics", 30 }, { "iron", 1 } })
            setValue (clapIdOf (id), value);

        const auto saved = withRegistersAAndC (saveState (plugin));
        // A new source for every call, as the old one would already be at its end.
        const auto load = [&]
        {
            ByteSource source;
            source.bytes = saved;
            return plugin.state->load (plugin.plugin, &source.stream);
        };

        ASSERT_TRUE (load());
        // Asserted at once only where the load runs on the message thread itself. With the
        // module's own thread the restore may come later, and the end of the test waits for it.
        if (c.appliesAtOnce)
        {
            EXPECT_EQ (storedRegisters (saveState (plugin)), std::vector<int> { 2 }) << "restored before the load returned";
        }

        std::map<clap_id, double> savedValues;
        for (const auto& p : parameterCases)
            savedValues[p.clapId] = plugin.value (p.clapId);

        constexpr int rounds = 40;
        for (const auto& p : parameterCases)
        {
            if (p.bypass)
                continue;
            // Wrong loads are counted and not asserted one by one: a race between two threads may
            // spoil just a few of the 40 rounds, and the number says how often it happened.
            int wrong = 0;
            for (int round = 0; round < rounds; ++round)
            {
                // Always moves the parameter away from the saved value: tube, saved at its maximum
                // 3, goes to 0, and depth, saved at 7.5, goes to 10. A load that did nothing is
                // therefore counted as wrong.
                setValue (p.clapId, savedValues[p.clapId] == p.maximum ? p.minimum : p.maximum);
                ASSERT_TRUE (load());
                if (plugin.value (p.clapId) != savedValues[p.clapId])
                    ++wrong;
            }
            EXPECT_EQ (wrong, 0) << p.id << ": loads that did not give the saved value, of " << rounds;
        }

        // The module's queue runs meanwhile: on its own thread, or through the host's descriptors.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds (200);
        // Gives late messages 200 ms to do harm before the values are compared again. When no
        // descriptor was served, as with the module's own thread, it sleeps instead of spinning.
        while (std::chrono::steady_clock::now() < until)
            if (plugin.pumpFds (host, 10) == 0)
                std::this_thread::sleep_for (std::chrono::milliseconds (10));

        for (const auto& p : parameterCases)
            EXPECT_EQ (plugin.value (p.clapId), savedValues[p.clapId]) << p.id;

        // The module's own thread may still be working through the queued restores on a busy machine.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (5);
        // Saves again and again until the restore shows, for at most 5 seconds. The check after
        // the loop then reports what was found if the time ran out.
        while (storedRegisters (saveState (plugin)) != std::vector<int> { 2 } && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        EXPECT_EQ (storedRegisters (saveState (plugin)), std::vector<int> { 2 }) << "the registers came back";
    }
}

} // namespace

// In this program (no editor, so no X libraries that JUCE opens at run time) LeakSanitizer's exit
// scan of thread-local storage crashes (GCC 12 on glibc 2.36, depending on where the program's
// code lies) after the module has gone. Left out of the roots, thread-local storage can only make
// it report more leaks, never hide one; in programs that open the editor it would report the
// dynamic loader's own lists as leaks, so this stays here.
extern "C" const char* __lsan_default_options();
// LeakSanitizer looks this function up by name when it starts, so it needs C linkage and a place
// outside the unnamed namespace. In a build without the sanitizer nothing calls it.
extern "C" const char* __lsan_default_options()
{
    return "use_tls=0";
}

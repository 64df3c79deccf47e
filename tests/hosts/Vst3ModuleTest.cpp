// The built VST3 module, loaded through JUCE's VST3 hosting as a host loads it.
#include "tools/hostkit/HostedParameters.h"
#include "tools/hostkit/ModuleHost.h"
#include "tests/support/HostileStates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace
{

// Loads the built VST3 module through JUCE's hosting and checks what a host sees of it: its
// description and class ids, its parameters and their texts, the channel layouts it accepts, and
// how it takes saved states. The description tests read the module without the fixture; the others
// each get a newly loaded instance from it, so changes made by one test don't reach the next.
// Parameters are set by id in plain units through the host kit, while values read back from JUCE
// are normalised from 0 to 1. The state tests wrap or unwrap the blob JUCE's hosting puts around
// the plug-in's own state.
const juce::File moduleFile { GLOWSTACK_VST3_MODULE };

class Vst3Module : public testing::Test
{
protected:
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 512;

    void SetUp() override
    {
        juce::String error;
        // Passes the rate and block size at load time. A failed load ends the test here, so the
        // test bodies use the pointer without checking it.
        plugin = gstk::host::loadVst3Plugin (gstk::host::vst3BundleOf (moduleFile), sampleRate, blockSize, error);
        ASSERT_NE (plugin, nullptr) << error;
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
};

// Builds a layout with exactly one input bus and one output bus.
juce::AudioProcessor::BusesLayout layoutOf (const juce::AudioChannelSet& input, const juce::AudioChannelSet& output)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (input);
    layout.outputBuses.add (output);
    return layout;
}

TEST (Vst3ModuleDescription, OneClassWithTheProductsIdentity)
{
    const auto descriptions = gstk::host::describeVst3Module (gstk::host::vst3BundleOf (moduleFile));
    ASSERT_EQ (descriptions.size(), 1u);

    const auto& d = descriptions.front();
    EXPECT_EQ (d.name, "Glowstack");
    EXPECT_EQ (d.manufacturerName, "Kestrune");
    // A literal, so this line has to change together with the module's version.
    EXPECT_EQ (d.version, "0.5.5");
    EXPECT_EQ (d.category, "Fx|Distortion");
    EXPECT_EQ (d.pluginFormatName, "VST3");
    EXPECT_FALSE (d.isInstrument);
}

TEST (Vst3ModuleDescription, ClassIdsEndWithTheManufacturerAndPluginCodes)
{
    juce::String error;
    const auto ids = gstk::host::readVst3ClassIds (moduleFile, error);
    ASSERT_TRUE (error.isEmpty()) << error;
    ASSERT_EQ (ids.size(), 2u) << "the audio component and the edit controller";

    // A class id is 16 bytes long; the codes are its second half, bytes 8 to 15. The first half is
    // left to tell the two classes apart, which the last check requires.
    for (const auto& id : ids)
        EXPECT_EQ (std::string (id.data() + 8, 8), "KstrGstk");
    EXPECT_NE (ids[0], ids[1]);
}

TEST_F (Vst3Module, TwelveParametersInHostOrder)
{
    // The position in this list is the parameter's index in the host. The bypass test below relies
    // on it too, taking index 6 for Bypass.
    const char* names[] { "Tube", "Class", "Mode", "Depth", "Presence", "Volume",
                          "Bypass", "Even Harmonics", "Blocking", "Tight", "Supply", "Iron" };

    const auto& parameters = plugin->getParameters();
    ASSERT_EQ (parameters.size(), 12);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ (parameters[i]->getName (100), juce::String (names[i])) << "index " << i;
}

TEST_F (Vst3Module, PowerIsTheBypassParameterWithTheHostValueInverted)
{
    auto* bypass = plugin->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    // Compares pointers: the parameter the host is told to use for bypass must be the very one in
    // the list, not a second one beside it.
    EXPECT_EQ (bypass, plugin->getParameters()[6]);
    EXPECT_EQ (bypass->getName (100), "Bypass");

    // Host value 0: powered, not bypassed.
    EXPECT_EQ (bypass->getDefaultValue(), 0.0f);
    EXPECT_EQ (bypass->getValue(), 0.0f);
    EXPECT_EQ (bypass->getText (0.0f, 1024), "Off");
    EXPECT_EQ (bypass->getText (1.0f, 1024), "On");

    // Goes through the host's side of the parameter, so the value and its text are checked after a
    // change as well as at the default.
    bypass->setValueNotifyingHost (1.0f);
    EXPECT_EQ (bypass->getValue(), 1.0f);
    EXPECT_EQ (bypass->getCurrentValueAsText(), "On");
}

TEST_F (Vst3Module, ParametersSetByIdInTheirOwnUnits)
{
    struct Case
    {
        const char* id;
        double plainValue;
        const char* text; // as the plug-in shows the host value
    };
    // Ids are not always the displayed names: "contour" and "power" appear in no name of the
    // host's list. For "power" the text is that of the inverted host value, so plain 0 reads "On".
    // The cases run in order on one plug-in, and the last one sets "tube" again, this time beyond
    // its range.
    const Case cases[] {
        { "tube", 2.0, "EL84" },         { "class", 1.0, "Single-Ended" }, { "mode", 0.0, "Triode" },
        { "depth", 0.0, "0.0" },         { "contour", 10.0, "10.0" },       { "volume", 7.5, "7.5" },
        { "evenHarmonics", 40.0, "40" }, { "blocking", 12.5, "12.5" },      { "tight", 2.3, "2.3" },
        { "supply", 3.0, "XL" },         { "iron", 0.0, "S" },
        { "power", 0.0, "On" },          // bypass on: the amp is off
        { "power", 1.0, "Off" },
        { "tube", 9.0, "KT88" },         // choices are clamped to their last entry
    };

    for (const auto& c : cases)
    {
        juce::String error;
        // The ASSERT ends the test on a refused id, before the parameter found for it is
        // dereferenced.
        ASSERT_TRUE (gstk::host::setHostedParameter (*plugin, c.id, c.plainValue, error)) << error;
        auto* parameter = gstk::host::findHostedParameter (*plugin, c.id);
        EXPECT_EQ (parameter->getCurrentValueAsText(), c.text) << c.id << "=" << c.plainValue;
    }

    juce::String error;
    // An unknown id and a value that is not a number must both be reported as failures.
    EXPECT_FALSE (gstk::host::setHostedParameter (*plugin, "loudness", 1.0, error));
    EXPECT_FALSE (gstk::host::setHostedParameter (*plugin, "volume", std::nan (""), error));
}

TEST_F (Vst3Module, MonoAndStereoAcceptedMonoInStereoOutRefused)
{
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();

    struct Case { juce::AudioChannelSet input, output; bool accepted; };
    const Case cases[] { { mono, mono, true }, { stereo, stereo, true }, { mono, stereo, false }, { stereo, mono, false } };

    // Only asks whether a layout would do and doesn't apply it, so the order of the cases has no
    // influence.
    for (const auto& c : cases)
        EXPECT_EQ (plugin->checkBusesLayoutSupported (layoutOf (c.input, c.output)), c.accepted)
            << c.input.getDescription() << " in, " << c.output.getDescription() << " out";
}

// The plain "value" of every parameter in the plug-in's own part of a hosted state blob.
std::map<juce::String, double> savedParameterValues (const juce::MemoryBlock& hostedState)
{
    // Stays empty when the component state holds no readable XML; if an id occurs twice, the later
    // value wins.
    std::map<juce::String, double> values;
    const auto component = gstk::host::vst3ComponentState (hostedState);
    if (const auto xml = juce::AudioProcessor::getXmlFromBinary (component.getData(), static_cast<int> (component.getSize())))
        for (const auto* child : xml->getChildWithTagNameIterator ("PARAM"))
            values[child->getStringAttribute ("id")] = child->getDoubleAttribute ("value");
    return values;
}

// Without an editor the module runs its messages on a thread of its own, while the host loads
// from its own thread. Whatever the module does after a load returns must not touch a parameter:
// a value the host sets between two loads, or the loaded value itself, would be overwritten.
TEST_F (Vst3Module, EveryLoadGivesTheSavedParametersAndNothingLaterUndoesTheHostsChanges)
{
    juce::String error;
    for (const auto& [id, value] : { std::pair<const char*, double> { "tube", 3.0 }, { "class", 1.0 }, { "depth", 8.0 },
                                     { "contour", 2.5 }, { "evenHarmonics", 30.0 }, { "supply", 0.0 }, { "iron", 1.0 } })
        ASSERT_TRUE (gstk::host::setHostedParameter (*plugin, id, value, error)) << error;

    juce::MemoryBlock saved;
    plugin->getStateInformation (saved);
    const auto load = [&] { plugin->setStateInformation (saved.getData(), static_cast<int> (saved.getSize())); };
    load(); // the host values now are what the plug-in made of them

    const char* ids[] { "tube", "class", "mode", "depth", "contour", "volume",
                        "evenHarmonics", "blocking", "tight", "supply", "iron" };
    // Read after the load rather than taken from the plain values set above, so any rounding on
    // the way through the state is already in them and the comparisons below can be exact.
    std::map<juce::String, float> savedValues;
    for (const auto* id : ids)
        savedValues[id] = gstk::host::findHostedParameter (*plugin, id)->getValue();

    // Repeated because an overwrite from another thread depends on timing and may miss a single
    // try: 40 rounds for each of 11 ids make 440 loads.
    constexpr int rounds = 40;
    for (const auto* id : ids)
    {
        auto* parameter = gstk::host::findHostedParameter (*plugin, id);
        const float saved01 = savedValues[id];
        int wrong = 0;
        for (int round = 0; round < rounds; ++round)
        {
            // Moves the value to the far end of its range, so it always differs from the saved
            // one: a saved 0.25 goes to 1, a saved 0.5 or 0.8 to 0. A load that did nothing would
            // therefore be counted as wrong.
            parameter->setValueNotifyingHost (saved01 < 0.5f ? 1.0f : 0.0f);
            load();
            if (parameter->getValue() != saved01)
                ++wrong;
        }
        EXPECT_EQ (wrong, 0) << id << ": loads that did not give the saved value, of " << rounds;
    }

    // Anything the loads left queued gets 200 ms to run before the values are read once more.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200); // the module's queue runs meanwhile
    for (const auto* id : ids)
        EXPECT_EQ (gstk::host::findHostedParameter (*plugin, id)->getValue(), savedValues[id]) << id;

    juce::MemoryBlock after;
    plugin->getStateInformation (after);
    // The checks above read the host's copy of the values; this one compares what the plug-in
    // itself writes into its state.
    EXPECT_EQ (savedParameterValues (after), savedParameterValues (saved));
}

// The state blob JUCE's VST3 hosting would have written around the given component state: the
// module gets exactly these bytes through the component's setState.
juce::MemoryBlock hostedStateAround (const std::string& componentState)
{
    juce::XmlElement state ("VST3PluginState");
    // The text is JUCE's own MemoryBlock encoding, which starts with the size and is not standard
    // Base64. Only the component's part is written, none for the edit controller.
    state.createNewChildElement ("IComponent")
        ->addTextElement (juce::MemoryBlock (componentState.data(), componentState.size()).toBase64Encoding());
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (state, blob);
    return blob;
}

TEST_F (Vst3Module, HostileStatesLeaveEveryParameterFiniteAndInRange)
{
    for (const auto& hostile : gstk::test::hostileStates())
    {
        juce::String error;
        // Set anew for each state, since a readable one puts every parameter back to its default.
        // Otherwise an unreadable state after it would be compared against defaults, and a wrong
        // reset would go unnoticed.
        ASSERT_TRUE (gstk::host::setHostedParameter (*plugin, "depth", 7.0, error)) << error;
        ASSERT_TRUE (gstk::host::setHostedParameter (*plugin, "tube", 3.0, error)) << error;
        std::map<juce::String, float> before;
        for (auto* parameter : plugin->getParameters())
            before[parameter->getName (100)] = parameter->getValue();

        // The hostile bytes sit inside a well-formed wrapper, so it is the module and not JUCE's
        // hosting that has to cope with them.
        const auto blob = hostedStateAround (hostile.blob);
        plugin->setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));

        for (auto* parameter : plugin->getParameters())
        {
            const auto name = parameter->getName (100);
            const auto value = parameter->getValue();
            EXPECT_TRUE (std::isfinite (value) && value >= 0.0f && value <= 1.0f) << hostile.name << ": " << name << " " << value;
            // A state the module can read must leave each parameter at its default; one it can't
            // read must change nothing, so the values noted before the load still hold exactly.
            EXPECT_EQ (value, hostile.readable ? parameter->getDefaultValue() : before[name]) << hostile.name << ": " << name;
        }
    }
}

} // namespace

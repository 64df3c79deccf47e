// The host state written and read by the processor itself, including blobs a host or a damaged
// project could hand it.
#include "plugin/GlowstackProcessor.h"
#include "plugin/HostState.h"
#include "plugin/Parameters.h"
#include "tests/support/HostileStates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace
{
using gstk::GlowstackProcessor;

constexpr juce::uint32 binaryXmlMagic = 0x21324356; // "VC2!"

// JUCE's binary XML with a length field of our choice over the given text and its zero byte.
juce::MemoryBlock rawBlob (const juce::String& text, juce::int64 lengthField, juce::uint32 magic = binaryXmlMagic)
{
    juce::MemoryOutputStream out;
    // writeInt is little-endian, so the magic lands as the bytes 56 43 32 21, which read VC2! in
    // order.
    out.writeInt (static_cast<int> (magic));
    // Keeps the low 32 bits, so a test can ask for lengths no real text has: -1 is stored as
    // 0xffffffff and 2^32 - 16 as 0xfffffff0, which a reader using signed integers sees as -1 and
    // -16.
    out.writeInt (static_cast<int> (static_cast<juce::uint32> (lengthField)));
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    out.writeByte (0);
    return out.getMemoryBlock();
}

juce::MemoryBlock blobOf (const juce::String& text)
{
    // The length counts the text without the zero byte that rawBlob puts after it.
    return rawBlob (text, static_cast<juce::int64> (text.getNumBytesAsUTF8()));
}

using gstk::test::repeated;

// JUCE's binary XML over exactly these bytes, which need not be UTF-8: the length field counts
// them all, and without zeroByte nothing follows, so a reader that runs past them leaves the block.
juce::MemoryBlock exactBlob (const std::string& bytes, bool zeroByte = false)
{
    const auto blob = gstk::test::binaryXml (bytes, zeroByte);
    // The MemoryBlock copies the bytes, so the local blob may go out of scope.
    return { blob.data(), blob.size() };
}

const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";
// Tube 3 is not the default, which is 1, so finding it in a processor proves that the text was
// read.
const std::string tubeThree = "<PARAM id=\"tube\" value=\"3.0\"/>";

// A state that sets tube 3 and holds a Workspace child with elements nested inside it down to
// the given depth of the whole document.
std::string workspaceNestedTo (int depth)
{
    // The root is level 1 and Workspace level 2, which leaves depth - 2 nested elements: a depth
    // of 5 gives three. The depth must be at least 2.
    return declaration + "<GlowstackState stateVersion=\"2\">" + tubeThree + "<Workspace>" + repeated ("<a>", depth - 2)
         + repeated ("</a>", depth - 2) + "</Workspace></GlowstackState>";
}

juce::String xmlDocument (const juce::String& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> " + body;
}

void load (GlowstackProcessor& processor, const juce::MemoryBlock& blob)
{
    // Runs on the calling thread, which matters to the tests that call it from a host thread.
    processor.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
}

juce::MemoryBlock save (GlowstackProcessor& processor)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    return blob;
}

std::unique_ptr<juce::XmlElement> savedXml (GlowstackProcessor& processor)
{
    const auto blob = save (processor);
    // Null when the blob does not read back as XML, so a caller that checks this does so before
    // using the result.
    return juce::AudioProcessor::getXmlFromBinary (blob.getData(), static_cast<int> (blob.getSize()));
}

float plainValue (GlowstackProcessor& processor, const char* id)
{
    // The value in the parameter's own units, such as 7.5 for volume, not the 0 to 1 value a host
    // sees.
    return processor.parameters.getRawParameterValue (id)->load();
}

void setPlainValue (GlowstackProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.parameters.getParameter (id);
    // The host-facing setter takes 0 to 1, so the plain value is converted first.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

TEST (HostState, DefaultStateHasTheVersionAndTwelveParametersInIdOrder)
{
    GlowstackProcessor processor;
    const auto xml = savedXml (processor);
    ASSERT_NE (xml, nullptr);

    EXPECT_TRUE (xml->hasTagName ("GlowstackState"));
    EXPECT_EQ (xml->getIntAttribute ("stateVersion"), 2);
    // A new processor has an editor height of 0, and the attribute is written for heights above 0.
    EXPECT_FALSE (xml->hasAttribute ("editorHeight"));

    const char* expectedOrder[] { "blocking", "class", "contour", "depth", "evenHarmonics", "iron",
                                  "mode", "power", "supply", "tight", "tube", "volume" };
    juce::StringArray ids;
    for (auto* child : xml->getChildWithTagNameIterator ("PARAM"))
        ids.add (child->getStringAttribute ("id"));
    EXPECT_EQ (ids.joinIntoString (" "), juce::StringArray (expectedOrder, 12).joinIntoString (" "));

    // The twelve parameters and the Workspace. The count also catches a child of another tag,
    // which the loop over PARAM would pass by.
    ASSERT_EQ (xml->getNumChildElements(), 13);
    EXPECT_TRUE (xml->getChildElement (12)->hasTagName ("Workspace")) << "the Workspace comes last";
}

TEST (HostState, RestoredIntoAnotherProcessorGivesTheSameParametersAndHeight)
{
    GlowstackProcessor first;
    setPlainValue (first, "tube", 2.0f);
    setPlainValue (first, "volume", 7.5f);
    setPlainValue (first, "evenHarmonics", 40.0f);
    setPlainValue (first, "power", 0.0f);
    setPlainValue (first, "iron", 0.0f);
    first.editorHeight = 540;

    GlowstackProcessor second;
    load (second, save (first));

    for (const char* id : gstk::parameterIds)
        EXPECT_EQ (plainValue (second, id), plainValue (first, id)) << id;
    EXPECT_EQ (second.editorHeight.load(), 540);
    EXPECT_EQ (second.stateLoadsStarted.load(), 1);
    EXPECT_EQ (second.stateLoadsCompleted.load(), 1);
    // Byte for byte, so this also covers the Workspace and the order of the children, which the
    // checks above do not look at.
    EXPECT_EQ (save (second), save (first));
}

juce::ValueTree workspaceOf (GlowstackProcessor& processor)
{
    // Goes through a real save instead of the live registers, so it shows what a host would store
    // at this moment. The tree is invalid when the state has no Workspace.
    const auto xml = savedXml (processor);
    if (auto* child = xml->getChildByName ("Workspace"))
        return juce::ValueTree::fromXml (*child);
    return {};
}

// A host may load on its own thread; the Workspace then applies the registers later on the
// message thread, and a save in between must give the loaded registers back.
TEST (HostState, WorkspaceTravelsWithTheStateAlsoWhileItsRestoreIsPending)
{
    GlowstackProcessor first;
    setPlainValue (first, "tube", 3.0f);
    // Register 2 keeps a state with tube 3 while the live tube goes on to 0. The two values tell a
    // restored register from a restored parameter at the end of the test.
    first.workspace->history.store (2, first.workspace->captureState(), "stored");
    setPlainValue (first, "tube", 0.0f);
    first.workspace->history.select (1);
    // The registers have just changed, so the state that a save writes is refreshed before the
    // blob is taken.
    first.workspace->updateSavedState();
    const auto blob = save (first);
    const auto saved = workspaceOf (first);
    ASSERT_TRUE (saved.isValid());

    GlowstackProcessor second;
    const auto workspaceBefore = workspaceOf (second);
    ASSERT_FALSE (workspaceBefore.isEquivalentTo (saved)) << "the test needs registers that differ";

    // The join makes the load complete as a call, yet this thread has not dispatched any messages
    // since, so the registers are still waiting to be applied when the next line saves.
    std::thread host ([&] { load (second, blob); });
    host.join();
    EXPECT_TRUE (workspaceOf (second).isEquivalentTo (saved)) << "pending";

    // Dispatches for 50 ms so that the waiting restore runs. The save must then still give the
    // same Workspace, now from the applied registers.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_TRUE (workspaceOf (second).isEquivalentTo (saved)) << "applied";
    EXPECT_EQ (second.stateLoadsStarted.load(), 1);
    EXPECT_EQ (second.stateLoadsCompleted.load(), 1);
    // The stored register holds tube 3, so 0 here shows that applying the registers left the
    // loaded parameter alone.
    EXPECT_EQ (plainValue (second, "tube"), 0.0f);
}

TEST (HostState, AStateWithoutWorkspaceLoadsTheParametersAndResetsTheRegisters)
{
    GlowstackProcessor used, fresh;
    setPlainValue (used, "depth", 9.0f);
    used.workspace->history.store (3, used.workspace->captureState(), "stored");
    used.workspace->updateSavedState();
    // Without a difference at the start, the comparison at the end would pass even if the load
    // reset nothing.
    ASSERT_FALSE (workspaceOf (used).isEquivalentTo (workspaceOf (fresh)));

    const auto blob = blobOf (xmlDocument ("<GlowstackState stateVersion=\"2\"><PARAM id=\"depth\" value=\"2.0\"/></GlowstackState>"));
    // Both processors load the same blob, so the fresh one serves as the reference and the test
    // need not spell out what reset registers contain.
    for (auto* processor : { &used, &fresh })
        load (*processor, blob);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    EXPECT_EQ (plainValue (used, "depth"), 2.0f);
    EXPECT_EQ (used.stateLoadsStarted.load(), 1);
    EXPECT_EQ (used.stateLoadsCompleted.load(), 1);
    // Refreshes the saved form on both sides, so the comparison sees the registers as they are
    // after the load.
    for (auto* processor : { &used, &fresh })
        processor->workspace->updateSavedState();
    EXPECT_TRUE (workspaceOf (used).isEquivalentTo (workspaceOf (fresh)));
}

TEST (HostState, UnreadableBlobsChangeNothing)
{
    const auto good = xmlDocument ("<GlowstackState stateVersion=\"2\"><PARAM id=\"tube\" value=\"3.0\"/></GlowstackState>");
    const auto goodLength = static_cast<juce::int64> (good.getNumBytesAsUTF8());

    juce::MemoryBlock garbage (256);
    // A repeatable pattern: 11, 48, 85 and so on. Since 37 is odd, each byte value turns up once
    // in the 256 bytes, zero included, and the block does not begin with the magic.
    for (size_t i = 0; i < garbage.getSize(); ++i)
        garbage[i] = static_cast<char> ((i * 37 + 11) & 0xff);

    juce::MemoryBlock byteSwappedMagic = blobOf (good);
    // Swapping the outer and the inner pair turns 56 43 32 21 into 21 32 43 56, the magic as a
    // big-endian writer would store it.
    std::swap (byteSwappedMagic[0], byteSwappedMagic[3]);
    std::swap (byteSwappedMagic[1], byteSwappedMagic[2]);

    // Six characters of value=, the quote and the 3 make 8, so the text ends inside the attribute.
    // blobOf gives the cut text a matching length field, which leaves the XML itself as the reason
    // to refuse it.
    const auto cutInsideTheText = good.substring (0, good.indexOf ("value=") + 8);

    // Each of these sets tube 3 should a reader take it.
    const auto withNote = [] (std::string_view note) {
        // The document is sound apart from the bytes in the note attribute, so a refusal can be
        // traced to them.
        return declaration + "<GlowstackState stateVersion=\"2\"><PARAM id=\"tube\" value=\"3.0\" note=\"" + std::string (note)
             + "\"/></GlowstackState>";
    };
    // The PARAM exists only as the entity's replacement text. A reader that expands entities into
    // markup would set tube 3 from it.
    const auto entity = "<!DOCTYPE GlowstackState [<!ENTITY p \"" + tubeThree + "\">]><GlowstackState stateVersion=\"2\">&p;</GlowstackState>";

    struct Case
    {
        const char* name;
        juce::MemoryBlock blob;
        std::optional<int> size; // the size handed over when it is not the blob's
    };
    // Each case breaks one thing. Cutting 20 bytes through the length field removes the 17 of the
    // closing tag and the 3 that end the PARAM, so the text stops after value="3.0. The lengths
    // 2^31 and 2^32 - 16 are negative when read as signed 32-bit numbers. The case one level too
    // deep is the counterpart of the deepest nesting that
    // NestingIsBoundedOnAHostThreadWithA256KiBStack expects to load.
    std::vector<Case> cases {
        { "empty", {}, {} },
        { "header only", juce::MemoryBlock (blobOf (good).getData(), 8), {} },
        { "a good blob with size 8", blobOf (good), 8 },
        { "a good blob with a negative size", blobOf (good), -5 },
        { "garbage", garbage, {} },
        { "magic in the wrong byte order", byteSwappedMagic, {} },
        { "a foreign root", blobOf (xmlDocument ("<OtherState stateVersion=\"2\"><PARAM id=\"tube\" value=\"3.0\"/></OtherState>")), {} },
        { "not XML", blobOf ("tube=3"), {} },
        { "XML cut inside its text", blobOf (cutInsideTheText), {} },
        { "a length field that cuts the text", rawBlob (good, goodLength - 20), {} },
        { "a length field of 0", rawBlob (good, 0), {} },
        { "a negative length field", rawBlob (good, -1), {} },
        { "a length field of 2^31", rawBlob (good, juce::int64 (1) << 31), {} },
        { "a length field of 2^32 - 16", rawBlob (good, (juce::int64 (1) << 32) - 16), {} },
        { "an overlong sequence", exactBlob (withNote ("\xc0\xaf"), true), {} },
        { "a surrogate", exactBlob (withNote ("\xed\xa0\x80"), true), {} },
        { "a code point above U+10FFFF", exactBlob (withNote ("\xf4\x90\x80\x80"), true), {} },
        { "a lone continuation byte", exactBlob (withNote ("\x80"), true), {} },
        { "a cut sequence inside a value", exactBlob (withNote ("\xf0\x9f\x8e"), true), {} },
        { "one level deeper than a state may be", exactBlob (workspaceNestedTo (gstk::maxSavedStateDepth + 1)), {} },
        { "markup from a DOCTYPE entity", exactBlob (entity), {} },
        { "an instruction followed by text", blobOf (xmlDocument ("<GlowstackState stateVersion=\"2\">" + tubeThree + "<?pi?>text</GlowstackState>")), {} },
    };
    // Must stay a named local that outlives the loop below: the cases keep the c_str pointers of
    // its names, though they copy the blobs.
    const auto hostileStates = gstk::test::hostileStates();
    for (const auto& hostile : hostileStates)
        if (! hostile.readable)
            cases.push_back ({ hostile.name.c_str(), { hostile.blob.data(), hostile.blob.size() }, {} });

    for (const auto& c : cases)
    {
        GlowstackProcessor processor;
        // Tube 2 and height 400 are neither the defaults nor the values in the blobs, so a partial
        // load and a reset to defaults would both show.
        setPlainValue (processor, "tube", 2.0f);
        processor.editorHeight = 400;
        const auto before = save (processor);

        // The size can disagree with the block: 8 covers just the header of a good blob, and -5 is
        // what a faulty host might pass.
        processor.setStateInformation (c.blob.getData(), c.size.value_or (static_cast<int> (c.blob.getSize())));

        EXPECT_EQ (save (processor), before) << c.name;
        EXPECT_EQ (plainValue (processor, "tube"), 2.0f) << c.name;
        EXPECT_EQ (processor.editorHeight.load(), 400) << c.name;
        // Refusal comes before a load is counted as started, so neither counter moves.
        EXPECT_EQ (processor.stateLoadsStarted.load(), 0) << c.name;
        EXPECT_EQ (processor.stateLoadsCompleted.load(), 0) << c.name;
    }
}

TEST (HostState, TextBeyondAsciiStillLoads)
{
    GlowstackProcessor first;
    setPlainValue (first, "tube", 3.0f);
    // One two-byte and one four-byte UTF-8 sequence. CharPointer_UTF8 is needed because a
    // juce::String made from a plain char pointer expects ASCII.
    const juce::String stamp (juce::CharPointer_UTF8 ("Cr\xc3\xa8me \xf0\x9f\x8e\xb8"));
    // A property on the root of the tree, which the save writes as an attribute of the root
    // element.
    first.parameters.state.setProperty ("presetFile", stamp, nullptr);

    struct Case
    {
        const char* name;
        juce::MemoryBlock blob;
        juce::String stamp; // the "presetFile" the load gives
    };
    const Case cases[] {
        { "the plug-in's own state, with characters beyond ASCII", save (first), stamp },
        { "UTF-8 written out in a value", exactBlob (declaration + "<GlowstackState stateVersion=\"2\" presetFile=\"Cr\xc3\xa8me \xf0\x9f\x8e\xb8\">"
                                                     + tubeThree + "</GlowstackState>"), stamp },
    };

    for (const auto& c : cases)
    {
        GlowstackProcessor processor;
        load (processor, c.blob);
        EXPECT_EQ (processor.stateLoadsCompleted.load(), 1) << c.name;
        // Shows that the children were read too, not just the attribute holding the text.
        EXPECT_EQ (plainValue (processor, "tube"), 3.0f) << c.name;
        EXPECT_EQ (processor.parameters.state["presetFile"].toString(), c.stamp) << c.name;
    }
}

// A host may load on a thread with a small stack; JUCE's XML reader recurses once per level of
// nesting and would run off its end long before 20,000 levels.
TEST (HostState, NestingIsBoundedOnAHostThreadWithA256KiBStack)
{
    GlowstackProcessor own;
    own.parameters.state.setProperty ("preset", 3, nullptr);
    // Fills registers 1 to 3 beside the active register 0, so the state carries as much register
    // content as the test can put there. The nesting bound must leave room for it.
    for (int i = 1; i < 4; ++i)
        own.workspace->history.store (i, own.workspace->captureState(), "stored");
    own.workspace->updateSavedState();
    const auto deepestOwnState = save (own);

    struct Case
    {
        const char* name;
        juce::MemoryBlock blob;
        bool loads;
    };
    // The middle case sits exactly on the bound and must load on the small stack, so raising
    // maxSavedStateDepth is tested against the stack as well. The last one has to be refused
    // before the recursive reader sees it.
    const Case cases[] {
        { "the plug-in's own state with every register stored", deepestOwnState, true },
        { "a Workspace nested as deep as a state may be", exactBlob (workspaceNestedTo (gstk::maxSavedStateDepth)), true },
        { "a Workspace nested 20,000 deep", exactBlob (workspaceNestedTo (20000)), false },
    };

    struct SmallStackThread final : juce::Thread
    {
        // juce::Thread takes a stack size, which std::thread does not offer. Processor and blob
        // are held by reference, so both must live until the thread has ended.
        SmallStackThread (GlowstackProcessor& p, const juce::MemoryBlock& b) : juce::Thread ("host", 256 * 1024), processor (p), blob (b) {}
        void run() override { load (processor, blob); }
        GlowstackProcessor& processor;
        const juce::MemoryBlock& blob;
    };

    for (const auto& c : cases)
    {
        GlowstackProcessor processor;
        SmallStackThread host (processor, c.blob);
        ASSERT_TRUE (host.startThread()) << c.name;
        // Waits up to 10 seconds. Going on while the thread still runs would read the counters
        // during the load.
        ASSERT_TRUE (host.waitForThreadToExit (10000)) << c.name;
        // The load came from another thread, so its Workspace is applied here, while this thread
        // dispatches.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        EXPECT_EQ (processor.stateLoadsCompleted.load(), c.loads ? 1 : 0) << c.name;
    }
}

// The value of a "PARAM" child reaches the parameter as a number; one that is not finite counts
// as no child at all, while finite numbers out of range are still clamped.
TEST (HostState, NonFiniteValuesCountAsMissingParameters)
{
    // The words are spellings of not-a-number and infinity, while 1e999 is an ordinary number too
    // large for a double, which becomes infinity on conversion.
    for (const char* text : { "nan", "NaN", "-nan", "inf", "-inf", "Infinity", "1e999", "-1e999" })
    {
        GlowstackProcessor processor;
        juce::String params;
        for (const char* id : gstk::parameterIds)
        {
            auto* parameter = processor.parameters.getParameter (id);
            // Moves each parameter to the end of its range away from the default: a default of 0.3
            // goes to 1 and one of 0.7 to 0. Finding the default after the load therefore means
            // that the load put it there.
            parameter->setValueNotifyingHost (parameter->getDefaultValue() < 0.5f ? 1.0f : 0.0f);
            params << "<PARAM id=\"" << id << "\" value=\"" << text << "\"/>";
        }

        load (processor, blobOf (xmlDocument ("<GlowstackState stateVersion=\"2\">" + params + "</GlowstackState>")));
        ASSERT_EQ (processor.stateLoadsCompleted.load(), 1) << text;
        for (const char* id : gstk::parameterIds)
        {
            auto* parameter = processor.parameters.getParameter (id);
            EXPECT_EQ (parameter->getValue(), parameter->getDefaultValue()) << id << "=" << text;
            EXPECT_TRUE (std::isfinite (plainValue (processor, id))) << id << "=" << text;
        }

        // Without a stateVersion the state counts as version 1, where a missing tight becomes 0
        // and not its default of 5. The 0 shows that the non-finite child is dropped before the
        // upgrade values are filled in.
        load (processor, blobOf (xmlDocument (juce::String ("<GlowstackState><PARAM id=\"tight\" value=\"") + text + "\"/></GlowstackState>")));
        EXPECT_EQ (plainValue (processor, "tight"), 0.0f) << text << ": a version-1 state's missing tight takes its upgrade value";
    }

    GlowstackProcessor processor;
    // 1e308 is finite as a double but far above the largest float, about 3.4e38. Narrowing it
    // before the range check would give infinity, so it must be clamped, here to 10; the volume of
    // -5 goes to 0.
    load (processor, blobOf (xmlDocument ("<GlowstackState stateVersion=\"2\"><PARAM id=\"depth\" value=\"1e308\"/>"
                                          "<PARAM id=\"volume\" value=\"-5\"/></GlowstackState>")));
    EXPECT_EQ (plainValue (processor, "depth"), 10.0f);
    EXPECT_EQ (plainValue (processor, "volume"), 0.0f);
}

TEST (HostState, LengthFieldLargerThanTheDataLoadsACompleteDocument)
{
    const auto text = xmlDocument ("<GlowstackState stateVersion=\"2\"><PARAM id=\"tube\" value=\"3.0\"/></GlowstackState>");

    // One more than the text takes in the zero byte and still fits the block; the other two reach
    // far past its end, up to the largest signed 32-bit value. The reader has to stop at the data
    // it was given, whatever the field says.
    for (const juce::int64 lengthField : { juce::int64 (text.getNumBytesAsUTF8() + 1), juce::int64 (100000), juce::int64 (0x7fffffff) })
    {
        GlowstackProcessor processor;
        load (processor, rawBlob (text, lengthField));
        EXPECT_EQ (plainValue (processor, "tube"), 3.0f) << lengthField;
        EXPECT_EQ (processor.stateLoadsCompleted.load(), 1) << lengthField;
    }
}

TEST (HostState, VersionOneStatesGetTheNewerParametersWithTheirUpgradeValues)
{
    struct Case
    {
        const char* name;
        const char* params;
        const char* version; // attribute text, or null for none
        float tight, supply, iron;
    };
    // Tight tells the two rules apart: when missing it becomes 0 in a state of version 1 or
    // without a version, and its default of 5 from version 2 on. Supply and iron end at 1 and 3
    // either way. A value present in the state wins, as with tight 7 in version 1, and version 3
    // is read like version 2.
    const Case cases[] {
        { "no version", "<PARAM id=\"tube\" value=\"0.0\"/><PARAM id=\"depth\" value=\"8.0\"/>", nullptr, 0.0f, 1.0f, 3.0f },
        { "version 1", "<PARAM id=\"tube\" value=\"0.0\"/><PARAM id=\"depth\" value=\"8.0\"/>", "1", 0.0f, 1.0f, 3.0f },
        { "version 1 with tight", "<PARAM id=\"tube\" value=\"0.0\"/><PARAM id=\"depth\" value=\"8.0\"/><PARAM id=\"tight\" value=\"7.0\"/>", "1", 7.0f, 1.0f, 3.0f },
        { "version 2 missing the newer ones", "<PARAM id=\"tube\" value=\"0.0\"/><PARAM id=\"depth\" value=\"8.0\"/>", "2", 5.0f, 1.0f, 3.0f },
        { "a newer version", "<PARAM id=\"tube\" value=\"0.0\"/><PARAM id=\"depth\" value=\"8.0\"/><PARAM id=\"supply\" value=\"2.0\"/>", "3", 5.0f, 2.0f, 3.0f },
    };

    for (const auto& c : cases)
    {
        GlowstackProcessor processor;
        // None of these three values is expected after a load, so one that survived from before
        // would fail the checks below.
        setPlainValue (processor, "tight", 9.0f);
        setPlainValue (processor, "iron", 1.0f);
        setPlainValue (processor, "volume", 9.0f);

        // A null version leaves the attribute out altogether, which is a different input from an
        // explicit 1.
        const juce::String version = c.version != nullptr ? juce::String (" stateVersion=\"") + c.version + "\"" : juce::String();
        load (processor, blobOf (xmlDocument ("<GlowstackState" + version + ">" + c.params + "</GlowstackState>")));

        EXPECT_EQ (plainValue (processor, "tube"), 0.0f) << c.name;
        EXPECT_EQ (plainValue (processor, "depth"), 8.0f) << c.name;
        EXPECT_EQ (plainValue (processor, "tight"), c.tight) << c.name;
        EXPECT_EQ (plainValue (processor, "supply"), c.supply) << c.name;
        EXPECT_EQ (plainValue (processor, "iron"), c.iron) << c.name;
        EXPECT_EQ (plainValue (processor, "volume"), 5.0f) << c.name << ": a missing parameter takes its default";
        // A save writes the current version whatever was loaded, so the state of version 3 also
        // comes back as 2.
        EXPECT_EQ (savedXml (processor)->getIntAttribute ("stateVersion"), 2) << c.name;
    }
}

TEST (HostState, ForeignChildrenAreDroppedAndRootStampsKept)
{
    GlowstackProcessor processor;
    // Junk carries the id and value of a real parameter, so a reader that matched children by id
    // without looking at the tag would set tube 3.
    load (processor, blobOf (xmlDocument (
        "<GlowstackState stateVersion=\"2\" preset=\"3\" presetKind=\"factory\" presetFile=\"\">"
        "<PresetRef name=\"Crunch\"/><PARAM id=\"volume\" value=\"6.0\"/><Junk id=\"tube\" value=\"3.0\"/>"
        "<PARAM id=\"unknown\" value=\"1.0\"/></GlowstackState>")));

    const auto& state = processor.parameters.state;
    EXPECT_EQ (plainValue (processor, "volume"), 6.0f);
    EXPECT_EQ (plainValue (processor, "tube"), 1.0f) << "a child that is not a PARAM is never read";
    EXPECT_FALSE (state.getChildWithName ("PresetRef").isValid());
    EXPECT_FALSE (state.getChildWithName ("Junk").isValid());
    EXPECT_EQ (state["preset"].toString(), "3");
    EXPECT_EQ (state["presetKind"].toString(), "factory");
    EXPECT_TRUE (state.hasProperty ("presetFile"));
    EXPECT_TRUE (state.getChildWithProperty ("id", "unknown").isValid()) << "unknown ids stay in the tree";
}

TEST (HostState, EditorHeightIsTakenOutOfTheTree)
{
    struct Case { const char* attribute; int expected; };
    // A height is kept when positive; a negative one and a missing one both give 0.
    const Case cases[] { { " editorHeight=\"540\"", 540 }, { " editorHeight=\"-20\"", 0 }, { "", 0 } };

    for (const auto& c : cases)
    {
        GlowstackProcessor processor;
        // Starts from 700 so that a state without the attribute is seen to reset the height
        // instead of leaving it.
        processor.editorHeight = 700;
        load (processor, blobOf (xmlDocument (juce::String ("<GlowstackState stateVersion=\"2\"") + c.attribute + "/>")));

        EXPECT_EQ (processor.editorHeight.load(), c.expected) << c.attribute;
        // The height lives in its own member. A copy left in the tree could disagree with it once
        // the editor is resized.
        EXPECT_FALSE (processor.parameters.state.hasProperty ("editorHeight")) << c.attribute;
        // The save adds the attribute back from the member, and leaves it out when the height is
        // 0.
        EXPECT_EQ (savedXml (processor)->hasAttribute ("editorHeight"), c.expected > 0) << c.attribute;
    }
}

} // namespace

/*
 * Holds the processor's parameters to one table of expected ids, ranges, defaults and texts. A
 * fixture builds a processor, and the tests reach its parameters either through the host's list,
 * by position, or through the parameter state, by id. Values appear in two scales: the host's 0..1
 * value and the plain value in the parameter's own units, with convertFrom0to1 and convertTo0to1
 * between them. The power parameter gets tests of its own because its host value runs opposite to
 * its plain value.
 */
#include "plugin/GlowstackProcessor.h"
#include "plugin/Parameters.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

struct TextCase
{
    float plain;          // value in the parameter's own units
    const char* text;     // what hosts show for it
};

struct ParameterCase
{
    // Looks the parameter up in the processor and, in the order test, must also equal
    // gstk::parameterIds at the same position.
    const char* id;
    const char* name;
    // All three are plain values; the order test converts the parameter's 0..1 default before
    // comparing it.
    float minimum, maximum, defaultPlain;
    const char* label;
    // JUCE uses this hint to order Audio Unit parameters, so changing a number can move a
    // parameter in such hosts.
    int versionHint;
    std::vector<TextCase> texts;
};

// The row order is part of the expectation: row i is compared with the host's parameter i, so rows
// can't be sorted or regrouped freely.
const std::vector<ParameterCase>& parameterTable()
{
    // The texts of "power" look reversed because its name is "Bypass": plain 1 means powered, so
    // the bypass shows "Off".
    static const std::vector<ParameterCase> table {
        { "tube", "Tube", 0, 3, 1, "", 1, { { 0, "6L6" }, { 1, "EL34" }, { 2, "EL84" }, { 3, "KT88" } } },
        { "class", "Class", 0, 1, 0, "", 1, { { 0, "Push-Pull" }, { 1, "Single-Ended" } } },
        { "mode", "Mode", 0, 1, 1, "", 1, { { 0, "Triode" }, { 1, "Pentode" } } },
        { "depth", "Depth", 0, 10, 5, "", 1, { { 5, "5.0" }, { 10, "10.0" }, { 0, "0.0" }, { 7.26f, "7.3" } } },
        { "contour", "Presence", 0, 10, 5, "", 1, { { 5, "5.0" }, { 2.5f, "2.5" } } },
        { "volume", "Volume", 0, 10, 5, "", 1, { { 5, "5.0" }, { 10, "10.0" } } },
        { "power", "Bypass", 0, 1, 1, "", 1, { { 1, "Off" }, { 0, "On" } } },
        { "evenHarmonics", "Even Harmonics", 0, 100, 0, "%", 1, { { 0, "0" }, { 50, "50" }, { 12.5f, "12.5" } } },
        { "blocking", "Blocking", 0, 100, 0, "%", 1, { { 0, "0" }, { 100, "100" } } },
        { "tight", "Tight", 0, 10, 5, "", 2, { { 5, "5.0" }, { 0, "0.0" } } },
        { "supply", "Supply", 0, 3, 1, "", 2, { { 0, "S" }, { 1, "M" }, { 2, "L" }, { 3, "XL" } } },
        { "iron", "Iron", 0, 3, 3, "", 2, { { 0, "S" }, { 1, "M" }, { 2, "L" }, { 3, "XL" } } },
    };
    return table;
}

// GoogleTest constructs the fixture anew for each test, so a value set in one test doesn't carry
// over into the next.
class Parameters : public testing::Test
{
protected:
    gstk::GlowstackProcessor processor;

    juce::RangedAudioParameter& parameter (const char* id)
    {
        // An unknown id gives null here; throwing turns it into a failed test that names the id,
        // since the returned reference can't be null.
        auto* p = processor.parameters.getParameter (id);
        if (p == nullptr)
            throw std::runtime_error (std::string ("no parameter ") + id);
        return *p;
    }
};

TEST_F (Parameters, TwelveInHostOrderWithTheirIdsNamesRangesDefaultsAndLabels)
{
    const auto& table = parameterTable();
    const auto& hostOrder = processor.getParameters();
    // The row index also indexes the host's list below, so a wrong count must end the test here.
    ASSERT_EQ (hostOrder.size(), static_cast<int> (table.size()));

    for (size_t i = 0; i < table.size(); ++i)
    {
        const auto& c = table[i];
        SCOPED_TRACE (c.id);
        // The host's list holds base-class pointers, which lack the id, range and conversion
        // functions checked below.
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (hostOrder[static_cast<int> (i)]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID(), juce::String (c.id));
        EXPECT_EQ (p->getName (100), juce::String (c.name));
        EXPECT_EQ (p->getLabel(), juce::String (c.label));
        EXPECT_EQ (p->getVersionHint(), c.versionHint);
        EXPECT_EQ (p->getNormalisableRange().start, c.minimum);
        EXPECT_EQ (p->getNormalisableRange().end, c.maximum);
        // getDefaultValue is on the 0..1 scale. For power it is 0, which converts to the plain
        // default 1.
        EXPECT_FLOAT_EQ (p->convertFrom0to1 (p->getDefaultValue()), c.defaultPlain);
        // The raw value is in plain units, so it needs no conversion.
        EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue (c.id)->load(), c.defaultPlain);
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_FALSE (p->isMetaParameter());
        EXPECT_STREQ (gstk::parameterIds[i], c.id);
    }
}

TEST_F (Parameters, ValueTextsAndTextToValue)
{
    for (const auto& c : parameterTable())
    {
        auto& p = parameter (c.id);
        for (const auto& t : c.texts)
        {
            SCOPED_TRACE (std::string (c.id) + " " + t.text);
            // The length 0 asks for the text without a limit. For power, plain 1 becomes host
            // value 0 and shows "Off".
            EXPECT_EQ (p.getText (p.convertTo0to1 (t.plain), 0), juce::String (t.text));
            // Texts that round (7.26 shows 7.3) read back as what they show.
            const float shown = juce::String (t.text).getFloatValue();
            // A maximum of 10 picks out the knobs shown with one decimal: 7.26 shows "7.3" and
            // must read back as 7.3. Other rows must return to their plain value; the number
            // parsed from a choice text such as "6L6" means nothing and isn't used.
            const float expectedPlain = (c.maximum == 10.0f) ? shown : t.plain;
            EXPECT_NEAR (p.convertFrom0to1 (p.getValueForText (t.text)), expectedPlain, 1e-5f);
        }
    }
}

TEST_F (Parameters, GeneralNumberFormatShowsSixSignificantDigits)
{
    auto& even = parameter ("evenHarmonics");
    // 100 / 3 is 33.3333 here, while the one-decimal knob format below cuts 7.26 to 7.3.
    EXPECT_EQ (even.getText (even.convertTo0to1 (100.0f / 3.0f), 0), "33.3333");
    EXPECT_EQ (parameter ("depth").getText (parameter ("depth").convertTo0to1 (7.26f), 0), "7.3");
}

TEST_F (Parameters, PowerIsTheHostsBypassWithTheHostValueInverted)
{
    auto& power = parameter ("power");
    EXPECT_EQ (processor.getBypassParameter(), &power);
    EXPECT_TRUE (power.isBoolean());
    EXPECT_TRUE (power.isDiscrete());
    EXPECT_EQ (power.getNumSteps(), 2);
    EXPECT_EQ (power.getDefaultValue(), 0.0f);
    EXPECT_EQ (power.getValue(), 0.0f);
    // The inversion sits in the parameter's own conversion: host 0 is plain 1 (powered), host 1 is
    // plain 0 (bypassed).
    EXPECT_EQ (power.convertFrom0to1 (0.0f), 1.0f);
    EXPECT_EQ (power.convertFrom0to1 (1.0f), 0.0f);
    EXPECT_EQ (power.convertTo0to1 (1.0f), 0.0f);
    // The range works in plain units, where 0 and 1 are the legal values, so 0.7 snaps to 1.
    EXPECT_EQ (power.getNormalisableRange().snapToLegalValue (0.7f), 1.0f);

    struct SetCase { float hostValue; bool on; };
    // The switch point is judged on the host value: 0.3 is still "not bypassed" and leaves the
    // power on, while exactly 0.5 already bypasses.
    for (const auto& c : { SetCase { 0.3f, true }, SetCase { 0.5f, false }, SetCase { 1.0f, false }, SetCase { 0.0f, true } })
    {
        power.setValueNotifyingHost (c.hostValue);
        EXPECT_EQ (processor.currentSettings().powerOn, c.on) << "host value " << c.hostValue;
        EXPECT_EQ (processor.parameters.getRawParameterValue ("power")->load(), c.on ? 1.0f : 0.0f);
    }
}

TEST_F (Parameters, PowerTexts)
{
    auto& power = parameter ("power");

    struct TextOut { float hostValue; int maximumLength; const char* text; };
    // A positive length cuts the text, so "Off" at 2 becomes "Of"; a length of 0 leaves it whole.
    for (const auto& c : { TextOut { 0.0f, 0, "Off" }, TextOut { 1.0f, 0, "On" }, TextOut { 1.0f, 1, "O" },
                           TextOut { 0.49f, 0, "Off" }, TextOut { 0.0f, 2, "Of" }, TextOut { 1.0f, 10, "On" } })
        EXPECT_EQ (power.getText (c.hostValue, c.maximumLength), juce::String (c.text)) << c.hostValue << " " << c.maximumLength;

    struct TextIn { const char* text; float hostValue; };
    // Spaces around the word and its case don't matter. Unknown or empty text reads as host value
    // 0, which is not bypassed.
    for (const auto& c : { TextIn { " Yes ", 1 }, TextIn { "NO", 0 }, TextIn { "on", 1 }, TextIn { "Off", 0 },
                           TextIn { "1", 1 }, TextIn { "0", 0 }, TextIn { "true", 1 }, TextIn { "FALSE", 0 },
                           TextIn { "maybe", 0 }, TextIn { "", 0 } })
        EXPECT_EQ (power.getValueForText (c.text), c.hostValue) << '"' << c.text << '"';
}

} // namespace

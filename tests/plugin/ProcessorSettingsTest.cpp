/*
 * Checks how twelve raw parameter values become a ProcessorSettings snapshot, and how that
 * snapshot becomes engine settings. RawValues stands in for the parameters: a test changes one
 * atomic, reads the snapshot and compares it with an expected one. Most expectations start from
 * the default snapshot and alter a single field, so a change that leaks into another field fails
 * as well. The remaining tests cover snapshot comparison, the quality text and the choice of the
 * engine's oversampling slot.
 */
#include "plugin/ProcessorSettings.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>

namespace
{

// Unequal to everything, itself included, which the last check on sameResponse relies on.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

// The twelve raw values in host order, starting at the parameters' defaults.
struct RawValues
{
    // The order must match the defaults below, the pointer list and the Index enum, because tests
    // address a value by its Index.
    std::array<std::atomic<float>, 12> values;

    RawValues()
    {
        // In plain units, so percentages run 0 to 100 here although the snapshot holds them as 0
        // to 1.
        const float defaults[] { 1, 0, 1, 5, 5, 5, 1, 0, 0, 5, 1, 3 };
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = defaults[i];
    }

    // The pointers lead into this object, so they may be used only while it lives.
    // RawValues().read() is fine: the temporary lasts to the end of the full expression, and the
    // result is stored as a snapshot.
    gstk::RawParameterValues pointers() const
    {
        return { &values[0], &values[1], &values[2], &values[3], &values[4], &values[5],
                 &values[6], &values[7], &values[8], &values[9], &values[10], &values[11] };
    }

    // quality is the user's oversampling choice (4, 8, 16 or 32) and isn't one of the twelve
    // parameters; 16 is the default.
    gstk::ProcessorSettings read (int quality = 16) const { return gstk::readProcessorSettings (pointers(), quality); }
};

// Positions in RawValues::values. The loop over non-finite values also runs from the first to the
// last name, so both ends must stay in place.
enum Index { tube, ampClass, mode, depth, contour, volume, power, evenHarmonics, blocking, tight, supply, iron };

// Compares field by field with EXPECT, so a failure shows each field that differs. A field added
// to the snapshot goes unchecked in the tests below until it's listed here.
void expectSame (const gstk::ProcessorSettings& a, const gstk::ProcessorSettings& b)
{
    EXPECT_EQ (a.tube, b.tube);
    EXPECT_EQ (a.singleEnded, b.singleEnded);
    EXPECT_EQ (a.triode, b.triode);
    EXPECT_EQ (a.depth, b.depth);
    EXPECT_EQ (a.contour, b.contour);
    EXPECT_EQ (a.volume, b.volume);
    EXPECT_EQ (a.powerOn, b.powerOn);
    EXPECT_EQ (a.evenHarmonics, b.evenHarmonics);
    EXPECT_EQ (a.blocking, b.blocking);
    EXPECT_EQ (a.tight, b.tight);
    EXPECT_EQ (a.supply, b.supply);
    EXPECT_EQ (a.iron, b.iron);
    EXPECT_EQ (a.eco, b.eco);
    EXPECT_EQ (a.quality, b.quality);
}

TEST (ProcessorSettings, DefaultsReadAsTheParameterDefaults)
{
    const auto s = RawValues().read();
    EXPECT_EQ (s.tube, 1);
    EXPECT_FALSE (s.singleEnded);
    // The raw mode default is 1, and triode is the lower choice, so the flag is false.
    EXPECT_FALSE (s.triode);
    EXPECT_EQ (s.depth, 5.0f);
    EXPECT_EQ (s.contour, 5.0f);
    EXPECT_EQ (s.volume, 5.0f);
    EXPECT_TRUE (s.powerOn);
    EXPECT_EQ (s.evenHarmonics, 0.0f);
    EXPECT_EQ (s.blocking, 0.0f);
    EXPECT_EQ (s.tight, 5.0f);
    EXPECT_EQ (s.supply, 1);
    EXPECT_EQ (s.iron, 3);
    EXPECT_FALSE (s.eco);
    EXPECT_EQ (s.quality, 16);
}

// Puts NaN and both infinities into each parameter in turn, 36 combinations. The bad value must
// fall back alone while the other eleven fields keep their defaults.
TEST (ProcessorSettings, NonFiniteValuesFallBackToTheDefaultAndPowerToOff)
{
    const auto defaults = RawValues().read();

    for (int index = tube; index <= iron; ++index)
        for (float bad : { nan, inf, -inf })
        {
            SCOPED_TRACE ("parameter " + std::to_string (index) + " value " + std::to_string (bad));
            RawValues raw;
            raw.values[static_cast<size_t> (index)] = bad;

            auto expected = defaults;
            // Power is the exception: its default is on, but an unreadable value must switch it
            // off.
            if (index == power)
                expected.powerOn = false;
            expectSame (raw.read(), expected);
        }
}

TEST (ProcessorSettings, ValuesAreRoundedAndClamped)
{
    using Setter = std::function<void (gstk::ProcessorSettings&)>;
    // The setter describes the one field that should differ from the default snapshot after the
    // raw value is stored.
    struct Case { Index index; float raw; Setter expect; };

    // Choices round to the nearest index and then stay in range: 2.5 gives 3 and -0.4 gives 0.
    // Values such as 1e30 don't fit an int, so they must be limited before any conversion.
    // Switches turn at 0.5, and triode is set below it. Percentages become fractions: 50 gives 0.5
    // and 150 stops at 1.
    const Case cases[] {
        { tube, 2.5f, [] (auto& s) { s.tube = 3; } },
        { tube, -0.4f, [] (auto& s) { s.tube = 0; } },
        { tube, 1.49f, [] (auto& s) { s.tube = 1; } },
        { tube, 1e30f, [] (auto& s) { s.tube = 3; } },
        { tube, -1e30f, [] (auto& s) { s.tube = 0; } },
        { ampClass, 1.0f, [] (auto& s) { s.singleEnded = true; } },
        { ampClass, 0.5f, [] (auto& s) { s.singleEnded = true; } },
        { ampClass, 7.0f, [] (auto& s) { s.singleEnded = true; } },
        { mode, 0.0f, [] (auto& s) { s.triode = true; } },
        { mode, 0.49f, [] (auto& s) { s.triode = true; } },
        { mode, -3.0f, [] (auto& s) { s.triode = true; } },
        { depth, 12.0f, [] (auto& s) { s.depth = 10.0f; } },
        { contour, -1.0f, [] (auto& s) { s.contour = 0.0f; } },
        { volume, 7.26f, [] (auto& s) { s.volume = 7.26f; } },
        { power, 0.5f, [] (auto& s) { s.powerOn = true; } },
        { power, 0.49f, [] (auto& s) { s.powerOn = false; } },
        { power, 0.0f, [] (auto& s) { s.powerOn = false; } },
        { evenHarmonics, 150.0f, [] (auto& s) { s.evenHarmonics = 1.0f; } },
        { evenHarmonics, -3.0f, [] (auto& s) { s.evenHarmonics = 0.0f; } },
        { evenHarmonics, 50.0f, [] (auto& s) { s.evenHarmonics = 0.5f; } },
        { blocking, 25.0f, [] (auto& s) { s.blocking = 0.25f; } },
        { tight, 11.0f, [] (auto& s) { s.tight = 10.0f; } },
        { tight, -2.0f, [] (auto& s) { s.tight = 0.0f; } },
        { supply, 2.5f, [] (auto& s) { s.supply = 3; } },
        { supply, 9.0f, [] (auto& s) { s.supply = 3; } },
        { iron, -0.6f, [] (auto& s) { s.iron = 0; } },
        { iron, 1.2f, [] (auto& s) { s.iron = 1; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("parameter " + std::to_string (c.index) + " raw " + std::to_string (c.raw));
        RawValues raw;
        raw.values[static_cast<size_t> (c.index)] = c.raw;
        // Starts from untouched defaults, so the comparison also proves that the other fields
        // didn't move.
        auto expected = RawValues().read();
        c.expect (expected);
        expectSame (raw.read(), expected);
    }
}

TEST (ProcessorSettings, SameResponseIgnoresOnlyPowerAndOversampling)
{
    using Change = std::function<void (gstk::ProcessorSettings&)>;
    struct Case { const char* what; Change change; bool same; };

    // The flag tells whether the change leaves the response the same. Each row marked false must
    // move its field away from the snapshot's default, or base and other would be equal and the
    // row would fail.
    const Case cases[] {
        { "power", [] (auto& s) { s.powerOn = false; }, true },
        { "eco", [] (auto& s) { s.eco = true; }, true },
        { "quality", [] (auto& s) { s.quality = 32; }, true },
        { "tube", [] (auto& s) { s.tube = 2; }, false },
        { "class", [] (auto& s) { s.singleEnded = true; }, false },
        { "mode", [] (auto& s) { s.triode = true; }, false },
        { "depth", [] (auto& s) { s.depth = 5.01f; }, false },
        { "contour", [] (auto& s) { s.contour = 0.0f; }, false },
        { "volume", [] (auto& s) { s.volume = 6.0f; }, false },
        { "evenHarmonics", [] (auto& s) { s.evenHarmonics = 0.1f; }, false },
        { "blocking", [] (auto& s) { s.blocking = 0.1f; }, false },
        { "tight", [] (auto& s) { s.tight = 0.0f; }, false },
        { "supply", [] (auto& s) { s.supply = 0; }, false },
        { "iron", [] (auto& s) { s.iron = 0; }, false },
    };

    // Default-constructed rather than read from raw values, so the member initialisers are the
    // starting point.
    const gstk::ProcessorSettings base;
    EXPECT_TRUE (base.sameResponse (base));

    for (const auto& c : cases)
    {
        auto other = base;
        c.change (other);
        // Tested in both directions, since the answer must not depend on which snapshot is asked.
        EXPECT_EQ (base.sameResponse (other), c.same) << c.what;
        EXPECT_EQ (other.sameResponse (base), c.same) << c.what;
    }

    // NaN differs from itself, so a snapshot holding one never matches, not even the same object.
    auto withNan = base;
    withNan.depth = nan;
    EXPECT_FALSE (withNan.sameResponse (withNan));
}

// The match is exact: a capital X, a space or a missing x falls back to 16. "16x" gives the same
// 16 as unknown text, so it can't be told apart from the fallback.
TEST (ProcessorSettings, ParseQualityTakesExactlyFourEightAndThirtyTwo)
{
    struct Case { const char* text; int quality; };
    const Case cases[] { { "4x", 4 }, { "8x", 8 }, { "32x", 32 }, { "16x", 16 }, { "64x", 16 }, { "4X", 16 },
                         { " 4x", 16 }, { "4x ", 16 }, { "", 16 }, { "4", 16 }, { "32", 16 } };

    for (const auto& c : cases)
        EXPECT_EQ (gstk::parseQuality (c.text), c.quality) << '"' << c.text << '"';
}

// The slots don't follow the order of the factors: 16 is slot 0, eco is slot 1, 8 is slot 2 and 32
// is slot 3. The choice 4 is stored as eco with quality 16, and the eco flag then decides the
// slot.
TEST (ProcessorSettings, OversamplingChoiceMapsToTheEngineSlot)
{
    struct Case { int choice; bool eco; int quality; int slot; };
    const Case cases[] { { 4, true, 16, 1 }, { 8, false, 8, 2 }, { 16, false, 16, 0 }, { 32, false, 32, 3 } };

    for (const auto& c : cases)
    {
        const auto s = RawValues().read (c.choice);
        EXPECT_EQ (s.eco, c.eco) << c.choice;
        EXPECT_EQ (s.quality, c.quality) << c.choice;
        EXPECT_EQ (gstk::engineSettingsFrom (s).oversamplingSlot, c.slot) << c.choice;
    }

    // Offline rendering: no eco, quality 32, whatever the choice.
    EXPECT_EQ (gstk::engineSettingsFor (RawValues().read (4), true, false, 32).oversamplingSlot, 3);
    // Quality 4 without the eco flag still reaches slot 1, and an unknown factor such as 99 falls
    // back to slot 0.
    EXPECT_EQ (gstk::engineSettingsFor (RawValues().read(), true, false, 4).oversamplingSlot, 1);
    EXPECT_EQ (gstk::engineSettingsFor (RawValues().read(), true, false, 99).oversamplingSlot, 0);
}

TEST (ProcessorSettings, EngineSettingsCarryEveryField)
{
    gstk::ProcessorSettings s;
    // The six float fields all get different values, so two of them swapped on the way to the
    // engine would show.
    s.tube = 2; s.singleEnded = true; s.triode = true; s.depth = 1.5f; s.contour = 2.5f; s.volume = 3.5f;
    s.powerOn = true; s.evenHarmonics = 0.25f; s.blocking = 0.75f; s.tight = 4.5f; s.supply = 0; s.iron = 2;

    // Power is passed as false although the snapshot says true, to show which one counts.
    const auto e = gstk::engineSettingsFor (s, false, false, 16);
    EXPECT_EQ (e.tube, 2);
    EXPECT_TRUE (e.singleEnded);
    EXPECT_TRUE (e.triode);
    EXPECT_EQ (e.depth, 1.5f);
    EXPECT_EQ (e.contour, 2.5f);
    EXPECT_EQ (e.volume, 3.5f);
    EXPECT_EQ (e.evenHarmonics, 0.25f);
    EXPECT_EQ (e.blocking, 0.75f);
    EXPECT_EQ (e.tight, 4.5f);
    EXPECT_EQ (e.supply, 0);
    EXPECT_EQ (e.iron, 2);
    EXPECT_FALSE (e.powerOn) << "the given power flag wins over the snapshot's";
    // Without separate arguments, the snapshot's own power flag is used.
    EXPECT_TRUE (gstk::engineSettingsFrom (s).powerOn);
}

} // namespace

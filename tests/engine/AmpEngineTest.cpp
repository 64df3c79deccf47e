/*
 * Checks the amp engine sample by sample against results worked out independently. Noise or a sine
 * goes through an engine in blocks, with the settings chosen at each block's start, while a bare
 * model is driven alongside with the same voicing; the tests then apply the expected mute or power
 * gains to the model's output and compare. This only works if switches and fade ends fall on block
 * boundaries, because the bare model takes one configuration per block. Other tests compare two
 * engines with each other, or check refused calls, bad input, harmonics and decay to silence.
 */
#include "engine/AmpEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <random>
#include <vector>

namespace
{

using Signal = std::vector<float>;

// The same seed gives the same samples again within one build, so two engines can be fed equal
// input without keeping a copy.
Signal noise (size_t length, unsigned seed, float level = 0.5f)
{
    std::mt19937 generator (seed);
    std::uniform_real_distribution<float> uniform (-level, level);
    Signal s (length);
    for (auto& x : s)
        x = uniform (generator);
    return s;
}

// The phase comes from the index and is not summed up, so no error builds up over long signals and
// whole periods stay whole.
Signal sine (size_t length, double frequency, double rate, float level)
{
    Signal s (length);
    for (size_t i = 0; i < length; ++i)
        s[i] = level * static_cast<float> (std::sin (6.283185307179586 * frequency * static_cast<double> (i) / rate));
    return s;
}

// Two channels of noise, from the seed and the one after it.
std::vector<Signal> stereoNoise (int length, unsigned seed)
{
    // The channels differ, so a swap or a leak between them shows up in the comparisons.
    return { noise (static_cast<size_t> (length), seed), noise (static_cast<size_t> (length), seed + 1) };
}

// Stricter than ==: it tells 0.0f from -0.0f, and it accepts a NaN that has the same bits.
bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof (float)) == 0; }

// Runs a stereo signal through an engine in blocks, with the settings that `settingsAt` gives for
// each block's first sample.
template <typename SettingsAt>
std::vector<Signal> render (gstk::AmpEngine& engine, const std::vector<Signal>& input, int block, SettingsAt settingsAt)
{
    // The engine works in place, so it gets a copy and the caller's input stays usable for the
    // reference.
    std::vector<Signal> output = input;
    const int length = static_cast<int> (input[0].size());
    for (int start = 0; start < length; start += block)
    {
        float* channels[2] { output[0].data() + start, output.size() > 1 ? output[1].data() + start : nullptr };
        // The last block may be shorter than the rest. This is EXPECT and not ASSERT because a
        // fatal assertion needs a function that returns void.
        EXPECT_TRUE (engine.process (channels, static_cast<int> (output.size()), std::min (block, length - start),
                                     settingsAt (start)));
    }
    return output;
}

// Runs a stereo signal through a fresh engine prepared at the rate for blocks of up to 512.
template <typename SettingsAt>
std::vector<Signal> renderFresh (double rate, const std::vector<Signal>& input, int block, SettingsAt settingsAt)
{
    gstk::AmpEngine engine;
    engine.prepare (rate, 512, 2);
    return render (engine, input, block, settingsAt);
}

// The model an engine runs for the settings, driven the way the engine drives it for a schedule
// that changes only at block boundaries: it gives the processed signal before any mute or fade.
struct ReferenceModel
{
    gstk::AmpModel model;

    ReferenceModel (double rate, int maxBlock, int factor) { model.prepare (rate, maxBlock, factor, 32); }

    // Overwrites the given range of audio with the model's output. The model carries state from
    // one call to the next, so blocks must come in time order, and count must not exceed the
    // maximum block it was prepared for.
    void run (std::vector<Signal>& audio, int start, int count, const gstk::EngineSettings& s)
    {
        model.applyVoicing (gstk::makeGainStaging (s), gstk::makeModelVoicing (s));
        float* channels[2] { audio[0].data() + start, audio[1].data() + start };
        ASSERT_TRUE (model.process (channels, 2, count));
    }
};

// The fade is 20 ms, the hold 200 ms and the block 10 ms: at 48000 Hz that is 960, 9600 and 480
// samples. A fade is thus two blocks and a hold twenty, which puts their ends on block boundaries
// at both rates.
struct Rate { double rate; int fade; int hold; int block; };
const Rate rates[] { { 48000.0, 960, 9600, 480 }, { 44100.0, 882, 8820, 441 } };

gstk::EngineSettings el34() { gstk::EngineSettings s; s.tube = 1; return s; }
gstk::EngineSettings sixL6() { gstk::EngineSettings s; s.tube = 0; return s; }

TEST (AmpEngine, PrepareSetsLatencyFadeAndHoldForTheRate)
{
    for (const auto& r : rates)
    {
        gstk::AmpEngine engine;
        engine.prepare (r.rate, 512, 2);
        EXPECT_EQ (engine.latency(), 31);
        EXPECT_EQ (engine.fadeLength(), r.fade);
        EXPECT_EQ (engine.holdLength(), r.hold);
    }

    // With a rate that is not a number the fade falls back to one sample, not zero, so one over
    // the fade length stays finite.
    gstk::AmpEngine broken;
    broken.prepare (NAN, 512, 2);
    EXPECT_EQ (broken.fadeLength(), 1);
    EXPECT_EQ (broken.holdLength(), 0);
}

// The buffers are checked after every case. With a null second channel the first one must be
// untouched as well, so the engine has to check all its pointers before it writes anything. Zero
// samples is a valid call that does nothing.
TEST (AmpEngine, RefusesCallsItCannotServeAndTouchesNothing)
{
    gstk::AmpEngine unprepared;
    gstk::AmpEngine mono;
    mono.prepare (48000.0, 64, 0);   // channel counts below 1 prepare one channel
    gstk::AmpEngine stereo;
    stereo.prepare (48000.0, 64, 5);   // above 2 prepare two

    Signal left (64, 0.25f), right (64, -0.25f);
    float* both[2] { left.data(), right.data() };
    float* withNull[2] { left.data(), nullptr };

    struct Case { const char* what; gstk::AmpEngine* engine; float* const* channels; int count; int samples; bool accepted; };
    const Case cases[] {
        { "before prepare", &unprepared, both, 1, 64, false },
        { "null array", &stereo, nullptr, 2, 64, false },
        { "null channel", &stereo, withNull, 2, 64, false },
        { "no channels", &stereo, both, 0, 64, false },
        { "three channels", &stereo, both, 3, 64, false },
        { "two channels on a mono engine", &mono, both, 2, 64, false },
        { "negative count", &stereo, both, 2, -1, false },
        { "zero samples", &stereo, both, 2, 0, true },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (c.engine->process (c.channels, c.count, c.samples, gstk::EngineSettings {}), c.accepted) << c.what;
        for (int i = 0; i < 64; ++i)
            ASSERT_TRUE (left[static_cast<size_t> (i)] == 0.25f && right[static_cast<size_t> (i)] == -0.25f) << c.what;
    }
}

// The first 31 samples are exact zeros and the rest is the input bit for bit. The delay is the
// same for all four slots, so changing the oversampling does not shift the dry signal. Blocks of
// 100 make the delay line carry samples over from call to call.
TEST (AmpEngine, PowerOffFromTheStartIsTheInputDelayedByTheLatency)
{
    for (const auto& r : rates)
        for (const int slot : { 0, 1, 2, 3 })
        {
            gstk::AmpEngine engine;
            engine.prepare (r.rate, 256, 2);
            gstk::EngineSettings off;
            off.powerOn = false;
            off.oversamplingSlot = slot;

            const std::vector<Signal> input { noise (3000, 1), noise (3000, 2) };
            const auto output = render (engine, input, 100, [&] (int) { return off; });
            for (size_t c = 0; c < 2; ++c)
                for (size_t i = 0; i < 3000; ++i)
                    ASSERT_TRUE (sameBits (output[c][i], i < 31 ? 0.0f : input[c][i - 31]))
                        << r.rate << " Hz, slot " << slot << ", channel " << c << ", sample " << i;
        }
}

// A change of tube, class, mode, transformer or oversampling: the old configuration fades out, then
// silence, then the new one fades in. The mute multiplies the model's own output by
// (float) r * (1 / (float) fadeLength); a new oversampling slot starts from a reset model.
TEST (AmpEngine, ConfigurationChangeFadesOutHoldsAndFadesIn)
{
    // The oversampling factor for each slot: slot 0 runs at 16 times and slot 3 at 32 times.
    constexpr int slotFactor[] { 16, 4, 8, 32 };
    struct Case { const char* what; void (*change) (gstk::EngineSettings&); };
    const Case cases[] {
        { "tube", [] (gstk::EngineSettings& s) { s.tube = 0; } },
        { "class", [] (gstk::EngineSettings& s) { s.singleEnded = true; } },
        { "mode", [] (gstk::EngineSettings& s) { s.triode = true; } },
        { "iron", [] (gstk::EngineSettings& s) { s.iron = 1; } },
        { "oversampling", [] (gstk::EngineSettings& s) { s.oversamplingSlot = 3; } },
    };

    for (const auto& r : rates)
        for (const auto& k : cases)
        {
            const auto before = el34();
            auto after = before;
            k.change (after);

            // At 48000 Hz the switch is at 4800, the fade-out ends at 5760, the hold at 15360 and
            // the fade-in at 16320. Four more blocks at unity bring the length to 18240.
            const int switchAt = 10 * r.block;
            const int fadedOut = switchAt + r.fade;
            const int length = fadedOut + r.fade + r.hold + 4 * r.block;
            const auto input = stereoNoise (length, 3);
            const auto settingsAt = [&] (int start) { return start < switchAt ? before : after; };

            // The old configuration keeps sounding during the fade-out, so a second engine that
            // never switches supplies the signal under that ramp.
            gstk::AmpEngine engine, keepsOld;
            engine.prepare (r.rate, 512, 2);
            keepsOld.prepare (r.rate, 512, 2);
            const auto output = render (engine, input, r.block, settingsAt);
            const auto old = render (keepsOld, input, r.block, [&] (int) { return before; });

            // What the sounding model gives before any gain: the same model carries on through the
            // hold unless the oversampling slot changed.
            auto processed = input;
            ReferenceModel first (r.rate, 512, 16);
            // Used only when the slot changes. It has processed nothing until the fade-out ends,
            // which matches a model that starts from a reset.
            ReferenceModel second (r.rate, 512, slotFactor[after.oversamplingSlot]);
            const bool newSlot = after.oversamplingSlot != before.oversamplingSlot;
            for (int start = 0; start < length; start += r.block)
                (start >= fadedOut && newSlot ? second : first).run (processed, start, r.block, start < fadedOut ? before : after);

            // Multiplying by this rounded step can differ in the last bit from dividing by the
            // fade length. The samples are compared exactly, so the expected gain must be formed
            // the same way as the engine's.
            const float step = 1.0f / static_cast<float> (r.fade);
            for (size_t c = 0; c < 2; ++c)
                for (int i = 0; i < length; ++i)
                {
                    const auto at = static_cast<size_t> (i);
                    // Before the switch the old signal stands unchanged. With a fade of 960 the
                    // first sample after the switch has gain 959 * step and the last has 0, so
                    // silence begins one sample before the hold. The fade-in starts at 1 * step,
                    // not at 0, and ends at 960 * step.
                    float expected = old[c][at];
                    if (i >= switchAt && i < fadedOut)
                        expected = old[c][at] * (static_cast<float> (fadedOut - 1 - i) * step);
                    else if (i >= fadedOut && i < fadedOut + r.hold)
                        expected = 0.0f;
                    else if (i >= fadedOut + r.hold && i < fadedOut + r.hold + r.fade)
                        expected = processed[c][at] * (static_cast<float> (i - (fadedOut + r.hold) + 1) * step);
                    else if (i >= fadedOut)
                        expected = processed[c][at];   // back at unity: nothing applied
                    // Compares by value and not by bits, because a negative sample times a zero
                    // gain is -0.0f, which must still count as silence.
                    ASSERT_EQ (output[c][at], expected) << k.what << " at " << r.rate << " Hz, channel " << c
                                                        << ", sample " << i - switchAt << " after the switch";
                }
        }
}

// Knobs, supply, even harmonics and blocking glide inside the model: the engine passes the model's
// output without any gain.
TEST (AmpEngine, ContinuousChangesNeverMute)
{
    const int block = 480;
    const int length = 40 * block;
    const auto input = stereoNoise (length, 5);
    const auto settingsAt = [] (int start)
    {
        // Each block gets new values. 3, 7 and 5 share no factor with 11, so every knob runs
        // through 0 to 10 in its own order: step 4 gives volume 4, contour 1, depth 6 and tight 9.
        // Tube, class, mode, iron and slot stay fixed, since changing one of those would mute.
        auto s = el34();
        const int step = start / 480;
        s.volume = static_cast<float> (step % 11);
        s.contour = static_cast<float> ((step * 3) % 11);
        s.depth = static_cast<float> ((step * 7) % 11);
        s.tight = static_cast<float> ((step * 5) % 11);
        s.supply = step % 4;
        s.evenHarmonics = static_cast<float> (step % 3) * 0.5f;
        s.blocking = static_cast<float> (step % 5) * 0.25f;
        return s;
    };

    const auto output = renderFresh (48000.0, input, block, settingsAt);

    auto processed = input;
    ReferenceModel reference (48000.0, 512, 16);
    for (int start = 0; start < length; start += block)
        reference.run (processed, start, block, settingsAt (start));

    // Bit equality over the whole length shows that no fade started at any of the 39 changes.
    for (size_t c = 0; c < 2; ++c)
        for (size_t i = 0; i < static_cast<size_t> (length); ++i)
            ASSERT_TRUE (sameBits (output[c][i], processed[c][i])) << "channel " << c << ", sample " << i;
}

// Where the output first becomes silent and where it is silent again for the last time, after `from`.
struct Silence { int first = -1; int last = -1; };

// Both fields stay -1 if there is no zero sample. Samples between first and last may still sound,
// so a caller who needs an unbroken silence has to check that itself.
Silence silenceAfter (const Signal& s, int from)
{
    Silence silence;
    for (int i = from; i < static_cast<int> (s.size()); ++i)
        if (s[static_cast<size_t> (i)] == 0.0f)
        {
            if (silence.first < 0)
                silence.first = i;
            silence.last = i;
        }
    return silence;
}

TEST (AmpEngine, ChangeDuringTheHoldRestartsItAndChangeDuringTheFadeInFadesOutFromThere)
{
    const int block = 480;
    const int fade = 960, hold = 9600;
    const int first = 4800;

    struct Case { const char* what; int secondChange; int silentFrom; int silentUntil; };
    // Silence starts at 5759, where the fade-out reaches gain 0. A change at 10560, inside the
    // hold, moves its end from 15359 to 20159. A change at 15660 comes after the hold, so the
    // first silence still ends at 15359.
    const Case cases[] {
        // back to 6L6 in the middle of the hold: switch at once, a whole new hold from there
        { "during the hold", first + fade + 4800, first + fade - 1, first + fade + 4800 + hold - 1 },
        // to EL84 300 samples into the fade-in: 300 samples of fade-out from the level reached
        { "during the fade-in", first + fade + hold + 300, first + fade - 1, first + fade + hold - 1 },
    };

    for (const auto& c : cases)
    {
        const int length = c.secondChange + 2 * fade + hold + 2 * block;
        const auto input = stereoNoise (length, 7);
        gstk::AmpEngine engine;
        engine.prepare (48000.0, 512, 2);

        // Blocks of 60 samples let the change at 300 samples into the fade-in fall on a block
        // start, which blocks of 480 would not.
        const auto output = render (engine, input, 60, [&] (int start)
        {
            if (start < first)
                return sixL6();
            if (start < c.secondChange)
                return el34();
            auto s = sixL6();
            // Only the later change lies beyond the end of the hold, so the position alone picks
            // the case: tube 2 there, and back to tube 0 during the hold.
            s.tube = c.secondChange > first + fade + hold ? 2 : 0;
            return s;
        });

        const auto& left = output[0];
        for (int i = 0; i < c.silentFrom; ++i)
            ASSERT_NE (left[static_cast<size_t> (i)], 0.0f) << c.what << ", sample " << i;
        for (int i = c.silentFrom; i <= c.silentUntil; ++i)
            ASSERT_EQ (left[static_cast<size_t> (i)], 0.0f) << c.what << ", sample " << i;

        if (c.secondChange > first + fade + hold)
        {
            // The fade-in reached 300 / 960 when the change came; it takes 300 samples back down.
            for (int i = c.silentUntil + 1; i < c.secondChange + 299; ++i)
                ASSERT_NE (left[static_cast<size_t> (i)], 0.0f) << c.what << ", sample " << i;
            // The last sample before the change has gain 300 * step, so the fade-out runs from 299
            // down to 0, which it reaches 299 samples after the change. A full hold of 9600
            // follows, and the next sample sounds again.
            const auto again = silenceAfter (left, c.secondChange);
            EXPECT_EQ (again.first, c.secondChange + 299) << c.what;
            EXPECT_EQ (again.last, c.secondChange + 299 + hold) << c.what;
        }
        else
        {
            // The fade-in's first gain is one step above zero, so the sample right after the hold
            // must be heard.
            EXPECT_NE (left[static_cast<size_t> (c.silentUntil + 1)], 0.0f) << c.what;
        }
    }
}

TEST (AmpEngine, PowerCrossfadeIsLinearAndEndsExactlyAtTheDrySignal)
{
    for (const auto& r : rates)
    {
        const int offAt = 10 * r.block;
        const int length = offAt + 4 * r.fade;
        const auto input = stereoNoise (length, 9);
        const auto settingsAt = [&] (int start)
        {
            auto s = el34();
            s.powerOn = start < offAt;
            return s;
        };

        const auto output = renderFresh (r.rate, input, r.block, settingsAt);

        auto processed = input;
        ReferenceModel reference (r.rate, 512, 16);
        // The reference stops where the crossfade ends. Past that point processed still holds
        // plain input, which does no harm because the expected value there is the dry sample.
        for (int start = 0; start < offAt + r.fade; start += r.block)
            reference.run (processed, start, r.block, el34());

        const float step = 1.0f / static_cast<float> (r.fade);
        for (size_t c = 0; c < 2; ++c)
            for (int i = 0; i < length; ++i)
            {
                const auto at = static_cast<size_t> (i);
                const float dry = i < 31 ? 0.0f : input[c][at - 31];
                float expected = processed[c][at];
                if (i >= offAt)
                {
                    // Counts down from fade - 1 at the switch to 0 on the fade's last sample, and
                    // stays 0 from then on.
                    const int fadeLeft = std::max (offAt + r.fade - 1 - i, 0);
                    const float gain = static_cast<float> (fadeLeft) * step;
                    // At 0 the dry sample is taken as it is, without the sum. Adding a zero-gain
                    // product could turn -0.0f into 0.0f, and this test compares bits.
                    expected = fadeLeft == 0 ? dry : gain * processed[c][at] + (1.0f - gain) * dry;
                }
                ASSERT_TRUE (sameBits (output[c][at], expected)) << r.rate << " Hz, channel " << c << ", sample " << i;
            }
    }
}

// A tube change while the power is off: when it comes back the dry side fades away over the fade
// length while the processed side (reset, then held silent) waits out the hold and fades in.
TEST (AmpEngine, TubeChangeWhileOffReArmsTheHoldAndPowerOnResetsTheModels)
{
    const int block = 480, fade = 960, hold = 9600;
    // Power goes off at 4800, the tube changes at 6720 and power returns at 11520. The change
    // comes after the power fade has ended at 5760, so it happens while only the dry signal is
    // heard.
    const int offAt = 4800, changeAt = offAt + 2 * fade, onAt = changeAt + 4800;
    const int length = onAt + hold + 3 * fade;
    const auto input = stereoNoise (length, 11);
    const auto settingsAt = [&] (int start)
    {
        auto s = start < changeAt ? sixL6() : el34();
        s.powerOn = start < offAt || start >= onAt;
        return s;
    };

    const auto output = renderFresh (48000.0, input, block, settingsAt);

    // The model ran up to the end of the power fade, then stood still; power-on resets it.
    auto processed = input;
    ReferenceModel reference (48000.0, 512, 16);
    for (int start = 0; start < offAt + fade; start += block)
        reference.run (processed, start, block, sixL6());
    // Without this the reference would carry on from the state it had when the power fade ended,
    // while the engine starts its model anew.
    reference.model.reset();
    for (int start = onAt; start < length; start += block)
        reference.run (processed, start, block, el34());

    const float step = 1.0f / static_cast<float> (fade);
    for (size_t c = 0; c < 2; ++c)
        for (int i = onAt; i < length; ++i)
        {
            const auto at = static_cast<size_t> (i);
            const float dry = input[c][at - 31];
            // The power gain rises from 1 * step on the first sample back, and stays at the full
            // length once it is reached.
            const int powerFade = std::min (i - onAt + 1, fade);
            const float powerGain = static_cast<float> (powerFade) * step;
            // The hold counts from power-on, not from the tube change: the ramp stays 0 until
            // 21120, whereas a hold counted from the change would have ended before that. Since
            // the dry side is gone after 960 samples, the output is silent from there to the end
            // of the hold.
            const int muteRamp = std::clamp (i - (onAt + hold) + 1, 0, fade);
            const float wet = i >= onAt + hold + fade ? processed[c][at]
                                                      : processed[c][at] * (static_cast<float> (muteRamp) * step);
            const float expected = i >= onAt + fade ? wet : powerGain * wet + (1.0f - powerGain) * dry;
            ASSERT_EQ (output[c][at], expected) << "channel " << c << ", sample " << i - onAt << " after power-on";
        }
}

TEST (AmpEngine, LongBlocksAreCutIntoChunksOfTheMaximumBlock)
{
    // One engine gets calls of 1000 samples, the other the same samples as 256, 256, 256 and 232,
    // which is how the first has to cut them itself. Equal bits show that neither state nor ramps
    // depend on where a call ends.
    const std::vector<Signal> input { noise (8000, 13), noise (8000, 14) };
    const auto settingsAt = [] (int start)
    {
        auto s = el34();
        s.tube = (start / 3000) % 4;   // includes mutes that run across calls
        s.volume = static_cast<float> ((start / 1000) % 10);
        return s;
    };

    gstk::AmpEngine whole, pieces;
    whole.prepare (48000.0, 256, 2);
    pieces.prepare (48000.0, 256, 2);
    const auto expected = render (whole, input, 1000, settingsAt);

    auto output = input;
    int position = 0;
    for (int call = 0; call < 8; ++call)
    {
        // The settings are taken once per 1000 samples and shared by the four pieces, so both
        // engines see each change at the same sample.
        const auto s = settingsAt (call * 1000);
        for (const int length : { 256, 256, 256, 232 })
        {
            float* channels[2] { output[0].data() + position, output[1].data() + position };
            ASSERT_TRUE (pieces.process (channels, 2, length, s));
            position += length;
        }
    }

    for (size_t c = 0; c < 2; ++c)
        for (size_t i = 0; i < 8000; ++i)
            ASSERT_TRUE (sameBits (output[c][i], expected[c][i])) << "channel " << c << ", sample " << i;
}

// A NaN or an infinity must act exactly as if that one sample had been zero. Comparing everything
// after it, in both channels, shows that nothing of it stays in the filters or reaches the other
// side. Sample 5000 lies in the middle of a block, so the block's other samples must still be
// processed.
TEST (AmpEngine, NonFiniteInputIsSilencedAndHugeInputStaysBounded)
{
    const int block = 512, length = 24 * block, badAt = 5000;
    const auto clean = stereoNoise (length, 15);

    for (const float bad : { NAN, INFINITY, -INFINITY })
        for (const int slot : { 0, 1, 2, 3 })
        {
            auto s = el34();
            s.oversamplingSlot = slot;
            auto withZero = clean, withBad = clean;
            withZero[0][badAt] = 0.0f;
            withBad[0][badAt] = bad;

            gstk::AmpEngine a, b;
            a.prepare (48000.0, block, 2);
            b.prepare (48000.0, block, 2);
            const auto expected = render (a, withZero, block, [&] (int) { return s; });
            const auto output = render (b, withBad, block, [&] (int) { return s; });
            for (size_t c = 0; c < 2; ++c)
                for (size_t i = 0; i < static_cast<size_t> (length); ++i)
                    ASSERT_TRUE (sameBits (output[c][i], expected[c][i])) << bad << ", slot " << slot << ", sample " << i;
        }

    auto huge = clean;
    // Forty finite samples of alternating sign pass a check for finite values, so the limit on the
    // output has to come from the engine's own processing.
    for (int i = badAt; i < badAt + 40; ++i)
        huge[0][static_cast<size_t> (i)] = (i % 2 ? 1.0f : -1.0f) * 1e30f;
    gstk::AmpEngine engine;
    engine.prepare (48000.0, block, 2);
    const auto output = render (engine, huge, block, [] (int) { return el34(); });
    for (const auto& channel : output)
        for (const float x : channel)
            ASSERT_TRUE (std::isfinite (x) && std::abs (x) <= 1e6f);

    // The dry path passes what it was given.
    gstk::AmpEngine off;
    // With the power off nothing is replaced: both values come out 31 samples later, as they went
    // in.
    off.prepare (48000.0, block, 2);
    auto dry = clean;
    dry[0][badAt] = NAN;
    dry[1][badAt] = INFINITY;
    gstk::EngineSettings powerOff;
    powerOff.powerOn = false;
    const auto delayed = render (off, dry, block, [&] (int) { return powerOff; });
    EXPECT_TRUE (std::isnan (delayed[0][badAt + 31]));
    EXPECT_EQ (delayed[1][badAt + 31], INFINITY);
}

// Level of one harmonic relative to the fundamental, from a Hann-windowed DFT over whole periods.
// The window keeps the slow settling of the coupling and blocking stages (a few Hz) out of the
// harmonics' bins.
double harmonicDbc (const Signal& s, size_t from, size_t length, double f0, double rate, int harmonic)
{
    // Magnitude of the windowed signal at one frequency. The window's gain is the same in both
    // bins and cancels in the ratio.
    const auto bin = [&] (double f)
    {
        std::complex<double> sum;
        for (size_t i = 0; i < length; ++i)
        {
            const double window = 0.5 - 0.5 * std::cos (6.283185307179586 * static_cast<double> (i) / static_cast<double> (length));
            sum += window * static_cast<double> (s[from + i])
                   * std::polar (1.0, -6.283185307179586 * f * static_cast<double> (i) / rate);
        }
        return std::abs (sum);
    };
    // The tiny term keeps the logarithm finite when the harmonic is exactly zero. The fundamental
    // has to be present, as it is the divisor.
    return 20.0 * std::log10 (bin (f0 * harmonic) / bin (f0) + 1e-300);
}

TEST (AmpEngine, EvenHarmonicsComeOnlyFromTheEvenTerm)
{
    const double rate = 48000.0, f0 = 1000.0;
    // The sine starts with a 100 ms ramp: an abrupt start biases the coupling integrator, and under
    // heavy saturation that bias (itself an even-order distortion) takes seconds to leave.
    const size_t length = 62400, from = 57600, window = 4800;   // 100 periods after 1.2 s
    Signal tone = sine (length, f0, rate, 0.5f);
    for (size_t i = 0; i < 4800; ++i)
        tone[i] *= static_cast<float> (i) / 4800.0f;
    const std::vector<Signal> input { tone, tone };

    double h2Even[16] {};
    // The row number encodes the configuration: the tube in steps of four, then class, then mode.
    // Row 13 is tube 3, push-pull, triode.
    for (int row = 0; row < 16; ++row)
    {
        gstk::EngineSettings s;
        s.tube = row / 4;
        s.singleEnded = (row / 2) % 2 != 0;
        s.triode = row % 2 != 0;
        s.volume = 7.5f;
        s.blocking = 0.5f;

        for (const float even : { 0.0f, 1.0f })
        {
            s.evenHarmonics = even;
            const auto output = renderFresh (rate, input, 512, [&] (int) { return s; });
            // Without the even term both H2 and H4 must stay below -120 dB in every row. With it,
            // H2 is kept for the comparison after the loop.
            if (even == 0.0f)
                for (const int h : { 2, 4 })
                    EXPECT_LT (harmonicDbc (output[0], from, window, f0, rate, h), -120.0) << "row " << row << ", H" << h;
            else
                h2Even[row] = harmonicDbc (output[0], from, window, f0, rate, 2);
        }
    }

    // Within a tube's four rows the first two are push-pull and the next two single-ended, so
    // adding 2 changes the class alone. Each of the eight pairs must differ by more than 10 dB.
    for (int row = 0; row < 16; row += 4)
        for (const int mode : { 0, 1 })
            EXPECT_GT (h2Even[row + 2 + mode], h2Even[row + mode] + 10.0)
                << "single-ended row " << row + 2 + mode << " against push-pull row " << row + mode;
}

TEST (AmpEngine, SilenceGivesExactZerosAndABurstDiesOutToExactZero)
{
    for (const int slot : { 0, 1, 2, 3 })
    {
        auto s = el34();
        s.oversamplingSlot = slot;
        s.supply = 0;   // the ripple runs even in silence

        gstk::AmpEngine engine;
        engine.prepare (48000.0, 512, 2);
        // Half a second of silence through a new engine. The same engine then takes the burst, so
        // that one starts from an idle state.
        const std::vector<Signal> silence { Signal (24000, 0.0f), Signal (24000, 0.0f) };
        for (const auto& channel : render (engine, silence, 512, [&] (int) { return s; }))
            for (const float x : channel)
                ASSERT_EQ (x, 0.0f) << "slot " << slot;

        // The burst lasts 100 ms and the tail four seconds. The last nonzero sample must lie
        // within three seconds of the burst's end, so a decay that only gets ever smaller without
        // reaching zero fails.
        const size_t burst = 4800, tail = 4 * 48000;
        std::vector<Signal> input { noise (burst + tail, 17, 0.9f), noise (burst + tail, 18, 0.9f) };
        for (auto& channel : input)
            std::fill (channel.begin() + static_cast<long> (burst), channel.end(), 0.0f);
        const auto output = render (engine, input, 512, [&] (int) { return s; });
        for (size_t c = 0; c < 2; ++c)
            EXPECT_EQ (output[c].back(), 0.0f) << "slot " << slot;
        // The last index at which either channel sounds, or 0 if neither does.
        size_t lastSound = 0;
        for (size_t i = 0; i < output[0].size(); ++i)
            if (output[0][i] != 0.0f || output[1][i] != 0.0f)
                lastSound = i;
        EXPECT_LT (lastSound, burst + 3 * 48000) << "slot " << slot;
    }
}

TEST (AmpEngine, RestartPlaysLikeAFreshPrepare)
{
    // Every model runs during the warm-up, loud and with another voicing, so that each carries
    // state and smoothed values that a fresh engine does not have.
    const std::vector<Signal> warmUp { noise (30000, 19, 0.9f), noise (30000, 20, 0.9f) };
    const std::vector<Signal> input { noise (20000, 21), noise (20000, 22) };
    const auto changing = [] (int start)
    {
        auto s = el34();
        // Tubes 3, 2, 1, 0, 3, 2 take 5000 samples each, while the slot changes every 7000 and the
        // power every 9000. The warm-up therefore ends with the power off and less than a hold's
        // length after a tube change, and restart has to clear that unfinished switch too.
        s.tube = 3 - (start / 5000) % 4;
        s.volume = 10.0f;
        s.iron = 0;
        s.supply = 0;
        s.oversamplingSlot = (start / 7000) % 4;
        s.powerOn = (start / 9000) % 2 == 0;
        return s;
    };

    for (const int slot : { 0, 1, 2, 3 })
    {
        // The volume step at 5000 makes the knob smoothing run as well, so a smoothed value left
        // over from the warm-up would show before or after it.
        const auto steady = [slot] (int start)
        {
            auto s = sixL6();
            s.oversamplingSlot = slot;
            s.volume = start < 5000 ? 6.0f : 3.0f;
            return s;
        };

        gstk::AmpEngine used, fresh;
        used.prepare (48000.0, 512, 2);
        render (used, warmUp, 500, changing);
        // Stands in for a second prepare. From here the used engine must match the fresh one bit
        // for bit, from the first sample on.
        used.restart();
        fresh.prepare (48000.0, 512, 2);

        const auto expected = render (fresh, input, 500, steady);
        const auto output = render (used, input, 500, steady);
        for (size_t c = 0; c < 2; ++c)
            for (size_t i = 0; i < input[0].size(); ++i)
                ASSERT_TRUE (sameBits (output[c][i], expected[c][i])) << "slot " << slot << ", channel " << c << ", sample " << i;
    }
}

} // namespace

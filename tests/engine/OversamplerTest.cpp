/*
 * Checks the oversampler's level, latency, exact output bits and handling of its history, using
 * seeded noise, impulses, constants and silence. The central check runs the same blocks through
 * the oversampler and through RingReference, a slow scalar model that copies its filter from the
 * prepared oversampler, and compares the floats bit by bit. Other tests compare two oversamplers
 * that differ in one respect, such as block size, a refused prepare or a cleared channel. Both
 * sides keep history between calls, so a comparison holds only if each has been given the same
 * samples in the same order since it was prepared.
 */
#include "engine/Oversampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace
{

using gstk::Oversampler;

// Taps per phase in most tests. The round trip then lasts 32 - 1 = 31 host samples, whatever the
// factor.
constexpr int standardTaps = 32;

uint32_t bitsOf (float value)
{
    // Copying the bytes is the defined way to read a float's representation. Comparing bits also
    // tells 0.0f from -0.0f, which == treats as equal.
    uint32_t bits;
    std::memcpy (&bits, &value, sizeof bits);
    return bits;
}

// Per-channel sample buffers with the pointer arrays the oversampler takes.
struct Buffers
{
    // The pointers are taken once all channel vectors exist. Resizing a channel afterwards could
    // move its storage and leave its pointer dangling.
    Buffers (int channels, int samples, float fill = 0.0f)
        : data (static_cast<size_t> (channels), std::vector<float> (static_cast<size_t> (samples), fill))
    {
        for (auto& channel : data)
            pointers.push_back (channel.data());
    }

    float* const* writers() { return pointers.data(); }
    const float* const* readers() const { return pointers.data(); }
    std::vector<float>& operator[] (int channel) { return data[static_cast<size_t> (channel)]; }

    // Move a Buffers rather than copy it: a moved vector keeps its storage, so the pointers stay
    // right, while the pointers of a copy would still lead to the source's samples.
    std::vector<std::vector<float>> data;
    std::vector<float*> pointers;
};

// One generator fills the channels one after the other, so they hold different samples and a
// mix-up between channels shows. The same seed gives the same buffers again within a build.
Buffers noise (int channels, int samples, uint32_t seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    Buffers buffers (channels, samples);
    for (auto& channel : buffers.data)
        for (auto& sample : channel)
            sample = uniform (random);
    return buffers;
}

// Exact comparison: the oversampler promises the same bits whatever the call pattern.
void expectSameBits (const std::vector<float>& actual, const std::vector<float>& expected, const char* what)
{
    // The size check comes first so that the loop stays inside both vectors. A failed ASSERT
    // leaves only this helper, not the calling test, so the caller goes on to its next comparison.
    ASSERT_EQ (actual.size(), expected.size()) << what;
    for (size_t i = 0; i < actual.size(); ++i)
        ASSERT_EQ (bitsOf (actual[i]), bitsOf (expected[i])) << what << " differs at " << i << ": " << actual[i] << " vs " << expected[i];
}

// The algorithm in its plainest form: per channel two rings stored twice, written downwards, read
// newest first; every inner product in four scalar lanes by tap index, combined as
// (l0 + l1) + (l2 + l3). The oversampler's own layout must give exactly these bits.
class RingReference
{
public:
    // Build it only after prepare has succeeded, as the sizes and the prototype are copied here
    // and don't follow a later prepare. Tap counts are rounded up to a multiple of four: 3 by 5
    // gives 8 taps per phase, and 16 in place of 15 in total. The extra coefficients are zero and
    // leave the sum's value alone.
    RingReference (const Oversampler& model)
        : factor (model.getFactor()),
          channels (model.getNumChannels()),
          paddedTaps ((model.getTapsPerPhase() + 3) & ~3),
          paddedTotal ((model.getTotalTaps() + 3) & ~3),
          prototype (model.getPrototype()),
          phases (static_cast<size_t> (factor * paddedTaps), 0.0f),
          upHistory (static_cast<size_t> (paddedTaps * channels * 2), 0.0f),
          downHistory (static_cast<size_t> (paddedTotal * channels * 2), 0.0f),
          upPos (static_cast<size_t> (channels), 0),
          downPos (static_cast<size_t> (channels), 0)
    {
        // Splits the prototype into one branch per output phase: branch p takes every factor-th
        // tap from p on. With 3 by 5, branch 1 holds taps 1, 4, 7, 10 and 13, followed by three
        // zeros of padding.
        for (int p = 0; p < factor; ++p)
            for (int j = 0; j < model.getTapsPerPhase(); ++j)
                phases[static_cast<size_t> (p * paddedTaps + j)] = prototype[static_cast<size_t> (p + j * factor)];
    }

    // Pushes one host sample into the channel's ring, then runs each branch over the same window
    // to get the factor outputs that belong to it. This equals filtering a signal with factor - 1
    // zeros after each sample, without multiplying by the zeros.
    void upsample (const float* const* input, int n, float* const* output)
    {
        for (int c = 0; c < channels; ++c)
        {
            float* ring = upHistory.data() + c * paddedTaps * 2;
            int j = upPos[static_cast<size_t> (c)];
            for (int k = 0; k < n; ++k)
            {
                // Moving down before writing keeps the newest sample at ring[j]. With 8 padded
                // taps, j = 0 wraps to 7, the sample goes to slots 7 and 15, and the window 7 to
                // 14 is read in one piece without a wrap.
                j = j == 0 ? paddedTaps - 1 : j - 1;
                ring[j] = ring[j + paddedTaps] = input[c][k];
                // The whole prototype sums to one, so a single branch sums to about 1 / factor.
                // Multiplying by the factor brings the level back.
                for (int p = 0; p < factor; ++p)
                    output[c][k * factor + p] = laneDot (ring + j, phases.data() + p * paddedTaps, paddedTaps) * static_cast<float> (factor);
            }
            // Kept for the next call, so that a stream cut into blocks continues where the last
            // block ended.
            upPos[static_cast<size_t> (c)] = j;
        }
    }

    // Works like upsample, but with the full prototype and a ring at the high rate. Ring and
    // position are separate from those of the way up, so the two directions can be called in any
    // order.
    void downsample (const float* const* input, int n, float* const* output)
    {
        for (int c = 0; c < channels; ++c)
        {
            float* ring = downHistory.data() + c * paddedTotal * 2;
            int j = downPos[static_cast<size_t> (c)];
            for (int k = 0; k < n; ++k)
            {
                // All factor samples go in before the one product is taken, because the outputs in
                // between would be thrown away. With factor 4, output 0 is computed once inputs 0
                // to 3 are in the ring.
                for (int p = 0; p < factor; ++p)
                {
                    j = j == 0 ? paddedTotal - 1 : j - 1;
                    ring[j] = ring[j + paddedTotal] = input[c][k * factor + p];
                }
                output[c][k] = laneDot (ring + j, prototype.data(), paddedTotal);
            }
            downPos[static_cast<size_t> (c)] = j;
        }
    }

private:
    // Float addition is not associative, so the grouping is part of the result: tap 5 adds to lane
    // 1, and the lanes are joined in one fixed order. A plain running sum could differ in the last
    // bits and fail the exact comparison.
    static float laneDot (const float* samples, const float* coefficients, int length)
    {
        float lane[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
        for (int m = 0; m < length; ++m)
            lane[m % 4] += samples[m] * coefficients[m];
        return (lane[0] + lane[1]) + (lane[2] + lane[3]);
    }

    // Members are initialised in the order declared here, not in that of the constructor's list.
    // The integers must stay ahead of the vectors, whose sizes are computed from them.
    int factor, channels, paddedTaps, paddedTotal;
    std::vector<float> prototype, phases, upHistory, downHistory;
    std::vector<int> upPos, downPos;
};

// Sends one channel up and straight back down.
std::vector<float> roundTrip (Oversampler& oversampler, std::vector<float> input)
{
    // The input length counts host samples, and the buffer in between is factor times as long. The
    // oversampler's history is not cleared here, so a test of the bare response must pass a
    // freshly prepared one.
    const int n = static_cast<int> (input.size());
    std::vector<float> high (input.size() * static_cast<size_t> (oversampler.getFactor()));
    std::vector<float> output (input.size());
    const float* in[] { input.data() };
    float* up[] { high.data() };
    const float* upIn[] { high.data() };
    float* out[] { output.data() };
    oversampler.upsample (in, 1, n, up);
    oversampler.downsample (upIn, 1, n, out);
    return output;
}

// The tolerance is relative: at 9.0 it allows about 1.1e-11, at 0.0 only 1e-14. The negative
// argument checks that the function is even.
TEST (Oversampler, BesselSeriesMatchesKnownValues)
{
    struct Case { double x; double i0; };
    const Case cases[] { { 0.0, 1.0 }, { 1.0, 1.2660658777520082 }, { 9.0, 1093.5883545113747 }, { -3.0, 4.880792585865024 } };

    for (const auto& c : cases)
        EXPECT_NEAR (gstk::besselI0 (c.x), c.i0, c.i0 * 1e-14) << "x " << c.x;
}

// Two symmetric filters of N taps delay by N - 1 high-rate samples together. For 16 by 32 that
// puts the peak at 511, and host output 31 is taken at 31 * 16 + 15 = 511, so it falls exactly on
// a host sample.
TEST (Oversampler, ImpulseComesBackAsOnePeakExactlyThirtyOneSamplesLater)
{
    struct Case { int factor; float peak; };
    const Case cases[] { { 4, 0.8668f }, { 8, 0.8670f }, { 16, 0.8670f }, { 32, 0.8671f } };

    for (const auto& c : cases)
    {
        Oversampler oversampler;
        ASSERT_TRUE (oversampler.prepare (c.factor, 1, standardTaps));
        EXPECT_EQ (oversampler.latency(), 31);

        // 128 samples hold the complete response, since two filters of 32 host samples each are
        // done within 64.
        std::vector<float> impulse (128, 0.0f);
        impulse[0] = 1.0f;
        const auto output = roundTrip (oversampler, impulse);

        size_t loudest = 0;
        for (size_t i = 1; i < output.size(); ++i)
            if (std::abs (output[i]) > std::abs (output[loudest]))
                loudest = i;
        EXPECT_EQ (loudest, 31u) << "factor " << c.factor;
        EXPECT_NEAR (output[31], c.peak, 0.0005f) << "factor " << c.factor;
    }
}

// Catches a wrong gain, which the position of an impulse would not show: without the
// multiplication by the factor, factor 4 would settle at 0.25 in place of 1.
TEST (Oversampler, ConstantComesBackAtUnitLevel)
{
    for (int factor : { 4, 8, 16, 32 })
    {
        Oversampler oversampler;
        ASSERT_TRUE (oversampler.prepare (factor, 1, standardTaps));
        const auto output = roundTrip (oversampler, std::vector<float> (256, 1.0f));

        // Both filters are full after 2 * 32 host samples.
        for (size_t i = 2 * standardTaps; i < output.size(); ++i)
            ASSERT_NEAR (output[i], 1.0f, 1e-5f) << "factor " << factor << " sample " << i;
    }
}

// The symmetry is what delays all frequencies equally and makes the latency a whole number of
// samples. The unit sum gives the way down its level and the way up its level after the gain.
TEST (Oversampler, PrototypeIsSymmetricToTheBitAndSumsToOne)
{
    struct Case { int factor; int taps; };
    // Only 3 by 5 reaches the padding check below, with 15 taps stored as 16. The other totals are
    // multiples of four already.
    const Case cases[] { { 16, 32 }, { 4, 32 }, { 32, 32 }, { 3, 5 }, { 2, 4 }, { 64, 1024 } };

    for (const auto& c : cases)
    {
        Oversampler oversampler;
        ASSERT_TRUE (oversampler.prepare (c.factor, 2, c.taps));
        const int n = c.factor * c.taps;
        const auto& h = oversampler.getPrototype();
        ASSERT_EQ (oversampler.getTotalTaps(), n);
        ASSERT_EQ (h.size(), static_cast<size_t> ((n + 3) & ~3));

        // Summed in double, so that adding up to 65536 taps brings in no rounding error near the
        // tolerance.
        double sum = 0.0;
        for (int i = 0; i < n; ++i)
        {
            ASSERT_EQ (bitsOf (h[static_cast<size_t> (i)]), bitsOf (h[static_cast<size_t> (n - 1 - i)])) << c.factor << "x" << c.taps << " tap " << i;
            sum += h[static_cast<size_t> (i)];
        }
        for (size_t i = static_cast<size_t> (n); i < h.size(); ++i)
            EXPECT_EQ (h[i], 0.0f) << "padding";
        EXPECT_NEAR (sum, 1.0, 1e-6) << c.factor << "x" << c.taps;
    }
}

TEST (Oversampler, MatchesTheRingAlgorithmBitForBit)
{
    // Odd factors and taps exercise the padded widths and the remainder paths; the long run with
    // uneven blocks crosses the points where the histories move back many times.
    struct Case { int factor; int taps; };
    const Case cases[] { { 16, 32 }, { 4, 32 }, { 8, 32 }, { 32, 32 }, { 2, 4 }, { 3, 5 }, { 5, 7 }, { 12, 9 }, { 64, 6 } };
    // Nothing is reset between blocks, so the 13 lengths form one stream of 2299 host samples. A
    // slip in the history therefore shows in later blocks too.
    const int blocks[] { 1, 7, 300, 64, 2, 513, 31, 100, 3, 257, 16, 1000, 5 };
    constexpr int channels = 2;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.factor) + "x" + std::to_string (c.taps));
        Oversampler oversampler;
        ASSERT_TRUE (oversampler.prepare (c.factor, channels, c.taps));
        // Stays in step with the oversampler only because both start with empty histories here and
        // receive the same blocks below.
        RingReference reference (oversampler);

        uint32_t seed = 1;
        for (int n : blocks)
        {
            // A new seed for each block and direction keeps samples from repeating, so a window
            // read from the wrong place can't match by chance.
            const auto hostInput = noise (channels, n, seed++);
            Buffers up (channels, n * c.factor), expectedUp (channels, n * c.factor);
            oversampler.upsample (hostInput.readers(), channels, n, up.writers());
            reference.upsample (hostInput.readers(), n, expectedUp.writers());

            // The way down gets its own full-scale noise, not the smooth upsampled signal.
            const auto highInput = noise (channels, n * c.factor, seed++);
            Buffers down (channels, n), expectedDown (channels, n);
            oversampler.downsample (highInput.readers(), channels, n, down.writers());
            reference.downsample (highInput.readers(), n, expectedDown.writers());

            for (int ch = 0; ch < channels; ++ch)
            {
                expectSameBits (up[ch], expectedUp[ch], "upsampled");
                expectSameBits (down[ch], expectedDown[ch], "downsampled");
            }
        }
    }
}

// The whole run goes up by 64 and then down, while the halves alternate up and down. Equal bits
// therefore also show that neither direction disturbs the other's history.
TEST (Oversampler, OneCallOfSixtyFourEqualsTwoOfThirtyTwo)
{
    for (int factor : { 4, 8, 16, 32, 3 })
    {
        SCOPED_TRACE (factor);
        Oversampler whole, halves;
        ASSERT_TRUE (whole.prepare (factor, 2, standardTaps));
        ASSERT_TRUE (halves.prepare (factor, 2, standardTaps));

        const auto input = noise (2, 64, 7);
        Buffers wholeUp (2, 64 * factor), halvesUp (2, 64 * factor), wholeOut (2, 64), halvesOut (2, 64);
        whole.upsample (input.readers(), 2, 64, wholeUp.writers());
        whole.downsample (wholeUp.readers(), 2, 64, wholeOut.writers());

        for (int start : { 0, 32 })
        {
            // The high-rate pointers advance by start * factor: with factor 3 the second half
            // starts at host sample 32 and high-rate sample 96.
            const float* in[] { input.data[0].data() + start, input.data[1].data() + start };
            float* up[] { halvesUp[0].data() + start * factor, halvesUp[1].data() + start * factor };
            const float* upIn[] { up[0], up[1] };
            float* out[] { halvesOut[0].data() + start, halvesOut[1].data() + start };
            halves.upsample (in, 2, 32, up);
            halves.downsample (upIn, 2, 32, out);
        }

        for (int ch = 0; ch < 2; ++ch)
        {
            expectSameBits (halvesUp[ch], wholeUp[ch], "upsampled");
            expectSameBits (halvesOut[ch], wholeOut[ch], "round trip");
        }
    }
}

// A caller that computes the upsampler's outputs itself, from stageUpsample's windows, gets the
// bits of upsample, across blocks (including the moves back to the line's start) and for factors
// and tap counts that are not multiples of four; a block longer than the lines is refused.
TEST (Oversampler, StagedUpsamplingEqualsUpsample)
{
    struct Case { int factor; int taps; int blockLength; };
    const Case cases[] { { 16, standardTaps, 512 }, { 4, standardTaps, 300 }, { 3, 7, 64 }, { 32, standardTaps, 40 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.factor);
        Oversampler plain, staged;
        ASSERT_TRUE (plain.prepare (c.factor, 2, c.taps));
        // The last argument is the longest block that will be staged. The plain instance does
        // without it, as upsample takes the whole run in one call below.
        ASSERT_TRUE (staged.prepare (c.factor, 2, c.taps, c.blockLength));

        const float* tooLong[2] {};
        const auto longInput = noise (2, c.blockLength + 300, 3);
        // One sample above the larger of the block length and 256, which makes 513, 301, 257 and
        // 257. The refused call must also leave the history alone, or the comparison at the end
        // would fail.
        EXPECT_FALSE (staged.stageUpsample (longInput.readers(), 2, std::max (c.blockLength, 256) + 1, tooLong));

        const int blocks = 5;
        const auto input = noise (2, blocks * c.blockLength, 9);
        Buffers expected (2, blocks * c.blockLength * c.factor), actual (2, blocks * c.blockLength * c.factor);
        plain.upsample (input.readers(), 2, blocks * c.blockLength, expected.writers());

        const auto gain = gstk::lanes::broadcast (static_cast<float> (c.factor));
        for (int b = 0; b < blocks; ++b)
        {
            const int start = b * c.blockLength;
            const float* in[] { input.data[0].data() + start, input.data[1].data() + start };
            const float* windows[2] {};
            // The windows are fetched again for each block, because the history may have moved
            // back to the start of its line since the last one.
            ASSERT_TRUE (staged.stageUpsample (in, 2, c.blockLength, windows));
            for (int j = 0; j < c.blockLength; ++j)
                for (int p = 0; p < c.factor; ++p)
                {
                    float lanes[4];
                    // One call gives the same output phase for both channels. Moving both windows
                    // on by j selects the host sample, and p selects the branch; lanes 0 and 1
                    // hold the results, the other two are not used here.
                    gstk::lanes::store (lanes, Oversampler::upsampleOutputs (windows[0] + j, windows[1] + j, staged.upsampleBranch (p),
                                                                             staged.upsampleTaps(), gain));
                    actual[0][static_cast<size_t> ((start + j) * c.factor + p)] = lanes[0];
                    actual[1][static_cast<size_t> ((start + j) * c.factor + p)] = lanes[1];
                }
        }
        for (int ch = 0; ch < 2; ++ch)
            expectSameBits (actual[ch], expected[ch], "staged");
    }
}

// Loud noise fills both histories first, so a sample left behind by reset would come out as sound.
TEST (Oversampler, SilenceAfterResetIsExactlyZero)
{
    Oversampler oversampler;
    ASSERT_TRUE (oversampler.prepare (16, 2, standardTaps));
    const auto loud = noise (2, 200, 3);
    Buffers up (2, 200 * 16), out (2, 200);
    oversampler.upsample (loud.readers(), 2, 200, up.writers());
    oversampler.downsample (up.readers(), 2, 200, out.writers());

    oversampler.reset();
    // The way down gets its own silence rather than the upsampled buffer, so that its history is
    // tested independently of the way up.
    const Buffers silence (2, 200), highSilence (2, 200 * 16);
    oversampler.upsample (silence.readers(), 2, 200, up.writers());
    oversampler.downsample (highSilence.readers(), 2, 200, out.writers());

    for (int ch = 0; ch < 2; ++ch)
    {
        for (float sample : up[ch])
            ASSERT_EQ (sample, 0.0f) << "upsampled";
        for (float sample : out[ch])
            ASSERT_EQ (sample, 0.0f) << "downsampled";
    }
}

TEST (Oversampler, RefusedPrepareKeepsFilterAndHistory)
{
    struct Case { int factor; int taps; };
    // The cases sit just outside the accepted ranges. Other tests prepare with factors 2 and 64
    // and with 4 and 1024 taps, so 1, 65, 3 and 1025 are the first values refused.
    const Case refused[] { { 1, 32 }, { 65, 32 }, { 16, 3 }, { 16, 1025 }, { 0, 0 }, { -4, 32 } };

    Oversampler kept, untouched;
    ASSERT_TRUE (kept.prepare (16, 2, standardTaps));
    ASSERT_TRUE (untouched.prepare (16, 2, standardTaps));
    // A copy, not a reference: a filter changed by a refused prepare would otherwise be compared
    // with itself.
    const auto prototype = kept.getPrototype();

    const auto first = noise (2, 50, 11);
    Buffers up (2, 50 * 16), out (2, 50);
    for (auto* oversampler : { &kept, &untouched })
        oversampler->upsample (first.readers(), 2, 50, up.writers());

    // Asks for 4 channels where 2 are held, so that a prepare which stored the count before
    // refusing would be noticed.
    for (const auto& c : refused)
        EXPECT_FALSE (kept.prepare (c.factor, 4, c.taps)) << c.factor << "x" << c.taps;

    EXPECT_EQ (kept.getFactor(), 16);
    EXPECT_EQ (kept.getTapsPerPhase(), standardTaps);
    EXPECT_EQ (kept.getNumChannels(), 2);
    EXPECT_EQ (kept.latency(), 31);
    expectSameBits (kept.getPrototype(), prototype, "prototype");

    // The history survives too: both go on exactly alike.
    const auto second = noise (2, 50, 12);
    Buffers keptUp (2, 50 * 16), untouchedUp (2, 50 * 16);
    kept.upsample (second.readers(), 2, 50, keptUp.writers());
    untouched.upsample (second.readers(), 2, 50, untouchedUp.writers());
    for (int ch = 0; ch < 2; ++ch)
        expectSameBits (keptUp[ch], untouchedUp[ch], "after refused prepare");
}

// Unlike a bad factor or tap count, a channel count out of range doesn't make prepare fail. A
// caller must ask getNumChannels how many channels it got.
TEST (Oversampler, ChannelCountIsClampedToOneToSixteen)
{
    struct Case { int requested; int held; };
    const Case cases[] { { 0, 1 }, { -3, 1 }, { 1, 1 }, { 2, 2 }, { 16, 16 }, { 40, 16 } };

    for (const auto& c : cases)
    {
        Oversampler oversampler;
        ASSERT_TRUE (oversampler.prepare (8, c.requested, standardTaps));
        EXPECT_EQ (oversampler.getNumChannels(), c.held) << "requested " << c.requested;
    }
}

TEST (Oversampler, LatencyIsTapsLessOneAndZeroUnprepared)
{
    Oversampler oversampler;
    EXPECT_EQ (oversampler.latency(), 0);

    // Unprepared it holds no channel, so a stray call writes nothing.
    Buffers in (1, 4), out (1, 4, 5.0f);
    oversampler.downsample (in.readers(), 1, 1, out.writers());
    EXPECT_EQ (out[0][0], 5.0f);

    struct Case { int factor; int taps; int latency; };
    const Case cases[] { { 16, 32, 31 }, { 4, 32, 31 }, { 3, 5, 4 }, { 64, 1024, 1023 } };
    for (const auto& c : cases)
    {
        // The same instance is prepared again and again, so the latency must follow the latest
        // filter.
        ASSERT_TRUE (oversampler.prepare (c.factor, 2, c.taps));
        EXPECT_EQ (oversampler.latency(), c.latency) << c.factor << "x" << c.taps;
    }
}

TEST (Oversampler, ChannelsBeyondThePreparedOnesAreLeftUntouched)
{
    // Neither silence nor a value the noise can hold, so any write to an extra channel is seen.
    constexpr float untouched = 123.0f;
    constexpr int n = 40, factor = 8;
    Oversampler single, wide;
    ASSERT_TRUE (single.prepare (factor, 1, standardTaps));
    ASSERT_TRUE (wide.prepare (factor, 1, standardTaps));

    const auto input = noise (1, n, 5);
    Buffers singleUp (1, n * factor), singleOut (1, n);
    single.upsample (input.readers(), 1, n, singleUp.writers());
    single.downsample (singleUp.readers(), 1, n, singleOut.writers());

    // The extra channels have no input at all: reading them would crash.
    const float* in[] { input.data[0].data(), nullptr, nullptr };
    Buffers up (3, n * factor, untouched), out (3, n, untouched);
    wide.upsample (in, 3, n, up.writers());
    const float* upIn[] { up[0].data(), nullptr, nullptr };
    wide.downsample (upIn, 3, n, out.writers());

    expectSameBits (up[0], singleUp[0], "prepared channel, upsampled");
    expectSameBits (out[0], singleOut[0], "prepared channel, downsampled");
    for (int ch = 1; ch < 3; ++ch)
    {
        for (float sample : up[ch])
            ASSERT_EQ (sample, untouched) << "upsampled channel " << ch;
        for (float sample : out[ch])
            ASSERT_EQ (sample, untouched) << "downsampled channel " << ch;
    }
}

// Two oversamplers fed alike; clearing a channel in one must match a fresh one on that channel
// and change nothing on the other.
class ClearChannel : public ::testing::Test
{
protected:
    static constexpr int factor = 16, n = 60;

    void SetUp() override
    {
        for (auto* oversampler : { &cleared, &twin })
            ASSERT_TRUE (oversampler->prepare (factor, 2, standardTaps));
        // Gets no history, so it shows what a cleared channel should sound like.
        ASSERT_TRUE (fresh.prepare (factor, 2, standardTaps));
        const auto history = noise (2, n, 21);
        run (cleared, history);
        run (twin, history);
    }

    // Up, then down on the upsampled signal, as the model does.
    static std::pair<Buffers, Buffers> run (Oversampler& oversampler, const Buffers& input)
    {
        Buffers up (2, n * factor), out (2, n);
        oversampler.upsample (input.readers(), 2, n, up.writers());
        oversampler.downsample (up.readers(), 2, n, out.writers());
        // The moves matter: copied buffers would carry pointers to the two locals, which end here.
        return { std::move (up), std::move (out) };
    }

    Oversampler cleared, twin, fresh;
};

TEST_F (ClearChannel, SilencesOnlyThatChannel)
{
    cleared.clearChannel (1);

    const auto next = noise (2, n, 22);
    const auto [clearedUp, clearedOut] = run (cleared, next);
    const auto [twinUp, twinOut] = run (twin, next);
    const auto [freshUp, freshOut] = run (fresh, next);

    // Reads data directly because the bindings are const and operator[] is not.
    expectSameBits (clearedUp.data[0], twinUp.data[0], "kept channel, upsampled");
    expectSameBits (clearedOut.data[0], twinOut.data[0], "kept channel, round trip");
    expectSameBits (clearedUp.data[1], freshUp.data[1], "cleared channel, upsampled");
    // Matches only if clearChannel emptied the histories of both directions, as this signal passed
    // through both.
    expectSameBits (clearedOut.data[1], freshOut.data[1], "cleared channel, round trip");
}

TEST_F (ClearChannel, IndexOutsideThePreparedChannelsIsIgnored)
{
    // 2 is the first index past the two prepared channels, and 16 the first past the largest count
    // prepare grants.
    for (int channel : { -1, 2, 16 })
        cleared.clearChannel (channel);

    const auto next = noise (2, n, 23);
    const auto clearedOut = run (cleared, next).second;
    const auto twinOut = run (twin, next).second;
    for (int ch = 0; ch < 2; ++ch)
        expectSameBits (clearedOut.data[static_cast<size_t> (ch)], twinOut.data[static_cast<size_t> (ch)], "round trip");
}

} // namespace

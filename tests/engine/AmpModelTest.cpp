#include "engine/AmpModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace
{

using Signal = std::vector<float>;

Signal noise (size_t length, unsigned seed)
{
    std::mt19937 generator (seed);
    std::uniform_real_distribution<float> uniform (-0.7f, 0.7f);
    Signal s (length);
    for (auto& x : s)
        x = uniform (generator);
    return s;
}

bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof (float)) == 0; }

void applySettings (gstk::AmpModel& model, const gstk::EngineSettings& s)
{
    model.applyVoicing (gstk::makeGainStaging (s), gstk::makeModelVoicing (s));
}

TEST (AmpModel, RefusesWhatItCannotProcess)
{
    gstk::AmpModel unprepared, model;
    model.prepare (48000.0, 64, 4, 32);
    Signal a (64, 0.5f), b (64, 0.5f), c (64, 0.5f);
    float* channels[3] { a.data(), b.data(), c.data() };

    struct Case { const char* what; gstk::AmpModel* model; int channels; int samples; bool accepted; };
    const Case cases[] {
        { "unprepared", &unprepared, 2, 64, false },
        { "three channels", &model, 3, 64, false },
        { "negative count", &model, 2, -1, false },
        { "negative channels", &model, -1, 64, false },
        { "zero samples", &model, 2, 0, true },
    };
    for (const auto& k : cases)
    {
        EXPECT_EQ (k.model->process (channels, k.channels, k.samples), k.accepted) << k.what;
        for (const auto* s : { &a, &b, &c })
            for (const float x : *s)
                ASSERT_EQ (x, 0.5f) << k.what;
    }
}

// Smoothing of the filter slots, designs and supply updates fall on a grid of 16 host samples that
// runs on across calls, so how a host cuts its blocks does not change the sound. The block-rate
// values (drive and output level) stay put here, since they move once per call by design.
TEST (AmpModel, SubBlockGridDoesNotDependOnHowCallsAreCut)
{
    for (const int factor : { 4, 16 })
    {
        gstk::AmpModel split, whole;
        split.prepare (48000.0, 64, factor, 32);
        whole.prepare (48000.0, 64, factor, 32);

        gstk::EngineSettings before;
        before.volume = 7.0f;
        gstk::EngineSettings after = before;
        after.contour = 9.0f;
        after.depth = 1.0f;
        after.tight = 8.0f;
        after.supply = 0;
        after.evenHarmonics = 1.0f;
        after.blocking = 1.0f;

        const size_t length = 21 + 8 * 32;
        const std::vector<Signal> input { noise (length, 1), noise (length, 2) };
        auto a = input, b = input;

        // Seven samples at a time for a while, so that the change arrives in the middle of a sub-block.
        for (size_t start = 0; start < 21; start += 7)
        {
            float* ca[2] { a[0].data() + start, a[1].data() + start };
            float* cb[2] { b[0].data() + start, b[1].data() + start };
            applySettings (split, before);
            applySettings (whole, before);
            ASSERT_TRUE (split.process (ca, 2, 7));
            ASSERT_TRUE (whole.process (cb, 2, 7));
        }

        for (size_t start = 21; start < length; start += 32)
        {
            float* ca[2] { a[0].data() + start, a[1].data() + start };
            float* cb[2] { b[0].data() + start, b[1].data() + start };
            applySettings (whole, after);
            ASSERT_TRUE (whole.process (cb, 2, 32));

            applySettings (split, after);
            ASSERT_TRUE (split.process (ca, 2, 10));
            float* rest[2] { ca[0] + 10, ca[1] + 10 };
            applySettings (split, after);
            ASSERT_TRUE (split.process (rest, 2, 22));
        }

        for (size_t c = 0; c < 2; ++c)
            for (size_t i = 0; i < length; ++i)
                ASSERT_TRUE (sameBits (a[c][i], b[c][i])) << factor << "x, channel " << c << ", sample " << i;
    }
}

// A channel that drops out is silenced everywhere (oversampler histories, offset blocker, iron,
// coupling, the bell and every biquad), so when it returns it sounds like a fresh model's channel.
// Sag and blocking are off here: their envelopes follow both channels together.
TEST (AmpModel, ChannelThatDropsOutComesBackFromSilence)
{
    gstk::EngineSettings s;
    s.tube = 2;
    s.evenHarmonics = 1.0f;
    s.iron = 1;
    auto staging = gstk::makeGainStaging (s);
    auto voicing = gstk::makeModelVoicing (s);
    voicing.sagDepthReference = 0.0f;
    voicing.rippleDepth = 0.0f;
    voicing.blockingAmount = 0.0f;

    const int factor = 8, block = 480, warm = 4800, away = 480, back = 4800;
    gstk::AmpModel dropping, keeping, fresh;
    for (auto* m : { &dropping, &keeping, &fresh })
    {
        m->prepare (48000.0, 512, factor, 32);
        m->applyVoicing (staging, voicing);
    }

    const auto run = [&] (gstk::AmpModel& m, Signal& left, Signal& right, int channels)
    {
        for (size_t start = 0; start < left.size(); start += block)
        {
            float* io[2] { left.data() + start, right.data() + start };
            ASSERT_TRUE (m.process (io, channels, block));
        }
    };

    Signal left = noise (warm, 3), right = noise (warm, 4);
    auto keptLeft = left, keptRight = right;
    run (dropping, left, right, 2);
    run (keeping, keptLeft, keptRight, 2);

    Signal awayLeft = noise (away, 5), awayRight = noise (away, 6);
    auto keptAwayLeft = awayLeft;
    run (dropping, awayLeft, awayRight, 1);
    run (keeping, keptAwayLeft, awayRight, 2);

    const Signal returning = noise (back, 7);
    Signal droppedLeft = noise (back, 8), droppedRight = returning;
    Signal keptBackLeft = noise (back, 8), keptBackRight = returning;
    Signal freshLeft (back, 0.0f), freshRight = returning;
    run (dropping, droppedLeft, droppedRight, 2);
    run (keeping, keptBackLeft, keptBackRight, 2);
    run (fresh, freshLeft, freshRight, 2);

    for (size_t i = 0; i < back; ++i)
        ASSERT_TRUE (sameBits (droppedRight[i], freshRight[i])) << "sample " << i;

    bool keptDiffers = false;   // without the drop-out the old history is still heard
    for (size_t i = 0; i < back; ++i)
        keptDiffers = keptDiffers || ! sameBits (keptBackRight[i], freshRight[i]);
    EXPECT_TRUE (keptDiffers);
}

// With every gain, amount and supply value at 0 nothing but the oversampled shaper and the 10 Hz
// offset blocker touches the audio: no filter section, ramp or supply term may leave a trace.
TEST (AmpModel, NeutralVoicingIsTheOversampledShaperAndOffsetBlockerAlone)
{
    const double rate = 48000.0;
    const int factor = 8, block = 256, blocks = 12;
    gstk::AmpModel model;
    model.prepare (rate, block, factor, 32);
    model.applyVoicing (gstk::GainStaging {}, gstk::ModelVoicing {});

    gstk::Oversampler oversampler;
    oversampler.prepare (factor, 2, 32);
    const gstk::PowerStageShaper shaper;
    const double blocker = std::exp (-6.283185307179586 * 10.0 / (factor * rate));
    double blockerInput[2] {}, blockerState[2] {};

    std::vector<Signal> up (2, Signal (static_cast<size_t> (factor * block)));
    for (int b = 0; b < blocks; ++b)
    {
        Signal left = noise (block, static_cast<unsigned> (10 + b)), right = noise (block, static_cast<unsigned> (40 + b));
        Signal expectedLeft = left, expectedRight = right;

        float* io[2] { left.data(), right.data() };
        ASSERT_TRUE (model.process (io, 2, block));

        float* in[2] { expectedLeft.data(), expectedRight.data() };
        float* over[2] { up[0].data(), up[1].data() };
        oversampler.upsample (in, 2, block, over);
        for (int c = 0; c < 2; ++c)
            for (auto& x : up[static_cast<size_t> (c)])
            {
                const float shaped = shaper.shape (x);
                const double d = static_cast<double> (shaped) - blockerInput[c] + blocker * blockerState[c];
                blockerState[c] = d;
                blockerInput[c] = shaped;
                x = static_cast<float> (d);
            }
        oversampler.downsample (over, 2, block, in);

        for (size_t i = 0; i < static_cast<size_t> (block); ++i)
        {
            ASSERT_TRUE (sameBits (left[i], expectedLeft[i])) << "block " << b << ", sample " << i;
            ASSERT_TRUE (sameBits (right[i], expectedRight[i])) << "block " << b << ", sample " << i;
        }
    }
}

} // namespace

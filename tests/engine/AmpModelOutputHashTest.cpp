// A guard for changes that must not move a single output bit (speed work on the power stage, the
// oversampler or the sections): long runs through every tube, class, mode, supply and iron size
// with even harmonics and blocking on and off, loud and quiet passages, at every factor, stereo and
// mono, hashed and compared with hashes recorded from the reference code on x86-64 with glibc.
// A different maths library can move the bits of exp, tanh or pow; re-record there, and only after
// checking the change is the library's.

#include "engine/AmpEngine.h"
#include "engine/AmpModel.h"
#include "engine/Voicing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

namespace
{

struct Hash
{
    std::uint64_t value = 1469598103934665603ull;

    void add (float x)
    {
        std::uint32_t bits = 0;
        std::memcpy (&bits, &x, sizeof bits);
        for (int b = 0; b < 4; ++b)
        {
            value ^= (bits >> (8 * b)) & 0xffu;
            value *= 1099511628211ull;
        }
    }
};

// Segment i of the run: a setting that moves every discrete and continuous control across the run.
gstk::EngineSettings segmentSettings (int i)
{
    static constexpr float evens[] { 0.0f, 0.4f, 1.0f };
    static constexpr float blockings[] { 0.0f, 0.7f, 1.0f, 0.3f };
    gstk::EngineSettings s;
    s.tube = i % 4;
    s.singleEnded = (i / 4) % 2 == 1;
    s.triode = (i / 8) % 2 == 1;
    s.supply = (i + 1) % 4;
    s.iron = (i / 2 + 3) % 4;
    s.evenHarmonics = evens[i % 3];
    s.blocking = blockings[(i + 2) % 4];
    s.volume = static_cast<float> (1 + (i * 3) % 10);
    s.contour = static_cast<float> ((i * 7) % 11);
    s.depth = static_cast<float> ((i * 5) % 11);
    s.tight = static_cast<float> ((i * 4) % 11);
    return s;
}

// Noise whose level swings from silence to far past full scale, with a low sine under it so the
// blocking envelope and the coupling integrator see slow, asymmetric swings too.
std::vector<float> input (size_t length, unsigned seed)
{
    std::mt19937 generator (seed);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    std::vector<float> s (length);
    for (size_t m = 0; m < length; ++m)
    {
        const double t = static_cast<double> (m) / 48000.0;
        const double level = 4.0 * std::pow (std::sin (3.0 * t), 4.0);
        const double sine = 0.6 * std::sin (2.0 * 3.141592653589793 * 82.0 * t);
        const bool quiet = (m / 6000) % 7 == 6;
        s[m] = quiet ? 0.0f : static_cast<float> (level * (static_cast<double> (uniform (generator)) * 0.5 + sine));
    }
    return s;
}

constexpr int segmentCount = 32;
constexpr int segmentLength = 3000;
constexpr int blockSizes[] { 37, 256, 1, 130, 300, 16, 61 };

std::uint64_t modelHash (int factor, int numChannels)
{
    gstk::AmpModel model;
    model.prepare (48000.0, 300, factor, gstk::AmpEngine::tapsPerPhase);

    const size_t length = static_cast<size_t> (segmentCount * segmentLength);
    std::vector<float> signal[2] { input (length, 11), input (length, 12) };
    Hash hash;
    size_t position = 0;
    int nextBlock = 0;
    for (int i = 0; i < segmentCount; ++i)
    {
        const auto s = segmentSettings (i);
        auto voicing = gstk::makeModelVoicing (s);
        // No tube lacks the coupling stage; these segments reach the stage without it, and with
        // nothing but the shaper.
        if (i % 5 == 4)
            voicing.couplingFrequency = 0.0f;
        if (i % 10 == 9)
            voicing.blockingAmount = voicing.evenHarmonics = voicing.crossoverDepth = 0.0f;
        model.applyVoicing (gstk::makeGainStaging (s), voicing);
        const size_t end = position + static_cast<size_t> (segmentLength);
        while (position < end)
        {
            const int n = static_cast<int> (std::min (end - position, static_cast<size_t> (blockSizes[nextBlock])));
            nextBlock = (nextBlock + 1) % static_cast<int> (std::size (blockSizes));
            float* channels[2] { signal[0].data() + position, signal[1].data() + position };
            EXPECT_TRUE (model.process (channels, numChannels, n));
            for (int m = 0; m < n; ++m)
                for (int c = 0; c < numChannels; ++c)
                    hash.add (channels[c][m]);
            position += static_cast<size_t> (n);
        }
    }
    return hash.value;
}

// The engine at 512-sample blocks, each slot, with settings that never change the configuration.
std::uint64_t engineHash (int slot)
{
    gstk::AmpEngine engine;
    engine.prepare (48000.0, 512, 2);
    const size_t length = 40 * 512;
    std::vector<float> signal[2] { input (length, 21), input (length, 22) };
    Hash hash;
    for (size_t position = 0; position < length; position += 512)
    {
        const int i = static_cast<int> (position / 512);
        gstk::EngineSettings s;
        s.oversamplingSlot = slot;
        s.supply = i % 4;
        s.evenHarmonics = static_cast<float> (i % 5) * 0.25f;
        s.blocking = static_cast<float> ((i + 2) % 5) * 0.25f;
        s.volume = static_cast<float> (2 + i % 8);
        float* channels[2] { signal[0].data() + position, signal[1].data() + position };
        EXPECT_TRUE (engine.process (channels, 2, 512, s));
        for (int m = 0; m < 512; ++m)
            for (int c = 0; c < 2; ++c)
                hash.add (channels[c][m]);
    }
    return hash.value;
}

TEST (AmpModelOutputHash, ModelOutputKeepsItsBits)
{
    struct Case { int factor; int channels; std::uint64_t expected; };
    const Case cases[] {
        { 4, 2, 0xa1675418aad3fd8eull },  { 8, 2, 0x4e2d9e3c7764dfdfull },
        { 16, 2, 0x903855b264448b9dull }, { 32, 2, 0xaa90cc9cb2b06a1aull },
        { 4, 1, 0x4d06fd3a501964b3ull },  { 8, 1, 0x5ad335b866732f06ull },
        { 16, 1, 0x2f43d7c77d8246a0ull }, { 32, 1, 0x4d4e2dae09e68f14ull },
    };
    for (const auto& k : cases)
    {
        const auto actual = modelHash (k.factor, k.channels);
        EXPECT_EQ (actual, k.expected) << "factor " << k.factor << ", " << k.channels << " channels: 0x" << std::hex << actual;
    }
}

TEST (AmpModelOutputHash, EngineOutputKeepsItsBits)
{
    struct Case { int slot; std::uint64_t expected; };
    const Case cases[] {
        { 0, 0x2f384dceab6d6adcull }, { 1, 0x55320e81e4d6aff2ull },
        { 2, 0xc01dc5c60b255608ull }, { 3, 0x7e036219d6f32b16ull },
    };
    for (const auto& k : cases)
    {
        const auto actual = engineHash (k.slot);
        EXPECT_EQ (actual, k.expected) << "slot " << k.slot << ": 0x" << std::hex << actual;
    }
}

} // namespace

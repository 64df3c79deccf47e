#pragma once

// Feeds analysers the way the processor does: samples pushed into a real FIFO, then published.

#include "editor/SpectrumAnalyser.h"
#include "plugin/AnalysisFifo.h"

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace gstk::test
{

constexpr int snapshotLength = AnalysisFifo::capacity;

inline std::vector<float> sineSamples (double frequency, double sampleRate, double amplitude,
                                       int count = snapshotLength)
{
    std::vector<float> samples (static_cast<std::size_t> (count));
    for (int n = 0; n < count; ++n)
        samples[static_cast<std::size_t> (n)]
            = static_cast<float> (amplitude * std::sin (6.283185307179586 * frequency * n / sampleRate));
    return samples;
}

// A full-scale cosine exactly on bin k of the 16384-point transform.
inline std::vector<float> binCosine (int k)
{
    std::vector<float> samples (snapshotLength);
    for (int n = 0; n < snapshotLength; ++n)
        samples[static_cast<std::size_t> (n)]
            = static_cast<float> (std::cos (6.283185307179586 * k * n / snapshotLength));
    return samples;
}

inline std::vector<float> noiseSamples (unsigned seed, int count = snapshotLength)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> uniform (-0.5f, 0.5f);
    std::vector<float> samples (static_cast<std::size_t> (count));
    for (auto& s : samples)
        s = uniform (random);
    return samples;
}

// -24 dBFS as a sine's peak amplitude.
inline double dbfs (double db) { return std::pow (10.0, db / 20.0); }

struct SpectrumFeed
{
    std::unique_ptr<AnalysisFifo> fifo = AnalysisFifo::create();

    // Pushes the samples and publishes: with at least 16384 pushed since the last snapshot was
    // taken, the FIFO is ready with the newest 16384 samples afterwards.
    void push (const std::vector<float>& samples)
    {
        for (const float s : samples)
            fifo->push (s);
        fifo->publish (1);
    }

    void feed (SpectrumAnalyser& analyser, const std::vector<float>& samples)
    {
        push (samples);
        analyser.takeSnapshot (*fifo);
    }
};

inline double levelDb (double power) { return power > 1e-20 ? 10.0 * std::log10 (power) : -200.0; }

} // namespace gstk::test

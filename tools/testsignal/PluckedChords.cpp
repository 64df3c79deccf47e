#include "tools/testsignal/PluckedChords.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace gstk::testsignal
{
namespace
{
// Standard tuning, low E to high E, in Hz; a fret above the open string multiplies by 2^(1/12).
constexpr std::array<double, 6> openStrings { 82.41, 110.00, 146.83, 196.00, 246.94, 329.63 };

struct Chord
{
    std::array<int, 6> frets; // -1: string not played
    double startSeconds;
    bool downStroke;
};

// E major, A major, D major, then E major again, rung out.
constexpr std::array<Chord, 6> phrase { {
    { { 0, 2, 2, 1, 0, 0 }, 0.00, true },
    { { 0, 2, 2, 1, 0, 0 }, 0.75, false },
    { { -1, 0, 2, 2, 2, 0 }, 1.50, true },
    { { -1, 0, 2, 2, 2, 0 }, 2.25, false },
    { { -1, -1, 0, 2, 3, 2 }, 3.00, true },
    { { 0, 2, 2, 1, 0, 0 }, 3.75, true },
} };

constexpr double lengthSeconds = 6.0;
constexpr double strumSpacingSeconds = 0.012;
constexpr float peakLevel = 0.5f;

// A small fixed generator, so the signal does not depend on the standard library's engines.
struct NoiseSource
{
    std::uint32_t state;

    float next() noexcept
    {
        state = state * 1664525u + 1013904223u;
        return static_cast<float> (state >> 8) / 8388608.0f - 1.0f;
    }
};

// One plucked string added into out from sample start on: a noise burst in a delay line of one
// period whose averaging loop filter lets the high partials die first.
void addPluckedString (std::vector<float>& out, double sampleRate, double frequency, size_t start,
                       float level, NoiseSource& noise)
{
    const auto period = std::max<size_t> (2, static_cast<size_t> (std::lround (sampleRate / frequency)));
    std::vector<float> line (period);

    // Pluck with slightly low-passed noise, so the attack is not harsh.
    float previous = 0.0f;
    for (auto& sample : line)
    {
        const float value = noise.next();
        sample = 0.5f * (value + previous) * level;
        previous = value;
    }

    constexpr float loopGain = 0.996f;
    size_t position = 0;
    for (size_t i = start; i < out.size(); ++i)
    {
        const size_t nextPosition = position + 1 == period ? 0 : position + 1;
        const float value = line[position];
        out[i] += value;
        line[position] = loopGain * 0.5f * (value + line[nextPosition]);
        position = nextPosition;
    }
}
} // namespace

std::vector<float> pluckedChords (double sampleRate)
{
    if (! (sampleRate >= 8000.0 && sampleRate <= 768000.0))
        return {};

    std::vector<float> out (static_cast<size_t> (std::lround (lengthSeconds * sampleRate)), 0.0f);
    NoiseSource noise { 12345u };

    for (const auto& chord : phrase)
    {
        int strokeIndex = 0;
        for (int k = 0; k < 6; ++k)
        {
            const int string = chord.downStroke ? k : 5 - k;
            if (chord.frets[static_cast<size_t> (string)] < 0)
                continue;

            const double frequency = openStrings[static_cast<size_t> (string)]
                                   * std::pow (2.0, chord.frets[static_cast<size_t> (string)] / 12.0);
            const double onset = chord.startSeconds + strokeIndex * strumSpacingSeconds;
            const float level = chord.downStroke ? 1.0f : 0.7f;
            addPluckedString (out, sampleRate, frequency, static_cast<size_t> (std::lround (onset * sampleRate)),
                              level, noise);
            ++strokeIndex;
        }
    }

    float peak = 0.0f;
    for (float sample : out)
        peak = std::max (peak, std::abs (sample));
    if (peak > 0.0f)
        for (auto& sample : out)
            sample *= peakLevel / peak;

    return out;
}

} // namespace gstk::testsignal

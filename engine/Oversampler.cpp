#include "engine/Oversampler.h"

#include "engine/FloatLanes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace gstk
{

namespace
{

using lanes::Lanes;

constexpr double twoPi = 6.283185307179586;
constexpr double pi = 3.141592653589793;
constexpr double kaiserBeta = 9.0;

int roundUpToFour (int n) noexcept { return (n + 3) & ~3; }

// A line stored in time order reads a window oldest first, while the taps count from the newest
// sample. So each product pairs the window with time-reversed coefficients and the loops run from
// the top of the window down: every lane then adds its products newest first, as the taps count.
// The lanes come out mirrored (lane 0 holds taps 3, 7, ...), and since a + b == b + a exactly, the
// mirrored (l3 + l2) + (l1 + l0) gives the same bits as (l0 + l1) + (l2 + l3).

// G inner products over one window, each with its own coefficient run (coefficients g start
// coefficientStep entries after those of g - 1). Results, times scale, go to output[0 .. G - 1].
template <int G>
inline void dotsOverOneWindow (const float* window, const float* coefficients, int coefficientStep, int length,
                               Lanes scale, float* output) noexcept
{
    static_assert (G % 4 == 0, "results leave four at a time");
    Lanes acc[G];
    for (int g = 0; g < G; ++g)
        acc[g] = lanes::zero();

    for (int i = length - 4; i >= 0; i -= 4)
    {
        const Lanes x = lanes::load (window + i);
        for (int g = 0; g < G; ++g)
            acc[g] = lanes::add (acc[g], lanes::mul (x, lanes::load (coefficients + g * coefficientStep + i)));
    }

    for (int g = 0; g < G; g += 4)
        lanes::store (output + g, lanes::mul (lanes::sum4 (acc[g], acc[g + 1], acc[g + 2], acc[g + 3]), scale));
}

// G inner products with one coefficient run over G windows, window g starting windowStep samples
// after window g - 1. Results go to output[0 .. G - 1].
template <int G>
inline void dotsWithOneFilter (const float* firstWindow, int windowStep, const float* coefficients, int length,
                               float* output) noexcept
{
    static_assert (G % 4 == 0, "results leave four at a time");
    Lanes acc[G];
    for (int g = 0; g < G; ++g)
        acc[g] = lanes::zero();

    for (int i = length - 4; i >= 0; i -= 4)
    {
        const Lanes h = lanes::load (coefficients + i);
        for (int g = 0; g < G; ++g)
            acc[g] = lanes::add (acc[g], lanes::mul (lanes::load (firstWindow + g * windowStep + i), h));
    }

    for (int g = 0; g < G; g += 4)
        lanes::store (output + g, lanes::sum4 (acc[g], acc[g + 1], acc[g + 2], acc[g + 3]));
}

inline float dot (const float* window, const float* coefficients, int length) noexcept
{
    Lanes acc = lanes::zero();
    for (int i = length - 4; i >= 0; i -= 4)
        acc = lanes::add (acc, lanes::mul (lanes::load (window + i), lanes::load (coefficients + i)));
    return lanes::sum (acc);
}

// Makes room for `count` more samples in a line of `stride` entries whose newest `length` samples
// end at `pos`; returns the new write position.
inline int makeRoom (float* line, int pos, int count, int length, int stride) noexcept
{
    if (pos + count <= stride)
        return pos;
    std::memmove (line, line + pos - length, sizeof (float) * static_cast<size_t> (length));
    return length;
}

} // namespace

double besselI0 (double x) noexcept
{
    const double quarterSquare = x * x / 4.0;
    double sum = 1.0, term = 1.0;
    for (int k = 1; k <= 63; ++k)
    {
        term = term * quarterSquare / (static_cast<double> (k) * static_cast<double> (k));
        sum += term;
        if (term < sum * 1e-17)
            break;
    }
    return sum;
}

bool Oversampler::prepare (int newFactor, int channelCount, int newTapsPerPhase, int blockLength)
{
    if (newFactor < minFactor || newFactor > maxFactor || newTapsPerPhase < minTaps || newTapsPerPhase > maxTaps)
        return false;

    factor = newFactor;
    tapsPerPhase = newTapsPerPhase;
    totalTaps = factor * tapsPerPhase;
    channels = std::clamp (channelCount, 1, maxChannels);
    paddedTaps = roundUpToFour (tapsPerPhase);
    paddedTotal = roundUpToFour (totalTaps);

    designFilter();

    // A span of at least one filter length keeps the moves back to the line's start below one
    // sample per sample; at least 64 outputs per span lets the decimator work on full groups.
    upSpan = std::max ({ paddedTaps, 256, std::min (blockLength, 1 << 20) });
    downSpan = factor * roundUpToFour (std::max (64, (paddedTotal + factor - 1) / factor));
    upStride = paddedTaps + upSpan;
    downStride = paddedTotal + downSpan;

    upHistory.assign (static_cast<size_t> (channels) * static_cast<size_t> (upStride), 0.0f);
    downHistory.assign (static_cast<size_t> (channels) * static_cast<size_t> (downStride), 0.0f);
    upPos.assign (static_cast<size_t> (channels), paddedTaps);
    downPos.assign (static_cast<size_t> (channels), paddedTotal);
    return true;
}

void Oversampler::designFilter()
{
    const int n = totalTaps;
    const double cutoff = (0.5 / factor) * 0.9;   // cycles per oversampled sample
    const double centre = (n - 1) * 0.5;
    const double i0Beta = besselI0 (kaiserBeta);

    prototype.assign (static_cast<size_t> (paddedTotal), 0.0f);
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const double x = i - centre;
        const double sinc = std::abs (x) < 1e-9 ? 2.0 * cutoff : std::sin (twoPi * cutoff * x) / (pi * x);
        const double t = (2.0 * i - n + 1.0) / (n - 1.0);
        const double window = besselI0 (kaiserBeta * std::sqrt (std::max (1.0 - t * t, 0.0))) / i0Beta;
        const double h = window * sinc;
        prototype[static_cast<size_t> (i)] = static_cast<float> (h);
        sum += h;
    }

    // Unit gain at 0 Hz.
    const auto gain = static_cast<float> (1.0 / sum);
    for (int i = 0; i < n; ++i)
        prototype[static_cast<size_t> (i)] *= gain;

    reversedPrototype.assign (prototype.rbegin(), prototype.rend());

    reversedPhases.assign (static_cast<size_t> (factor) * static_cast<size_t> (paddedTaps), 0.0f);
    for (int p = 0; p < factor; ++p)
        for (int j = 0; j < tapsPerPhase; ++j)
            reversedPhases[static_cast<size_t> (p * paddedTaps + paddedTaps - 1 - j)] = prototype[static_cast<size_t> (p + j * factor)];
}

void Oversampler::reset() noexcept
{
    for (int c = 0; c < channels; ++c)
        clearChannel (c);
}

void Oversampler::clearChannel (int channel) noexcept
{
    if (channel < 0 || channel >= channels)
        return;
    std::fill_n (upHistory.begin() + channel * upStride, upStride, 0.0f);
    std::fill_n (downHistory.begin() + channel * downStride, downStride, 0.0f);
    upPos[static_cast<size_t> (channel)] = paddedTaps;
    downPos[static_cast<size_t> (channel)] = paddedTotal;
}

int Oversampler::latency() const noexcept
{
    return channels > 0 ? tapsPerPhase - 1 : 0;
}

void Oversampler::upsample (const float* const* input, int channelCount, int numSamples, float* const* output) noexcept
{
    const int active = std::min (channelCount, channels);
    for (int c = 0; c < active; ++c)
        upsampleChannel (c, input[c], numSamples, output[c]);
}

void Oversampler::downsample (const float* const* input, int channelCount, int numSamples, float* const* output) noexcept
{
    const int active = std::min (channelCount, channels);
    for (int c = 0; c < active; ++c)
        downsampleChannel (c, input[c], numSamples, output[c]);
}

bool Oversampler::stageUpsample (const float* const* input, int channelCount, int numSamples, const float** windows) noexcept
{
    if (channelCount > channels || numSamples > upSpan || numSamples < 0)
        return false;
    for (int c = 0; c < channelCount; ++c)
    {
        float* const line = upHistory.data() + c * upStride;
        int pos = makeRoom (line, upPos[static_cast<size_t> (c)], numSamples, paddedTaps, upStride);
        std::copy (input[c], input[c] + numSamples, line + pos);
        windows[c] = line + pos + 1 - paddedTaps;
        upPos[static_cast<size_t> (c)] = pos + numSamples;
    }
    return true;
}

void Oversampler::upsampleChannel (int channel, const float* input, int numSamples, float* output) noexcept
{
    float* const line = upHistory.data() + channel * upStride;
    int pos = upPos[static_cast<size_t> (channel)];
    const float* const branches = reversedPhases.data();
    // Zero-stuffing to the higher rate loses a factor F of level; the branches give it back.
    const float gain = static_cast<float> (factor);
    const Lanes gainLanes = lanes::broadcast (gain);

    for (int done = 0; done < numSamples;)
    {
        const int count = std::min (numSamples - done, upSpan);
        pos = makeRoom (line, pos, count, paddedTaps, upStride);
        std::copy (input + done, input + done + count, line + pos);

        for (int k = 0; k < count; ++k)
        {
            const float* window = line + pos + k + 1 - paddedTaps;   // ends at input sample done + k
            float* out = output + (done + k) * factor;
            int p = 0;
            for (; p + 8 <= factor; p += 8)
                dotsOverOneWindow<8> (window, branches + p * paddedTaps, paddedTaps, paddedTaps, gainLanes, out + p);
            for (; p + 4 <= factor; p += 4)
                dotsOverOneWindow<4> (window, branches + p * paddedTaps, paddedTaps, paddedTaps, gainLanes, out + p);
            for (; p < factor; ++p)
                out[p] = dot (window, branches + p * paddedTaps, paddedTaps) * gain;
        }

        pos += count;
        done += count;
    }

    upPos[static_cast<size_t> (channel)] = pos;
}

void Oversampler::downsampleChannel (int channel, const float* input, int numSamples, float* output) noexcept
{
    float* const line = downHistory.data() + channel * downStride;
    int pos = downPos[static_cast<size_t> (channel)];
    const float* const filter = reversedPrototype.data();
    const int outputsPerSpan = downSpan / factor;

    for (int done = 0; done < numSamples;)
    {
        const int count = std::min (numSamples - done, outputsPerSpan);
        const int incoming = count * factor;
        pos = makeRoom (line, pos, incoming, paddedTotal, downStride);
        std::copy (input + done * factor, input + done * factor + incoming, line + pos);

        // Output k keeps the last sample of its group of F: its window ends at pos + k * F + F - 1.
        const float* firstWindow = line + pos + factor - paddedTotal;
        float* out = output + done;
        int k = 0;
        for (; k + 8 <= count; k += 8)
            dotsWithOneFilter<8> (firstWindow + k * factor, factor, filter, paddedTotal, out + k);
        for (; k + 4 <= count; k += 4)
            dotsWithOneFilter<4> (firstWindow + k * factor, factor, filter, paddedTotal, out + k);
        for (; k < count; ++k)
            out[k] = dot (firstWindow + k * factor, filter, paddedTotal);

        pos += incoming;
        done += count;
    }

    downPos[static_cast<size_t> (channel)] = pos;
}

} // namespace gstk

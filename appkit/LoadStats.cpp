/*
 * Turns block timings into load figures for display. prepare supplies the sample rate, and until
 * it has, record returns without touching anything. Each accepted block then updates the smoothed
 * means and the worst values, may count an overrun, and adds its total to a peak that is pushed
 * into the history ring once 0.1 s of audio has gathered. reset clears what has piled up but
 * leaves the means, which move on with later blocks.
 */
#include "appkit/LoadStats.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace quorvane::appkit
{

namespace
{

constexpr auto relaxed = std::memory_order_relaxed;

// A share of the block's duration in percent; anything not finite or not positive counts as 0.
float percentOf (double seconds, double blockSeconds) noexcept
{
    return std::isfinite (seconds) && seconds > 0.0 ? static_cast<float> (seconds * 100.0 / blockSeconds) : 0.0f;
}

} // namespace

void LoadStats::prepare (double newSampleRate, int maximumBlockSize) noexcept
{
    sampleRate.store (newSampleRate > 0.0 && std::isfinite (newSampleRate) ? newSampleRate : 0.0, relaxed);
    blockSize.store (std::max (0, maximumBlockSize), relaxed);
    intervalPeak = 0.0f;
    intervalSamples = 0;
}

void LoadStats::record (const double* stageSeconds, double totalSeconds, int sampleCount) noexcept
{
    const int stages = stageCount.load (relaxed);
    const double rate = sampleRate.load (relaxed);
    // A stage count outside the arrays would index past them.
    if (stages < 0 || stages > maxStages)
        return;
    // Written as a negated test so that a NaN rate is refused too; the division below needs a
    // positive rate.
    if (sampleCount <= 0 || ! (rate > 0.0) || ! std::isfinite (totalSeconds) || totalSeconds < 0.0)
        return;

    const double blockSeconds = sampleCount / rate;
    // Weighting by duration makes the smoothing independent of block size: 480 samples at 48 kHz
    // weigh 0.01, so a mean of 20 meeting a load of 40 becomes 20.2. The cap stops blocks longer
    // than a second from overshooting.
    const auto weight = static_cast<float> (std::min (blockSeconds, 1.0));
    const float total = percentOf (totalSeconds, blockSeconds);

    // Runs one step past the stages, because the total sits at index stages.
    for (int i = 0; i <= stages; ++i)
    {
        const float v = i == stages ? total
                                    : percentOf (stageSeconds != nullptr ? stageSeconds[i] : 0.0, blockSeconds);
        const float m = mean[i].load (relaxed);
        mean[i].store (m + (v - m) * weight, relaxed);
        if (v > worst[i].load (relaxed))
            worst[i].store (v, relaxed);
    }

    if (total > 100.0f)
        overruns.fetch_add (1, relaxed);

    intervalPeak = std::max (intervalPeak, total);

    // 4800 samples at 48 kHz; rates below 10 Hz would give 0 and are raised to 1.
    const double pointSamples = std::floor (rate * 0.1);
    const long long pointLength = pointSamples >= INT_MAX ? INT_MAX : std::max (1LL, static_cast<long long> (pointSamples));
    const long long collected = static_cast<long long> (intervalSamples) + sampleCount;
    if (collected >= pointLength)
    {
        const int index = (historyIndex.load (relaxed) + 1) % historyLength;
        history[index].store (intervalPeak, relaxed);
        historyIndex.store (index, relaxed);
        intervalPeak = 0.0f;
        // At most one point per block: the remainder is capped below one point.
        intervalSamples = static_cast<int> (std::min (pointLength - 1, collected - pointLength));
    }
    else
    {
        intervalSamples = static_cast<int> (collected);
    }
}

void LoadStats::reset() noexcept
{
    for (auto& w : worst)
        w.store (0.0f, relaxed);
    overruns.store (0, relaxed);
    for (auto& h : history)
        h.store (0.0f, relaxed);
}

} // namespace quorvane::appkit

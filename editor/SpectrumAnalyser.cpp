/*
 * Turns blocks of samples into smoothed spectra at several transform sizes and draws them as
 * curves. setResolutions must run first, since it lays the sizes out one after another in shared
 * arrays. After that each update is one takeSnapshot call, which either analyses a new block or
 * lets the old picture fade. Both ways end in rebuildSums, whose running sums let bandPower read a
 * band of any width from two table lookups. traceCurves asks bandPower for two values per point,
 * one for the line and one for the peak hold.
 */
#include "editor/SpectrumAnalyser.h"

#include "editor/SpectrumCurves.h"
#include "plugin/AnalysisFifo.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace gstk
{

namespace
{

constexpr double twoPi = 6.283185307179586476925286766559;

// 10^(dB / 10) as exp (dB * ln 10 / 10): the sums take one per bin on every update.
constexpr double decibelsToNepers = 0.23025850929940456840179914546844;

// Powers this small are flushed to 0 so that no denormal reaches the logarithms.
constexpr float flushBelow = 1e-30f;

float levelOf (float power) noexcept
{
    // 1e-20 is exactly -200 dB, so the level meets silenceDb without a jump.
    return power > 1e-20f ? 10.0f * std::log10 (power) : SpectrumAnalyser::silenceDb;
}

} // namespace

SpectrumAnalyser::SpectrumAnalyser() = default;
SpectrumAnalyser::~SpectrumAnalyser() = default;

int SpectrumAnalyser::setResolutions (std::initializer_list<int> orders)
{
    return setResolutions (orders.begin(), static_cast<int> (orders.size()));
}

int SpectrumAnalyser::setResolutions (const int* orders, int count)
{
    // One bit per order drops duplicates, and scanning the bits downwards puts the longest
    // transform first. bandPower relies on that order.
    unsigned mask = 0;
    for (int i = 0; i < std::min (count, 3); ++i)
        mask |= 1u << std::clamp (orders[i], minOrder, maxOrder);
    if (mask == 0)
        mask = 1u << maxOrder;

    resolutionCount = 0;
    int binOffset = 0, windowOffset = 0, sumOffset = 0;
    for (int order = maxOrder; order >= minOrder && resolutionCount < maxResolutions; --order)
    {
        if ((mask & (1u << order)) == 0)
            continue;

        auto& r = resolutions[resolutionCount];
        r.order = order;
        r.size = 1 << order;
        r.bins = r.size / 2 + 1;
        r.binOffset = binOffset;
        r.windowOffset = windowOffset;
        r.sumOffset = sumOffset;
        ffts[resolutionCount].prepare (r.size);

        // Symmetric Hann; the scale uses the window as stored, so a full-scale sine reads 0 dB.
        float* w = windows + r.windowOffset;
        double sumOfSquares = 0.0;
        for (int j = 0; j < r.size; ++j)
        {
            w[j] = static_cast<float> (0.5 - 0.5 * std::cos (twoPi * j / (r.size - 1)));
            sumOfSquares += static_cast<double> (w[j]) * w[j];
        }
        // For an unnormalised transform, the bins of a full-scale sine add up to about size *
        // sumOfSquares / 4. The scale brings that sum to 1, so 0 dB holds for the whole lobe and
        // not for its highest bin.
        r.powerScale = 4.0 / (r.size * sumOfSquares);

        binOffset += r.bins;
        windowOffset += r.size;
        sumOffset += r.bins + 1;
        ++resolutionCount;
    }

    reset();
    return resolutionCount;
}

void SpectrumAnalyser::reset() noexcept
{
    idleUpdates = 0;
    for (int i = 0; i < resolutionCount; ++i)
    {
        auto& r = resolutions[i];
        // Clearing primed makes the next analysis take its power unsmoothed, instead of rising
        // slowly from the zeros written here.
        r.primed = false;
        std::fill_n (power + r.binOffset, r.bins, 0.0f);
        std::fill_n (levelDb + r.binOffset, r.bins, silenceDb);
        std::fill_n (peakDb + r.binOffset, r.bins, silenceDb);
        rebuildSums (r);
    }
}

// Decay and smoothing advance per call and not per unit of time, so the rate at which this is
// called sets how fast the curves move.
void SpectrumAnalyser::takeSnapshot (AnalysisFifo& fifo) noexcept
{
    if (! fifo.ready.load (std::memory_order_acquire))
    {
        decay();
        return;
    }

    // Everything the snapshot carries is read before ready is cleared: from then on the audio
    // thread may write the next snapshot over it.
    const int count = std::clamp (fifo.snapshotSize, 0, historyLength);
    std::memcpy (history, fifo.snapshot, static_cast<std::size_t> (count) * sizeof (float));
    const int order = fifo.snapshotOrder;
    const int fresh = fifo.newSamples;
    fifo.ready.store (false, std::memory_order_release);

    const int expectedOrder = resolutionCount > 0 ? resolutions[0].order : maxOrder;
    // A snapshot of the wrong order neither decays the picture nor counts as activity; the curves
    // stand still for this update.
    if (order != expectedOrder)
        return;

    newSamples = std::clamp (fresh, 0, historyLength);
    idleUpdates = 0;
    const int length = 1 << std::clamp (order, 0, maxOrder);

    for (int i = 0; i < resolutionCount; ++i)
    {
        auto& r = resolutions[i];
        if (r.size > length)
            continue;

        // Just enough frames, half a window apart, to cover the samples that arrived since the
        // previous snapshot.
        const int hop = r.size / 2;
        // This rounds up the samples beyond the first frame to whole hops. With size 1024 and 2048
        // new samples it gives (1024 - 1 + 512) / 512 + 1 = 3 frames, which span 1024 + 2 * 512 =
        // 2048 samples. With no more new samples than one frame holds, it gives 1.
        const int framesNew = (std::max (newSamples - r.size, 0) - 1 + hop) / hop + 1;
        const int framesMax = (length - r.size) / hop + 1;
        const int frames = std::min (framesMax, std::max (1, framesNew));
        analyse (i, length, frames, ! r.primed);
        r.primed = true;
    }
}

void SpectrumAnalyser::analyse (int resolution, int end, int frames, bool first) noexcept
{
    if (resolution < 0 || resolution >= resolutionCount || frames < 1)
        return;

    const auto& r = resolutions[resolution];
    const int n = r.size;
    const int half = n / 2;
    const int hop = half;
    const float* window = windows + r.windowOffset;

    std::fill_n (accumulator, r.bins, 0.0);

    for (int f = 0; f < frames; ++f)
    {
        // Frame 0 is the newest and later ones reach further back. The limit in takeSnapshot keeps
        // start from going negative: 31 frames of 1024 in 16384 samples end at 16384 - 30 * 512 -
        // 1024 = 0.
        const int start = end - f * hop - n;
        if (start < 0 || start + n > historyLength)
            break;

        const float* source = history + start;
        for (int j = 0; j < n; ++j)
            frame[j] = std::isfinite (source[j]) ? source[j] * window[j] : 0.0f;

        ffts[resolution].forward (frame, spectrum);

        // The first two values are the real-only bins, 0 Hz and half the sample rate; the pairs of
        // real and imaginary parts start at index 2.
        accumulator[0] += static_cast<double> (spectrum[0]) * spectrum[0];
        accumulator[half] += static_cast<double> (spectrum[1]) * spectrum[1];
        for (int k = 1; k < half; ++k)
        {
            const double re = spectrum[2 * k];
            const double im = spectrum[2 * k + 1];
            accumulator[k] += re * re + im * im;
        }
    }

    const double scale = r.powerScale / frames;
    float* binPower = power + r.binOffset;
    float* binLevel = levelDb + r.binOffset;
    float* binPeak = peakDb + r.binOffset;
    for (int k = 0; k < r.bins; ++k)
    {
        float p = static_cast<float> (std::min (std::max (scale * accumulator[k], 0.0), 1e12));
        // With the default step of 0.25, a bin that jumps from 0 to 1 reads 0.25, then 0.4375,
        // closing a quarter of the gap each time.
        if (! first)
            p = binPower[k] + (p - binPower[k]) * smoothing;
        if (std::abs (p) < flushBelow)
            p = 0.0f;

        binPower[k] = p;
        binLevel[k] = levelOf (p);
        // The peak follows the smoothed level, not the raw one, and cannot drop below it here.
        binPeak[k] = first ? binLevel[k] : std::max (binLevel[k], binPeak[k] - peakDecayDb);
    }

    rebuildSums (r);
}

void SpectrumAnalyser::decay() noexcept
{
    // The counter stops at the limit, so a long silence cannot overflow it.
    if (idleUpdates < idleLimit)
        ++idleUpdates;
    const bool fading = idleUpdates >= idleLimit;

    for (int i = 0; i < resolutionCount; ++i)
    {
        const auto& r = resolutions[i];
        for (int k = r.binOffset; k < r.binOffset + r.bins; ++k)
        {
            if (fading)
            {
                // Halving the power lowers the level by about 3 dB per update until the flush
                // takes it to 0.
                float p = power[k] * 0.5f;
                if (std::abs (p) < flushBelow)
                    p = 0.0f;
                power[k] = p;
                levelDb[k] = levelOf (p);
            }
            peakDb[k] = std::max (peakDb[k] - peakDecayDb, silenceDb);
        }
        rebuildSums (r);
    }
}

// Must follow every change to power or peakDb, because bandPower reads only these sums. Entry k
// holds the total of the bins before k, so a table has bins + 1 entries and the difference of two
// entries is the power between them.
void SpectrumAnalyser::rebuildSums (const Resolution& r) noexcept
{
    const float* binPower = power + r.binOffset;
    const float* binPeak = peakDb + r.binOffset;
    double* powerSum = powerSums + r.sumOffset;
    double* peakSum = peakSums + r.sumOffset;

    powerSum[0] = 0.0;
    peakSum[0] = 0.0;
    for (int k = 0; k < r.bins; ++k)
    {
        powerSum[k + 1] = powerSum[k] + std::max (static_cast<double> (binPower[k]), 0.0);
        // Peaks are held in dB but can only be added as power. A bin at silence counts as exactly
        // 0, so thousands of silent bins do not add up to a level.
        const double peak = binPeak[k] > silenceDb ? std::exp (binPeak[k] * decibelsToNepers) : 0.0;
        peakSum[k + 1] = peakSum[k] + peak;
    }
}

double sampleSum (const double* sums, int bins, double position) noexcept
{
    // Written as a negation so that NaN also ends here, before it is converted to an index.
    if (! (position > 0.0))
        return 0.0;
    if (position >= bins)
        return sums[bins];
    const double whole = std::floor (position);
    const auto k = static_cast<int> (whole);
    // The fraction takes a share of one bin: position 2.25 gives bins 0 and 1 plus a quarter of
    // bin 2.
    return sums[k] + (sums[k + 1] - sums[k]) * (position - whole);
}

double SpectrumAnalyser::halfBandRatio() const noexcept
{
    // The lower limit keeps the ratio above 1; minFrequency divides by ratio - 1 / ratio, which
    // would be 0 for a band of no width.
    return std::pow (2.0, std::max (bandOctaves, 0.0001) / 2.0);
}

double SpectrumAnalyser::resolutionBandPower (const Resolution& r, const double* sums,
                                              double frequency, double sampleRate) const noexcept
{
    if (! (std::isfinite (frequency) && std::isfinite (sampleRate) && frequency > 0.0 && sampleRate > 0.0
           && frequency <= sampleRate / 2.0)
        || r.size <= 0)
        return 0.0;

    const double binHz = sampleRate / r.size;
    const double ratio = halfBandRatio();
    // The limits 0.5 and bins - 0.5 are the centres of the first and last bins, 0 Hz and half the
    // sample rate, so a band never reaches past either.
    const double top = r.bins - 0.5;

    // Bin k covers positions k .. k + 1 of the running sum: + 0.5 centres the band on the bins.
    const double lo = std::clamp (frequency / ratio / binHz + 0.5, 0.5, top);
    // At 48 kHz with 16384 points a bin is 2.93 Hz wide. The default band around 1000 Hz then runs
    // from position 336.9 to 346.8, nearly 10 bins.
    const double hi = std::clamp (ratio * frequency / binHz + 0.5, 0.5, top);
    if (hi - lo <= 0.0)
        return 0.0;

    const double* table = sums + r.sumOffset;
    double p = sampleSum (table, r.bins, hi) - sampleSum (table, r.bins, lo);

    // A band narrower than a bin reads the bin's density; the two edge bins hold half a bin each.
    if (hi - lo < 1.0)
    {
        const auto centre = static_cast<int> (frequency / binHz + 0.5);
        // At 30 Hz the same band is only about 0.3 bins wide. Without the division a tone there
        // would lose some 5 dB merely because the band cuts out a slice of its bin.
        p /= hi - lo;
        if (centre == 0 || centre >= r.bins - 1)
            p *= 0.5;
    }
    return std::max (p, 0.0);
}

// A band is f * (ratio - 1 / ratio) Hz wide and must hold at least minBinsPerBand bins; solved for
// f, this gives the limit. For 4096 points at 48 kHz and the default settings it is 2 * 11.72 /
// 0.02888, about 811 Hz.
double SpectrumAnalyser::minFrequency (int resolution, double sampleRate) const noexcept
{
    if (resolution <= 0 || resolution >= resolutionCount || ! (sampleRate > 0.0))
        return 0.0;
    const double ratio = halfBandRatio();
    return (sampleRate / resolutions[resolution].size) * std::max (minBinsPerBand, 0.001)
         / (ratio - 1.0 / ratio);
}

double SpectrumAnalyser::bandPower (const double* sums, double frequency, double sampleRate) const noexcept
{
    if (resolutionCount <= 0
        || ! (std::isfinite (frequency) && std::isfinite (sampleRate) && frequency > 0.0 && sampleRate > 0.0)
        || frequency > sampleRate / 2.0)
        return 0.0;

    bool anyPrimed = false;
    for (int i = 0; i < resolutionCount; ++i)
        anyPrimed = anyPrimed || resolutions[i].primed;

    int selected = -1;
    for (int i = 0; i < resolutionCount; ++i)
    {
        // A resolution still waiting for its first analysis holds only zeros and would show as a
        // hole, so it is passed over as soon as another one has data.
        if (anyPrimed && ! resolutions[i].primed)
            continue;
        if (selected < 0)
        {
            selected = i;
            continue;
        }
        // Limits rise as transforms get shorter, so the first one above the frequency ends the
        // search. The last one accepted is the shortest transform that still resolves the band.
        if (minFrequency (i, sampleRate) > frequency)
            break;
        selected = i;
    }
    if (selected < 0)
        selected = 0;

    const double p = resolutionBandPower (resolutions[selected], sums, frequency, sampleRate);
    if (selected == 0 || blendOctaves <= 0.0 || ! resolutions[selected - 1].primed)
        return p;

    double width = blendOctaves;
    const double from = minFrequency (selected, sampleRate);
    // The fade must be finished where the next resolution takes over, or the curve would jump
    // there.
    if (selected + 1 < resolutionCount && from > 0.0)
        width = std::min (width, std::log2 (minFrequency (selected + 1, sampleRate) / from));
    if (width <= 0.0)
        return p;

    // At the switch itself t is 0 and the longer transform still supplies everything, so the curve
    // stays continuous. With a switch at 811 Hz and a third of an octave of fade, 911 Hz gives t =
    // 0.5 and equal parts of both.
    const double t = std::log2 (frequency / from) / width;
    if (t < 1.0)
        return resolutionBandPower (resolutions[selected - 1], sums, frequency, sampleRate) * (1.0 - t) + p * t;
    return p;
}

void SpectrumAnalyser::traceCurves (const CurveStyle& style, double sampleRate, double slopeDbPerOctave,
                                    double pivotHz, CurvePaths& paths) const
{
    const float width = style.width;
    // The number of segments follows the width within 256 to 900, which bounds the band queries on
    // very wide panels and keeps narrow ones smooth.
    const int count = std::clamp (static_cast<int> (width), 256, 900);
    const double logMin = std::log10 (style.minHz);
    const double logSpan = std::log10 (style.maxHz) - logMin;
    const double dbSpan = style.topDb - style.bottomDb;

    const auto yFor = [&] (double p, double gain)
    {
        const double product = p * gain;
        const double level = product > 1e-20 ? 10.0 * std::log10 (product) : static_cast<double> (silenceDb);
        // Levels outside the range are held at the edge: topDb maps to 0 and bottomDb to the full
        // height.
        return static_cast<float> (style.height * std::clamp ((style.topDb - level) / dbSpan, 0.0, 1.0));
    };

    const auto& area = paths.area;
    for (int i = 0; i <= count; ++i)
    {
        const double x = static_cast<double> (i) / count * width;
        const double t = std::clamp (x / std::max (static_cast<double> (width), 1.0), 0.0, 1.0);
        const double f = std::pow (10.0, logMin + logSpan * t);
        const double gain = tiltGain (f, sampleRate, slopeDbPerOctave, pivotHz);

        const float yPeak = area.getY() + yFor (bandPower (peakSums, f, sampleRate), gain);
        const float yLine = area.getY() + yFor (bandPower (powerSums, f, sampleRate), gain);
        const float px = area.getX() + static_cast<float> (x);

        // Only the first point starts new subpaths; a later call with the same paths continues
        // them. The fill starts on the bottom edge and is left open at its last point.
        if (paths.first)
        {
            paths.line.startNewSubPath (px, yLine);
            paths.fill.startNewSubPath (px, area.getBottom());
            paths.fill.lineTo (px, yLine);
            paths.peak.startNewSubPath (px, yPeak);
            paths.first = false;
        }
        else
        {
            paths.line.lineTo (px, yLine);
            paths.fill.lineTo (px, yLine);
            paths.peak.lineTo (px, yPeak);
        }
    }
}

std::unique_ptr<SpectrumAnalyser> makeSpectrumAnalyser()
{
    auto analyser = std::make_unique<SpectrumAnalyser>();
    // At 48 kHz the bins of these sizes are about 2.9, 11.7 and 46.9 Hz wide.
    analyser->setResolutions ({ 14, 12, 10 });
    return analyser;
}

} // namespace gstk

/*
 * Turns the latest requested settings into a band curve on a background thread and keeps the last
 * two curves for pick-up. request stores settings and rate under the mutex and wakes run, which
 * calls measure. That renders through renderImpulse and runEngine, reduces the result with toBands
 * and publishes it by raising generation, which fetch compares with the caller's number. Levels
 * are stored absolute next to their reference level and made relative only in fetch. Request,
 * curves and reference table share one mutex, so measure copies what it needs before it unlocks
 * for the render.
 */
#include "plugin/ResponseAnalyser.h"

#include "engine/AmpEngine.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>

namespace gstk
{

namespace
{

constexpr std::int64_t measurementSpacing = 55'000'000;  // nanoseconds between measurement starts
constexpr float noMeasurement = -1000.0f;
constexpr float noEnergy = -400.0f;
constexpr float floorDb = -120.0f;
// A flat response of gain 1 has a power of 0.001 squared in each bin, which is -60 dB absolute.
// The reference is rendered with the same height, so this offset drops out in relativeTo.
constexpr float impulseHeight = 0.001f;

std::int64_t nowNanoseconds() noexcept
{
    using namespace std::chrono;
    return duration_cast<nanoseconds> (steady_clock::now().time_since_epoch()).count();
}

double usableRate (double sampleRate) noexcept
{
    return std::isfinite (sampleRate) && sampleRate > 0.0 && sampleRate <= ResponseAnalyser::maxRate
               ? sampleRate
               : ResponseAnalyser::defaultRate;
}

// Tells measure whether the curve itself can supply the reference level, which saves a second
// render. powerOn is not compared because renderImpulse turns it on for each run. The values must
// match those in referenceSetting.
bool isReferenceSetting (const ProcessorSettings& s) noexcept
{
    return s.depth == 5.0f && s.contour == 5.0f && s.volume == 5.0f && s.evenHarmonics == 0.0f
           && s.blocking == 0.0f && s.tight == 0.0f && s.supply == 1 && s.iron == 3;
}

// Band levels against the reference level, floored at -120 dB.
std::vector<float> relativeTo (const std::vector<float>& levels, float reference)
{
    std::vector<float> out (levels.size());
    for (size_t i = 0; i < levels.size(); ++i)
        out[i] = levels[i] <= noMeasurement ? floorDb : std::max (levels[i] - reference, floorDb);
    return out;
}

} // namespace

ResponseAnalyser::ResponseAnalyser (double minimumHz, double maximumHz, int bandCount)
    : minHz (minimumHz), maxHz (maximumHz), numBands (bandCount)
{
}

ResponseAnalyser::~ResponseAnalyser()
{
    stopWorker();
}

void ResponseAnalyser::request (const ProcessorSettings& settings, double sampleRate)
{
    // A NaN rate never equals the stored one and would queue a measurement every frame.
    const double rate = usableRate (sampleRate);
    {
        std::lock_guard<std::mutex> lock (mutex);
        if (hasRequest && settings.sameResponse (requested) && rate == requestedRate)
            return;

        hasRequest = true;
        requested = settings;
        requested.eco = true;  // every measurement runs the 4x model
        requestedRate = rate;
        pending = true;

        if (! worker.joinable() && ! quit.load())
        {
            try
            {
                worker = startWorker();
            }
            catch (const std::exception&)
            {
                // No thread now: forget the request, so that the next one, even the same, tries again.
                hasRequest = false;
                pending = false;
                return;
            }
        }
    }
    wake.notify_all();
}

bool ResponseAnalyser::fetch (std::vector<float>& curveOut, std::vector<float>& previousCurveOut, int& seenGeneration)
{
    std::lock_guard<std::mutex> lock (mutex);
    // Tests for a difference, not for a larger number: a caller that starts at 0 gets nothing
    // until the first curve is published, while another start value can fetch two empty curves
    // before that.
    if (seenGeneration == generation)
        return false;

    curveOut = relativeTo (curve, curveLevel);
    previousCurveOut = relativeTo (previousCurve, previousLevel);
    seenGeneration = generation;
    return true;
}

int ResponseAnalyser::combinationIndex (const ProcessorSettings& s) noexcept
{
    // Tube index 2, single-ended and triode gives 2 * 4 + 2 + 1 = 11. The clamp keeps the row
    // inside the 16-entry reference arrays.
    const int k = clampedIndex (s.tube) * 4 + (s.singleEnded ? 2 : 0) + (s.triode ? 1 : 0);
    return std::clamp (k, 0, 15);
}

ProcessorSettings ResponseAnalyser::referenceSetting (const ProcessorSettings& s) noexcept
{
    ProcessorSettings r = s;
    r.depth = 5.0f;
    r.contour = 5.0f;
    r.volume = 5.0f;
    r.evenHarmonics = 0.0f;
    r.blocking = 0.0f;
    r.tight = 0.0f;
    r.supply = 1;
    r.iron = 3;
    r.powerOn = true;
    r.quality = 16;
    return r;
}

std::thread ResponseAnalyser::startWorker()
{
    return std::thread ([this] { run(); });
}

void ResponseAnalyser::stopWorker()
{
    {
        // run tests quit under the mutex before it waits. If quit changed without the lock between
        // that test and the wait, the notification would be lost and the join could hang.
        std::lock_guard<std::mutex> lock (mutex);
        quit.store (true);
    }
    wake.notify_all();
    if (worker.joinable())
        worker.join();
}

// Holds the mutex except while waiting and during a render. Each wake-up goes back through the
// tests, so a spurious one does no harm, and a request that arrives during the spacing wait
// replaces the one to be measured.
void ResponseAnalyser::run()
{
    const juce::ScopedNoDenormals noDenormals;
    std::unique_lock<std::mutex> lock (mutex);
    while (! quit.load())
    {
        if (! pending)
        {
            wake.wait (lock);
            continue;
        }

        const std::int64_t due = lastStart + measurementSpacing;
        const std::int64_t now = nowNanoseconds();
        if (now < due)
        {
            wake.wait_for (lock, std::chrono::nanoseconds (due - now));
            continue;
        }

        measure (lock);
    }
}

// Expects the lock held and returns with it held; the catch-all keeps an exception in the render
// from skipping the relock.
void ResponseAnalyser::measure (std::unique_lock<std::mutex>& lock)
{
    const ProcessorSettings s = requested;
    const double fs = requestedRate;
    // Cleared before the lock is released, so that a request made during the render sets it again
    // and gets its own measurement.
    pending = false;
    lastStart = nowNanoseconds();

    if (fs != referenceRate)
    {
        std::fill (std::begin (referenceKnown), std::end (referenceKnown), false);
        referenceRate = fs;
    }
    const int k = combinationIndex (s);
    const bool needReference = ! referenceKnown[k];

    // The render runs without the lock, so that request and fetch never wait for it.
    lock.unlock();
    Bands bands;
    float reference = 0.0f;
    bool ok = true;
    try
    {
        const double bandRate = fs > 0.0 ? fs : defaultRate;
        const auto response = renderImpulse (s, fs);
        if (! response.empty())
            bands = toBands (response, bandRate);

        if (needReference && ! bands.levels.empty())
        {
            if (isReferenceSetting (s))
            {
                reference = bands.oneKilohertz;
            }
            else
            {
                const auto referenceResponse = renderImpulse (referenceSetting (s), fs);
                ok = ! referenceResponse.empty();
                if (ok)
                    reference = toBands (referenceResponse, bandRate).oneKilohertz;
            }
        }
    }
    catch (...)
    {
        // Out of memory on the way, say: publish nothing, keep the reference unknown, go on.
        ok = false;
    }
    lock.lock();

    if (! ok || bands.levels.empty())
        return;

    if (needReference)
    {
        // Stored only after a complete render, so a stopped or failed one leaves this row to be
        // measured next time.
        referenceLevels[k] = reference;
        referenceKnown[k] = true;
    }
    // Each curve keeps the reference level it was measured against, so a change of tube does not
    // shift the previous curve. The old level has to move before the new one overwrites it.
    previousLevel = curveLevel;
    curveLevel = referenceLevels[k];
    previousCurve = std::move (curve);
    curve = std::move (bands.levels);
    ++generation;
}

std::vector<float> ResponseAnalyser::renderImpulse (const ProcessorSettings& s, double rate)
{
    const double fs = rate > 0.0 ? rate : defaultRate;
    ProcessorSettings t = s;
    t.powerOn = true;

    // Long enough for the response to die away: about 0.34 s, as a power of two.
    int length = 1024;
    // At 48000 Hz, 0.34 s is 16320 samples, so e stops at 14 and the length is 16384. The lead-in
    // adds 14400, which makes 30784 samples.
    if (0.34 * fs > 1024.0)
    {
        int e = 11;
        while (e < 20 && static_cast<double> (1 << e) < 0.34 * fs)
            ++e;
        length = 1 << e;
    }
    // A lead-in lets the engine settle before the impulse.
    const auto leadIn = static_cast<size_t> (std::lround (0.3 * fs));
    const auto total = leadIn + static_cast<size_t> (length);

    std::vector<float> impulse (total, 0.0f);
    std::vector<float> silence (total, 0.0f);
    impulse[leadIn] = impulseHeight;
    if (! runEngine (t, fs, impulse) || ! runEngine (t, fs, silence))
        return {};

    // Taking away the silent run removes whatever the engine makes on its own.
    std::vector<float> response (static_cast<size_t> (length));
    for (size_t i = 0; i < response.size(); ++i)
        response[i] = impulse[leadIn + i] - silence[leadIn + i];
    return response;
}

bool ResponseAnalyser::runEngine (const ProcessorSettings& settings, double sampleRate, std::vector<float>& buffer)
{
    // A new engine for each run carries nothing over from the one before, which the subtraction in
    // renderImpulse relies on.
    auto engine = std::make_unique<AmpEngine>();
    engine->prepare (sampleRate, chunkLength, 1);
    const EngineSettings e = engineSettingsFrom (settings);

    for (size_t start = 0; start < buffer.size(); start += chunkLength)
    {
        if (quit.load())
            return false;
        float* channel = buffer.data() + start;
        const auto count = static_cast<int> (std::min<size_t> (chunkLength, buffer.size() - start));
        engine->process (&channel, 1, count, e);
    }
    return true;
}

// Averages the power spectrum over bands a twelfth of an octave wide. A running integral of the
// power lets each band be read as the difference of two values, with edges that may fall between
// bins.
ResponseAnalyser::Bands ResponseAnalyser::toBands (const std::vector<float>& impulseResponse, double fs) const
{
    const size_t n = impulseResponse.size();
    int order = 1;
    if (n > 2)
    {
        order = 2;
        while (order < 22 && (size_t { 1 } << order) < n)
            ++order;
    }
    // 16384 samples give order 14, then 16, so m is 65536 and a bin is 0.73 Hz wide at 48000 Hz.
    order += 2;  // zero-padded at least fourfold
    const size_t m = size_t { 1 } << order;

    std::vector<float> buffer (2 * m, 0.0f);
    std::copy_n (impulseResponse.begin(), std::min (m, n), buffer.begin());
    juce::dsp::FFT fft (order);
    fft.performRealOnlyForwardTransform (buffer.data(), true);

    const size_t half = m / 2;
    std::vector<double> power (half + 1);
    for (size_t j = 0; j <= half; ++j)
    {
        const double re = buffer[2 * j];
        const double im = buffer[2 * j + 1];
        power[j] = re * re + im * im;
    }
    std::vector<double> energy (half + 1, 0.0);
    for (size_t j = 1; j <= half; ++j)
        energy[j] = energy[j - 1] + (power[j - 1] + power[j]) * 0.5;

    const double binWidth = fs / static_cast<double> (m);
    const double nyquist = fs * 0.5;

    // The linearly interpolated power integrated from 0 Hz up to f.
    const auto energyBelow = [&] (double f) {
        const double x = std::clamp (f / binWidth, 0.0, static_cast<double> (half));
        // At Nyquist x equals half. Stopping j at half - 1 keeps power[j + 1] in range and makes u
        // equal to 1, which yields the whole area.
        const size_t j = std::min (half - 1, static_cast<size_t> (x));
        const double u = x - static_cast<double> (j);
        return power[j] * u + energy[j] + (power[j + 1] - power[j]) * 0.5 * u * u;
    };
    // Below 2 kHz of sample rate there is no 1 kHz band: an inverted range holds no energy.
    const auto meanPower = [&] (double lo, double hi) {
        // Dividing by the width in bins gives a mean, so a flat spectrum has the same level in
        // narrow low bands and wide high ones.
        return hi > lo ? (energyBelow (hi) - energyBelow (lo)) / ((hi - lo) / binWidth) : 0.0;
    };

    const double q = std::pow (2.0, 1.0 / 24.0);
    const double reference = meanPower (1000.0 / q, std::min (nyquist, 1000.0 * q));

    Bands bands;
    // At a rate of 1500 Hz, Nyquist is 750 Hz, so the reference is 0, this level is -400 and every
    // band below stays at -1000.
    bands.oneKilohertz = reference > 0.0 ? static_cast<float> (10.0 * std::log10 (reference)) : noEnergy;
    if (numBands <= 0)
        return bands;

    bands.levels.assign (static_cast<size_t> (numBands), noMeasurement);
    for (int k = 0; k < numBands; ++k)
    {
        // Four bands from 20 to 20000 Hz are centred on 20, 200, 2000 and 20000. A single band
        // would divide by zero.
        const double centre = numBands == 1 ? minHz
                                            : minHz * std::pow (maxHz / minHz, static_cast<double> (k) / (numBands - 1));
        if (! (centre < nyquist && reference > 0.0))
            continue;
        const double mean = meanPower (centre / q, std::min (nyquist, centre * q));
        bands.levels[static_cast<size_t> (k)] = mean > 0.0 ? std::max (noEnergy, static_cast<float> (10.0 * std::log10 (mean)))
                                                           : noEnergy;
    }
    return bands;
}

} // namespace gstk

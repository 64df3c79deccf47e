#pragma once

#include "plugin/ProcessorSettings.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace gstk
{

// Measures the model's frequency response for the editor's response line on a worker thread of
// its own: an impulse through a temporary engine, reduced to logarithmic bands in dB relative to
// the 1 kHz level of a reference setting of the same tube, class and mode. Requests collapse into
// the latest one, and measurements start at least 55 ms apart. request and fetch belong to the
// message thread; neither ever waits for a render.
class ResponseAnalyser
{
public:
    static constexpr int chunkLength = 512;
    static constexpr double defaultRate = 48000.0;
    static constexpr double maxRate = 768000.0;

    // No thread is started here.
    ResponseAnalyser (double minHz, double maxHz, int numBands);
    virtual ~ResponseAnalyser();

    ResponseAnalyser (const ResponseAnalyser&) = delete;
    ResponseAnalyser& operator= (const ResponseAnalyser&) = delete;

    // Asks for the response of these settings at this rate. A rate that is not finite or not in
    // 0 < rate <= 768000 counts as 48000. The same response at the same rate again asks nothing.
    void request (const ProcessorSettings& settings, double sampleRate);

    // When a curve newer than seenGeneration exists: both curves in dB (clamped at -120; the
    // previous one empty until two have been published), seenGeneration updated, true.
    bool fetch (std::vector<float>& curveOut, std::vector<float>& previousCurveOut, int& seenGeneration);

    // The tube, class and mode row, 0..15.
    static int combinationIndex (const ProcessorSettings& s) noexcept;

    // s with the knobs, switches and sizes of the reference measurement; tube, class, mode and
    // eco are kept.
    static ProcessorSettings referenceSetting (const ProcessorSettings& s) noexcept;

    // Absolute band levels in dB (-1000 where nothing is measured, -400 for no energy) and the
    // level around 1 kHz.
    struct Bands
    {
        std::vector<float> levels;
        float oneKilohertz = -400.0f;
    };
    Bands toBands (const std::vector<float>& impulseResponse, double sampleRate) const;

protected:
    // Runs buffer through a fresh engine in 512-sample chunks; false when stopped on the way.
    virtual bool runEngine (const ProcessorSettings& settings, double sampleRate, std::vector<float>& buffer);

    // Starts the worker thread. Throws std::system_error when the system refuses a thread.
    virtual std::thread startWorker();

    // Sets quit and joins the worker. A class that overrides runEngine calls this in its own
    // destructor, so that the worker never calls into a half-destroyed object.
    void stopWorker();

private:
    void run();
    void measure (std::unique_lock<std::mutex>& lock);
    std::vector<float> renderImpulse (const ProcessorSettings& settings, double sampleRate);

    const double minHz;
    const double maxHz;
    const int numBands;

    std::mutex mutex;
    std::condition_variable wake;
    std::thread worker;
    std::atomic<bool> quit { false };

    // Guarded by mutex.
    bool hasRequest = false;
    bool pending = false;
    int generation = 0;
    ProcessorSettings requested;
    double requestedRate = 0.0;
    std::int64_t lastStart = 0;  // steady clock, nanoseconds
    std::vector<float> curve;
    std::vector<float> previousCurve;
    float curveLevel = 0.0f;
    float previousLevel = 0.0f;
    float referenceLevels[16] {};
    bool referenceKnown[16] {};
    double referenceRate = -1.0;
};

} // namespace gstk

/*
 * Drives the response analyser from the test thread and watches what its worker does.
 * ObservedAnalyser overrides the engine run and the worker start, so each run goes into a RunLog,
 * and a test can replace the engine, make a run throw or refuse a start. A test sends a request,
 * polls fetch through waitForResult until a curve arrives, then compares the curve and the logged
 * runs with what it expects. One render is two engine runs, and a setting that differs from its
 * reference needs a second render while that reference is not stored, which is why the counts are
 * 2 and 4. The log is shared with the worker under its mutex and has to outlive the analyser.
 */
#include "plugin/ResponseAnalyser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <new>
#include <system_error>
#include <thread>

namespace
{

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The expected band centres are worked out from this same number, so the analysers must be built
// with it. One test passes 0 bands on purpose.
constexpr int bandCount = 256;

// Every engine run the analyser makes, kept outside the analyser so that it outlives it.
struct RunLog
{
    // finished with completed false means the engine returned early. Both stay false while a run
    // is under way, and also after one that threw.
    struct Run
    {
        gstk::ProcessorSettings settings;
        double rate = 0.0;
        Clock::time_point at;
        bool finished = false;
        bool completed = false;
    };

    std::mutex mutex;
    std::vector<Run> runs;

    // Returns a copy, so a test can read the entries without the lock while the worker goes on
    // adding runs.
    std::vector<Run> snapshot()
    {
        std::lock_guard<std::mutex> lock (mutex);
        return runs;
    }

    size_t count()
    {
        std::lock_guard<std::mutex> lock (mutex);
        return runs.size();
    }
};

// The analyser with its engine runs logged. With fakeEngine the impulse passes unchanged, so the
// response is flat and a measurement is quick; otherwise the real engine runs.
class ObservedAnalyser final : public gstk::ResponseAnalyser
{
public:
    ObservedAnalyser (RunLog& runLog, bool fake) : ResponseAnalyser (30.0, 20000.0, bandCount), log (runLog), fakeEngine (fake) {}
    // The worker calls runEngine, which uses the log and the members of this class. It has to stop
    // here, because by the time the base destructor runs, those members and this override are
    // gone.
    ~ObservedAnalyser() override { stopWorker(); }

    // -1 matches no index, so nothing throws unless a test sets it. It hits one run at most, as
    // indices do not repeat.
    std::atomic<int> throwOnRun { -1 };  // the run (counted from 0) that runs out of memory
    std::atomic<int> refusedStarts { 0 };
    std::atomic<int> starts { 0 };

protected:
    // Logs the run before doing it, so a test waiting on count() wakes up when a run starts, not
    // when it ends. The lock is not held while the engine works; otherwise count() would block for
    // the length of a render.
    bool runEngine (const gstk::ProcessorSettings& settings, double rate, std::vector<float>& buffer) override
    {
        size_t index;
        {
            std::lock_guard<std::mutex> lock (log.mutex);
            // The index is taken under the same lock as the push, so it names this run's own entry
            // when the result is written back below.
            index = log.runs.size();
            log.runs.push_back ({ settings, rate, Clock::now() });
        }
        // Throwing after the entry is logged makes the failed run count in the log.
        if (static_cast<int> (index) == throwOnRun.load())
            throw std::bad_alloc();

        // The fake engine leaves the buffer as it came and reports success, and the real engine is
        // not called.
        const bool completed = fakeEngine || ResponseAnalyser::runEngine (settings, rate, buffer);
        std::lock_guard<std::mutex> lock (log.mutex);
        log.runs[index].finished = true;
        log.runs[index].completed = completed;
        return completed;
    }

    // Counts each attempt, refused ones included, then either throws what std::thread throws when
    // the system has no thread to give or starts the real worker.
    std::thread startWorker() override
    {
        ++starts;
        if (refusedStarts.load() > 0)
        {
            --refusedStarts;
            throw std::system_error (std::make_error_code (std::errc::resource_unavailable_try_again));
        }
        return ResponseAnalyser::startWorker();
    }

private:
    RunLog& log;
    const bool fakeEngine;
};

// What one reader of the analyser keeps between fetches. seen goes back into fetch with each call,
// which is how a result already taken is not delivered again. It reads 1 after the first result.
struct Curves
{
    std::vector<float> curve;
    std::vector<float> previous;
    int seen = 0;
};

// Generous: sanitizer builds run the engine many times slower.
constexpr auto resultTimeout = 120s;

// Polls until fetch delivers something newer than curves.seen. It returns false at the timeout
// instead of hanging, so callers wrap it in an assertion.
bool waitForResult (gstk::ResponseAnalyser& analyser, Curves& curves, std::chrono::seconds timeout = resultTimeout)
{
    const auto end = Clock::now() + timeout;
    while (Clock::now() < end)
    {
        if (analyser.fetch (curves.curve, curves.previous, curves.seen))
            return true;
        std::this_thread::sleep_for (2ms);
    }
    return false;
}

// The condition is tested before the clock, so one that has become true passes even if the thread
// was held up beyond the deadline.
template <typename Condition>
bool waitFor (Condition condition, std::chrono::seconds timeout = resultTimeout)
{
    const auto end = Clock::now() + timeout;
    while (! condition())
    {
        if (Clock::now() >= end)
            return false;
        std::this_thread::sleep_for (1ms);
    }
    return true;
}

double bandCentre (int k)
{
    return 30.0 * std::pow (20000.0 / 30.0, k / static_cast<double> (bandCount - 1));
}

// Distance is the logarithm of the ratio, to match the spacing of the bands. For 1000 Hz it gives
// band 138, at about 1012 Hz, over band 137 at about 987 Hz.
int bandNearest (double hz)
{
    int best = 0;
    for (int k = 1; k < bandCount; ++k)
        if (std::abs (std::log (bandCentre (k) / hz)) < std::abs (std::log (bandCentre (best) / hz)))
            best = k;
    return best;
}

// Builds the expected reference by hand, so the analyser's own referenceSetting can be checked
// against it. The three arguments choose the combination, and the other values are the same for
// each.
gstk::ProcessorSettings referenceOf (int tube, bool singleEnded, bool triode)
{
    gstk::ProcessorSettings s;
    s.tube = tube;
    s.singleEnded = singleEnded;
    s.triode = triode;
    s.depth = s.contour = s.volume = 5.0f;
    s.evenHarmonics = s.blocking = s.tight = 0.0f;
    s.supply = 1;
    s.iron = 3;
    return s;
}

// Volume is the sole difference from a reference, so withVolume (5.0f) is that reference and takes
// one render, while any other volume can take two.
gstk::ProcessorSettings withVolume (float volume)
{
    auto s = referenceOf (1, false, false);
    s.volume = volume;
    return s;
}

// With nothing pending the worker stays idle: no run, no curve.
void expectNothingMore (gstk::ResponseAnalyser& analyser, RunLog& log, size_t runs, Curves& curves)
{
    // That nothing happens cannot be waited for, so a fixed time has to do. It is well above the
    // 55 ms between measurements, so a request wrongly queued would have started by then.
    std::this_thread::sleep_for (300ms);
    EXPECT_EQ (log.count(), runs);
    // fetch gets a copy, so the caller's curves and seen count stay as they were even if this
    // check fails.
    auto copy = curves;
    EXPECT_FALSE (analyser.fetch (copy.curve, copy.previous, copy.seen));
}

TEST (ResponseAnalyserBands, FlatResponseReadsTheSameInEveryBandBelowNyquist)
{
    gstk::ResponseAnalyser analyser (30.0, 20000.0, bandCount);
    struct Case { double rate; size_t length; };
    // At 48000 and 44100 the top band of 20000 Hz is still below Nyquist, so just the 22050 case
    // reaches the branch for bands without a level. The length of 1000 is one that is not a power
    // of two.
    const Case cases[] { { 48000.0, 16384 }, { 22050.0, 8192 }, { 44100.0, 1000 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        std::vector<float> impulse (c.length, 0.0f);
        impulse[0] = 0.001f;  // -60 dB in every bin
        const auto bands = analyser.toBands (impulse, c.rate);
        ASSERT_EQ (bands.levels.size(), static_cast<size_t> (bandCount));
        EXPECT_NEAR (bands.oneKilohertz, -60.0f, 1e-3f);
        for (int k = 0; k < bandCount; ++k)
        {
            if (bandCentre (k) < c.rate * 0.5)
                ASSERT_NEAR (bands.levels[static_cast<size_t> (k)], -60.0f, 1e-3f) << k;
            else
                ASSERT_EQ (bands.levels[static_cast<size_t> (k)], -1000.0f) << k;
        }
    }
}

TEST (ResponseAnalyserBands, SilenceAndTinyRatesHaveNoLevel)
{
    gstk::ResponseAnalyser analyser (30.0, 20000.0, bandCount);
    const auto silent = analyser.toBands (std::vector<float> (4096, 0.0f), 48000.0);
    // Silence gives two different floors: -400 for the 1 kHz level and -1000 for a band.
    EXPECT_EQ (silent.oneKilohertz, -400.0f);
    EXPECT_TRUE (std::all_of (silent.levels.begin(), silent.levels.end(), [] (float v) { return v == -1000.0f; }));

    // Below 2 kHz of rate there is no 1 kHz: nothing is measured instead of an inverted range.
    std::vector<float> impulse (1024, 0.0f);
    impulse[0] = 1.0f;
    const auto slow = analyser.toBands (impulse, 1000.0);
    EXPECT_EQ (slow.oneKilohertz, -400.0f);
    EXPECT_TRUE (std::all_of (slow.levels.begin(), slow.levels.end(), [] (float v) { return v == -1000.0f; }));

    EXPECT_TRUE (gstk::ResponseAnalyser (30.0, 20000.0, 0).toBands (impulse, 48000.0).levels.empty());
}

TEST (ResponseAnalyserBands, CombinationIndexAndReferenceSetting)
{
    // The index is tube * 4, plus 2 for singleEnded and 1 for triode, with tube held to 0 to 3. So
    // tube 2 with singleEnded gives 8 + 2 = 10, -4 counts as 0 and gives 2, and 9 counts as 3 and
    // gives 12 + 1 = 13.
    struct Case { int tube; bool singleEnded; bool triode; int expected; };
    const Case cases[] { { 0, false, false, 0 }, { 1, false, true, 5 }, { 2, true, false, 10 },
                         { 3, true, true, 15 }, { -4, true, false, 2 }, { 9, false, true, 13 } };
    for (const auto& c : cases)
    {
        gstk::ProcessorSettings s;
        s.tube = c.tube;
        s.singleEnded = c.singleEnded;
        s.triode = c.triode;
        EXPECT_EQ (gstk::ResponseAnalyser::combinationIndex (s), c.expected) << c.tube;
    }

    // These values lie away from the reference, to show that tube and triode are kept while the
    // controls, power and quality are replaced.
    gstk::ProcessorSettings s;
    s.tube = 2;
    s.triode = true;
    s.depth = 9.0f;
    s.volume = 1.0f;
    s.tight = 7.0f;
    s.iron = 0;
    s.supply = 3;
    s.evenHarmonics = 0.5f;
    s.powerOn = false;
    s.eco = true;
    s.quality = 4;
    const auto r = gstk::ResponseAnalyser::referenceSetting (s);
    EXPECT_TRUE (r.sameResponse (referenceOf (2, false, true)));
    EXPECT_TRUE (r.powerOn);
    EXPECT_TRUE (r.eco);
    EXPECT_EQ (r.quality, 16);
}

TEST (ResponseAnalyserRequests, IdenticalRequestsQueueNothingAndUnusableRatesCountAs48000)
{
    RunLog log;
    ObservedAnalyser analyser (log, true);
    Curves curves;
    EXPECT_FALSE (analyser.fetch (curves.curve, curves.previous, curves.seen));
    EXPECT_EQ (analyser.starts.load(), 0) << "no thread before the first request";

    // The NaN rate has to be replaced before it is stored or compared: NaN differs from itself, so
    // each repeat would otherwise look like a new request.
    analyser.request (withVolume (7.0f), std::numeric_limits<double>::quiet_NaN());
    ASSERT_TRUE (waitForResult (analyser, curves));
    EXPECT_EQ (curves.seen, 1);
    // The first result has no curve before it.
    EXPECT_TRUE (curves.previous.empty());
    ASSERT_EQ (curves.curve.size(), static_cast<size_t> (bandCount));
    ASSERT_TRUE (waitFor ([&] { return log.count() == 4; }));  // the setting and its reference
    for (const auto& run : log.snapshot())
    {
        EXPECT_EQ (run.rate, 48000.0);
        EXPECT_TRUE (run.settings.eco) << "every measurement runs the 4x model";
        EXPECT_TRUE (run.settings.powerOn);
    }

    // Power, eco and quality do not change the response; neither does another unusable rate.
    struct Case { const char* name; bool powerOn; bool eco; int quality; double rate; };
    const Case cases[] {
        { "the same again", true, false, 16, 48000.0 },
        { "power off", false, false, 16, 48000.0 },
        { "eco and 32x", true, true, 32, 48000.0 },
        { "NaN rate", true, false, 16, std::numeric_limits<double>::quiet_NaN() },
        { "infinite rate", true, false, 16, std::numeric_limits<double>::infinity() },
        { "rate 0", true, false, 16, 0.0 },
        { "negative rate", true, false, 16, -44100.0 },
        { "rate above 768000", true, false, 16, 768001.0 },
    };
    // Each case is sent right after the one before with no wait between, so a single one taken as
    // new would add runs to the four already logged.
    for (const auto& c : cases)
    {
        auto s = withVolume (7.0f);
        s.powerOn = c.powerOn;
        s.eco = c.eco;
        s.quality = c.quality;
        analyser.request (s, c.rate);
    }
    expectNothingMore (analyser, log, 4, curves);
    EXPECT_EQ (analyser.starts.load(), 1);
}

TEST (ResponseAnalyserRequests, RatesInRangeAreMeasuredAsGiven)
{
    // 768000 is the highest rate taken as given. 22050 puts Nyquist at 11025 Hz, below the top
    // bands, so both branches of the loop at the end are used.
    for (double rate : { 22050.0, 768000.0 })
    {
        SCOPED_TRACE (rate);
        // A new log for each rate starts the count at 0. It is declared before the analyser, so it
        // is destroyed after it.
        RunLog log;
        ObservedAnalyser analyser (log, true);
        Curves curves;
        analyser.request (referenceOf (0, true, true), rate);
        ASSERT_TRUE (waitForResult (analyser, curves));
        ASSERT_EQ (log.count(), 2u) << "the reference setting itself needs no second render";
        EXPECT_EQ (log.snapshot()[0].rate, rate);

        // A flat response against its own 1 kHz level: 0 dB, and -120 at and above Nyquist.
        for (int k = 0; k < bandCount; ++k)
        {
            if (bandCentre (k) < rate * 0.5)
                ASSERT_NEAR (curves.curve[static_cast<size_t> (k)], 0.0f, 1e-3f) << k;
            else
                ASSERT_EQ (curves.curve[static_cast<size_t> (k)], -120.0f) << k;
        }
    }
}

TEST (ResponseAnalyserRequests, RequestsCollapseIntoTheLatestAndStartAtLeast55MillisecondsApart)
{
    RunLog log;
    ObservedAnalyser analyser (log, true);
    Curves curves;
    const auto firstRequest = Clock::now();
    analyser.request (withVolume (5.0f), 48000.0);
    // The first measurement must have begun before more requests are sent; otherwise volume 8
    // could replace volume 5 too and there would be a single measurement.
    ASSERT_TRUE (waitFor ([&] { return log.count() >= 1; }));
    for (float volume : { 6.0f, 7.0f, 8.0f })
        analyser.request (withVolume (volume), 48000.0);

    // Volume 5 is the reference itself and takes runs 0 and 1. Volume 8 finds that reference
    // stored and takes runs 2 and 3, so volumes 6 and 7 have left no trace.
    ASSERT_TRUE (waitFor ([&] { return log.count() >= 4; }));
    ASSERT_TRUE (waitForResult (analyser, curves));
    // The first fetch may bring either curve, depending on how far the worker has got, so this
    // goes on until the second is taken.
    while (curves.seen < 2)
        ASSERT_TRUE (waitForResult (analyser, curves));
    expectNothingMore (analyser, log, 4, curves);
    EXPECT_EQ (curves.seen, 2);

    const auto runs = log.snapshot();
    EXPECT_EQ (runs[0].settings.volume, 5.0f);
    EXPECT_EQ (runs[2].settings.volume, 8.0f) << "only the latest request is measured";
    EXPECT_EQ (runs[3].settings.volume, 8.0f);
    // The worker stamps a measurement's start before its first engine run, which a loaded machine
    // may delay by any time, so the engine runs give no lower bound on the spacing. The first
    // measurement starts after its request, the second at least 55 ms after the first.
    EXPECT_GE (runs[2].at - firstRequest, 55ms);
}

TEST (ResponseAnalyserRequests, AFailedRenderPublishesNothingAndLeavesTheReferenceUnknown)
{
    struct Case { const char* name; int throwingRun; gstk::ProcessorSettings first; size_t runsBeforeRetry; };
    // In the first case run 0 throws, so one run is logged. In the second, runs 0 and 1 measure
    // volume 7 and run 2, the first of the reference, throws, so three are logged.
    const Case cases[] {
        { "the setting's own render", 0, referenceOf (1, false, false), 1 },
        { "the reference render", 2, withVolume (7.0f), 3 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RunLog log;
        ObservedAnalyser analyser (log, true);
        // Set before the request, since the worker starts with it and may reach the run at once.
        analyser.throwOnRun = c.throwingRun;
        Curves curves;
        analyser.request (c.first, 48000.0);
        ASSERT_TRUE (waitFor ([&] { return log.count() >= c.runsBeforeRetry; }));
        expectNothingMore (analyser, log, c.runsBeforeRetry, curves);

        // The worker goes on, and the next measurement renders the reference again.
        analyser.request (withVolume (8.0f), 48000.0);
        ASSERT_TRUE (waitForResult (analyser, curves));
        EXPECT_EQ (curves.seen, 1);
        // Two runs for volume 8 and two for the reference, 5 or 7 in total. A reference wrongly
        // taken as stored after the failure would leave two fewer.
        EXPECT_EQ (log.count(), c.runsBeforeRetry + 4);
    }
}

TEST (ResponseAnalyserRequests, AWorkerThatCannotStartIsTriedAgainByTheNextRequest)
{
    RunLog log;
    ObservedAnalyser analyser (log, true);
    analyser.refusedStarts = 1;
    Curves curves;

    analyser.request (withVolume (7.0f), 48000.0);
    // The count can be read at once because request starts the worker on the calling thread. The
    // exception from startWorker must not come out of request.
    EXPECT_EQ (analyser.starts.load(), 1);
    expectNothingMore (analyser, log, 0, curves);

    // After a refused start the setting must not count as already requested, or the rule that
    // identical requests queue nothing would leave it unmeasured.
    analyser.request (withVolume (7.0f), 48000.0);  // the same request: still tried again
    EXPECT_EQ (analyser.starts.load(), 2);
    ASSERT_TRUE (waitForResult (analyser, curves));
    EXPECT_EQ (analyser.starts.load(), 2);
}

TEST (ResponseAnalyserRequests, DestroyingDuringAMeasurementStopsTheRender)
{
    RunLog log;
    auto analyser = std::make_unique<ObservedAnalyser> (log, false);
    analyser->request (withVolume (7.0f), 192000.0);  // four long renders: the setting and its reference
    // Waits until a render is under way, so that the destructor meets a busy worker rather than an
    // idle one.
    ASSERT_TRUE (waitFor ([&] { return log.count() >= 1; }));

    const auto before = Clock::now();
    // Runs the destructor and with it stopWorker. The log lives outside the analyser, so it can
    // still be read afterwards.
    analyser.reset();
    const auto took = Clock::now() - before;

    const auto runs = log.snapshot();
    ASSERT_FALSE (runs.empty());
    EXPECT_LT (runs.size(), 4u);
    // finished shows that the worker was waited for: the run had returned before the destructor
    // did.
    EXPECT_TRUE (runs.back().finished);
    EXPECT_FALSE (runs.back().completed) << "the render stops at its next chunk";
    EXPECT_LT (took, 2s);
}

// With the real engine.
struct RealEngineFixture : ::testing::Test
{
    RunLog log;
    ObservedAnalyser analyser { log, false };
    Curves curves;

    // Measures one setting and waits for its curve, so that successive settings do not collapse
    // into one. The setting must differ from the last one requested: an identical request queues
    // nothing, and the wait would run into its timeout.
    std::vector<float> measure (const gstk::ProcessorSettings& s, double rate = 48000.0)
    {
        analyser.request (s, rate);
        // seen changes only inside fetch, on this thread, so reading it after the request is still
        // early enough.
        const int before = curves.seen;
        EXPECT_TRUE (waitForResult (analyser, curves));
        EXPECT_EQ (curves.seen, before + 1);
        return curves.curve;
    }
};

TEST_F (RealEngineFixture, TheReferenceSettingReadsZeroAroundOneKilohertzFromOneRender)
{
    struct Case { int tube; bool singleEnded; bool triode; };
    const Case cases[] { { 1, false, false }, { 0, true, true }, { 3, false, true }, { 2, true, false } };

    // The cases share one analyser and its log, so the expected count grows by one render for
    // each: 2, 4, 6, 8.
    size_t runs = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.tube);
        const auto curve = measure (referenceOf (c.tube, c.singleEnded, c.triode));
        runs += 2;
        ASSERT_TRUE (waitFor ([&] { return log.count() >= runs; }));
        // Leaves time for a wrong extra render to start and show up in the count.
        std::this_thread::sleep_for (100ms);
        EXPECT_EQ (log.count(), runs) << "no second render for the reference";

        // No band centre falls exactly on 1000 Hz, so the nearest band and its neighbours, about
        // 987 to 1039 Hz, may be up to 0.5 dB off.
        const int nearest = bandNearest (1000.0);
        for (int k = nearest - 1; k <= nearest + 1; ++k)
            EXPECT_NEAR (curve[static_cast<size_t> (k)], 0.0f, 0.5f) << bandCentre (k) << " Hz";
        EXPECT_TRUE (std::all_of (curve.begin(), curve.end(), [] (float v) { return std::isfinite (v) && v >= -120.0f; }));
    }
}

TEST_F (RealEngineFixture, AVolumeChangeIsMeasuredAgainstTheStoredReference)
{
    // Volume 5 is the reference, so this measurement also stores it. The louder one then needs
    // just its own two runs, which makes four.
    const auto reference = measure (withVolume (5.0f));
    ASSERT_TRUE (curves.previous.empty());
    const auto louder = measure (withVolume (9.0f));
    ASSERT_TRUE (waitFor ([&] { return log.count() >= 4; }));
    std::this_thread::sleep_for (100ms);
    EXPECT_EQ (log.count(), 4u) << "no reference render for a volume change";
    // The earlier curve must come back unchanged as the previous one, so the comparison is exact.
    EXPECT_EQ (curves.previous, reference);

    // Against its own level the louder curve would read 0 dB at 1 kHz too.
    const int nearest = bandNearest (1000.0);
    EXPECT_GT (std::abs (louder[static_cast<size_t> (nearest)]), 1.0f) << louder[static_cast<size_t> (nearest)];
}

TEST_F (RealEngineFixture, TightCutsTheLowsAndTheLargeIronKeepsTheHighs)
{
    auto s = referenceOf (1, false, false);
    s.tight = 0.0f;
    const auto loose = measure (s);
    s.tight = 10.0f;
    const auto tight = measure (s);
    // Bands 0 to 63 lie below 150 Hz. The difference is taken band by band, so the reference level
    // that both curves share cancels out.
    for (int k = 0; bandCentre (k) < 150.0; ++k)
        EXPECT_GE (loose[static_cast<size_t> (k)] - tight[static_cast<size_t> (k)], 5.0f) << bandCentre (k) << " Hz";

    // This is the loose setting again. It is measured anew because the last request was the tight
    // one.
    s.tight = 0.0f;
    s.iron = 3;
    const auto large = measure (s);
    s.iron = 0;
    const auto small = measure (s);
    for (int k = bandNearest (10000.0); k < bandCount; ++k)
        EXPECT_GT (large[static_cast<size_t> (k)], small[static_cast<size_t> (k)]) << bandCentre (k) << " Hz";
}

TEST_F (RealEngineFixture, BandsAtAndAboveNyquistReadTheFloor)
{
    const auto curve = measure (referenceOf (1, false, false), 22050.0);
    for (int k = 0; k < bandCount; ++k)
    {
        // 11025 Hz is half of the 22050 Hz rate.
        if (bandCentre (k) >= 11025.0)
        {
            ASSERT_EQ (curve[static_cast<size_t> (k)], -120.0f) << k;
        }
    }
    // Makes sure the curve holds a response below Nyquist, as one that is all floor would pass the
    // loop above.
    EXPECT_GT (curve[static_cast<size_t> (bandNearest (5000.0))], -120.0f);
}

} // namespace

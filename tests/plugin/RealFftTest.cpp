/*
 * Checks the real FFT against a slow double-precision DFT and against signals whose spectrum is
 * known by hand. The reference bins come from dftBin, and outputBin unpacks the transform's packed
 * output so that the two can be compared bin by bin. The other tests cover which sizes prepare
 * accepts, what forward does on an object that is not prepared, moves between objects, and
 * planning on four threads at once. An object has to be prepared before forward writes anything,
 * and a failed prepare takes that state away again.
 */
#include "plugin/RealFft.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>
#include <thread>
#include <vector>

namespace
{

// Bin k of the DFT of x in double precision, the angle reduced exactly before the cosine.
std::complex<double> dftBin (const std::vector<float>& x, int k)
{
    // As long long, n and j make k * j a 64-bit product. The largest one here, 32768 * 65535 =
    // 2147450880, is only just below the limit of a 32-bit int, so a larger test size would
    // overflow it.
    const auto n = static_cast<long long> (x.size());
    const double step = 2.0 * M_PI / static_cast<double> (n);
    std::complex<double> sum;
    for (long long j = 0; j < n; ++j)
    {
        // The exponential repeats every n steps of k * j, so the remainder leaves the value
        // unchanged and keeps the angle below one turn, where the cosine loses no precision. With
        // n = 32, k = 5 and j = 13 the product 65 becomes 1.
        const double angle = step * static_cast<double> ((k * j) % n);
        // The minus before the sine makes this the forward transform. With a plus, each bin would
        // be the conjugate of the one under test.
        sum += static_cast<double> (x[static_cast<size_t> (j)]) * std::complex<double> (std::cos (angle), -std::sin (angle));
    }
    return sum;
}

// Bin k of the ordered output.
std::complex<double> outputBin (const std::vector<float>& out, int k)
{
    // For real input, bins 0 and n / 2 have no imaginary part, so they share the first two floats.
    // The others follow as real and imaginary pairs: with n = 32, bin 3 is out[6] and out[7], and
    // bin 16 is out[1].
    const int n = static_cast<int> (out.size());
    if (k == 0)
        return { out[0], 0.0 };
    if (k == n / 2)
        return { out[1], 0.0 };
    return { out[static_cast<size_t> (2 * k)], out[static_cast<size_t> (2 * k + 1)] };
}

TEST (RealFft, MatchesADoublePrecisionDft)
{
    // The fixed seed gives the same signals and bins on each run, so a failure can be repeated.
    std::mt19937 random (20261221);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);

    for (int n = 32; n <= 65536; n *= 2)
    {
        SCOPED_TRACE (n);
        std::vector<float> x (static_cast<size_t> (n));
        for (auto& v : x)
            v = uniform (random);

        gstk::RealFft fft;
        ASSERT_TRUE (fft.prepare (n));
        std::vector<float> out (static_cast<size_t> (n));
        fft.forward (x.data(), out.data());

        // Every bin up to 4096, then both ends and a random subset, to keep the reference cheap.
        std::vector<int> bins;
        // Each reference bin costs n steps, so all bins cost about n * n / 2: at 4096 that is 2049
        // bins of 4096 steps.
        if (n <= 4096)
            for (int k = 0; k <= n / 2; ++k)
                bins.push_back (k);
        else
        {
            // The edges of the packing and the middle are fixed here, because a random draw could
            // miss them.
            bins = { 0, 1, n / 4, n / 2 - 1, n / 2 };
            std::uniform_int_distribution<int> anyBin (0, n / 2);
            for (int i = 0; i < 40; ++i)
                bins.push_back (anyBin (random));
        }

        // The error is measured against the largest bin looked at, not bin by bin: a bin that
        // happens to be near zero would make its own ratio huge through rounding alone.
        double worstError = 0.0;
        double largest = 0.0;
        for (int k : bins)
        {
            const auto reference = dftBin (x, k);
            worstError = std::max (worstError, std::abs (outputBin (out, k) - reference));
            largest = std::max (largest, std::abs (reference));
        }
        EXPECT_LT (worstError / largest, 1e-5);
    }
}

TEST (RealFft, AcceptsPowersOfTwoFrom32To2Pow26)
{
    struct Case { int n; bool accepted; };
    const Case cases[] { { 16, false }, { 48, false }, { 32, true }, { 4096, true }, { 0, false },
                         { -32, false }, { 33, false }, { 1 << 26, true }, { 1 << 27, false },
                         { 1 << 30, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.n);
        EXPECT_EQ (gstk::RealFft::isSupportedSize (c.n), c.accepted);
        // The largest accepted size would take half a gigabyte: its check above is enough.
        if (c.n > 65536 && c.accepted)
            continue;
        gstk::RealFft fft;
        EXPECT_EQ (fft.prepare (c.n), c.accepted);
        // A refused size must leave size() at 0, so callers can tell from it that there is no
        // plan.
        EXPECT_EQ (fft.size(), c.accepted ? c.n : 0);
    }
}

// With a single 1 at index 0, each DFT sum has one term, 1 times e^0, so the result is 1 + 0i in
// every bin and can be compared exactly.
TEST (RealFft, UnitImpulseGivesOneInEveryRealBin)
{
    for (int n : { 32, 4096 })
    {
        SCOPED_TRACE (n);
        gstk::RealFft fft;
        ASSERT_TRUE (fft.prepare (n));
        std::vector<float> x (static_cast<size_t> (n), 0.0f);
        x[0] = 1.0f;
        // The output starts at -7, a value the transform cannot give here, so a float left
        // unwritten shows up.
        std::vector<float> out (static_cast<size_t> (n), -7.0f);
        fft.forward (x.data(), out.data());

        EXPECT_EQ (out[0], 1.0f);
        EXPECT_EQ (out[1], 1.0f);
        for (int k = 1; k < n / 2; ++k)
        {
            ASSERT_EQ (out[static_cast<size_t> (2 * k)], 1.0f) << k;
            ASSERT_EQ (out[static_cast<size_t> (2 * k + 1)], 0.0f) << k;
        }
    }
}

TEST (RealFft, UnpreparedObjectsLeaveTheOutputAlone)
{
    std::vector<float> x (64, 1.0f);
    // The three forward calls below on objects without a plan share this buffer, and one check
    // after them finds a write by any of them.
    std::vector<float> out (64, -7.0f);

    gstk::RealFft neverPrepared;
    neverPrepared.forward (x.data(), out.data());
    EXPECT_EQ (neverPrepared.size(), 0);

    gstk::RealFft failedAfterSuccess;
    ASSERT_TRUE (failedAfterSuccess.prepare (64));
    // The failed call must also drop the plan for 64 made just before, rather than keep working at
    // the old size.
    EXPECT_FALSE (failedAfterSuccess.prepare (48));
    EXPECT_EQ (failedAfterSuccess.size(), 0);
    failedAfterSuccess.forward (x.data(), out.data());

    gstk::RealFft movedFrom;
    ASSERT_TRUE (movedFrom.prepare (64));
    gstk::RealFft movedTo (std::move (movedFrom));
    EXPECT_EQ (movedFrom.size(), 0);
    movedFrom.forward (x.data(), out.data());

    EXPECT_TRUE (std::all_of (out.begin(), out.end(), [] (float v) { return v == -7.0f; }));

    // The object moved to works, and so does one assigned over a prepared one.
    movedTo.forward (x.data(), out.data());
    // Bin 0 is the sum of the input, 64 ones.
    EXPECT_EQ (out[0], 64.0f);
    gstk::RealFft assigned;
    // Preparing 128 first makes the assignment replace an existing plan: size 64 afterwards shows
    // that the old one is gone.
    ASSERT_TRUE (assigned.prepare (128));
    assigned = std::move (movedTo);
    EXPECT_EQ (assigned.size(), 64);
    out.assign (64, 0.0f);
    assigned.forward (x.data(), out.data());
    EXPECT_EQ (out[0], 64.0f);
    // A constant signal has nothing in bin 1, whose real part is out[2].
    EXPECT_EQ (out[2], 0.0f);
}

// Plans are made on several threads at once, as the spectrum view and other plug-ins in the same
// host may do; the shared planner must stay whole.
TEST (RealFft, PreparesOnSeveralThreadsAtOnce)
{
    // Each thread writes its own element and the vector does not grow, so the counts need no lock.
    // They are read after the joins.
    std::vector<int> failures (4, 0);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < failures.size(); ++t)
        threads.emplace_back ([t, &failures] {
            for (int round = 0; round < 20; ++round)
            {
                // The size walks through the eight powers from 32 to 4096, shifted by the thread's
                // index, so the threads mix different sizes: thread 3 in round 5 has 8 % 8 = 0 and
                // uses 32.
                const int n = 32 << ((static_cast<int> (t) + round) % 8);
                gstk::RealFft fft;
                std::vector<float> x (static_cast<size_t> (n), 0.0f);
                std::vector<float> out (static_cast<size_t> (n), 0.0f);
                x[0] = 1.0f;
                if (! fft.prepare (n))
                    ++failures[t];
                fft.forward (x.data(), out.data());
                if (out[0] != 1.0f || out[1] != 1.0f || out[2] != 1.0f || out[3] != 0.0f)
                    ++failures[t];
            }
        });
    // Joining comes before failures is read, and a std::thread destroyed while still joinable
    // would end the program.
    for (auto& thread : threads)
        thread.join();
    for (int f : failures)
        EXPECT_EQ (f, 0);
}

} // namespace

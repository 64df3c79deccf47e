#include "plugin/RealFft.h"

#include <fftw3.h>

#include <cstring>
#include <mutex>
#include <utility>

namespace gstk
{

namespace
{

// The planner is shared by the whole process, and other plug-ins in the host may plan at the same
// time as we do: let the library guard it before the first plan.
void makePlannerThreadSafe()
{
    static std::once_flag once;
    std::call_once (once, [] { fftwf_make_planner_thread_safe(); });
}

} // namespace

RealFft::~RealFft()
{
    release();
}

RealFft::RealFft (RealFft&& other) noexcept
    : plan (std::exchange (other.plan, nullptr)),
      input (std::exchange (other.input, nullptr)),
      output (std::exchange (other.output, nullptr)),
      transformSize (std::exchange (other.transformSize, 0))
{
}

RealFft& RealFft::operator= (RealFft&& other) noexcept
{
    if (this != &other)
    {
        release();
        plan = std::exchange (other.plan, nullptr);
        input = std::exchange (other.input, nullptr);
        output = std::exchange (other.output, nullptr);
        transformSize = std::exchange (other.transformSize, 0);
    }
    return *this;
}

bool RealFft::isSupportedSize (int n) noexcept
{
    return n >= minSize && n <= maxSize && (n & (n - 1)) == 0;
}

bool RealFft::prepare (int n)
{
    release();
    if (! isSupportedSize (n))
        return false;

    makePlannerThreadSafe();

    const auto bins = static_cast<std::size_t> (n / 2 + 1);
    input = fftwf_alloc_real (static_cast<std::size_t> (n));
    output = fftwf_alloc_real (2 * bins);
    if (input == nullptr || output == nullptr)
    {
        release();
        return false;
    }
    std::memset (input, 0, static_cast<std::size_t> (n) * sizeof (float));
    std::memset (output, 0, 2 * bins * sizeof (float));

    // Estimate only: measuring would run trial transforms and overwrite the buffers.
    plan = fftwf_plan_dft_r2c_1d (n, input, reinterpret_cast<fftwf_complex*> (output), FFTW_ESTIMATE);
    if (plan == nullptr)
    {
        release();
        return false;
    }

    transformSize = n;
    return true;
}

void RealFft::forward (const float* in, float* out) noexcept
{
    if (transformSize <= 0)
        return;

    const auto n = static_cast<std::size_t> (transformSize);
    std::memcpy (input, in, n * sizeof (float));
    fftwf_execute (plan);

    // The library gives bins 0 .. n/2 as (re, im); bins 0 and n/2 are real and share the first pair.
    out[0] = output[0];
    out[1] = output[n];
    std::memcpy (out + 2, output + 2, (n - 2) * sizeof (float));
}

void RealFft::release() noexcept
{
    if (plan != nullptr)
        fftwf_destroy_plan (plan);
    if (input != nullptr)
        fftwf_free (input);
    if (output != nullptr)
        fftwf_free (output);
    plan = nullptr;
    input = nullptr;
    output = nullptr;
    transformSize = 0;
}

} // namespace gstk

#pragma once

struct fftwf_plan_s;

namespace gstk
{

// A real-input forward FFT for the spectrum view. The output is ordered: out[0] is bin 0, out[1]
// bin n/2 (both real), then the (re, im) pairs of bins 1 .. n/2 - 1; not normalised. Allocates and
// plans only in prepare, so forward can run on any one thread at a time without allocating. The
// caller's buffers need no special alignment.
class RealFft
{
public:
    static constexpr int minSize = 32;
    static constexpr int maxSize = 1 << 26;

    RealFft() = default;
    ~RealFft();

    RealFft (RealFft&& other) noexcept;
    RealFft& operator= (RealFft&& other) noexcept;
    RealFft (const RealFft&) = delete;
    RealFft& operator= (const RealFft&) = delete;

    // Drops what was prepared, then sets up size n: false (and unprepared) unless n is a power of
    // two from minSize to maxSize and the buffers and the plan could be made.
    bool prepare (int n);

    // in and out hold size() floats. Does nothing when not prepared.
    void forward (const float* in, float* out) noexcept;

    int size() const noexcept { return transformSize; }

    static bool isSupportedSize (int n) noexcept;

private:
    void release() noexcept;

    fftwf_plan_s* plan = nullptr;  // null when not prepared
    float* input = nullptr;        // size floats, aligned for the library's vector code
    float* output = nullptr;       // size / 2 + 1 complex bins
    int transformSize = 0;
};

} // namespace gstk

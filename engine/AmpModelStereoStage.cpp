// The stereo power stage with the coupling integrator, the two channels side by side in SSE2
// lanes, and the 10 Hz blocker folded into the same loop when the iron stage is off.
//
// The stage is bound by one chain of dependent operations per oversampled sample (the blocking
// envelope sets the next sample's gain through a division, the integrator feeds the next sample
// through a square root and two divisions). The lanes carry out, per channel, exactly the
// operations of the scalar loop in runPowerStagePortion in the same order: SSE2's add, sub, mul,
// div and sqrt round exactly as the scalar instructions, and the selects are written as masks that
// pick the same value for every input including NaN. So the output bits are those of the scalar
// code, without its data-dependent branches and spills, and the blocker's work runs in the gaps of
// the chain instead of in a second pass.

#include "engine/AmpModel.h"

#include "engine/FloatLanes.h"

#include <algorithm>

#if GSTK_FLOAT_LANES_SSE2

namespace gstk
{

namespace
{
inline __m128 select (__m128 mask, __m128 whenSet, __m128 whenClear) noexcept
{
    return _mm_or_ps (_mm_and_ps (mask, whenSet), _mm_andnot_ps (mask, whenClear));
}

inline __m128 swapChannels (__m128 v) noexcept { return _mm_shuffle_ps (v, v, _MM_SHUFFLE (2, 3, 0, 1)); }
inline __m128 lane1 (__m128 v) noexcept { return _mm_shuffle_ps (v, v, _MM_SHUFFLE (1, 1, 1, 1)); }
} // namespace

bool AmpModel::stereoLanesAvailable() noexcept { return true; }

void AmpModel::runCoupledStereoPortion (int first, int count, int position, bool supplyActive,
                                        bool blockingActive, bool deadZone, bool withBlocker,
                                        const float* const* upWindows) noexcept
{
    // Without a blocking ramp the loop calls nothing, so its states can stay in registers.
    if (blockingActive && blockingAmountPrevious != blockingAmountCurrent)
        runCoupledStereoLoop<true> (first, count, position, supplyActive, blockingActive, deadZone, withBlocker, upWindows);
    else
        runCoupledStereoLoop<false> (first, count, position, supplyActive, blockingActive, deadZone, withBlocker, upWindows);
}

template <bool blockingRamps>
void AmpModel::runCoupledStereoLoop (int first, int count, int position, bool supplyActive,
                                     bool blockingActive, bool deadZone, bool withBlocker,
                                     const float* const* upWindows) noexcept
{
    const float rampScale = 1.0f / static_cast<float> (subBlockLength * factor);
    const bool couplingRamps = couplingPrevious != couplingCurrent;
    const bool evenOn = shaper.evenOn;
    const __m128 even = _mm_set1_ps (shaper.evenHarmonics);
    const __m128 crossover = _mm_set1_ps (crossoverDepthCurrent);
    const __m128 zero = _mm_setzero_ps();
    const __m128 one = _mm_set1_ps (1.0f);
    const __m128 two = _mm_set1_ps (2.0f);
    const __m128 four = _mm_set1_ps (4.0f);
    const __m128 half = _mm_set1_ps (0.5f);
    const __m128 signBit = _mm_set1_ps (-0.0f);
    float* const left = oversampledChannels[0];
    float* const right = oversampledChannels[1];

    // Lanes 0 and 1 are the channels; lanes 2 and 3 run on silence and are never stored.
    __m128 integrator = _mm_setr_ps (couplingIntegrator[0], couplingIntegrator[1], 0.0f, 0.0f);
    __m128 lastOutputs = _mm_setr_ps (couplingLastOutput[0], couplingLastOutput[1], 0.0f, 0.0f);
    __m128 envelope = _mm_set1_ps (blockingEnvelope);   // the same value in lanes 0 and 1
    __m128 envelopeAmount = _mm_set1_ps (blocking.amount);
    __m128 attack = _mm_set1_ps (blocking.attackCoefficient);
    __m128 release = _mm_set1_ps (blocking.releaseCoefficient);
    const __m128d blockerFeedback = _mm_set1_pd (blockerCoefficient);
    __m128d blockerIn = _mm_setr_pd (blockerInput[0], blockerInput[1]);
    __m128d blockerOut = _mm_setr_pd (blockerState[0], blockerState[1]);

    // The upsampler's outputs of the next host sample do not depend on this stage: computed inside
    // the loop, they run while the processor waits on the chain of the current one.
    if (upWindows != nullptr)
        upsampleStaged (upWindows, first, 1);
    const __m128 upGain = _mm_set1_ps (static_cast<float> (factor));
    const int upTaps = oversampler.upsampleTaps();

    int i = position;
    for (int host = first; host < first + count; ++host)
    {
        const bool upsampleNext = upWindows != nullptr && host + 1 < first + count;
        const float* const nextLeft = upsampleNext ? upWindows[0] + host + 1 : nullptr;
        const float* const nextRight = upsampleNext ? upWindows[1] + host + 1 : nullptr;
        const auto h = static_cast<size_t> (host);
        const __m128 supply = _mm_set1_ps (supplyActive ? supplyGain[h] : 1.0f);
        const __m128 drive = _mm_set1_ps (supplyActive ? driveScale[h] : 1.0f);
        const __m128 feedback = _mm_set1_ps (supplyActive ? feedbackScale[h] : 1.0f);

        for (int k = host * factor; k < (host + 1) * factor; ++k, ++i)
        {
            if (upsampleNext)
            {
                const int p = k - host * factor;
                const __m128 next = Oversampler::upsampleOutputs (nextLeft, nextRight, oversampler.upsampleBranch (p), upTaps, upGain);
                _mm_store_ss (left + k + factor, next);
                _mm_store_ss (right + k + factor, lane1 (next));
            }

            const float r = static_cast<float> (i + 1) * rampScale;
            if constexpr (blockingRamps)
            {
                blocking.configure (std::clamp (blockingAmountPrevious + (blockingAmountCurrent - blockingAmountPrevious) * r,
                                                0.0f, 100.0f),
                                    voicing.blockingAttackMs, voicing.blockingReleaseMs);
                envelopeAmount = _mm_set1_ps (blocking.amount);
                attack = _mm_set1_ps (blocking.attackCoefficient);
                release = _mm_set1_ps (blocking.releaseCoefficient);
            }

            const __m128 gc = _mm_set1_ps (0.5f * (couplingRamps ? couplingPrevious + (couplingCurrent - couplingPrevious) * r
                                                                 : couplingCurrent));
            __m128 w = one;
            __m128 fb = _mm_mul_ps (_mm_mul_ps (w, gc), feedback);
            __m128 dead = zero;
            if (blockingActive)
            {
                w = _mm_div_ps (one, _mm_add_ps (_mm_mul_ps (envelope, envelopeAmount), one));
                fb = _mm_mul_ps (_mm_mul_ps (w, gc), feedback);
                if (deadZone)
                {
                    const __m128 open = _mm_sub_ps (one, w);
                    dead = _mm_mul_ps (_mm_mul_ps (open, open), crossover);
                }
            }

            const __m128 x = _mm_unpacklo_ps (_mm_load_ss (left + k), _mm_load_ss (right + k));
            const __m128 u0 = _mm_sub_ps (_mm_sub_ps (x, integrator), _mm_mul_ps (lastOutputs, gc));
            const __m128 magnitude = _mm_andnot_ps (signBit, u0);
            const __m128 cc = _mm_mul_ps (deadZone ? _mm_sub_ps (magnitude, dead) : magnitude, drive);

            // Positive root of v² + (fb + 1 - c) v - c = 0 in the form that does not cancel; v = 0
            // unless c > 0 (so also for NaN).
            const __m128 a = _mm_sub_ps (_mm_add_ps (fb, one), cc);
            const __m128 root = _mm_sqrt_ps (_mm_add_ps (_mm_mul_ps (a, a), _mm_mul_ps (four, cc)));
            const __m128 fromAbove = _mm_div_ps (_mm_mul_ps (two, cc), _mm_add_ps (root, a));
            const __m128 fromBelow = _mm_mul_ps (_mm_sub_ps (root, a), half);
            const __m128 positive = _mm_cmpgt_ps (cc, zero);
            const __m128 above = _mm_cmpge_ps (a, zero);
            const __m128 v = _mm_or_ps (_mm_and_ps (_mm_and_ps (positive, above), fromAbove),
                                        _mm_and_ps (_mm_andnot_ps (above, positive), fromBelow));

            const __m128 y = _mm_div_ps (v, _mm_add_ps (v, one));
            const __m128 ys = _mm_or_ps (_mm_andnot_ps (signBit, y), _mm_and_ps (signBit, u0));
            const __m128 out = evenOn ? _mm_add_ps (ys, _mm_mul_ps (even, y)) : ys;
            const __m128 lastOutput = _mm_mul_ps (_mm_mul_ps (ys, supply), w);
            integrator = _mm_add_ps (integrator, _mm_mul_ps (_mm_add_ps (lastOutputs, lastOutput), gc));
            lastOutputs = lastOutput;
            __m128 result = _mm_mul_ps (_mm_mul_ps (w, supply), out);

            if (blockingActive)
            {
                // |supply * out|. Without the even term out = ±y with y >= +0 or NaN and supply > 0,
                // so supply * y is the same value one step earlier (a NaN is dropped by the max).
                const __m128 levels = evenOn ? _mm_andnot_ps (signBit, _mm_mul_ps (supply, out)) : _mm_mul_ps (supply, y);
                // std::max (std::max (0, |l|), |r|): maxps (a, b) is a > b ? a : b, std::max (b, a).
                // Lanes 0 and 1 compute it with the channels swapped; for levels that are +0 or more
                // or NaN both orders give the same bits, so the envelope stays equal in both lanes.
                const __m128 peak = _mm_max_ps (swapChannels (levels), _mm_max_ps (levels, zero));
                const __m128 rising = _mm_cmplt_ps (envelope, peak);
                envelope = _mm_add_ps (envelope, _mm_mul_ps (_mm_sub_ps (peak, envelope), select (rising, attack, release)));
            }

            if (withBlocker)
            {
                const __m128d input = _mm_cvtps_pd (result);
                blockerOut = _mm_add_pd (_mm_sub_pd (input, blockerIn), _mm_mul_pd (blockerFeedback, blockerOut));
                blockerIn = input;
                result = _mm_cvtpd_ps (blockerOut);
            }

            _mm_store_ss (left + k, result);
            _mm_store_ss (right + k, lane1 (result));
        }
    }

    couplingIntegrator[0] = _mm_cvtss_f32 (integrator);
    couplingIntegrator[1] = _mm_cvtss_f32 (lane1 (integrator));
    couplingLastOutput[0] = _mm_cvtss_f32 (lastOutputs);
    couplingLastOutput[1] = _mm_cvtss_f32 (lane1 (lastOutputs));
    blockingEnvelope = _mm_cvtss_f32 (envelope);
    if (withBlocker)
    {
        _mm_storel_pd (&blockerInput[0], blockerIn);
        _mm_storeh_pd (&blockerInput[1], blockerIn);
        _mm_storel_pd (&blockerState[0], blockerOut);
        _mm_storeh_pd (&blockerState[1], blockerOut);
    }
}

void AmpModel::upsampleStaged (const float* const* upWindows, int first, int count) noexcept
{
    const __m128 upGain = _mm_set1_ps (static_cast<float> (factor));
    const int upTaps = oversampler.upsampleTaps();
    for (int host = first; host < first + count; ++host)
        for (int p = 0; p < factor; ++p)
        {
            const __m128 out = Oversampler::upsampleOutputs (upWindows[0] + host, upWindows[1] + host,
                                                             oversampler.upsampleBranch (p), upTaps, upGain);
            _mm_store_ss (oversampledChannels[0] + host * factor + p, out);
            _mm_store_ss (oversampledChannels[1] + host * factor + p, lane1 (out));
        }
}

void AmpModel::runStereoBlocker (int begin, int end) noexcept
{
    const __m128d blockerFeedback = _mm_set1_pd (blockerCoefficient);
    __m128d blockerIn = _mm_setr_pd (blockerInput[0], blockerInput[1]);
    __m128d blockerOut = _mm_setr_pd (blockerState[0], blockerState[1]);
    float* const left = oversampledChannels[0];
    float* const right = oversampledChannels[1];
    for (int k = begin; k < end; ++k)
    {
        const __m128d input = _mm_cvtps_pd (_mm_unpacklo_ps (_mm_load_ss (left + k), _mm_load_ss (right + k)));
        blockerOut = _mm_add_pd (_mm_sub_pd (input, blockerIn), _mm_mul_pd (blockerFeedback, blockerOut));
        blockerIn = input;
        const __m128 result = _mm_cvtpd_ps (blockerOut);
        _mm_store_ss (left + k, result);
        _mm_store_ss (right + k, lane1 (result));
    }
    _mm_storel_pd (&blockerInput[0], blockerIn);
    _mm_storeh_pd (&blockerInput[1], blockerIn);
    _mm_storel_pd (&blockerState[0], blockerOut);
    _mm_storeh_pd (&blockerState[1], blockerOut);
}

} // namespace gstk

#else

namespace gstk
{
bool AmpModel::stereoLanesAvailable() noexcept { return false; }
void AmpModel::runCoupledStereoPortion (int, int, int, bool, bool, bool, bool, const float* const*) noexcept {}
void AmpModel::upsampleStaged (const float* const*, int, int) noexcept {}
void AmpModel::runStereoBlocker (int, int) noexcept {}
} // namespace gstk

#endif

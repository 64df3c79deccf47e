// How the voicing records become the model's targets: every value is made finite and brought into
// the range the model is built for, so no setting can reach the audio as NaN or out of bounds.

#include "engine/AmpModel.h"

#include <algorithm>
#include <cmath>

namespace gstk
{

namespace
{
// Turns a gain-staging record and a voicing record into the model's targets. Scalars pass a finite
// check and a clamp, and dB levels become linear factors. Filter values are gathered into one
// array, where position alone pairs each with its kind and fallback in slotSources; clampSlot then
// limits it and slotValue gives the scale it is stored in. A slot added to one list therefore has
// to be added at the same place in the other.
float finiteOr (float value, float fallback) noexcept { return std::isfinite (value) ? value : fallback; }

// An infinite value takes the fallback, not the nearer limit: for the ripple frequency +inf gives
// 100, while 5000 gives 1000. The check comes first because NaN fails both comparisons in
// std::clamp and would come out unchanged.
float clampedOr (float value, float fallback, float lo, float hi) noexcept
{
    return std::isfinite (value) ? std::clamp (value, lo, hi) : fallback;
}

enum class SlotKind { frequency, gain, cut, q };

// One filter slot: where its value comes from and what it falls back to when that is not finite.
struct SlotSource
{
    SlotKind kind;
    float fallback;
};

// Every gain and cut falls back to 0 dB, which is no change. An entry left out would still
// compile, as a frequency with fallback 0 that clampSlot raises to 10 Hz.
constexpr SlotSource slotSources[AmpModel::slotCount] {
    { SlotKind::frequency, 100.0f },  { SlotKind::cut, 0.0f },         { SlotKind::frequency, 100.0f },
    { SlotKind::gain, 0.0f },         { SlotKind::q, 0.70710677f },    { SlotKind::frequency, 900.0f },
    { SlotKind::gain, 0.0f },         { SlotKind::q, 0.5f },           { SlotKind::gain, 0.0f },
    { SlotKind::frequency, 1000.0f }, { SlotKind::cut, 0.0f },         { SlotKind::frequency, 30.0f },
    { SlotKind::cut, 0.0f },          { SlotKind::frequency, 1000.0f }, { SlotKind::gain, 0.0f },
    { SlotKind::q, 0.70710677f },     { SlotKind::frequency, 100.0f },  { SlotKind::gain, 0.0f },
    { SlotKind::q, 0.70710677f },     { SlotKind::frequency, 100.0f },  { SlotKind::gain, 0.0f },
    { SlotKind::frequency, 100.0f },  { SlotKind::gain, 0.0f },         { SlotKind::q, 0.70710677f },
    { SlotKind::frequency, 120.0f },  { SlotKind::gain, 0.0f },         { SlotKind::frequency, 3000.0f },
    { SlotKind::gain, 0.0f },         { SlotKind::q, 1.0f },           { SlotKind::frequency, 500.0f },
    { SlotKind::gain, 0.0f },         { SlotKind::q, 0.7f },
};

// The slot's value in its own unit (Hz, dB or Q), clamped.
float clampSlot (SlotKind kind, float value) noexcept
{
    switch (kind)
    {
        // The lower limits here and for Q keep the log2 in slotValue away from zero and negative
        // numbers.
        case SlotKind::frequency: return std::clamp (value, 10.0f, 20000.0f);
        case SlotKind::gain:      return std::clamp (value, -24.0f, 24.0f);
        // A cut slot can only lower the level: +6 dB becomes 0 dB.
        case SlotKind::cut:       return std::clamp (value, -48.0f, 0.0f);
        case SlotKind::q:         return std::clamp (value, 0.1f, 10.0f);
    }
    return value;
}

// Frequencies and Q glide in log2, gains in dB.
float slotValue (SlotKind kind, float clamped) noexcept
{
    // Halfway between the stored values of 100 Hz and 400 Hz lies 200 Hz, an equal ratio on both
    // sides.
    return (kind == SlotKind::frequency || kind == SlotKind::q) ? std::log2 (clamped) : clamped;
}
} // namespace

void AmpModel::applyVoicing (const GainStaging& g, const ModelVoicing& v) noexcept
{
    // The copy is taken as it came; the limits below apply to the targets, not to this record.
    voicing = v;

    const float driveDb = std::clamp (finiteOr (g.driveDb, 0.0f), -200.0f, 200.0f);
    const float inputScale = std::clamp (finiteOr (v.inputScale, 1.0f), -1000.0f, 1000.0f);
    // 20 dB gives a factor of 10. The limit of 200 dB keeps the power within 1e-10..1e10, so the
    // product with the scale still fits a float. A negative scale inverts the polarity.
    inputGainTarget = std::pow (10.0f, 0.05f * driveDb) * inputScale;
    outputGainTarget = std::pow (10.0f, 0.05f * std::clamp (finiteOr (g.outputDb, 0.0f), -200.0f, 200.0f));
    ironAmountTarget = clampedOr (g.ironAmount, 0.0f, 0.0f, 1.0f);

    blockingAmountTarget = clampedOr (v.blockingAmount, 0.0f, 0.0f, 100.0f);
    evenHarmonicsTarget = clampedOr (v.evenHarmonics, 0.0f, -1.0f, 1.0f);
    crossoverDepthTarget = g.singleEnded ? 0.0f : clampedOr (v.crossoverDepth, 0.0f, 0.0f, 10.0f);
    couplingFrequencyTarget = clampedOr (v.couplingFrequency, 0.0f, 0.0f, 20000.0f);
    // Zero stands apart from the range 0.1..10: -1 or NaN gives 0, while 0.02 is raised to 0.1.
    inputShelfQ = (std::isfinite (g.inputShelfQ) && g.inputShelfQ > 0.0f) ? std::clamp (g.inputShelfQ, 0.1f, 10.0f) : 0.0f;

    sagDepthTarget = clampedOr (v.sagDepthReference, 0.0f, 0.0f, 0.9f);
    rippleDepthTarget = clampedOr (v.rippleDepth, 0.0f, 0.0f, 0.2f);
    rippleFrequency = clampedOr (v.rippleFrequency, 100.0f, 1.0f, 1000.0f);
    sagDriveExponentTarget = clampedOr (v.sagDriveExponent, 0.0f, 0.0f, 1.0f);

    const float sources[slotCount] {
        g.inputShelfFrequency, g.inputShelfGainDb, g.lowShelfFrequency, g.lowShelfGainDb, g.lowShelfQ,
        g.presenceOutFrequency, g.presenceOutGainDb, g.presenceOutQ, g.levelTrimDb,
        g.tightFrequency, g.tightGainDb, g.tightCutFrequency, g.tightCutGainDb,
        g.presenceInFrequency, g.presenceInGainDb, g.presenceInQ,
        g.depthInFrequency, g.depthInGainDb, g.depthInQ, g.tightBoostFrequency, g.tightBoostGainDb,
        g.depthOutFrequency, g.depthOutGainDb, g.depthOutQ,
        v.secondShelfFrequency, v.secondShelfGainDb, v.highPeakFrequency, v.highPeakGainDb, v.highPeakQ,
        v.bellFrequency, v.bellGainDb, v.bellQ,
    };

    for (int s = 0; s < slotCount; ++s)
    {
        const auto& source = slotSources[s];
        const float clamped = clampSlot (source.kind, finiteOr (sources[s], source.fallback));
        slotTarget[s] = slotValue (source.kind, clamped);
        // Later slots also keep the clamped value in Hz, dB or Q, indexed from 0 at
        // firstLinearSlot.
        if (s >= firstLinearSlot)
            slotLinear[s - firstLinearSlot] = clamped;
    }
}

} // namespace gstk

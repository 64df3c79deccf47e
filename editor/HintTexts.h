#pragma once

// The hover hints' texts, UTF-8 (shown through juce::String::fromUTF8). Indexed by the size
// 0..3 (S, M, L, XL).

#include "plugin/ProcessorSettings.h"

#include <juce_core/juce_core.h>

namespace gstk
{

// The hint regions: the supply lever or its transformer, the output-transformer lever or its
// transformer, the Presence knob.
enum HintRegion
{
    hintNone = -1,
    hintSupply = 0,
    hintIron = 1,
    hintPresence = 2
};

inline constexpr const char* supplyHintsPushPull[4] {
    "S — 32 µF, small power transformer: a deep sag when pushed, a 100 Hz ripple, slow to come back: bloom",
    "M — 50 µF, medium power transformer: the reference supply, it sags when pushed",
    "L — 100 µF, large power transformer: firmer, half M's sag, quicker back",
    "XL — 220 µF, big power transformer: stiff, it barely sags, punchy",
};

inline constexpr const char* supplyHintsSingleEnded[4] {
    "S — 32 µF, small power transformer: class A sags once it clips, half as deep as push-pull, a 100 Hz ripple",
    "M — 50 µF, medium power transformer: class A sags once it clips, half as deep as push-pull",
    "L — 100 µF, large power transformer: class A sags a little once it clips",
    "XL — 220 µF, big power transformer: class A barely sags",
};

inline constexpr const char* ironHints[4] {
    "S — small output transformer: loud lows saturate early, darker",
    "M — medium output transformer: loud lows thicken, a slightly softer top",
    "L — large output transformer: the lows saturate only when pushed hard, an open top",
    "XL — big, nearly ideal output transformer: the cleanest lows, the widest top",
};

inline constexpr const char* presenceHintPrefix = "Presence ";
inline constexpr const char* presenceHintSuffix
    = " — the upper mids and highs lifted inside the amp, most at 2–5 kHz: 0 flat, 10 about +9 dB";

// The text of a region for these settings; empty for no region.
juce::String hintText (int region, const ProcessorSettings& settings);

} // namespace gstk

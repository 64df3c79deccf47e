/*
 * Picks the hint text for a hovered region from the fixed tables, using the current settings.
 */
#include "editor/HintTexts.h"

#include <cmath>

namespace gstk
{

juce::String hintText (int region, const ProcessorSettings& s)
{
    switch (region)
    {
        case hintPresence:
        {
            // Clamping would let a NaN through, so a non-finite value shows as 5.0.
            const float v = std::isfinite (s.contour) ? juce::jlimit (0.0f, 10.0f, s.contour) : 5.0f;
            return juce::String::fromUTF8 (presenceHintPrefix) + juce::String (v, 1)
                   + juce::String::fromUTF8 (presenceHintSuffix);
        }
        case hintSupply:
        {
            const auto& table = s.singleEnded ? supplyHintsSingleEnded : supplyHintsPushPull;
            // A size outside 0..3 takes the nearest entry instead of reading past the table.
            return juce::String::fromUTF8 (table[juce::jlimit (0, 3, s.supply)]);
        }
        case hintIron:
            return juce::String::fromUTF8 (ironHints[juce::jlimit (0, 3, s.iron)]);
        default:
            return {};
    }
}

} // namespace gstk

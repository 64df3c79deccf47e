#pragma once

#include "state/StateTreeIds.h"

#include <cmath>

namespace gstk::treeids
{

// A "PARAM" child whose "value" would not give its parameter a finite number ("nan", "inf" in a
// host state or a register). Loads leave such a child out, so the parameter takes its default.
inline bool hasNonFiniteValue (const juce::ValueTree& parameter)
{
    return parameter.hasProperty (valueProperty) && ! std::isfinite (static_cast<double> (parameter[valueProperty]));
}

} // namespace gstk::treeids

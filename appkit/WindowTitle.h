#pragma once

#include <juce_core/juce_core.h>

namespace quorvane::appkit
{

// The maker's name, a blank and the product's name: the name of the standalone window.
juce::String windowTitle();

} // namespace quorvane::appkit

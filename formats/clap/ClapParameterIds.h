#pragma once

#include "formats/clap/ClapAbi.h"

#include <juce_core/juce_core.h>

namespace gstk::clap
{

// A parameter's CLAP id, derived from its string id alone so that it never changes with the
// parameter's position: the same hash JUCE's VST3 wrapper uses, with the top bit cleared.
inline clap_id clapParameterId (const juce::String& parameterId) noexcept
{
    return static_cast<clap_id> (static_cast<uint32_t> (parameterId.hashCode()) & 0x7fffffffu);
}

} // namespace gstk::clap

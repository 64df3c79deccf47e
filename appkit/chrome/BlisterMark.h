#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace quorvane::appkit::chrome
{

// A mark that can sit in the header's blister under the bar: it tells how wide it wants to be for
// a height, and leaves room on its left for the holder.
class BlisterMark : public juce::Component
{
public:
    static constexpr float defaultLeadWidth = 47.0f;

    // The room left of the content; empty means defaultLeadWidth.
    std::optional<float> leadWidth;

    float effectiveLeadWidth() const noexcept { return leadWidth.value_or (defaultLeadWidth); }

    // The width the content needs at that height, not counting the lead width.
    virtual int preferredWidth (int height) const = 0;
};

} // namespace quorvane::appkit::chrome

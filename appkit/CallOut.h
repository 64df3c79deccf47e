#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace quorvane::appkit
{

// Shows the content in a call-out box that points at the anchor, as a child of the anchor's
// top-level component and drawn with the anchor's look-and-feel. JUCE deletes the box and its
// content a loop turn after Escape, a click outside, or once none of our windows has the focus.
juce::CallOutBox& showCallOut (juce::Component& anchor, std::unique_ptr<juce::Component> content);

} // namespace quorvane::appkit

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace quorvane::appkit
{

// Shows the content in a call-out box that points at the anchor, as a child of the anchor's
// top-level component and drawn with the anchor's look-and-feel. JUCE deletes the box and its
// content a loop turn after Escape, a click outside, or once none of our windows has the focus.
juce::CallOutBox& showCallOut (juce::Component& anchor, std::unique_ptr<juce::Component> content);

// Closes a box from showCallOut at once, for an owner whose content must not outlive it: ends the
// modal state, hides the box and takes it out of its parent. JUCE deletes it (and its content) on
// the next loop turn; the box belongs to JUCE's callback and is never deleted here. Null: nothing.
void closeCallOut (juce::CallOutBox* box);

} // namespace quorvane::appkit

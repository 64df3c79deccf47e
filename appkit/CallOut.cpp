/*
 * Launches a JUCE call-out box inside the anchor's top-level component and gives it the anchor's
 * look-and-feel.
 */
#include "appkit/CallOut.h"

namespace quorvane::appkit
{

juce::CallOutBox& showCallOut (juce::Component& anchor, std::unique_ptr<juce::Component> content)
{
    auto* top = anchor.getTopLevelComponent();
    const auto area = top->getLocalArea (&anchor, anchor.getLocalBounds());
    auto& box = juce::CallOutBox::launchAsynchronously (std::move (content), area, top);

    auto& look = anchor.getLookAndFeel();
    // As a child of the top-level component the box inherits the look found there, which can
    // differ from one set nearer the anchor.
    if (&box.getLookAndFeel() != &look)
    {
        box.setLookAndFeel (&look);
        box.sendLookAndFeelChange();
    }
    return box;
}

} // namespace quorvane::appkit

#pragma once

#include "appkit/AboutPanel.h"

#include <functional>
#include <memory>

namespace quorvane::appkit
{

// Dims a host component and centres an about panel on it; follows the host's size. A press on
// the dimmed area or Escape asks to close through onClose.
class VersionBadge::AboutOverlay : public juce::Component, public juce::ComponentListener
{
public:
    AboutOverlay (std::unique_ptr<Panel> panel, juce::Component& host);
    ~AboutOverlay() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;
    void childBoundsChanged (juce::Component* child) override;
    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;

    std::unique_ptr<Panel> panel;
    juce::Component::SafePointer<juce::Component> host; // the host may go before the overlay
    std::function<void()> onClose;

private:
    void centrePanel();
};

} // namespace quorvane::appkit

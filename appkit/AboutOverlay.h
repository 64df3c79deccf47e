#pragma once

#include "appkit/AboutPanel.h"

#include <functional>
#include <memory>

namespace quorvane::appkit
{

// Dims a host component and centres an about panel on it; follows the host's size.
class VersionBadge::AboutOverlay : public juce::Component, public juce::ComponentListener
{
public:
    AboutOverlay (std::unique_ptr<Panel> panel, juce::Component& host);
    ~AboutOverlay() override;

    std::unique_ptr<Panel> panel;
    juce::Component* host;
    std::function<void()> onClose;
};

} // namespace quorvane::appkit

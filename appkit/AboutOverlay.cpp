/*
 * Takes ownership of the panel, shows it as a child and listens to the host until destruction, so
 * the host must outlive the overlay.
 */
#include "appkit/AboutOverlay.h"

namespace quorvane::appkit
{

VersionBadge::AboutOverlay::AboutOverlay (std::unique_ptr<Panel> panelToShow, juce::Component& hostToCover)
    : panel (std::move (panelToShow)), host (&hostToCover)
{
    addAndMakeVisible (*panel);
    host->addComponentListener (this);
}

VersionBadge::AboutOverlay::~AboutOverlay()
{
    host->removeComponentListener (this);
    panel.reset();
}

} // namespace quorvane::appkit

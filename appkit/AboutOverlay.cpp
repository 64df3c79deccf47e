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
    if (host != nullptr)
        host->removeComponentListener (this);
    onClose = nullptr;
    panel.reset();
}

void VersionBadge::AboutOverlay::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0x38000000));
}

void VersionBadge::AboutOverlay::centrePanel()
{
    if (panel != nullptr)
        panel->setTopLeftPosition ((getWidth() - panel->getWidth()) / 2, (getHeight() - panel->getHeight()) / 2);
}

void VersionBadge::AboutOverlay::resized()
{
    centrePanel();
}

void VersionBadge::AboutOverlay::childBoundsChanged (juce::Component*)
{
    centrePanel();
}

// Presses on the panel go to the panel; this one landed on the dimmed area.
void VersionBadge::AboutOverlay::mouseDown (const juce::MouseEvent&)
{
    if (onClose)
        onClose();
}

bool VersionBadge::AboutOverlay::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    if (key.getKeyCode() != juce::KeyPress::escapeKey || mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown())
        return false;
    if (onClose)
        onClose();
    return true;
}

void VersionBadge::AboutOverlay::componentMovedOrResized (juce::Component& component, bool, bool)
{
    if (&component == host.getComponent())
        setBounds (0, 0, component.getWidth(), component.getHeight());
}

} // namespace quorvane::appkit

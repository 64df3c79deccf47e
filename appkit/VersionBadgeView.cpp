// The version badge on screen: its two lines, and the two ways it opens the about panel.
#include "appkit/AboutOverlay.h"
#include "appkit/CallOut.h"
#include "appkit/UiTexts.h"
#include "appkit/VersionBadge.h"
#include "appkit/VersionTexts.h"

namespace quorvane::appkit
{

void VersionBadge::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto t = std::min (h, 0.56f * h);
    const auto update = checker.isUpdateAvailable();
    const auto version = versionTag (checker.config.currentVersion);
    const juce::Font versionFont (14.0f, juce::Font::bold);

    g.setFont (versionFont);
    g.setColour (update ? config.linkColour : juce::Colour (0xff8a8a92));
    g.drawText (version, juce::Rectangle<float> (0.0f, 0.0f, w, t), juce::Justification::centredLeft, false);

    g.setFont (juce::Font (10.0f, juce::Font::bold));
    g.setColour (config.accentColour.withAlpha ((juce::uint8) 0xe6));
    g.drawText (format, juce::Rectangle<float> (0.0f, t, w, h - t), juce::Justification::centredLeft, false);

    if (update)
    {
        // Centred 7 pixels after the version's end, in the middle of the upper line.
        const auto v = measureTextWidth (versionFont, version);
        g.setColour (config.warmColour);
        g.fillEllipse (v + 4.0f, t * 0.5f - 3.0f, 6.0f, 6.0f);
    }
}

void VersionBadge::mouseUp (const juce::MouseEvent& e)
{
    const auto p = e.position;
    if (p.x >= 0.0f && p.y >= 0.0f && p.x < (float) getWidth() && p.y < (float) getHeight())
        openAbout();
}

juce::CallOutBox& VersionBadge::openAbout()
{
    return showCallOut (*this, makePanel (*this, config, format, panelTypeface));
}

void VersionBadge::showAbout (juce::Component* host)
{
    if (host == nullptr)
        host = getTopLevelComponent();
    if (host == this)
    {
        openAbout();
        return;
    }

    auto next = std::make_unique<AboutOverlay> (makePanel (*this, config, format, panelTypeface), *host);
    next->setWantsKeyboardFocus (true);
    next->setBounds (0, 0, host->getWidth(), host->getHeight());

    // The close is posted, so that the overlay is never deleted inside its own handler, and it
    // deletes only the overlay that asked: one opened meanwhile stays.
    const juce::Component::SafePointer<VersionBadge> badge (this);
    const juce::Component::SafePointer<AboutOverlay> asking (next.get());
    auto close = [badge, asking]
    {
        juce::MessageManager::callAsync ([badge, asking]
        {
            if (badge != nullptr && asking != nullptr && badge->overlay.get() == asking.getComponent())
                badge->overlay.reset();
        });
    };
    next->panel->onClose = close;
    next->onClose = close;

    auto previous = std::move (overlay);
    overlay = std::move (next);
    previous.reset();

    overlay->panel->inOverlay = true;
    overlay->panel->closeButton.setVisible (true);

    auto& look = getLookAndFeel();
    if (&overlay->getLookAndFeel() != &look)
        overlay->setLookAndFeel (&look);

    overlay->setVisible (true);
    host->addChildComponent (overlay.get());
    overlay->toFront (true);
    overlay->grabKeyboardFocus();
}

} // namespace quorvane::appkit

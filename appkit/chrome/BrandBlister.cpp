/*
 * Keeps a borrowed mark's bounds, lead width and listener registration in step with its stay in
 * the tab, whichever of the two is deleted first.
 */
#include "appkit/chrome/BrandBlister.h"

#include "appkit/chrome/BlisterOutline.h"

namespace quorvane::appkit::chrome
{

BrandBlister::BrandBlister (const HeaderMetrics& blisterMetrics, const ChromeTheme& blisterTheme)
    : metrics (blisterMetrics), theme (blisterTheme)
{
    setInterceptsMouseClicks (false, true);
}

BrandBlister::~BrandBlister()
{
    if (content != nullptr)
        content->removeComponentListener (this);
}

void BrandBlister::setContent (BlisterMark* mark)
{
    if (mark == content)
        return;

    // The old mark gives up its listener, parent and lead width before the pointer changes, so it
    // can sit elsewhere with its default lead.
    if (content != nullptr)
    {
        content->removeComponentListener (this);
        removeChildComponent (content);
        content->leadWidth.reset();
    }

    content = mark;
    if (content != nullptr)
    {
        // 42 + 5 gives 47 with a left shoulder, otherwise 5. It is set before the mark is sized,
        // so a layout done then already uses it.
        content->leadWidth = (metrics.wideBlister ? 42.0f : 0.0f) + 5.0f;
        addAndMakeVisible (content);
        content->addComponentListener (this);
        content->setBounds (getLocalBounds());
    }
}

void BrandBlister::resized()
{
    if (content != nullptr)
        content->setBounds (getLocalBounds());
}

void BrandBlister::componentBeingDeleted (juce::Component& component)
{
    // Otherwise the destructor would call into a deleted mark.
    if (&component == content)
        content = nullptr;
}

void BrandBlister::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    // The bar's part of the blister and the tab below it, so that both read as one surface.
    juce::Path shape;
    // The left end of the bar's lower edge is the current point that blisterOutline needs.
    shape.startNewSubPath (0.0f, metrics.barHeight);
    blisterOutline (shape, 0.0f, w, metrics.barHeight, h - 1.0f, metrics.wideBlister);
    shape.lineTo (w, 0.0f);
    shape.lineTo (0.0f, 0.0f);
    shape.closeSubPath();
    g.setColour (theme.background);
    g.fillPath (shape);
}

} // namespace quorvane::appkit::chrome

/*
 * Strokes the blister's edge with the outline function that also shapes its fill, working from the
 * blister's bounds at each paint, so a move or resize only has to trigger a repaint.
 */
#include "appkit/chrome/ChromeUnderline.h"

#include "appkit/chrome/BlisterOutline.h"

#include <algorithm>

namespace quorvane::appkit::chrome
{

ChromeUnderline::ChromeUnderline (BrandBlister* blisterToFollow, const HeaderMetrics& lineMetrics, const ChromeTheme& lineTheme)
    : metrics (lineMetrics), theme (lineTheme), blister (blisterToFollow)
{
    setInterceptsMouseClicks (false, false);
    if (blister != nullptr)
        blister->addComponentListener (this);
}

ChromeUnderline::~ChromeUnderline()
{
    // The blister may outlive the line; it must not notify a deleted listener.
    if (blister != nullptr)
        blister->removeComponentListener (this);
}

void ChromeUnderline::componentMovedOrResized (juce::Component&, bool, bool)
{
    repaint();
}

void ChromeUnderline::componentBeingDeleted (juce::Component& component)
{
    // From here on paint draws nothing and the destructor leaves the deleted blister alone.
    if (&component == blister)
        blister = nullptr;
}

void ChromeUnderline::paint (juce::Graphics& g)
{
    if (blister == nullptr)
        return;

    // The blister's bounds are in its parent's coordinates, which need not be this component's.
    const auto bounds = getLocalArea (blister->getParentComponent(), blister->getBounds()).toFloat();
    const auto bx = bounds.getX();
    const auto lineY = metrics.barHeight;
    // One pixel up, level with the lower edge of the blister's fill.
    const auto bottom = bounds.getBottom() - 1.0f;

    juce::Path line;
    // At the left end without a shoulder there is no left edge to stroke, so the line starts on
    // the base; otherwise it comes in along the bar up to the blister.
    if (! metrics.wideBlister && bx <= 0.0f)
    {
        line.startNewSubPath (bx, bottom);
    }
    else
    {
        line.startNewSubPath (std::min (bx, 0.0f), lineY);
        if (bx > 0.0f)
            line.lineTo (bx, lineY);
    }
    blisterOutline (line, bx, bounds.getWidth(), lineY, bottom, metrics.wideBlister);
    line.lineTo ((float) getWidth(), lineY);

    g.setColour (theme.line);
    g.strokePath (line, juce::PathStrokeType (1.0f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
}

} // namespace quorvane::appkit::chrome

/*
 * Limits a component's clicks to its shape, tested at the pixel's centre, and drops a press that
 * turned into a drag.
 */
#include "editor/PrintHit.h"

namespace gstk
{

PrintHit::PrintHit (const juce::String& name) : juce::Component (name) {}

bool PrintHit::hitTest (int x, int y)
{
    return ! hitShape || hitShape ({ static_cast<float> (x) + 0.5f, static_cast<float> (y) + 0.5f });
}

void PrintHit::mouseUp (const juce::MouseEvent& e)
{
    if (! e.mouseWasDraggedSinceMouseDown() && onClick)
        onClick();
}

} // namespace gstk

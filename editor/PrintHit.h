#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace gstk
{

// A clickable printed label or icon of the face: takes a click only where its shape says, so the
// controls it overlaps still get theirs.
class PrintHit : public juce::Component
{
public:
    explicit PrintHit (const juce::String& name);

    bool hitTest (int x, int y) override;
    void mouseUp (const juce::MouseEvent& e) override;

    std::function<bool (juce::Point<float>)> hitShape;   // empty: the whole bounds
    std::function<void()> onClick;
};

} // namespace gstk

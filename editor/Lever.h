#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

namespace gstk::ui
{

// A four-position lever (S, M, L, XL) laid invisibly over a drawn transformer lever. A press jumps
// to the nearest position and a drag follows it; one press-drag-release is one edit gesture, told
// through the slider's drag callbacks. The slider's own dragging is never used.
class Lever : public juce::Slider
{
public:
    Lever();

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    juce::String getTextFromValue (double value) override;

    // The position nearest to x (component units); ties keep the lower one.
    int nearestDetent (float x) const noexcept;

    std::function<void (bool)> onHover;
    std::array<float, 4> detents {};   // x of S, M, L, XL in component units
    int defaultIndex = 0;              // restored by a double click
    bool dragging = false;
    float wheelAccumulator = 0.0f;     // wheel movement not yet turned into a step

private:
    bool takesInput() const;
    void followPointer (const juce::MouseEvent& e);
};

std::unique_ptr<Lever> makeLever (const float detents[4], int defaultIndex);

// The index of the entry of four nearest to x, the lever's rule: ties keep the lower index.
int nearestOfFour (const float (&values)[4], float x) noexcept;

} // namespace gstk::ui

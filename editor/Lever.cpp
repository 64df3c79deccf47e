/*
 * Turns mouse input into one of four whole values and reports each press-drag-release as one
 * gesture. mouseDown opens the gesture, followPointer sets the value from the nearest detent, and
 * mouseUp closes it; the dragging flag ties the three together. Double click and wheel set the
 * value directly, without the drag callbacks.
 */
#include "editor/Lever.h"

#include <cmath>

namespace gstk::ui
{

int nearestOfFour (const float (&values)[4], float x) noexcept
{
    int best = 0;
    // Comparisons with NaN are false, so a NaN x gives index 0.
    for (int i = 1; i < 4; ++i)
        if (std::abs (x - values[best]) > std::abs (x - values[i]))
            best = i;
    return best;
}

Lever::Lever() : juce::Slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox)
{
    setRange (0.0, 3.0, 1.0);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

bool Lever::takesInput() const { return isEnabled() && ! isCurrentlyBlockedByAnotherModalComponent(); }

int Lever::nearestDetent (float x) const noexcept
{
    const float d[4] { detents[0], detents[1], detents[2], detents[3] };
    return nearestOfFour (d, x);
}

void Lever::followPointer (const juce::MouseEvent& e)
{
    setValue (nearestDetent (e.position.x), juce::sendNotificationSync);
}

void Lever::mouseEnter (const juce::MouseEvent&)
{
    if (onHover)
        onHover (true);
}

void Lever::mouseExit (const juce::MouseEvent&)
{
    if (onHover)
        onHover (false);
}

// onDragStart must come before followPointer, so that the first value change already lies inside
// the gesture.
void Lever::mouseDown (const juce::MouseEvent& e)
{
    if (! takesInput())
        return;
    dragging = true;
    if (onDragStart)
        onDragStart();
    followPointer (e);
}

void Lever::mouseDrag (const juce::MouseEvent& e)
{
    if (dragging)
        followPointer (e);
}

void Lever::mouseUp (const juce::MouseEvent&)
{
    // A press that was refused never set the flag, so its release must not report an end without a
    // start.
    if (! dragging)
        return;
    dragging = false;
    if (onDragEnd)
        onDragEnd();
}

void Lever::mouseDoubleClick (const juce::MouseEvent&)
{
    if (takesInput())
        setValue (defaultIndex, juce::sendNotificationSync);
}

void Lever::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    if (! takesInput())
        return;
    const float along = std::abs (wheel.deltaX) > std::abs (wheel.deltaY) ? wheel.deltaX : wheel.deltaY;
    // Small movements add up until they reach 0.1: three events of 0.04 give 0.04, 0.08, then
    // 0.12, which steps once. The rest is dropped, and even a large event moves only one position.
    const float d = (wheel.isReversed ? -1.0f : 1.0f) * along + wheelAccumulator;
    wheelAccumulator = d;
    if (std::abs (d) < 0.1f)
        return;
    wheelAccumulator = 0.0f;
    setValue (juce::jlimit (0.0, 3.0, getValue() + (d > 0.0f ? 1.0 : -1.0)), juce::sendNotificationSync);
}

juce::String Lever::getTextFromValue (double value)
{
    static const char* const names[] { "S", "M", "L", "XL" };
    // std::round takes halves away from zero; the clamp comes after, so huge values are safe.
    const double index = juce::jlimit (0.0, 3.0, std::round (value));
    return names[static_cast<int> (index)];
}

std::unique_ptr<Lever> makeLever (const float detents[4], int defaultIndex)
{
    auto lever = std::make_unique<Lever>();
    for (size_t i = 0; i < 4; ++i)
        lever->detents[i] = detents[i];
    lever->defaultIndex = defaultIndex;
    return lever;
}

} // namespace gstk::ui

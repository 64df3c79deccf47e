/*
 * Lays out undo and redo arrows and a row of lettered register buttons. setState pushes the
 * selected register, the held ones and the history into the buttons, while clicks, right clicks
 * and drops go out through callbacks with register indices. A drag carries its source index as
 * text behind dragPrefix, which the target reads back to accept or refuse it and again on the
 * drop. Each button paints itself from its own copy of the theme.
 */
#include "appkit/chrome/CompareCell.h"

#include <algorithm>
#include <cmath>

namespace quorvane::appkit::chrome
{

// "Undo" with the description "Gain" gives "Undo Gain" and the shortcut in brackets; when disabled
// or without a description, only label and shortcut remain.
juce::String historyTooltip (const juce::String& label, bool enabled, const juce::String& description, int modifierFlags)
{
    auto text = label;
    if (enabled && description.isNotEmpty())
        text << " " << description;
    return text << " (" << juce::KeyPress ('z', juce::ModifierKeys (modifierFlags), 0).getTextDescription() << ")";
}

//==============================================================================
const juce::String RegisterButton::dragPrefix { "quorvane.appkit.chrome/register:" };

RegisterButton::RegisterButton (const juce::String& letter, int registerIndex)
    : juce::TextButton (letter), index (registerIndex)
{
}

void RegisterButton::mouseDown (const juce::MouseEvent& e)
{
    // A right press goes only to the callback; the base class does not see it, so the button is
    // neither pressed nor clicked.
    if (e.mods.isRightButtonDown())
    {
        if (onRightClick)
            onRightClick();
        return;
    }
    juce::TextButton::mouseDown (e);
}

void RegisterButton::mouseDrag (const juce::MouseEvent& e)
{
    // Up to 6 pixels of travel still count as a click. Without a drag container the flag stays
    // clear and the base class goes on handling the movement.
    if (! dragging && ! e.mods.isRightButtonDown() && juce::roundToInt (e.getDistanceFromDragStart()) > 6)
    {
        if (auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this))
        {
            dragging = true;
            setState (buttonNormal);
            // Register 2 sends the prefix followed by 2; given an empty image, JUCE drags a
            // snapshot of the button.
            container->startDragging (dragPrefix + juce::String (index), this, juce::ScaledImage(), false);
        }
    }
    if (! dragging)
        juce::TextButton::mouseDrag (e);
}

void RegisterButton::mouseUp (const juce::MouseEvent& e)
{
    // A press that became a drag must not also select the register, so the base class, which would
    // fire the click, is bypassed.
    if (dragging)
    {
        dragging = false;
        return;
    }
    if (e.mods.isRightButtonDown())
        return;
    juce::TextButton::mouseUp (e);
}

bool RegisterButton::isInterestedInDragSource (const SourceDetails& details)
{
    const auto description = details.description.toString();
    // Drags of another kind lack the prefix, and a register refuses its own index, so it cannot be
    // copied onto itself.
    return description.startsWith (dragPrefix) && description.getTrailingIntValue() != index;
}

void RegisterButton::itemDragEnter (const SourceDetails&)
{
    if (! dragHover)
    {
        dragHover = true;
        repaint();
    }
}

void RegisterButton::itemDragExit (const SourceDetails&)
{
    if (dragHover)
    {
        dragHover = false;
        repaint();
    }
}

void RegisterButton::itemDropped (const SourceDetails& details)
{
    // JUCE may send no separate exit after a drop, so the highlight is cleared here.
    itemDragExit (details);
    if (onDrop)
        onDrop (details.description.toString().getTrailingIntValue(), index);
}

void RegisterButton::paintButton (juce::Graphics& g, bool over, bool down)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto on = getToggleState();

    if (on)
    {
        g.setColour (theme.accent.withAlpha (down ? 0.7f : 1.0f));
        g.drawRoundedRectangle ({ 1.5f, 1.5f, std::max (w - 3.0f, 0.0f), std::max (h - 3.0f, 0.0f) }, 4.0f, 1.5f);
    }
    else if (over || down)
    {
        g.setColour (theme.text.withAlpha (down ? 0.16f : 0.08f));
        g.fillRoundedRectangle ({ 1.0f, 1.0f, std::max (w - 2.0f, 0.0f), std::max (h - 2.0f, 0.0f) }, 4.0f);
    }

    g.setColour (on ? theme.bright : (over ? theme.text : theme.dim));
    g.setFont (theme.typeface != nullptr ? juce::Font (theme.typeface).withHeight (fontHeight)
                                         : juce::Font (fontHeight, juce::Font::bold));
    g.drawText (getButtonText(), getLocalBounds(), juce::Justification::centred, true);

    if (holdsState)
    {
        g.setColour (theme.warm.withAlpha (isEnabled() ? 0.95f : 0.4f));
        // At a width of 26 the dot spans 19 to 23, near the top right corner.
        g.fillEllipse (w - 7.0f, 3.0f, 4.0f, 4.0f);
    }

    if (dragHover)
    {
        g.setColour (theme.warm.withAlpha ((juce::uint8) 0xe6));
        g.drawRoundedRectangle ({ 1.0f, 1.0f, std::max (w - 2.0f, 0.0f), std::max (h - 2.0f, 0.0f) }, 4.0f, 2.0f);
    }
}

//==============================================================================
namespace detail
{
HistoryArrowButton::HistoryArrowButton (bool isRedo)
    : juce::TextButton (juce::String()), redo (isRedo)
{
}

void HistoryArrowButton::paintButton (juce::Graphics& g, bool over, bool down)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto enabled = isEnabled();

    if ((over || down) && enabled)
    {
        g.setColour (theme.text.withAlpha (down ? 0.16f : 0.08f));
        g.fillRoundedRectangle ({ 1.0f, 1.0f, std::max (w - 2.0f, 0.0f), std::max (h - 2.0f, 0.0f) }, 4.0f);
    }

    const auto cx = w / 2.0f, cy = h / 2.0f;
    const auto radius = 0.26f * std::min (w, h);
    juce::Path arc;
    // Angles are radians clockwise from the top: the arc runs from the lower left over the top to
    // the right.
    arc.addCentredArc (cx, cy, radius, radius, 0.0f, -2.4f, 1.0f, true);

    // Must equal the arc's end angle, or the head comes off the line. There, along is the
    // direction of travel and across points to the centre; the tip lies 0.85 radii ahead and the
    // base is 1.1 radii wide.
    const auto a = 1.0f;
    const juce::Point<float> end (cx + radius * std::sin (a), cy - radius * std::cos (a));
    const juce::Point<float> along (std::cos (a), std::sin (a));
    const juce::Point<float> across (-std::sin (a), std::cos (a));
    juce::Path head;
    head.startNewSubPath (end + along * (0.85f * radius));
    head.lineTo (end + across * (0.55f * radius));
    head.lineTo (end - across * (0.55f * radius));
    head.closeSubPath();

    if (! redo)
    {
        // Maps x to w - x, so at width 22 a point at 5 moves to 17 and the redo arrow becomes the
        // undo arrow.
        const auto mirror = juce::AffineTransform::scale (-1.0f, 1.0f).translated (w, 0.0f);
        arc.applyTransform (mirror);
        head.applyTransform (mirror);
    }

    g.setColour ((over ? theme.text : theme.dim).withAlpha (enabled ? 1.0f : 0.35f));
    g.strokePath (arc, juce::PathStrokeType (1.7f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.fillPath (head);
}
} // namespace detail

//==============================================================================
CompareCell::CompareCell (int registerCount, const ChromeTheme& cellTheme)
    : registers (registerCount), theme (cellTheme)
{
    for (auto* arrow : { &undoArrow, &redoArrow })
    {
        arrow->theme = theme;
        addAndMakeVisible (*arrow);
    }
    // callbacks is read at the click, so it can be filled or changed after construction.
    undoArrow.onClick = [this] { if (callbacks.onUndo) callbacks.onUndo(); };
    redoArrow.onClick = [this] { if (callbacks.onRedo) callbacks.onRedo(); };

    for (int i = 0; i < registers; ++i)
    {
        // 65 is "A", so index 2 is labelled "C". Buttons are stored in index order, which
        // setState, resized and registerButton rely on.
        auto button = std::make_unique<RegisterButton> (juce::String::charToString ((juce::juce_wchar) (65 + i)), i);
        button->theme = theme;
        button->onClick = [this, i] { if (callbacks.onSelect) callbacks.onSelect (i); };
        button->onRightClick = [this, i] { if (callbacks.onRegisterMenu) callbacks.onRegisterMenu (i); };
        button->onDrop = [this] (int from, int to) { if (callbacks.onCopy) callbacks.onCopy (from, to); };
        addAndMakeVisible (*button);
        registerButtons.push_back (std::move (button));
    }
}

void CompareCell::setState (const State& state)
{
    for (int i = 0; i < registers; ++i)
    {
        auto& button = *registerButtons[(size_t) i];
        // With a notification JUCE would treat this as a click and onSelect would be called from
        // here.
        button.setToggleState (i == state.current, juce::dontSendNotification);
        // The bound is tested first, so holds is not read past index 7; later registers show no
        // dot.
        const auto holds = i < 8 && state.holds[i];
        if (holds != button.holdsState)
        {
            button.holdsState = holds;
            button.repaint();
        }
    }

    undoArrow.setEnabled (state.canUndo);
    redoArrow.setEnabled (state.canRedo);
    undoArrow.setTooltip (historyTooltip ("Undo", state.canUndo, state.undoText, juce::ModifierKeys::ctrlModifier));
    redoArrow.setTooltip (historyTooltip ("Redo", state.canRedo, state.redoText,
                                          juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier));
}

void CompareCell::resized()
{
    // Leaves 5 pixels above and below. The arrows fill 0 to 44, 12 pixels stay blank, and register
    // 2 runs from 108 to 134.
    const auto ih = getHeight() - 10;
    undoArrow.setBounds (0, 5, 22, ih);
    redoArrow.setBounds (22, 5, 22, ih);
    for (int i = 0; i < registers; ++i)
        registerButtons[(size_t) i]->setBounds (56 + 26 * i, 5, 26, std::max (ih, 0));
}

juce::Component& CompareCell::registerButton (int index)
{
    // An index out of range gives the cell itself, so the returned reference still names a live
    // component.
    if (index >= 0 && index < registers)
        return *registerButtons[(size_t) index];
    return *this;
}

} // namespace quorvane::appkit::chrome

// Controls to parameters and back: host change gestures, Workspace edit gestures and the keys.
#include "editor/GlowstackEditor.h"
#include "editor/Header.h"

namespace gstk
{

namespace
{

juce::String gestureLabel (const juce::RangedAudioParameter& p) { return p.getName (64); }

} // namespace

// The callbacks keep the link's address, so the Link must stay in place for as long as the slider
// can call back. When the id matches no parameter, the slider gets neither range nor callbacks.
void GlowstackEditor::bind (Link& link, juce::Slider& slider, const char* parameterId)
{
    link.parameter = processorRef.parameters.getParameter (parameterId);
    link.slider = &slider;
    jassert (link.parameter != nullptr);
    if (link.parameter == nullptr)
        return;

    const auto& r = link.parameter->getNormalisableRange();
    slider.setNormalisableRange ({ static_cast<double> (r.start), static_cast<double> (r.end),
                                   static_cast<double> (r.interval), static_cast<double> (r.skew), r.symmetricSkew });

    auto* l = &link;
    // From here until onDragEnd each value change takes the dragging branch of
    // setParameterFromControl, so a whole drag shares one host gesture and, where history is
    // recorded, one workspace gesture.
    slider.onDragStart = [this, l] {
        l->dragging = true;
        l->parameter->beginChangeGesture();
        if (l->recordsHistory)
            processorRef.workspace->beginGesture (gestureLabel (*l->parameter));
    };
    slider.onDragEnd = [this, l] {
        l->parameter->endChangeGesture();
        if (l->recordsHistory)
            processorRef.workspace->endGesture();
        l->dragging = false;
    };
    // While syncing is set the value came from the parameter, and sending it back would turn a
    // refresh into an edit.
    slider.onValueChange = [this, l] {
        if (syncing)
            return;
        setParameterFromControl (*l, static_cast<float> (l->slider->getValue()));
    };
}

// Unlike the slider, a button without a parameter still gets its callback, which then does
// nothing.
void GlowstackEditor::bind (Link& link, juce::Button& button, const char* parameterId, bool inverted)
{
    link.parameter = processorRef.parameters.getParameter (parameterId);
    link.inverted = inverted;
    link.button = &button;
    jassert (link.parameter != nullptr);
    button.setClickingTogglesState (true);
    auto* l = &link;
    button.onClick = [this, l] {
        if (syncing || l->parameter == nullptr)
            return;
        // The != acts as an exclusive or: for an inverted link, switching the button on gives true
        // != true, so the parameter goes to 0.
        setParameterFromControl (*l, l->button->getToggleState() != l->inverted ? 1.0f : 0.0f);
    };
}

void GlowstackEditor::setParameterFromControl (Link& link, float value)
{
    auto* p = link.parameter;
    if (p == nullptr)
        return;
    const auto& range = p->getNormalisableRange();
    // Snapping happens in real units, before the conversion to the 0 to 1 value the host expects,
    // so the host receives only legal steps.
    const float n = range.convertTo0to1 (range.snapToLegalValue (value));
    // The gesture is already open during a drag; opening another here would nest one inside it for
    // every mouse move.
    if (link.dragging)
    {
        p->setValueNotifyingHost (n);
    }
    else
    {
        // One complete change: a click, a double-click reset, a wheel step outside a drag.
        if (link.recordsHistory)
            processorRef.workspace->beginGesture (gestureLabel (*p));
        p->beginChangeGesture();
        p->setValueNotifyingHost (n);
        p->endChangeGesture();
        if (link.recordsHistory)
            processorRef.workspace->endGesture();
    }
    syncFromProcessor();
}

void GlowstackEditor::pushParametersToControls()
{
    // The earlier state is restored at the end rather than cleared, so a call made while syncing
    // is already set does not end it early.
    const bool wasSyncing = syncing;
    syncing = true;
    for (auto& link : links)
    {
        if (link.parameter == nullptr)
            continue;
        const auto& range = link.parameter->getNormalisableRange();
        const float v = juce::jlimit (0.0f, 1.0f, link.parameter->getValue());
        // The host's value takes the reverse path of setParameterFromControl: limited to 0 to 1,
        // converted to real units, then snapped, so control and parameter agree on the step.
        const float x = range.snapToLegalValue (range.convertFrom0to1 (v));
        if (link.slider != nullptr)
        {
            if (link.slider->getValue() != static_cast<double> (x))
                link.slider->setValue (x, juce::dontSendNotification);
        }
        else if (link.button != nullptr)
        {
            // This mirrors the click: with an inverted link a parameter at 1 gives true != true,
            // so the button shows off.
            const bool on = (x >= 0.5f) != link.inverted;
            if (link.button->getToggleState() != on)
                link.button->setToggleState (on, juce::dontSendNotification);
        }
    }
    syncing = wasSyncing;
}

bool GlowstackEditor::keyPressed (const juce::KeyPress& key)
{
    // The comparisons below need the exact set of modifiers. A held mouse button would count as
    // one, so it is removed; Ctrl+Shift+Z in turn never matches the undo test.
    const auto mods = key.getModifiers().withoutMouseButtons();
    const bool z = key.getKeyCode() == 'z' || key.getKeyCode() == 'Z';
    auto& workspace = *processorRef.workspace;
    if (z && mods == juce::ModifierKeys (juce::ModifierKeys::ctrlModifier))
    {
        // Consumed even while a drag holds a gesture open and the undo is refused.
        if (workspace.openGestures <= 0)
            workspace.history.undo();
        if (header != nullptr)
            header->refresh();
        return true;
    }
    if (z && mods == juce::ModifierKeys (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier))
    {
        if (workspace.openGestures <= 0)
            workspace.history.redo();
        if (header != nullptr)
            header->refresh();
        return true;
    }

    // The digits 1 to 4 pick the registers A to D, through the same path as a click (which waits
    // while a control is dragged).
    if (header != nullptr && ! mods.isAnyModifierKeyDown())
    {
        auto& compare = header->productHeader.compareCell;
        // Key '1' gives index 0, and digits beyond the number of registers fall through to return
        // false, which leaves the key to other components.
        for (int i = 0; i < compare.registers; ++i)
            if (key.getKeyCode() == '1' + i)
            {
                if (compare.callbacks.onSelect)
                    compare.callbacks.onSelect (i);
                header->refresh();
                return true;
            }
    }
    return false;
}

} // namespace gstk

/*
 * Drives the editor through its window's peer and records what parameter listeners hear.
 * ControlsWindow builds the home, processor, window, recorder and input in that order, then waits
 * for the editor's first tick. StageInput turns stage points into peer coordinates and stamps its
 * mouse events with rising times, so clicks are told apart by time as real ones are. What these
 * events change in the parameters arrives in HostView, which keeps one ordered list per parameter.
 */
#include "tests/editor/StageControlsFixture.h"

namespace gstk::test
{

HostView::HostView (GlowstackProcessor& p) : processor (p)
{
    // The lists exist before the first listener is added, so a callback finds its slot by
    // parameter index.
    events.resize (static_cast<size_t> (processor.getParameters().size()));
    for (auto* parameter : processor.getParameters())
        parameter->addListener (this);
}

HostView::~HostView()
{
    for (auto* parameter : processor.getParameters())
        parameter->removeListener (this);
}

void HostView::parameterValueChanged (int index, float newValue)
{
    // The value is the normalised one, 0 to 1, and not in the parameter's own range.
    events[static_cast<size_t> (index)].push_back ({ value, newValue });
}

void HostView::parameterGestureChanged (int index, bool starting)
{
    events[static_cast<size_t> (index)].push_back ({ starting ? begin : end, 0.0f });
}

const std::vector<HostView::Event>& HostView::of (const char* parameterId) const
{
    // The id must belong to a parameter of this processor, as the result is used directly.
    auto* p = dynamic_cast<juce::AudioProcessorParameterWithID*> (processor.parameters.getParameter (parameterId));
    return events[static_cast<size_t> (p->getParameterIndex())];
}

int HostView::count (const char* parameterId, Kind kind) const
{
    int n = 0;
    for (const auto& e : of (parameterId))
        n += e.kind == kind ? 1 : 0;
    return n;
}

bool HostView::valuesBracketed (const char* parameterId) const
{
    // Begin, value, end passes; a value on its own, an end without a begin or a begin left open
    // fails. Nested gestures and an empty list pass. The count goes down inside the condition for
    // an end.
    int open = 0;
    for (const auto& e : of (parameterId))
    {
        if (e.kind == begin)
            ++open;
        else if (e.kind == end && --open < 0)
            return false;
        else if (e.kind == value && open == 0)
            return false;
    }
    return open == 0;
}

void HostView::clear()
{
    for (auto& list : events)
        list.clear();
}

StageInput::StageInput (GlowstackEditor& e) : editor (e) {}

juce::Point<float> StageInput::inPeer (juce::Point<float> p) const
{
    auto& top = editor.getPeer()->getComponent();
    return top.getLocalPoint (editor.stage.get(), p);
}

juce::int64 StageInput::nextTime()
{
    // Times rise strictly even within one millisecond: two events at 5000 get 5000 and 5001.
    lastTime = std::max (lastTime + 1, juce::Time::currentTimeMillis() + offset);
    return lastTime;
}

// Shifts the later event times by a second without waiting.
void StageInput::pause() { offset += 1000; }

void StageInput::move (juce::Point<float> p)
{
    // The X server's own pointer goes there too, so that the events it sends of its own accord
    // (a window mapped under it, an enter or leave) agree with what the test moved.
    juce::Desktop::setMousePosition (editor.stage->localPointToGlobal (p).roundToInt());
    // Lets the server's own events come through before the test's move.
    pump (20);
    editor.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inPeer (p), {},
                                        juce::MouseInputSource::defaultPressure, 0.0f, nextTime());
}

void StageInput::press (juce::Point<float> p, juce::ModifierKeys extra)
{
    const auto mods = extra.withFlags (juce::ModifierKeys::leftButtonModifier);
    juce::ModifierKeys::currentModifiers = mods;
    editor.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inPeer (p), mods,
                                        juce::MouseInputSource::defaultPressure, 0.0f, nextTime());
}

// A mouse event with the button still down is a drag to JUCE, so the same event serves for both.
void StageInput::drag (juce::Point<float> p, juce::ModifierKeys extra) { press (p, extra); }

void StageInput::release (juce::Point<float> p, juce::ModifierKeys extra)
{
    juce::ModifierKeys::currentModifiers = extra;
    editor.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inPeer (p), extra,
                                        juce::MouseInputSource::defaultPressure, 0.0f, nextTime());
}

void StageInput::click (juce::Point<float> p, juce::ModifierKeys extra)
{
    move (p);
    press (p, extra);
    release (p, extra);
    juce::ModifierKeys::currentModifiers = {};
}

void StageInput::doubleClick (juce::Point<float> p)
{
    // No pause between the presses, so their times lie within the double-click time.
    move (p);
    press (p);
    release (p);
    press (p);
    release (p);
}

void StageInput::wheel (juce::Point<float> p, float deltaX, float deltaY)
{
    juce::MouseWheelDetails w;
    w.deltaX = deltaX;
    w.deltaY = deltaY;
    w.isReversed = false;
    w.isSmooth = false;
    w.isInertial = false;
    editor.getPeer()->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, inPeer (p), nextTime(), w);
}

bool StageInput::key (const juce::KeyPress& k)
{
    // The peer hands keys to the focused component.
    editor.grabKeyboardFocus();
    juce::ModifierKeys::currentModifiers = k.getModifiers();
    const bool used = editor.getPeer()->handleKeyPress (k);
    juce::ModifierKeys::currentModifiers = {};
    return used;
}

ControlsWindow::ControlsWindow (const Settings& settings, PackSetup pack)
    : home (settings, pack),
      processor (*host.processor),
      window (std::make_unique<EditorWindow> (processor)),
      editor (*window->editor()),
      hostView (processor),
      input (editor)
{
    // The first frame has run: the face pack is checked and the controls placed.
    pollUntil ([this] { return editor.lastTick > 0.0; });
}

int ControlsWindow::undoCount() const
{
    const auto& h = processor.workspace->history;
    return static_cast<int> (h.registerHistory (h.activeRegister()).undo.size());
}

juce::String ControlsWindow::lastUndoLabel() const
{
    const auto& h = processor.workspace->history;
    const auto& undo = h.registerHistory (h.activeRegister()).undo;
    return undo.empty() ? juce::String() : undo.back().label;
}

float ControlsWindow::value (const char* parameterId) const
{
    auto* p = processor.parameters.getParameter (parameterId);
    return p->convertFrom0to1 (p->getValue());
}

void ControlsWindow::setFromHost (const char* parameterId, float plainValue)
{
    // No gesture is opened, so HostView records this value outside a begin and end.
    auto* p = processor.parameters.getParameter (parameterId);
    p->setValueNotifyingHost (p->convertTo0to1 (plainValue));
}

} // namespace gstk::test

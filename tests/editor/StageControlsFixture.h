#pragma once

// The editor in a window of its own over a real processor, with the generated face pack at 100 %,
// driven as a user drives it: mouse and keys go in through the window's peer with real event
// times, and what the host sees is read from parameter listeners.
#include "tests/support/EditorHost.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace gstk::test
{

// What a host hears of one parameter: gesture begins and ends and value changes, in order.
class HostView : public juce::AudioProcessorParameter::Listener
{
public:
    enum Kind { begin, end, value };
    struct Event { Kind kind; float value; };

    explicit HostView (GlowstackProcessor& processor);
    ~HostView() override;

    void parameterValueChanged (int index, float newValue) override;
    void parameterGestureChanged (int index, bool starting) override;

    const std::vector<Event>& of (const char* parameterId) const;
    int count (const char* parameterId, Kind kind) const;
    // Every value change lies inside a begin and its end, and the gestures are closed pairs.
    bool valuesBracketed (const char* parameterId) const;
    void clear();

private:
    GlowstackProcessor& processor;
    std::vector<std::vector<Event>> events;
};

// Mouse and key input through the editor window's peer. Points are in stage units.
class StageInput
{
public:
    explicit StageInput (GlowstackEditor& editor);

    void move (juce::Point<float> p);
    void press (juce::Point<float> p, juce::ModifierKeys extra = {});
    void drag (juce::Point<float> p, juce::ModifierKeys extra = {});
    void release (juce::Point<float> p, juce::ModifierKeys extra = {});
    void click (juce::Point<float> p, juce::ModifierKeys extra = {});
    void doubleClick (juce::Point<float> p);
    void wheel (juce::Point<float> p, float deltaX, float deltaY);
    bool key (const juce::KeyPress& key);
    // Lets the double-click time pass, so the next press starts a new click.
    void pause();

private:
    juce::Point<float> inPeer (juce::Point<float> p) const;
    juce::int64 nextTime();

    GlowstackEditor& editor;
    juce::int64 offset = 0;
    juce::int64 lastTime = 0;
};

// A home with the pack and the animation off (unless said), a processor and its editor's window.
struct ControlsWindow
{
    explicit ControlsWindow (const Settings& settings = { { "animation", "0" } }, PackSetup pack = PackSetup::generated);

    int undoCount() const;
    juce::String lastUndoLabel() const;
    float value (const char* parameterId) const;   // in the parameter's own range
    void setFromHost (const char* parameterId, float plainValue);

    EditorHome home;
    ProcessorHost host;
    GlowstackProcessor& processor;
    std::unique_ptr<EditorWindow> window;
    GlowstackEditor& editor;
    HostView hostView;
    StageInput input;
};

} // namespace gstk::test

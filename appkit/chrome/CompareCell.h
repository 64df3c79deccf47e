#pragma once

#include "appkit/chrome/ChromeTheme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace quorvane::appkit::chrome
{

// Tooltip of a history arrow: the label, the step's description while enabled, and the key in
// parentheses ("Undo Load Crunch (ctrl + Z)").
juce::String historyTooltip (const juce::String& label, bool enabled, const juce::String& description, int modifierFlags);

// One compare register: its letter, a frame while selected, a dot while it holds a state.
// Dragged more than 6 pixels it starts a register drag in its cell; dropped on, it reports the copy.
class RegisterButton : public juce::TextButton, public juce::DragAndDropTarget
{
public:
    RegisterButton (const juce::String& letter, int registerIndex);

    static const juce::String dragPrefix; // "quorvane.appkit.chrome/register:" + index

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDragEnter (const SourceDetails& details) override;
    void itemDragExit (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;

    ChromeTheme theme;
    float fontHeight = 12.5f;
    bool holdsState = false;
    bool dragHover = false;
    bool dragging = false;
    std::function<void()> onRightClick;
    std::function<void (int from, int to)> onDrop;
    int index = 0;

protected:
    void paintButton (juce::Graphics& g, bool over, bool down) override;
};

namespace detail
{
// The round undo or redo arrow.
class HistoryArrowButton : public juce::TextButton
{
public:
    explicit HistoryArrowButton (bool isRedo);

    ChromeTheme theme;
    bool redo = false;

protected:
    void paintButton (juce::Graphics& g, bool over, bool down) override;
};
} // namespace detail

// Undo and redo arrows and one button per compare register (A, B, C, D). It only shows what the
// owner tells it through setState and reports clicks, right-clicks and drags through callbacks.
class CompareCell : public juce::Component, public juce::DragAndDropContainer
{
public:
    struct State
    {
        int current = 0;
        bool holds[8] {};
        bool canUndo = false;
        bool canRedo = false;
        juce::String undoText;
        juce::String redoText;
    };

    struct Callbacks
    {
        std::function<void (int)> onSelect;
        std::function<void (int from, int to)> onCopy;
        std::function<void()> onUndo;
        std::function<void()> onRedo;
        std::function<void (int)> onRegisterMenu;
    };

    CompareCell (int registerCount, const ChromeTheme& theme);

    void setState (const State& state);
    void resized() override;

    // The register's button, or the cell itself for an index outside the registers.
    juce::Component& registerButton (int index);

    // 56 + 26 per register: the width the cell lays itself out for.
    static int widthFor (int registerCount) { return 56 + 26 * registerCount; }

    const int registers;
    ChromeTheme theme;
    detail::HistoryArrowButton undoArrow { false };
    detail::HistoryArrowButton redoArrow { true };
    std::vector<std::unique_ptr<RegisterButton>> registerButtons;
    Callbacks callbacks;
};

} // namespace quorvane::appkit::chrome

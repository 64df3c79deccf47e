/*
 * Drives a four-register compare cell through its public calls and checks what it shows and what
 * it reports. A fixture gives the cell its natural size and turns each callback into a line of
 * text, so a test can compare both the number and the order of reports. State flows in through
 * setState and must not come back out as a callback; mouse events and drops flow the other way and
 * are read from the recorded lines. The painting test renders single registers to images and
 * probes a few pixels whose places follow from the 26 by 24 button size.
 */
#include "appkit/chrome/CompareCell.h"
#include "tests/appkit/WidgetTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace quorvane::appkit::chrome;
using gstk::test::mouseEvent;
using gstk::test::nearColour;
using gstk::test::snapshot;

// A laid-out cell that records every callback.
struct Cell
{
    CompareCell cell { 4, ChromeTheme {} };
    juce::StringArray calls;

    // The callbacks capture this, so a Cell has to stay where it was built; copying or moving it
    // would leave them writing into the old object.
    Cell()
    {
        // widthFor (4) comes to 160: 56 pixels before the first register plus four registers of
        // 26.
        cell.setBounds (0, 0, CompareCell::widthFor (4), 34);
        CompareCell::Callbacks callbacks;
        callbacks.onSelect = [this] (int i) { calls.add ("select " + juce::String (i)); };
        callbacks.onCopy = [this] (int from, int to) { calls.add ("copy " + juce::String (from) + " " + juce::String (to)); };
        callbacks.onUndo = [this] { calls.add ("undo"); };
        callbacks.onRedo = [this] { calls.add ("redo"); };
        callbacks.onRegisterMenu = [this] (int i) { calls.add ("menu " + juce::String (i)); };
        cell.callbacks = std::move (callbacks);
    }

    // Indexes the button list directly and so needs i from 0 to 3, unlike the cell's own
    // registerButton, which accepts a bad index.
    RegisterButton& reg (int i) { return *cell.registerButtons[(size_t) i]; }
};

TEST (CompareCell, BuildsArrowsThenLetteredRegistersAndLaysThemOut)
{
    Cell c;
    ASSERT_EQ (c.cell.getNumChildComponents(), 6);
    EXPECT_EQ (c.cell.getChildComponent (0), &c.cell.undoArrow);
    EXPECT_EQ (c.cell.getChildComponent (1), &c.cell.redoArrow);
    EXPECT_EQ (c.cell.getWidth(), 160);
    // Buttons 24 high in a row of 34 leave 5 above and below. The arrows end at 44, which leaves
    // 12 pixels before register A at 56.
    EXPECT_EQ (c.cell.undoArrow.getBounds(), juce::Rectangle<int> (0, 5, 22, 24));
    EXPECT_EQ (c.cell.redoArrow.getBounds(), juce::Rectangle<int> (22, 5, 22, 24));
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (c.cell.getChildComponent (2 + i), &c.reg (i));
        EXPECT_EQ (c.reg (i).getButtonText(), juce::String::charToString ((juce::juce_wchar) ('A' + i)));
        EXPECT_EQ (c.reg (i).getBounds(), juce::Rectangle<int> (56 + 26 * i, 5, 26, 24));
        EXPECT_FALSE (c.reg (i).getToggleState());
        EXPECT_EQ (&c.cell.registerButton (i), &c.reg (i));
    }
    // An index outside the registers yields the cell itself, so a caller gets a usable component
    // instead of a null or dangling reference.
    EXPECT_EQ (&c.cell.registerButton (4), &c.cell);
    EXPECT_EQ (&c.cell.registerButton (-1), &c.cell);
    EXPECT_TRUE (c.cell.undoArrow.getTooltip().isEmpty());
}

TEST (CompareCell, SetStateTogglesTheCurrentRegisterAndMarksHolders)
{
    Cell c;
    CompareCell::State state;
    state.current = 2;
    state.holds[0] = state.holds[2] = true;
    state.canUndo = true;
    c.cell.setState (state);
    // The toggle follows current alone and the dot follows holds alone: register 0 holds a state
    // without being current, so it has a dot but is not toggled.
    const bool toggled[] { false, false, true, false };
    const bool dots[] { true, false, true, false };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (c.reg (i).getToggleState(), toggled[i]) << i;
        EXPECT_EQ (c.reg (i).holdsState, dots[i]) << i;
    }
    EXPECT_TRUE (c.cell.undoArrow.isEnabled());
    EXPECT_FALSE (c.cell.redoArrow.isEnabled());
    EXPECT_TRUE (c.calls.isEmpty()); // showing a state reports nothing

    // An index that names no register clears the toggle left by the previous state; 4 is the first
    // value past the last register.
    for (const int outside : { -1, 4, 99 })
    {
        state.current = outside;
        c.cell.setState (state);
        for (int i = 0; i < 4; ++i)
            EXPECT_FALSE (c.reg (i).getToggleState()) << outside;
    }
}

TEST (CompareCell, HistoryTooltipNamesTheStepOnlyWhileEnabled)
{
    const auto ctrl = juce::ModifierKeys::ctrlModifier;
    const auto ctrlShift = ctrl | juce::ModifierKeys::shiftModifier;
    // The description goes between label and keys only if the step is enabled and the text is not
    // empty, so an empty one leaves no double space.
    struct Case { const char* label; bool enabled; const char* description; int mods; const char* expected; };
    const Case cases[] {
        { "Undo", true, "Load X", ctrl, "Undo Load X (ctrl + Z)" },
        { "Undo", true, "", ctrl, "Undo (ctrl + Z)" },
        { "Undo", false, "Load X", ctrl, "Undo (ctrl + Z)" },
        { "Redo", true, "Load Y", ctrlShift, "Redo Load Y (ctrl + shift + Z)" },
        { "Redo", false, "", ctrlShift, "Redo (ctrl + shift + Z)" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (historyTooltip (c.label, c.enabled, c.description, c.mods), juce::String (c.expected));

    Cell cell;
    CompareCell::State state;
    // canUndo is left at its default here, so the undo arrow is disabled and its text must stay
    // out of the tooltip, while redo shows its own.
    state.undoText = "Load X";
    state.canRedo = true;
    state.redoText = "Load Y";
    cell.cell.setState (state);
    EXPECT_EQ (cell.cell.undoArrow.getTooltip(), "Undo (ctrl + Z)");
    EXPECT_EQ (cell.cell.redoArrow.getTooltip(), "Redo Load Y (ctrl + shift + Z)");
}

TEST (CompareCell, RightButtonOpensTheRegisterMenuOnly)
{
    Cell c;
    const auto right = juce::ModifierKeys::rightButtonModifier;
    auto& b = c.reg (1);
    b.mouseDown (mouseEvent (b, { 10, 10 }, right));
    EXPECT_EQ (b.getState(), juce::Button::buttonNormal); // it never goes down
    // A move of 20 pixels with the right button held must not turn into a register drag, and the
    // release afterwards must not select.
    b.mouseDrag (mouseEvent (b, { 30, 10 }, right, { 10, 10 }, true));
    b.mouseUp (mouseEvent (b, { 30, 10 }, right, { 10, 10 }, true));
    // One entry after press, drag and release shows that the menu is reported once and that no
    // selection goes with it.
    EXPECT_EQ (c.calls, juce::StringArray ("menu 1"));
    EXPECT_FALSE (b.dragging);

    gstk::test::click (c.reg (3), { 10, 10 });
    gstk::test::click (c.cell.undoArrow, { 5, 5 });
    EXPECT_EQ (c.calls, juce::StringArray ({ "menu 1", "select 3", "undo" }));
}

TEST (CompareCell, DropsOnlyRegisterDragsOfOtherRegisters)
{
    // The drag's source component is register 2 in every case, so the differing answers come from
    // the description text alone. That is why "register:0" is refused by register 0 although the
    // source component is another button.
    Cell c;
    auto details = [&c] (const juce::String& description)
    { return juce::DragAndDropTarget::SourceDetails (description, &c.reg (2), { 5, 5 }); };

    struct Case { const char* description; bool interested; };
    const Case cases[] {
        { "quorvane.appkit.chrome/register:2", true },
        { "quorvane.appkit.chrome/register:0", false }, // itself
        { "some.other/drag:2", false },
        { "", false },
    };
    for (const auto& cs : cases)
        EXPECT_EQ (c.reg (0).isInterestedInDragSource (details (cs.description)), cs.interested) << cs.description;

    const auto fromC = details ("quorvane.appkit.chrome/register:2");
    c.reg (0).itemDragEnter (fromC);
    EXPECT_TRUE (c.reg (0).dragHover);
    c.reg (0).itemDragExit (fromC);
    EXPECT_FALSE (c.reg (0).dragHover);
    c.reg (0).itemDragEnter (fromC);
    // JUCE may not call itemDragExit after a drop, so the drop itself has to clear the hover mark.
    // The copy is reported as from 2, read from the description, to 0, the register dropped on.
    c.reg (0).itemDropped (fromC);
    EXPECT_FALSE (c.reg (0).dragHover);
    EXPECT_EQ (c.calls, juce::StringArray ("copy 2 0"));
}

TEST (CompareCell, PaintsTheSelectedFrameAndTheHoldersDot)
{
    Cell c;
    CompareCell::State state;
    state.current = 1;
    state.holds[1] = true;
    c.cell.setState (state);
    auto& b = c.reg (1);
    const auto w = b.getWidth(), h = b.getHeight();

    const auto rest = snapshot (b, "register_selected");
    // The probe at (1, 12) lies on the frame's left side, and the one at (21, 5) in the upper
    // right corner, where the dot is.
    EXPECT_EQ (rest.getPixelAt (1, h / 2).getARGB(), 0xff9778ffu);
    EXPECT_TRUE (nearColour (rest.getPixelAt (w - 5, 5), juce::Colour (0xf2ff8a3d)));

    b.setState (juce::Button::buttonDown);
    const auto down = snapshot (b);
    // While pressed, the frame keeps its hue but its alpha falls from 0xff to 0xb2, about 70
    // percent.
    EXPECT_TRUE (nearColour (down.getPixelAt (1, h / 2), juce::Colour (0xb29778ff)));

    EXPECT_EQ (snapshot (c.reg (0)).getPixelAt (w - 5, 5).getAlpha(), 0); // no dot, no frame
    snapshot (c.cell, "compare_cell");
}

} // namespace

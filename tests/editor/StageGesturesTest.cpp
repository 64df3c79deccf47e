// Edit gestures from the stage's controls as the host and the undo history see them, the undo and
// redo keys, and changes from outside that must not come back from the controls.
#include "tests/editor/StageControlsFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace gstk::test
{
namespace
{

// Drives the editor window with synthetic pointer and key input, or changes parameters from the
// host's side, and then compares the parameter's value, the host events gathered by hostView and
// the undo count. Each test builds its own window, and where a start value matters the history has
// to take it first, so that counts read afterwards belong to the gesture alone. Changes from
// outside are checked the opposite way: once frames have run, the controls must show the new value
// and the host's event lists must not have grown.
constexpr juce::Point<float> depthCentre { 785.0f, 569.0f };

// Drags the depth knob up by `units` in small steps, as a hand moves.
void dragDepthUp (StageInput& input, float units, bool releaseAtEnd = true)
{
    input.move (depthCentre);
    input.press (depthCentre);
    // Steps of 2 reach an even distance exactly: 40 units take 20 drags and the release lands on
    // the last point, adding no movement of its own.
    for (float d = 2.0f; d <= units; d += 2.0f)
        input.drag (depthCentre.translated (0.0f, -d));
    // Without the release the button stays down, so the caller can act in the middle of the drag.
    if (releaseAtEnd)
        input.release (depthCentre.translated (0.0f, -units));
}

// Sets a value as the host would and waits until the history has taken it as a settled edit,
// so that the gesture under test starts from a clean history.
void settleFromHost (ControlsWindow& w, const char* id, float plain)
{
    // The history takes a host edit some time after setFromHost returns, so the count is read
    // first and then polled until it is exactly one higher.
    const int before = w.undoCount();
    w.setFromHost (id, plain);
    ASSERT_TRUE (pollUntil ([&] { return w.undoCount() == before + 1; }));
    w.input.pause();
    // Cleared last, or the events of this set-up would be counted along with those of the gesture
    // under test.
    w.hostView.clear();
}

TEST (StageGestures, EachControlChangeIsBracketedForTheHostAndOneUndoStep)
{
    struct Case
    {
        const char* name;
        const char* id;
        float start;                                 // NaN: leave the default
        std::function<void (StageInput&)> act;
        float expected, tolerance;
        int pairs;                                   // -1: any number, every change inside one
        // Undo entries the gesture adds. Power expects 0: the host is told about the switch but
        // the history is not, so its row has no label to compare.
        int entries;
        const char* label;
    };
    // NaN serves as the marker because any ordinary number could be a real start value. It
    // compares unequal even to itself, hence the isnan test below.
    const float none = std::nanf ("");
    // The drag moves depth from 5 to about 7, or 0.05 per unit, and gets a tolerance; the resets
    // must land on exactly 5. They start at 2 so that a reset which did nothing would show. A
    // double click is made of two presses, so its number of pairs is left open while it must still
    // give one undo entry.
    const Case cases[] {
        { "depth dragged 40 units up", "depth", none, [] (StageInput& in) { dragDepthUp (in, 40.0f); }, 7.0f, 0.05f, 1, 1, "Depth" },
        { "depth double-clicked", "depth", 2.0f, [] (StageInput& in) { in.doubleClick (depthCentre); }, 5.0f, 0.0f, -1, 1, "Depth" },
        { "depth Alt+clicked", "depth", 2.0f, [] (StageInput& in) { in.click (depthCentre, juce::ModifierKeys::altModifier); },
          5.0f, 0.0f, 1, 1, "Depth" },
        { "class toggle clicked", "class", none, [] (StageInput& in) { in.click ({ 500.0f, 578.0f }); }, 1.0f, 0.0f, 1, 1, "Class" },
        { "power toggle clicked", "power", none, [] (StageInput& in) { in.click ({ 976.0f, 653.0f }); }, 0.0f, 0.0f, 1, 0, "" },
    };
    for (const auto& c : cases)
    {
        ControlsWindow w;
        if (! std::isnan (c.start))
            settleFromHost (w, c.id, c.start);
        // Read after the start value has settled: with that entry already counted as 1, the
        // gesture brings the count to 2 and the difference is 1.
        const int before = w.undoCount();
        c.act (w.input);
        EXPECT_NEAR (w.value (c.id), c.expected, c.tolerance) << c.name;
        EXPECT_TRUE (w.hostView.valuesBracketed (c.id)) << c.name;
        // Makes sure a value was reported at all, so that the bracketing check has something to
        // judge.
        EXPECT_GE (w.hostView.count (c.id, HostView::value), 1) << c.name;
        if (c.pairs >= 0)
        {
            EXPECT_EQ (w.hostView.count (c.id, HostView::begin), c.pairs) << c.name;
        }
        EXPECT_EQ (w.undoCount() - before, c.entries) << c.name;
        if (c.entries > 0)
        {
            EXPECT_EQ (w.lastUndoLabel(), c.label) << c.name;
        }
    }
}

TEST (StageGestures, TheDepthDragCarriesManyChangesInsideItsOnePair)
{
    ControlsWindow w;
    dragDepthUp (w.input, 40.0f);
    const auto& events = w.hostView.of ("depth");
    // Stops the test on a short list, since front() and back() need at least one event. Four is a
    // begin, an end and two values between them.
    ASSERT_GE (events.size(), 4u);
    EXPECT_EQ (events.front().kind, HostView::begin);
    EXPECT_EQ (events.back().kind, HostView::end);
    // The drag makes 20 moves, but only five values are asked for, which leaves room for moves
    // that are merged.
    EXPECT_GE (w.hostView.count ("depth", HostView::value), 5);
    // The power switch shows on while powered: the host's value is the inverted bypass.
    EXPECT_TRUE (w.editor.powerToggle.getToggleState());
}

TEST (StageGestures, PoweringOffReachesTheHostAsBypassOn)
{
    ControlsWindow w;
    w.input.click ({ 976.0f, 653.0f });
    const auto& events = w.hostView.of ("power");
    // Exactly begin, value and end, which is what makes index 1 below the value.
    ASSERT_EQ (events.size(), 3u);
    EXPECT_FLOAT_EQ (events[1].value, 1.0f);
    EXPECT_FALSE (w.processor.currentSettings().powerOn);
    EXPECT_FALSE (w.editor.powerToggle.getToggleState());
}

TEST (StageGestures, DeletingTheEditorMidDragClosesThePairOnceWithOneUndoStep)
{
    ControlsWindow w;
    const int before = w.undoCount();
    dragDepthUp (w.input, 20.0f, false);
    // Confirms that the depth link really has an open drag before the window goes; otherwise there
    // would be no gesture for the deletion to close.
    ASSERT_TRUE (w.editor.links[1].dragging);
    // From here on only the processor, its history and hostView may be read, because the editor
    // goes with the window.
    w.window.reset();
    EXPECT_EQ (w.hostView.count ("depth", HostView::begin), 1);
    EXPECT_EQ (w.hostView.count ("depth", HostView::end), 1);
    EXPECT_EQ (w.undoCount() - before, 1);
    // The workspace and the history keep separate counts of open gestures, and both must be back
    // at zero.
    EXPECT_EQ (w.processor.workspace->openGestures, 0);
    EXPECT_EQ (w.processor.workspace->history.openGestureDepth(), 0);
}

TEST (StageGestures, ChangesFromOutsideReachTheControlsAndNothingComesBack)
{
    struct Case
    {
        const char* name;
        std::function<void (ControlsWindow&)> change;
    };
    const Case cases[] {
        { "host automation", [] (ControlsWindow& w) { w.setFromHost ("depth", 8.0f); w.setFromHost ("class", 1.0f); } },
        { "preset load", [] (ControlsWindow& w) { w.processor.workspace->loadFactoryPreset (3); } },
        { "state load",
          [] (ControlsWindow& w) {
              // The blob is declared outside the block so that it outlives the second processor,
              // which is gone before the state is loaded.
              juce::MemoryBlock blob;
              {
                  GlowstackProcessor other;
                  // This call takes a normalised value from 0 to 1, unlike setFromHost above,
                  // which is given plain values such as 8.
                  other.parameters.getParameter ("depth")->setValueNotifyingHost (0.8f);
                  other.parameters.getParameter ("class")->setValueNotifyingHost (1.0f);
                  other.getStateInformation (blob);
              }
              w.processor.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
          } },
    };
    for (const auto& c : cases)
    {
        ControlsWindow w;
        c.change (w);
        // Depth starts at 5 and class at 0. One of them differing is enough, as a preset may leave
        // the other where it was.
        ASSERT_TRUE (w.value ("depth") != 5.0f || w.value ("class") != 0.0f) << c.name << ": nothing changed";
        // Counted after the change and before the frames run, so events of the change itself are
        // allowed and only later ones count as coming back from the controls.
        const auto depthEvents = w.hostView.of ("depth").size(), classEvents = w.hostView.of ("class").size();
        const int gestures = w.hostView.count ("depth", HostView::begin) + w.hostView.count ("class", HostView::begin);
        pump (400);   // frames follow the change and push it into the controls

        auto& e = w.editor;
        EXPECT_NEAR (e.depthKnob.getValue(), w.value ("depth"), 1e-4) << c.name;
        EXPECT_EQ (e.classToggle.getToggleState(), w.value ("class") >= 0.5f) << c.name;
        EXPECT_EQ (w.hostView.of ("depth").size(), depthEvents) << c.name;
        EXPECT_EQ (w.hostView.of ("class").size(), classEvents) << c.name;
        EXPECT_EQ (w.hostView.count ("depth", HostView::begin) + w.hostView.count ("class", HostView::begin), gestures) << c.name;
        EXPECT_FALSE (e.hint->isVisible()) << c.name << ": no hint for a change from outside";
    }
}

TEST (StageKeys, UndoAndRedoFollowTheDragAndOnlyExactCtrlZIsTaken)
{
    ControlsWindow w;
    dragDepthUp (w.input, 40.0f);
    // Kept as the drag left it, since it is only near 7 and the redo must bring back this very
    // value.
    const float dragged = w.value ("depth");
    ASSERT_NEAR (dragged, 7.0f, 0.05f);

    const auto ctrl = juce::ModifierKeys::ctrlModifier, shift = juce::ModifierKeys::shiftModifier;
    EXPECT_TRUE (w.input.key (juce::KeyPress ('z', juce::ModifierKeys (ctrl), 0)));
    EXPECT_FLOAT_EQ (w.value ("depth"), 5.0f);
    EXPECT_TRUE (w.input.key (juce::KeyPress ('Z', juce::ModifierKeys (ctrl | shift), 0)));
    EXPECT_FLOAT_EQ (w.value ("depth"), dragged);

    struct Case { const char* name; juce::KeyPress key; };
    // The redo has left the drag's entry ready to be undone, so a key wrongly taken as undo would
    // drop depth to 5.
    for (const auto& c : { Case { "z alone", juce::KeyPress ('z') },
                           Case { "Ctrl+Alt+Z", juce::KeyPress ('z', juce::ModifierKeys (ctrl | juce::ModifierKeys::altModifier), 0) },
                           Case { "Shift+Z", juce::KeyPress ('Z', juce::ModifierKeys (shift), 0) } })
    {
        // Asks the editor directly, so the result is its own answer; false leaves the key to
        // others.
        EXPECT_FALSE (w.editor.keyPressed (c.key)) << c.name;
        EXPECT_FLOAT_EQ (w.value ("depth"), dragged) << c.name;
    }
}

TEST (StageKeys, CtrlZDuringADragUndoesNothingButIsConsumed)
{
    ControlsWindow w;
    w.setFromHost ("tight", 9.0f);   // an edit the undo would otherwise take back
    // The edit has to be in the history before the drag, or there would be nothing for Ctrl+Z to
    // take back by mistake.
    ASSERT_TRUE (pollUntil ([&] { return w.undoCount() == 1; }));
    w.input.pause();
    dragDepthUp (w.input, 20.0f, false);
    const float during = w.value ("depth");
    EXPECT_TRUE (w.editor.keyPressed (juce::KeyPress ('z', juce::ModifierKeys (juce::ModifierKeys::ctrlModifier), 0)));
    EXPECT_FLOAT_EQ (w.value ("depth"), during);
    EXPECT_FLOAT_EQ (w.value ("tight"), 9.0f);
    w.input.release (depthCentre.translated (0.0f, -20.0f));
    // One entry for the host's edit and one for the finished drag: the key press neither removed
    // the first nor split the second.
    EXPECT_EQ (w.undoCount(), 2);
}

} // namespace
} // namespace gstk::test

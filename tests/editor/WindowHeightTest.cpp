// The remembered window height: saved once a size settles or the corner is let go, saved by the
// destructor when still pending, and taken from a restored host state first.
#include "state/SettingsStore.h"
#include "tests/support/EditorHost.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace gstk::test
{
namespace
{

// A new PropertiesFile on each call reads the file as it stands now, so the tests see what was
// really written and not a value the editor or processor holds in memory.
juce::String heightOnDisk()
{
    juce::PropertiesFile file (prefs::settingsFile(), prefs::settingsOptions());
    return file.getValue ("windowHeight");
}

// The arguments go to the shell unquoted, and only exit status 0 counts as success. The call
// returns once the pointer event has been sent, not once the editor has handled it, so callers
// pump or poll afterwards.
bool xdotool (const juce::String& arguments)
{
    return std::system (("xdotool " + arguments).toRawUTF8()) == 0;
}

const Settings animationOff { { "animation", "0" } };

// The wait counts from the last resize, at 1000.3. The first tick comes at 1000.75, 0.45 s after
// it but 0.75 s after the first resize, so an early save would mean the second resize had not
// restarted the wait. The next tick, at 1000.85, is 0.55 s after it and must save.
TEST (WindowHeight, AHostsSizeIsSavedHalfASecondAfterTheLastChange)
{
    OpenEditor o (animationOff);
    ASSERT_NE (o.editor, nullptr);
    ASSERT_TRUE (pollUntil ([&] { return o.editor->fittedToDisplay; }));
    double now = 1000.0;
    // The lambda holds now by reference, so each step below moves the editor's time without any
    // real waiting.
    o.editor->clock = [&now] { return now; };

    o.editor->setSize (1422, 800);
    now += 0.3;
    o.editor->setSize (1600, 900);
    struct Step { double after; bool saved; };
    for (const auto& s : { Step { 0.45, false }, Step { 0.1, true } })
    {
        now += s.after;
        o.editor->tick();
        pump (20);
        EXPECT_EQ (o.host.processor->editorHeight.load(), s.saved ? 900 : 720) << now;
        EXPECT_EQ (heightOnDisk(), s.saved ? "900" : "") << now;
        EXPECT_EQ (o.editor->heightSavePending, ! s.saved) << now;
    }
}

TEST (WindowHeight, ACornerDragKeeps16To9AndSavesOnceOnRelease)
{
    OpenEditor o (animationOff);
    ASSERT_NE (o.editor, nullptr);
    ASSERT_TRUE (pollUntil ([&] { return o.editor->fittedToDisplay; }));
    pump (200);
    // A point 5 pixels inside the bottom right corner. The moves below are offsets from this fixed
    // start, not from the corner as it shrinks, and add up to 280 left and 20 up.
    const auto corner = o.editor->getScreenBounds().getBottomRight() - juce::Point<int> (5, 5);

    ASSERT_TRUE (xdotool ("mousemove " + juce::String (corner.x) + " " + juce::String (corner.y)));
    pump (100);
    ASSERT_TRUE (xdotool ("mousedown 1"));
    pump (100);
    // To 1000x700 by way of a few steps, as a hand drags.
    for (int step = 1; step <= 4; ++step)
    {
        ASSERT_TRUE (xdotool ("mousemove " + juce::String (corner.x - 70 * step) + " " + juce::String (corner.y - 5 * step)));
        pump (60);
    }
    // The pointer's own shape is not 16:9, so neither of its sides is taken as it is. 596 * 16 / 9
    // is 1059.6, which rounds to 1060.
    ASSERT_TRUE (pollUntil ([&] { return o.editor->getWidth() == 1060; }, 2000)) << o.editor->getBounds().toString();
    EXPECT_EQ (o.editor->getHeight(), 596);
    EXPECT_TRUE (o.editor->isCornerDragging());

    // Held still longer than the settling time: nothing is saved while the button is down.
    pump (700);
    EXPECT_TRUE (o.editor->heightSavePending);
    EXPECT_TRUE (o.editor->heightSaveAfterDrag);
    EXPECT_EQ (o.host.processor->editorHeight.load(), 720);
    EXPECT_EQ (heightOnDisk(), "");

    ASSERT_TRUE (xdotool ("mouseup 1"));
    ASSERT_TRUE (pollUntil ([&] { return o.host.processor->editorHeight.load() == 596; }, 1000));
    // Read without a further wait: the file must already be written when the processor shows the
    // new height.
    EXPECT_EQ (heightOnDisk(), "596");
    EXPECT_FALSE (o.editor->heightSavePending);
    EXPECT_EQ (o.editor->getWidth(), 1060);

    // Saved once: a mark left in the processor survives the frames that follow.
    o.host.processor->editorHeight = 1;
    pump (700);
    EXPECT_EQ (o.host.processor->editorHeight.load(), 1);
}

TEST (WindowHeight, TheDestructorSavesAPendingHeight)
{
    OpenEditor o (animationOff);
    ASSERT_NE (o.editor, nullptr);
    o.editor->setSize (1600, 900);
    ASSERT_TRUE (o.editor->heightSavePending);
    // Destroys the editor with no tick in between, so only its destructor can have saved. From
    // here on only the host may be read.
    o.window.reset();
    EXPECT_EQ (o.host.processor->editorHeight.load(), 900);
    EXPECT_EQ (heightOnDisk(), "900");
}

TEST (WindowHeight, ARestoredHostStateOpensAtItsHeightOverTheSetting)
{
    // The setting alone would open the editor at 540; the state holds 900, so the final size shows
    // which one won.
    EditorHome home (Settings { { "animation", "0" }, { "windowHeight", "540" } });
    juce::MemoryBlock state;
    {
        // This host is gone before the next one is made, so the height can travel only through the
        // memory block.
        ProcessorHost saved;
        saved.processor->editorHeight = 900;
        saved.processor->getStateInformation (state);
    }
    ProcessorHost restored;
    restored.processor->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    ASSERT_EQ (restored.processor->editorHeight.load(), 900);

    EditorWindow window (*restored.processor);
    ASSERT_NE (window.editor(), nullptr);
    EXPECT_EQ (window.editor()->getWidth(), 1600);
    EXPECT_EQ (window.editor()->getHeight(), 900);
}

} // namespace
} // namespace gstk::test

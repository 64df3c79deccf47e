// The footer's switches in a live editor: each setting written at once, the animation switched off
// in the middle of a tube lift and on again, the oversampling shared between two editors, and the
// bypass clicked at double size.
#include "state/SettingsStore.h"
#include "tests/editor/StageControlsFixture.h"
#include "tests/support/EditorHost.h"
#include "tests/support/TestImages.h"

#include <gtest/gtest.h>

namespace gstk::test
{
namespace
{

// Changes settings through editor methods, footer controls and a mouse click, then checks that the
// editor, the processor and the settings file agree. The settings file is read back through a
// fresh PropertiesFile object, so a value held only in the memory of the running store does not
// pass. Checks made directly after a call demand an effect within that call, while pollUntil and
// pump let the message loop run for effects that may come later. Two tests replace the editor's
// clock with a local variable, but only after a first tick has been seen.
juce::String settingOnDisk (const char* key)
{
    juce::PropertiesFile file (prefs::settingsFile(), prefs::settingsOptions());
    return file.getValue (key);
}

// Takes the value in the parameter's own units, such as 3.0 for the tube with index 3, and
// converts it because setValueNotifyingHost expects the 0 to 1 range. The id must name an existing
// parameter, as the pointer is used without a check.
void setParameter (GlowstackProcessor& p, const char* id, float value)
{
    auto* parameter = p.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

TEST (SettingsSwitches, EachSwitchIsWrittenAtOnceAndShownInTheFooter)
{
    OpenEditor o;
    ASSERT_NE (o.editor, nullptr);
    auto& e = *o.editor;
    auto& footer = *e.footer;

    // The cases share one editor and run in order, each starting from the state the one before
    // left. The refused choice of 12 has to follow "x8", since it passes by finding 8, "8x" and
    // box id 2 unchanged.
    struct Case { const char* what; std::function<void()> act; const char* key; const char* onDisk; std::function<bool()> shown; };
    const Case cases[] {
        { "animation off", [&] { e.setAnimation (false); }, "animation", "0",
          [&] { return ! e.animationOn && ! footer.animationToggle.getToggleState(); } },
        { "animation on", [&] { e.setAnimation (true); }, "animation", "1",
          [&] { return e.animationOn && footer.animationToggle.getToggleState(); } },
        { "response on", [&] { e.setResponseLine (true); }, "responseLine", "1",
          [&] { return e.responseLine && footer.responseToggle.getToggleState(); } },
        { "response off", [&] { e.setResponseLine (false); }, "responseLine", "0",
          [&] { return ! e.responseLine && ! footer.responseToggle.getToggleState(); } },
        { "x8", [&] { e.setQuality (8); }, "quality", "8x",
          [&] { return o.host.processor->quality.load() == 8 && footer.oversamplingBox.getSelectedId() == 2; } },
        { "x12 is no choice", [&] { e.setQuality (12); }, "quality", "8x",
          [&] { return o.host.processor->quality.load() == 8 && footer.oversamplingBox.getSelectedId() == 2; } },
        { "x4", [&] { e.setQuality (4); }, "quality", "4x",
          [&] { return o.host.processor->quality.load() == 4 && footer.oversamplingBox.getSelectedId() == 1; } },
    };
    // Disk and footer are checked right after act with no pumping between, so a write or a footer
    // update that was merely queued would fail.
    for (const auto& c : cases)
    {
        c.act();
        EXPECT_EQ (settingOnDisk (c.key), c.onDisk) << c.what;
        EXPECT_TRUE (c.shown()) << c.what;
    }

    // The footer's clicks reach the switches.
    footer.animationToggle.triggerClick();
    // triggerClick only posts the click, so the handler runs once messages are pumped. The table
    // left the animation on, which makes this click a change to off.
    ASSERT_TRUE (pollUntil ([&] { return ! e.animationOn; }));
    EXPECT_EQ (settingOnDisk ("animation"), "0");
    // The synchronous notification runs the box's handler before the call returns, so the next
    // checks need no polling. Id 4 stands for 32x, as ids 1 and 2 stood for 4x and 8x.
    footer.oversamplingBox.setSelectedId (4, juce::sendNotificationSync);
    EXPECT_EQ (o.host.processor->quality.load(), 32);
    EXPECT_EQ (settingOnDisk ("quality"), "32x");
}

// Builds up motion of several kinds first, so that each later check for stillness has something to
// stop.
TEST (SettingsSwitches, AnimationOffMidLiftShowsTheNewTubeAndStopsEverythingThatMoves)
{
    OpenEditor o;
    ASSERT_NE (o.editor, nullptr);
    auto& e = *o.editor;
    ASSERT_TRUE (e.animationOn);
    // Both captures must be seen running, or finding them disabled further down would prove
    // nothing.
    ASSERT_TRUE (pollUntil ([&] { return o.host.processor->meterEnabled.load() && o.host.processor->analysisEnabled.load(); }));

    // The opening lift settles first; then the tube change lifts the EL34s out for the KT88s.
    ASSERT_TRUE (pollUntil ([&] { return e.stageModel.liftState == 0; }, 5000));
    setParameter (*o.host.processor, "tube", 3.0f);
    // Waits for the new target and a running lift together, because the parameter change reaches
    // the stage through later frames.
    ASSERT_TRUE (pollUntil ([&] { return e.stageModel.target.tube == 3 && e.stageModel.liftState != 0; }))
        << "no lift started";
    // The face must still show the old tube here. Otherwise the later check for tube 3 would pass
    // without setAnimation having finished the change.
    ASSERT_NE (e.faceState.tube, 3);
    // A meteor is added by hand rather than waited for, so the list is certain not to be empty
    // before the switch.
    e.stars.meteors.push_back (e.stars.spawn (e.clock(), 0));

    e.setAnimation (false);
    EXPECT_EQ (e.stageModel.liftState, 0);
    EXPECT_EQ (e.faceState.tube, 3);
    EXPECT_TRUE (e.stars.meteors.empty());
    EXPECT_FALSE (o.host.processor->meterEnabled.load());
    EXPECT_FALSE (o.host.processor->analysisEnabled.load());

    // Frames that follow start nothing.
    pump (300);
    // Checked again after pumping, since a frame could restart motion that the call itself had
    // stopped.
    EXPECT_TRUE (e.stars.meteors.empty());
    EXPECT_FALSE (e.ships.active[0] || e.ships.active[1]);
    EXPECT_EQ (e.stageModel.liftState, 0);
}

TEST (SettingsSwitches, AnimationOffDuringAViewSwitchCompletesItAtOnce)
{
    OpenEditor o;
    ASSERT_NE (o.editor, nullptr);
    auto& e = *o.editor;
    // Waits for a first tick under the real clock before the clock is replaced.
    ASSERT_TRUE (pollUntil ([&] { return e.lastTick > 0.0; }));
    // Starting from the editor's present time keeps the replaced clock from jumping. It then moves
    // only when now is changed.
    double now = e.clock();
    e.clock = [&now] { return now; };

    e.setView (1);
    ASSERT_TRUE (e.viewSwitch.active);
    // Time moves by just 0.1 and no messages are pumped before the checks, so the view switch has
    // to be completed by setAnimation itself and not by a later frame.
    now += 0.1;
    e.setAnimation (false);
    EXPECT_FALSE (e.viewSwitch.active);
    EXPECT_EQ (e.view, 1);
}

// Starts with the animation off, so the first round already goes from off to on. The waits are
// checked as ranges, and eight rounds sample them more than once.
TEST (SettingsSwitches, AnimationOnSchedulesShipsAndStarsAfreshAndRestartsTheCapture)
{
    OpenEditor o (Settings { { "animation", "0" } });
    ASSERT_NE (o.editor, nullptr);
    auto& e = *o.editor;
    ASSERT_TRUE (pollUntil ([&] { return e.lastTick > 0.0; }));
    double now = 5000.0;
    e.clock = [&now] { return now; };

    for (int round = 0; round < 8; ++round)
    {
        // The step of 100 exposes a schedule kept from the round before. In round 0 now is 5100
        // and a ship may be due at 5115 at the latest; in round 1 now is 5200, so that old time
        // would give -85 and fail the lower limit of 5.
        now += 100.0;
        e.setAnimation (true);
        EXPECT_GE (e.ships.nextTime - now, 5.0) << round;
        EXPECT_LE (e.ships.nextTime - now, 15.0) << round;
        EXPECT_GE (e.stars.nextTime - now, 0.4) << round;
        EXPECT_LE (e.stars.nextTime - now, 1.6) << round;
        EXPECT_TRUE (o.host.processor->meterEnabled.load()) << round;
        EXPECT_TRUE (o.host.processor->analysisEnabled.load()) << round;
        EXPECT_TRUE (o.host.processor->meterResetRequested.load() && o.host.processor->analysisResetRequested.load()) << round;
        // The reset requests are cleared by hand, so that finding them set in the next round means
        // setAnimation raised them again.
        o.host.processor->meterResetRequested = false;
        o.host.processor->analysisResetRequested = false;
        e.setAnimation (false);
    }
}

// Two processors with an editor each stand for two plugin instances, and the choice made in one
// has to reach the processor and the footer of both.
TEST (SettingsSwitches, AnOversamplingChoiceReachesEveryEditorOnScreen)
{
    EditorHome home (Settings { { "animation", "0" } });
    ProcessorHost first, second;
    EditorWindow firstWindow (*first.processor), secondWindow (*second.processor);
    auto* a = firstWindow.editor();
    auto* b = secondWindow.editor();
    ASSERT_TRUE (a != nullptr && b != nullptr);
    ASSERT_TRUE (pollUntil ([&] { return a->lastTick > 0.0 && b->lastTick > 0.0; }));
    // The box starts on id 3, so choosing id 4 below is a real change that sends a notification.
    ASSERT_EQ (b->footer->oversamplingBox.getSelectedId(), 3);

    a->footer->oversamplingBox.setSelectedId (4, juce::sendNotificationSync);
    // Polled because the second editor may follow later than the call that changed the first.
    EXPECT_TRUE (pollUntil ([&] {
        return first.processor->quality.load() == 32 && second.processor->quality.load() == 32
               && a->footer->oversamplingBox.getSelectedId() == 4 && b->footer->oversamplingBox.getSelectedId() == 4;
    }, 1000));
    EXPECT_EQ (settingOnDisk ("quality"), "32x");

    b->setQuality (12);
    // Gives a wrongly forwarded 12 time to arrive in the other editor before both processors are
    // checked for the unchanged 32.
    pump (200);
    EXPECT_EQ (first.processor->quality.load(), 32);
    EXPECT_EQ (second.processor->quality.load(), 32);
    EXPECT_EQ (settingOnDisk ("quality"), "32x");
}

// Clicks the same dot twice, first to turn the power off and then on again. The bypass toggle
// shows the inverse of the power parameter, while the editor's own power toggle shows it directly.
TEST (FooterBypass, AClickTurnsThePowerOffAsOneHostGestureWithoutAnUndoEntry)
{
    ControlsWindow w (Settings { { "animation", "0" }, { "windowHeight", "1440" } });
    ASSERT_EQ (w.editor.getHeight(), 1440);
    ASSERT_EQ (w.value ("power"), 1.0f);
    const int undoBefore = w.undoCount();
    // At height 1440 one stage unit covers two pixels, so this centre lands on pixel (2078, 1408),
    // the one read from the screenshot below.
    const juce::Point<float> dot { 1039.0f, 704.0f };   // the bypass dot's centre, in stage units

    struct Step { bool powerOn; bool dotShown; };
    for (const auto& s : { Step { false, true }, Step { true, false } })
    {
        // Cleared for each click, so the counts of one begin and one end belong to this click
        // alone.
        w.hostView.clear();
        w.input.click (dot);
        EXPECT_EQ (w.value ("power"), s.powerOn ? 1.0f : 0.0f);
        EXPECT_EQ (w.processor.currentSettings().powerOn, s.powerOn);
        EXPECT_EQ (w.hostView.count ("power", HostView::begin), 1);
        EXPECT_EQ (w.hostView.count ("power", HostView::end), 1);
        EXPECT_TRUE (w.hostView.valuesBracketed ("power"));
        EXPECT_EQ (w.editor.footer->bypassToggle.getToggleState(), ! s.powerOn);
        EXPECT_EQ (w.editor.powerToggle.getToggleState(), s.powerOn);

        // Longer than the history takes to settle an edit: still no entry.
        pump (700);
        EXPECT_EQ (w.undoCount(), undoBefore);

        const auto shot = screenshot (w.editor);
        // The saved cut-out reaches the bottom right corner of the 2560 by 1440 window: 1800 + 760
        // = 2560 and 1360 + 80 = 1440.
        saveTestImage (shot.getClippedImage ({ 1800, 1360, 760, 80 }), s.dotShown ? "footer-bypass-on-200" : "footer-bypass-off-200");
        const auto centre = shot.getPixelAt (2078, 1408).getARGB();
        // A shown dot must have this exact opaque colour at its centre. A hidden one only has to
        // differ, which leaves the background free to change.
        if (s.dotShown)
            EXPECT_EQ (centre, 0xffff8a3du);
        else
            EXPECT_NE (centre, 0xffff8a3du);
        w.input.pause();
    }
}

} // namespace
} // namespace gstk::test

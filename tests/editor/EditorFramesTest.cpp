// The editor's frame loop over a real processor in a window: when the drive meter and the spectrum
// capture run, how frames are paced against an injected clock, what host edits and state loads
// change, the shared oversampling choice and the release check at opening.
#include "tests/appkit/ScriptedRequest.h"
#include "tests/support/EditorHost.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace gstk::test
{
namespace
{

// Xlib's default handler ends the process on a protocol error, such as a request for a window that
// is already gone. Returning lets the test run on.
int ignoreXError (::Display*, XErrorEvent*) { return 0; }

class EditorFrames : public ::testing::Test
{
protected:
    void SetUp() override { XSetErrorHandler (ignoreXError); }
};

// Puts the flags and meter values into a state that a fresh start must change: no reset requested
// and glow values away from zero. Without this, expectFreshStart could pass on leftovers.
void clearFlags (GlowstackProcessor& p)
{
    p.meterResetRequested = false;
    p.analysisResetRequested = false;
    p.driveMeter.positiveGlow = 0.5f;
    p.driveMeter.negativeGlow = 0.5f;
    p.driveMeter.peakGlow = 0.5f;
}

bool bothOn (GlowstackProcessor& p) { return p.meterEnabled.load() && p.analysisEnabled.load(); }
// Not the opposite of bothOn: with just one of the two running both helpers are false, so a poll
// waits until meter and capture have switched together.
bool bothOff (GlowstackProcessor& p) { return ! p.meterEnabled.load() && ! p.analysisEnabled.load(); }

void expectFreshStart (GlowstackProcessor& p, const char* what)
{
    EXPECT_TRUE (bothOn (p)) << what;
    EXPECT_TRUE (p.meterResetRequested.load()) << what;
    EXPECT_TRUE (p.analysisResetRequested.load()) << what;
    EXPECT_EQ (p.driveMeter.positiveGlow.load(), 0.0f) << what;
    EXPECT_EQ (p.driveMeter.peakGlow.load(), 0.0f) << what;
}

// Takes the value in the parameter's own units and converts it, since setValueNotifyingHost
// expects 0 to 1. The id must exist, because getParameter returns null for an unknown one.
void setParameter (GlowstackProcessor& p, const char* id, float value)
{
    auto* parameter = p.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

TEST_F (EditorFrames, MeterAndCaptureRunExactlyWhileSeenWithTheAnimationOn)
{
    {
        EditorHome home;
        ProcessorHost host;
        auto& p = *host.processor;
        // Cleared before the window exists, so the resets seen afterwards come from opening the
        // editor.
        clearFlags (p);
        auto window = std::make_unique<EditorWindow> (p);
        auto* editor = window->editor();
        ASSERT_TRUE (pollUntil ([&] { return bothOn (p); })) << "on screen, animation on";
        expectFreshStart (p, "opened");

        window->window->setVisible (false);
        ASSERT_TRUE (pollUntil ([&] { return bothOff (p); })) << "hidden";
        // Some time for the message loop after the switch-off, so that a timer or vertical blank
        // started again late would be noticed.
        pump (100);
        EXPECT_FALSE (editor->isTimerRunning());
        EXPECT_EQ (editor->vblank, nullptr);

        // Cleared while hidden, so the second fresh start is due to showing the window again and
        // not to the first opening.
        clearFlags (p);
        window->window->setVisible (true);
        ASSERT_TRUE (pollUntil ([&] { return editor->isTimerRunning() && bothOn (p); })) << "shown again";
        expectFreshStart (p, "shown again");

        // Minimised: the window manager's WM_STATE says iconic (set here, there is no manager).
        auto* display = XOpenDisplay (nullptr);
        ASSERT_NE (display, nullptr);
        const auto wmState = XInternAtom (display, "WM_STATE", False);
        // 3 is IconicState in the window manager conventions and 0 means no icon window. Xlib
        // reads format 32 data as an array of long, even where long has 64 bits.
        const long iconic[2] { 3, 0 };
        const auto top = reinterpret_cast<::Window> (editor->getPeer()->getNativeHandle());
        XChangeProperty (display, top, wmState, wmState, 32, PropModeReplace,
                         reinterpret_cast<const unsigned char*> (iconic), 2);
        // This is a separate connection from the editor's, so the change must have reached the
        // server before the poll begins.
        XSync (display, False);
        EXPECT_TRUE (pollUntil ([&] { return bothOff (p); })) << "iconic";
        XDeleteProperty (display, top, wmState);
        XSync (display, False);
        XCloseDisplay (display);

        window.reset();
        EXPECT_TRUE (bothOff (p)) << "editor deleted";
    }
    {
        EditorHome home (Settings { { "animation", "0" } });
        ProcessorHost host;
        auto& p = *host.processor;
        clearFlags (p);
        EditorWindow window (p);
        auto* editor = window.editor();
        // Waits for a first frame, because both switches are off before the editor has done
        // anything and the checks below would prove little.
        ASSERT_TRUE (pollUntil ([&] { return editor->lastTick > 0.0; }));
        EXPECT_TRUE (bothOff (p)) << "animation off";
        EXPECT_FALSE (p.meterResetRequested.load());
        EXPECT_EQ (editor->stageModel.paused, 1);
    }
}

// The editor stays visible in JUCE's eyes throughout this test; only the X parent is mapped and
// unmapped. The editor therefore has to learn from the window system that it cannot be seen.
TEST_F (EditorFrames, AnEditorEmbeddedInAnUnmappedWindowIsNotOnScreen)
{
    EditorHome home;
    ProcessorHost host;
    auto& p = *host.processor;

    auto* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr);
    const auto parent = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 1280, 720, 0, 0, 0);
    XMapWindow (display, parent);
    // The parent has to exist on the server before the editor's own connection embeds into it.
    XSync (display, False);

    std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditorIfNeeded());
    auto* e = dynamic_cast<GlowstackEditor*> (editor.get());
    ASSERT_NE (e, nullptr);
    e->addToDesktop (0, reinterpret_cast<void*> (parent));
    e->setVisible (true);
    EXPECT_TRUE (pollUntil ([&] { return bothOn (p); })) << "mapped";

    XUnmapWindow (display, parent);
    XSync (display, False);
    EXPECT_TRUE (pollUntil ([&] { return bothOff (p); })) << "parent unmapped";

    clearFlags (p);
    XMapWindow (display, parent);
    XSync (display, False);
    EXPECT_TRUE (pollUntil ([&] { return bothOn (p); })) << "mapped again";

    // JUCE expects whoever hosts the editor to call this before deleting it, so the processor lets
    // go of its active editor.
    p.editorBeingDeleted (editor.get());
    editor.reset();
    EXPECT_TRUE (bothOff (p));
    // Destroying an X window also destroys its children, so the parent goes only after the editor
    // has closed its own window.
    XDestroyWindow (display, parent);
    XCloseDisplay (display);
}

// The clock moves only when paced.now is set, and the test calls the timer and vertical blank
// handlers itself. Frame times can therefore be compared exactly.
TEST_F (EditorFrames, PacingFollowsWhatMoves)
{
    {
        HeldClockEditor paced (Settings { { "animation", "0" } });
        auto& e = *paced.editor;
        e.updateTimer();
        EXPECT_EQ (e.getTimerInterval(), 100) << "idle";
        EXPECT_EQ (e.vblank, nullptr);
    }
    {
        // A tube change lifts the tube; the vertical blank takes the frames, one per 1/60 s.
        HeldClockEditor paced (Settings {});
        auto& e = *paced.editor;
        setParameter (*paced.host.processor, "tube", 3.0f);
        // The tick is what picks up the parameter change and begins the lift.
        e.tick();
        ASSERT_TRUE (e.liftMotion());
        ASSERT_NE (e.vblank, nullptr) << "a lift attaches the vertical blank";
        // Vertical blank timestamps come from another clock, here 7 s behind the editor's. The
        // editor must cope with the constant difference and record its own time in lastTick.
        const double offset = 7.0;
        for (int i = 0; i < 12; ++i)
        {
            paced.now += 1.0 / 60.0;
            const auto before = e.lastTick;
            e.onVBlank (paced.now - offset);
            EXPECT_EQ (e.lastTick, paced.now) << "60 Hz frame " << i << " after " << before;
        }
        ASSERT_TRUE (e.isVBlankDriving());

        // While the vertical blank drives, the timer's calls close to the last frame only re-pace.
        const auto lastTick = e.lastTick;
        // 10 ms after a frame the timer leaves the drawing to the vertical blank and just keeps
        // its 100 ms interval.
        paced.now = lastTick + 0.01;
        e.timerCallback();
        EXPECT_EQ (e.lastTick, lastTick);
        EXPECT_EQ (e.getTimerInterval(), 100);
        // After 100 ms without a vertical blank the timer has to draw, or the lift would stall.
        paced.now = lastTick + 0.1;
        e.timerCallback();
        EXPECT_EQ (e.lastTick, paced.now) << "a full frame once the vertical blank has gone quiet";

        // At a steady 144 Hz the frames keep 0.0125 s apart (the first callbacks still measure the
        // step from the slower display).
        double last = -1.0;
        int frames = 0;
        for (int i = 0; i < 40 && e.liftMotion(); ++i)
        {
            paced.now += 1.0 / 144.0;
            e.onVBlank (paced.now - offset);
            // onVBlank does not say whether it drew, so a changed lastTick is the sign of a full
            // frame.
            if (e.lastTick != last)
            {
                if (last > 0.0 && i >= 2)
                {
                    EXPECT_GE (e.lastTick - last, 0.0125 - 1e-9) << "144 Hz frame " << i;
                }
                last = e.lastTick;
                ++frames;
            }
        }
        EXPECT_GT (frames, 10);

    }
    {
        // A shooting star: the timer at 60 fps until vertical blanks draw the sky, then 10.
        HeldClockEditor paced (Settings {});
        auto& e = *paced.editor;
        auto meteor = e.stars.spawn (paced.now, 0);
        // Long enough to outlast the loop below, which covers 30 / 60 = 0.5 s, so the sky keeps
        // moving throughout.
        meteor.duration = 5.0f;
        e.stars.meteors.push_back (meteor);
        // The meteor was added behind the editor's back, so the pacing has to be worked out again
        // by hand.
        e.updateTimer();
        EXPECT_EQ (e.getTimerInterval(), 16);
        ASSERT_NE (e.vblank, nullptr);

        const double offset = 3.0;
        double lastTick = -1e9;
        for (int i = 0; i < 30; ++i)
        {
            paced.now += 1.0 / 60.0;
            const auto skyBefore = e.lastSkyVBlank;
            e.onVBlank (paced.now - offset);
            EXPECT_EQ (e.lastSkyVBlank, paced.now) << "a sky frame each due call " << i << " " << skyBefore;
            EXPECT_EQ (e.skyFrameTime, paced.now);
            // Sky frames come with each callback, but full frames keep at least 0.03 s apart: one
            // step of 0.0167 s is too short and two make 0.0333 s.
            if (e.lastTick != lastTick)
            {
                if (lastTick > 0)
                {
                    EXPECT_GE (e.lastTick - lastTick, 0.03 - 1e-9) << i;
                }
                lastTick = e.lastTick;
            }
        }
        e.updateTimer();
        EXPECT_TRUE (e.isSkyVBlankDriving());
        EXPECT_EQ (e.getTimerInterval(), 100);

        // The timestamp jumps 0.3 s against the clock: resynchronised, a sky frame at once.
        paced.now += 0.001;
        // Only 1 ms has passed on the editor's clock, so the sky frame comes from the
        // resynchronisation and not from a frame falling due. The new offset is 3.0 + 0.3.
        e.onVBlank (paced.now - offset - 0.3);
        EXPECT_NEAR (e.vblankOffset, offset + 0.3, 1e-9);
        EXPECT_EQ (e.lastSkyVBlank, paced.now);

        // Hidden while it moves: the callback goes, the timer stops.
        paced.window.window->setVisible (false);
        e.updateTimer();
        EXPECT_EQ (e.vblank, nullptr);
        EXPECT_FALSE (e.isTimerRunning());
    }
}

TEST_F (EditorFrames, HostEditsReachTheFaceOnlyWhereTheyShow)
{
    HeldClockEditor paced (Settings { { "animation", "0" } });
    auto& e = *paced.editor;
    auto& p = *paced.host.processor;
    // A first tick brings the model and the face up to date, so the copies below are a settled
    // baseline.
    e.tick();
    const auto model = e.stageModel.target;
    const auto face = e.faceState;

    setParameter (p, "evenHarmonics", 40.0f);
    setParameter (p, "blocking", 30.0f);
    // The held clock must be moved by hand between ticks; 0.1 s is one idle timer period.
    paced.now += 0.1;
    e.tick();
    // These parameters are in percent while the settings hold fractions, so 40 becomes 0.4.
    EXPECT_NEAR (e.settings.evenHarmonics, 0.4f, 1e-6f);
    EXPECT_NEAR (e.settings.blocking, 0.3f, 1e-6f);
    EXPECT_EQ (e.stageModel.target.tube, model.tube);
    EXPECT_TRUE (e.faceState == face);
    // An empty rectangle means the edit caused no repaint of the face, though the settings did
    // take the new values.
    EXPECT_TRUE (e.faceRenderer.dirtyRect.isEmpty()) << e.faceRenderer.dirtyRect.toString();

    setParameter (p, "depth", 8.0f);
    paced.now += 0.1;
    e.tick();
    // Depth is shown on the face, so unlike the two edits above it has to arrive there.
    EXPECT_EQ (e.faceState.depth, 8.0f);

    setParameter (p, "tube", 0.0f);
    paced.now += 0.1;
    e.tick();
    EXPECT_EQ (e.stageModel.target.tube, 0);
}

TEST_F (EditorFrames, AStateLoadIsFollowedOnceItHasCompleted)
{
    juce::MemoryBlock blob;
    {
        // The source processor lives only in this block; the state passes to the editors below as
        // bytes.
        EditorHome home;
        GlowstackProcessor source;
        setParameter (source, "tube", 3.0f);
        source.editorHeight = 900;
        source.getStateInformation (blob);
    }
    struct Case { const char* animation; bool lifted; };
    for (const auto& c : { Case { "1", true }, Case { "0", false } })
    {
        HeldClockEditor paced (Settings { { "animation", c.animation } });
        auto& e = *paced.editor;
        auto& p = *paced.host.processor;

        // While the counters differ a load is still being applied: nothing is read.
        ++p.stateLoadsStarted;
        setParameter (p, "depth", 9.0f);
        paced.now += 0.1;
        e.tick();
        EXPECT_EQ (e.settings.depth, 5.0f);
        // Makes the counters agree again before the real load; otherwise the editor would go on
        // waiting.
        --p.stateLoadsStarted;

        p.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
        pump (50);
        paced.now += 0.1;
        e.tick();
        // The saved height of 900 gives a width of 1600 in the 16 to 9 shape.
        EXPECT_EQ (e.getWidth(), 1600);
        EXPECT_EQ (e.getHeight(), 900);
        EXPECT_EQ (e.settings.tube, 3);
        EXPECT_EQ (e.stageModel.target.tube, 3);
        EXPECT_EQ (e.faceState.tube, 3) << "the reloaded face shows the new tube at once";
        EXPECT_EQ (e.stageModel.liftState != 0, c.lifted) << "animation " << c.animation << ": lowered into place, or snapped";
    }
}

TEST_F (EditorFrames, TheSharedOversamplingChoiceReachesEveryProcessor)
{
    EditorHome home (Settings { { "animation", "0" } });
    ProcessorHost first, second;
    EditorWindow a (*first.processor), b (*second.processor);
    auto* file = first.processor->settingsStore->file.get();
    ASSERT_NE (file, nullptr);
    // Both processors must share one settings file object, or a value set through the first would
    // not be seen by the second.
    ASSERT_EQ (file, second.processor->settingsStore->file.get());

    struct Case { const char* text; int quality; };
    // Text that is not a known choice, such as "12x", gives 16. It follows "4x", so the 16 cannot
    // be left over from the case before.
    for (const auto& c : { Case { "8x", 8 }, Case { "32x", 32 }, Case { "4x", 4 }, Case { "12x", 16 } })
    {
        file->setValue ("quality", c.text);
        // Each editor passes the choice to its own processor in its tick, so both have to run.
        a.editor()->tick();
        b.editor()->tick();
        EXPECT_EQ (first.processor->quality.load(), c.quality) << c.text;
        EXPECT_EQ (second.processor->quality.load(), c.quality) << c.text;
    }
}

TEST_F (EditorFrames, TheReleaseCheckRunsOnceADayAtOpening)
{
    ReplyScript reply;
    reply.body = R"({"latest":"0.5.5","outdated":false,"url":"","notes":""})";
    struct Case { bool autoCheck; int firstRequests; };
    for (const auto& c : { Case { true, 1 }, Case { false, 0 } })
    {
        // A log and home for each case, so neither the count nor the recorded check carries over.
        auto log = std::make_shared<RequestLog>();
        EditorHome home (Settings { { "updateAutoCheck", c.autoCheck ? "1" : "0" } });
        {
            ProcessorHost host (ScriptedRequest::factory (reply, log));
            {
                EditorWindow window (*host.processor);
                // With the check off this holds at once, as zero requests are enough; the pump
                // that follows gives an unwanted request time to show up.
                EXPECT_TRUE (pollUntil ([&] { return log->made.load() >= c.firstRequests; }, 2000));
                pump (300); // the reply is recorded in the settings
                EXPECT_EQ (log->made.load(), c.firstRequests) << "auto check " << c.autoCheck;
            }
            // Processor and settings are the same as before, so the check recorded by the first
            // editor has to hold this one back.
            EditorWindow again (*host.processor);
            pump (200);
            EXPECT_EQ (log->made.load(), c.firstRequests) << "a second editor after the reply";
        }
    }
}

TEST_F (EditorFrames, ClosingWhileAudioRunsATubeLiftsAndATurnDecodes)
{
    EditorHome home;
    ProcessorHost host;
    host.startAudio();
    auto window = std::make_unique<EditorWindow> (*host.processor);
    auto* editor = window->editor();
    ASSERT_TRUE (pollUntil ([&] { return bothOn (*host.processor); }));
    setParameter (*host.processor, "tube", 2.0f);
    // Waits until the lift is under way with the vertical blank attached, so the window closes in
    // the middle of the movement.
    ASSERT_TRUE (pollUntil ([&] { return editor->vblank != nullptr && editor->stageModel.liftState == 2; }, 5000));
    pump (30);
    // The editor goes while the audio still runs, which is why stopAudio comes last: its teardown
    // must get along with a processor in use.
    window.reset();
    EXPECT_TRUE (bothOff (*host.processor));
    host.stopAudio();
}

} // namespace
} // namespace gstk::test

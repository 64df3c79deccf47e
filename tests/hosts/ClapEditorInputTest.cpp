// The CLAP editor used by hand, as a person would in a host: pointer and keys through the X
// server's XTEST extension into the editor embedded in the test host's window. What the host
// learns (values, gestures, state) and what the screen then shows.
#include "formats/clap/ClapParameterIds.h"
#include "tests/hosts/ClapGuiHelpers.h"
#include "tests/hosts/ClapTestHost.h"
#include "tests/support/ReferencePicture.h"
#include "tests/support/TestImages.h"
#include "tests/support/XTestInput.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>

namespace
{
using namespace gstk::test;

clap_id idOf (const char* parameter) { return gstk::clap::clapParameterId (parameter); }

// The class toggle on the 1280x720 face, in window pixels.
const juce::Point<int> classToggle { 500, 578 };

// One editor in the host's 1280x720 window at the screen's top left, shown and painted.
class ClapEditorInput : public testing::Test
{
protected:
    void open (TestHost::Options options = {})
    {
        host = std::make_unique<TestHost> (options);
        instance = std::make_unique<ClapInstance> (module, *host);
        ASSERT_TRUE (instance->ok());
        ASSERT_NE (instance->gui, nullptr);
        const auto parent = window.clapWindow();
        ASSERT_TRUE (instance->gui->create (instance->plugin, "x11", false));
        ASSERT_TRUE (instance->gui->set_parent (instance->plugin, &parent));
        ASSERT_TRUE (instance->gui->show (instance->plugin));
    }

    void TearDown() override
    {
        if (instance != nullptr && instance->gui != nullptr)
            instance->gui->destroy (instance->plugin);
        instance.reset();
    }

    void pump (int ms) { instance->pump (*host, ms); }

    // The window's picture once it has stopped changing (two equal shots 100 ms apart), at most 2 s.
    juce::Image settledShot()
    {
        auto last = window.screenshot (1280, 720);
        for (int i = 0; i < 20; ++i)
        {
            pump (100);
            auto next = window.screenshot (1280, 720);
            if (changedPixels (last, next, 0).empty())
                return next;
            last = next;
        }
        return last;
    }

    GuiHome home;
    ClapModule module { GLOWSTACK_CLAP_MODULE };
    HostWindow window { 1280, 720 };
    std::unique_ptr<TestHost> host;
    std::unique_ptr<ClapInstance> instance;
    XTestInput input { [this] (int ms) { pump (ms); } };
};

TEST_F (ClapEditorInput, DepthDragIsOneGestureAndTurnsOnlyTheKnob)
{
    ASSERT_NO_FATAL_FAILURE (open());
    ASSERT_TRUE (input.available());
    ASSERT_TRUE (showsReference (*instance, *host, window, "face-1280x720", "before-depth-drag"));
    const auto before = window.screenshot (1280, 720);
    ASSERT_NEAR (instance->value (idOf ("depth")), 5.0, 1e-6);

    input.drag (depthCentre.x, depthCentre.y, depthCentre.x, depthCentre.y - 40, 8);
    EXPECT_TRUE (input.waitUntil ([&] { return std::abs (instance->value (idOf ("depth")) - 7.0) <= 0.05; }))
        << instance->value (idOf ("depth"));

    OutputEvents events;
    flushInto (*instance, events);
    const auto depth = gesturesOf (events, idOf ("depth"));
    EXPECT_EQ (depth.begins, 1);
    EXPECT_EQ (depth.ends, 1);
    EXPECT_EQ (events.gestures.size(), 2u) << "no other control took part";

    const auto after = settledShot();
    saveTestImage (after, "clap-input-depth-drag");
    const auto changed = changedPixels (before, after);
    EXPECT_FALSE (changed.empty()) << "the knob turned on the screen";
    const auto allowed = depthKnob.expanded (2);
    int outside = 0;
    for (const auto& p : changed)
        outside += allowed.contains (p) ? 0 : 1;
    EXPECT_EQ (outside, 0) << "of " << changed.size() << " changed pixels";
}

TEST_F (ClapEditorInput, ClassToggleClickShowsTheSingleEndedFace)
{
    ASSERT_NO_FATAL_FAILURE (open());
    ASSERT_TRUE (input.available());
    ASSERT_TRUE (showsReference (*instance, *host, window, "face-1280x720", "before-class-click"));

    input.click (classToggle.x, classToggle.y);
    EXPECT_TRUE (input.waitUntil ([&] { return instance->value (idOf ("class")) == 1.0; }));
    OutputEvents events;
    flushInto (*instance, events);
    const auto gestures = gesturesOf (events, idOf ("class"));
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);
    EXPECT_TRUE (showsReference (*instance, *host, window, "single-ended-1280x720", "class-click"));
}

// Each release reaches the editor by itself, with the host driving JUCE's loop by descriptors or
// by timers: after 40 drags of the depth knob, each followed by no other X event, every gesture
// ended within 100 ms of its release.
class ClapDragRelease : public ClapEditorInput, public testing::WithParamInterface<bool>
{
};

TEST_P (ClapDragRelease, EveryGestureEndsWithinATenthOfASecond)
{
    TestHost::Options options;
    options.posixFd = GetParam();
    ASSERT_NO_FATAL_FAILURE (open (options));
    ASSERT_TRUE (input.available());
    ASSERT_TRUE (showsReference (*instance, *host, window, "face-1280x720", "before-drags"));

    OutputEvents events;
    const auto delays = dragReleaseDelays (input, depthCentre.x, depthCentre.y, 20, 40, [&] {
        flushInto (*instance, events);
        return gesturesOf (events, idOf ("depth")).ends;
    });
    for (size_t i = 0; i < delays.size(); ++i)
        EXPECT_LE (delays[i], 100) << "drag " << i;
    EXPECT_EQ (gesturesOf (events, idOf ("depth")).begins, 40);
}

INSTANTIATE_TEST_SUITE_P (HostLoops, ClapDragRelease, testing::Values (true, false),
                          [] (const testing::TestParamInfo<bool>& loop) { return loop.param ? "PosixFd" : "Timer"; });

// A state saved with the editor open comes back whole: values and picture, within 1 s.
TEST_F (ClapEditorInput, SavedStateComesBackWithTheEditorOpen)
{
    ASSERT_NO_FATAL_FAILURE (open());
    ASSERT_TRUE (input.available());
    ASSERT_TRUE (showsReference (*instance, *host, window, "face-1280x720", "before-save"));
    const auto saved = savedState (*instance);

    input.drag (depthCentre.x, depthCentre.y, depthCentre.x, depthCentre.y - 40, 8);
    input.click (classToggle.x, classToggle.y);
    ASSERT_TRUE (input.waitUntil ([&] {
        return instance->value (idOf ("class")) == 1.0 && instance->value (idOf ("depth")) > 6.0;
    }));
    OutputEvents drained;
    flushInto (*instance, drained);

    ASSERT_TRUE (loadState (*instance, saved));
    const auto loadedAt = std::chrono::steady_clock::now();
    EXPECT_TRUE (input.waitUntil (
        [&] { return instance->value (idOf ("class")) == 0.0 && std::abs (instance->value (idOf ("depth")) - 5.0) < 1e-6; },
        1000));
    const auto picture = loadReferencePicture ("face-1280x720");
    juce::Image shot;
    bool back = false;
    while (! back && std::chrono::steady_clock::now() - loadedAt < std::chrono::seconds (1))
    {
        pump (50);
        shot = window.screenshot (1280, 720);
        back = compareWithReference (shot, picture).matches();
    }
    EXPECT_TRUE (back ? testing::AssertionSuccess() : matchesReference (shot, "face-1280x720", "state-loaded"));
}

// Animation on and the power off, so the spectrum shows the input: a click on the sky switches the
// view, and a 1 kHz sine at -24 dBFS draws its spike where 1 kHz lies.
TEST (ClapEditorSpectrum, ASkyClickShowsTheSineInTheSpectrum)
{
    GuiHome home (true, { { "animation", "1" } });
    ClapModule module (GLOWSTACK_CLAP_MODULE);
    HostWindow window (1280, 720);
    TestHost host ({});
    ClapInstance instance (module, host);
    ASSERT_TRUE (instance.ok());
    ASSERT_NE (instance.gui, nullptr);

    EventList powerOff;
    powerOff.add (idOf ("power"), 1.0); // the host's bypass
    OutputEvents ignored;
    instance.params->flush (instance.plugin, powerOff.get(), ignored.get());
    ASSERT_TRUE (instance.start (48000.0, 512));

    const auto parent = window.clapWindow();
    ASSERT_TRUE (instance.gui->create (instance.plugin, "x11", false));
    ASSERT_TRUE (instance.gui->set_parent (instance.plugin, &parent));
    ASSERT_TRUE (instance.gui->show (instance.plugin));
    XTestInput input ([&] (int ms) { instance.pump (host, ms); });
    ASSERT_TRUE (input.available());

    juce::Image silent;
    {
        AudioThread silence (instance, { 48000.0, 512, 1000.0, 0.0 });
        instance.pump (host, 500);
        input.click (60, 100);
        EXPECT_TRUE (input.waitUntil ([&] { return home.settingOnDisk ("view") == "spectrum"; }));
        instance.pump (host, 1500); // the switch and the silent spectrum settle
        silent = window.screenshot (1280, 720);
        saveTestImage (silent, "clap-spectrum-silent");
    }

    // The onset's splash fades from the peak hold first.
    AudioThread sine (instance, { 48000.0, 512, 1000.0, std::pow (10.0, -24.0 / 20.0) });
    instance.pump (host, 2500);
    int hits = 0, quietSides = 0;
    for (int shot = 0; shot < 3; ++shot)
    {
        if (shot > 0)
            instance.pump (host, 500);
        const auto picture = window.screenshot (1280, 720);
        saveTestImage (picture, "clap-spectrum-sine-" + juce::String (shot));
        const auto topmostChange = [&] (int fromX, int toX) {
            for (int y = headerBandRows (720); y < 720; ++y)
                for (int x = fromX; x <= toX; ++x)
                {
                    const auto p = picture.getPixelAt (x, y), q = silent.getPixelAt (x, y);
                    if (std::abs (p.getRed() - q.getRed()) > 24 || std::abs (p.getGreen() - q.getGreen()) > 24
                        || std::abs (p.getBlue() - q.getBlue()) > 24)
                        return juce::Point<int> { x, y };
                }
            return juce::Point<int> { -1, -1 };
        };
        // The spike, and beside it (half an octave either way) the curve on the bottom as in silence.
        // A passing star or ship may spoil a screenshot, so the spike counts in two of three and the
        // quiet sides in one.
        const auto spike = topmostChange (680, 700);
        const auto below = topmostChange (560, 570), above = topmostChange (825, 835);
        const bool seen = std::abs (spike.x - 690) <= 2 && std::abs (spike.y - 164) <= 4;
        hits += seen ? 1 : 0;
        quietSides += below.x < 0 && above.x < 0 ? 1 : 0;
        if (! seen || below.x >= 0 || above.x >= 0)
            std::printf ("screenshot %d: spike's top at (%d, %d); beside it at (%d, %d) and (%d, %d)\n", shot, spike.x,
                         spike.y, below.x, below.y, above.x, above.y);
    }
    EXPECT_GE (quietSides, 1);
    EXPECT_GE (hits, 2);
    sine.stop();
    instance.gui->destroy (instance.plugin);
    instance.stop();
}

} // namespace

// The switch between the amp view and the spectrum view in the live window: clicks on the sky
// through the window's peer, the crossfade against an injected clock, the setting on disk, and the
// idle refresh of the pictures the crossfade blends.
#include "editor/Header.h"
#include "editor/ViewCrossfade.h"
#include "state/SettingsStore.h"
#include "tests/support/EditorHost.h"
#include "tests/support/TestImages.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

namespace gstk::test
{
namespace
{

int ignoreXError (::Display*, XErrorEvent*) { return 0; }

class EditorViewSwitch : public ::testing::Test
{
protected:
    void SetUp() override { XSetErrorHandler (ignoreXError); }
};

const juce::Rectangle<int> wholeCanvas { 0, 0, 2560, 1440 };
// The window's rows above the footer, whose controls lie over the stage's picture.
const juce::Rectangle<int> aboveFooter { 0, 0, 1280, 688 };

// 0.4 s after a start in clock seconds: a hair past it, since start + 0.4 - start may round below
// 0.4 in doubles and the crossfade ends only at or after its length.
constexpr double switchEnd = 0.4 + 1e-9;

// The held-clock editor at 100 %, with the mouse through its peer, the view on disk and the screen.
struct SwitchEditor : HeldClockEditor
{
    using HeldClockEditor::HeldClockEditor;

    // The mouse through the window's peer, at stage units, with real event times.
    void mouse (juce::Point<float> at, bool down)
    {
        auto* peer = editor->getPeer();
        const auto inPeer = peer->getComponent().getLocalPoint (editor->stage.get(), at);
        const auto mods = down ? juce::ModifierKeys().withFlags (juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys();
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inPeer, mods,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
    }

    void click (juce::Point<float> at)
    {
        mouse (at, false);
        mouse (at, true);
        mouse (at, false);
        // Far enough away that the next click is no double-click.
        mouse ({ 1279.0f, 0.0f }, false);
    }

    void drag (juce::Point<float> from, juce::Point<float> to)
    {
        mouse (from, false);
        mouse (from, true);
        for (int i = 1; i <= 4; ++i)
            mouse (from + (to - from) * (static_cast<float> (i) / 4.0f), true);
        mouse (to, false);
    }

    juce::String viewOnDisk() const
    {
        juce::PropertiesFile file (prefs::settingsFile(), prefs::settingsOptions());
        return file.getValue ("view");
    }

    // A frame at the current clock, as the timer runs it.
    std::vector<juce::Rectangle<int>> frame()
    {
        auto rects = editor->composeFrame();
        editor->repaintDirty (rects);
        return rects;
    }

    // The screen once it shows the given picture (or after two seconds).
    juce::Image screenShowing (const juce::Image& picture)
    {
        // The header paints over the top of the stage; the picture is compared without it.
        if (editor->header != nullptr)
            editor->header->setVisible (false);
        const auto expected = picture.convertedToFormat (juce::Image::RGB).convertedToFormat (juce::Image::ARGB);
        juce::Image shot;
        for (int attempt = 0; attempt < 20; ++attempt)
        {
            pump (100);
            shot = screenshot (*editor);
            if (firstRgbDifference (shot, expected, aboveFooter).x < 0)
                break;
        }
        return shot;
    }

    // A point on the amp's face: the silhouette there is solid.
    juce::Point<float> onTheAmp()
    {
        const auto& mask = editor->currentSilhouetteMask();
        for (int y = 300; y < 580; y += 10)
            for (int x = 400; x < 900; x += 10)
                if (mask[static_cast<std::size_t> (2 * y) * 2560 + static_cast<std::size_t> (2 * x)] == 255)
                    return { static_cast<float> (x), static_cast<float> (y) };
        return { -1.0f, -1.0f };
    }
};

int differingPixels (const juce::Image& a, const juce::Image& b)
{
    int count = 0;
    for (int y = 0; y < 720; y += 4)
        for (int x = 0; x < 1280; x += 4)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            count += std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen())
                             + std::abs (p.getBlue() - q.getBlue()) > 12 ? 1 : 0;
        }
    return count;
}

TEST_F (EditorViewSwitch, AClickOnTheSkyCrossfadesToTheSpectrumViewAndAnotherReturns)
{
    SwitchEditor s (Settings {});
    auto* e = s.editor;
    ASSERT_EQ (e->view, 0);
    ASSERT_TRUE (e->animationOn);

    const double start = s.now;
    s.click ({ 60.0f, 100.0f });
    EXPECT_EQ (s.viewOnDisk(), "spectrum") << "written at once";
    ASSERT_TRUE (e->viewSwitch.active);
    EXPECT_EQ (e->view, 1);
    EXPECT_EQ (e->viewSwitch.targetView, 1);
    EXPECT_EQ (e->backdrop.bandHeight, 144);

    const auto at0 = s.screenShowing (e->viewSwitch.blendImage);
    saveTestImage (at0, "view-switch-0.0s");

    s.now = start + 0.2;
    EXPECT_EQ (s.frame(), std::vector<juce::Rectangle<int>> { wholeCanvas });
    EXPECT_TRUE (s.frame().empty()) << "a second frame at the same time repaints nothing";
    const auto at02 = s.screenShowing (e->viewSwitch.blendImage);
    saveTestImage (at02, "view-switch-0.2s");

    s.now = start + switchEnd;
    EXPECT_EQ (s.frame(), std::vector<juce::Rectangle<int>> { wholeCanvas });
    EXPECT_FALSE (e->viewSwitch.active);
    EXPECT_FALSE (e->viewSwitch.blendImage.isValid());
    EXPECT_EQ (e->backdrop.bandHeight, 0);
    EXPECT_FALSE (e->backdrop.fullRedraw) << "the live frame is finished when the crossfade ends";
    EXPECT_DOUBLE_EQ (e->nextSnapshotTime, s.now + 0.5);
    const auto at04 = s.screenShowing (e->backdrop.toImage());
    saveTestImage (at04, "view-switch-0.4s");

    // Midway the picture is neither end; the end is the spectrum view, its strip along the bottom.
    EXPECT_GT (differingPixels (at02, at0), 2000);
    EXPECT_GT (differingPixels (at02, at04), 2000);
    int lit = 0;
    for (int y = 592; y <= 700; y += 6)
        for (int x = 120; x < 1160; x += 13)
            lit += at04.getPixelAt (x, y).getBrightness() > 0.2f ? 1 : 0;
    EXPECT_GT (lit, 200);

    const double back = s.now;
    s.click ({ 640.0f, 300.0f });
    EXPECT_EQ (s.viewOnDisk(), "amp");
    ASSERT_TRUE (e->viewSwitch.active);
    EXPECT_EQ (e->viewSwitch.targetView, 0);
    EXPECT_EQ (e->view, 0);
    s.now = back + switchEnd;
    s.frame();
    EXPECT_FALSE (e->viewSwitch.active);
    EXPECT_FALSE (e->stripFace.output.isValid()) << "the strip's output is let go in the amp view";
    const auto home = s.screenShowing (e->backdrop.toImage());
    EXPECT_LT (differingPixels (home, at0), 200) << "back at the amp view's picture";
}

// How much the crossfade picture differs from the bare blend of the two snapshots inside area.
int spriteLight (GlowstackEditor& e, juce::Rectangle<int> area)
{
    auto bare = juce::Image (juce::Image::ARGB, 1280, 720, false);
    blendViewImages (e.viewSwitch.fromImage, e.viewSwitch.toImage, e.viewSwitch.weight, bare);
    int sum = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = e.viewSwitch.blendImage.getPixelAt (x, y), q = bare.getPixelAt (x, y);
            sum += std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen())
                   + std::abs (p.getBlue() - q.getBlue());
        }
    return sum;
}

TEST_F (EditorViewSwitch, ShipsAndStarsFlyOnOverTheCrossfadeAndFadeOut)
{
    SwitchEditor s (Settings {});
    auto* e = s.editor;
    s.click ({ 60.0f, 100.0f });
    ASSERT_TRUE (e->viewSwitch.active);
    const double start = s.now;

    // A large ship half-way across, high in the sky, and a star in flight.
    auto& pass = e->ships.passes[0];
    pass = e->ships.spawn (s.now);
    pass.start = s.now - pass.duration * 0.5;
    pass.startY = pass.endY = 200.0f;
    pass.arc = 0.0f;
    e->ships.active[0] = true;
    auto meteor = e->stars.spawn (s.now, 1);
    meteor.start = s.now - meteor.duration * 0.3;
    e->stars.meteors = { meteor };

    std::vector<int> light;
    for (const double at : { 0.05, 0.2, 0.35 })
    {
        s.now = start + at;
        s.frame();
        ASSERT_TRUE (e->viewSwitch.active);
        const auto area = e->switchShipSprites[0].result.bounds;
        ASSERT_FALSE (area.isEmpty()) << at;
        light.push_back (spriteLight (*e, area));
        if (at == 0.2)
            saveTestImage (e->viewSwitch.blendImage, "view-switch-ship-0.2s");
    }
    EXPECT_GT (light[0], light[1]);
    EXPECT_GT (light[1], light[2]);
    EXPECT_GT (light[2], 0);
}

TEST_F (EditorViewSwitch, SnapshotsUpTo3sOldAreReusedAndAClickMidwayRestartsTheCrossfade)
{
    SwitchEditor s (Settings {});
    auto* e = s.editor;
    e->refreshViewSnapshots (true);

    struct Case { double age; bool rendered; };
    for (const auto& c : { Case { 2.9, false }, Case { 3.1, true } })
    {
        if (e->view != 0)
        {
            e->setView (0);
            s.now += switchEnd;
            s.frame();
        }
        e->snapshotTimes = { s.now - c.age, s.now - 0.5 };
        const auto amp = e->viewSnapshots[0];
        s.click ({ 60.0f, 100.0f });
        ASSERT_TRUE (e->viewSwitch.active) << c.age;
        EXPECT_EQ (e->snapshotTimes[0] == s.now, c.rendered) << c.age;
        EXPECT_EQ (e->viewSwitch.fromImage == amp, ! c.rendered) << c.age;
        EXPECT_TRUE (e->viewSwitch.toImage == e->viewSnapshots[1]) << c.age;
    }

    // Clicked again half-way: back towards the amp view from the new start, same pictures.
    const auto spectrum = e->viewSwitch.toImage;
    s.now += 0.2;
    s.frame();
    s.click ({ 640.0f, 300.0f });
    EXPECT_EQ (e->view, 0);
    EXPECT_EQ (e->viewSwitch.targetView, 0);
    EXPECT_EQ (e->viewSwitch.startTime, s.now);
    EXPECT_TRUE (e->viewSwitch.toImage == spectrum);
    const double restart = s.now;
    s.now = restart + 0.2;
    s.frame();
    EXPECT_TRUE (e->viewSwitch.active);
    EXPECT_NEAR (e->viewSwitch.weight, 0.5, 1e-9);
    s.now = restart + switchEnd;
    s.frame();
    EXPECT_FALSE (e->viewSwitch.active);
    EXPECT_EQ (e->view, 0);
}

TEST_F (EditorViewSwitch, TheStripTheAmpAndDragsDoNotSwitch)
{
    SwitchEditor s (Settings {});
    auto* e = s.editor;
    const auto amp = s.onTheAmp();
    ASSERT_GE (amp.x, 0.0f);

    struct Case { int view; std::function<void()> act; const char* name; };
    for (const auto& c : { Case { 0, [&] { s.click (amp); }, "a click on the amp" },
                           Case { 0, [&] { s.drag ({ 60.0f, 100.0f }, { 160.0f, 100.0f }); }, "a drag over the sky" },
                           Case { 1, [&] { s.click ({ 640.0f, 650.0f }); }, "a click on the strip" },
                           Case { 1, [&] { s.drag ({ 640.0f, 300.0f }, { 700.0f, 300.0f }); }, "a drag in the spectrum view" } })
    {
        if (e->view != c.view)
        {
            e->setView (c.view);
            s.now += 1.0;
            s.frame();
        }
        ASSERT_FALSE (e->viewSwitch.active) << c.name;
        const auto before = s.viewOnDisk();
        c.act();
        EXPECT_EQ (e->view, c.view) << c.name;
        EXPECT_FALSE (e->viewSwitch.active) << c.name;
        EXPECT_EQ (s.viewOnDisk(), before) << c.name;
    }
}

TEST_F (EditorViewSwitch, TheSkyEndsAboveTheStripInTheSpectrumView)
{
    SwitchEditor s (Settings { { "animation", "0" }, { "view", "spectrum" } });
    auto* e = s.editor;
    ASSERT_EQ (e->view, 1);
    struct Case { float x, y; bool sky; };
    for (const auto& c : { Case { 640.0f, 578.2f, true }, Case { 640.0f, 578.25f, false }, Case { -0.2f, 10.0f, true },
                           Case { -0.3f, 10.0f, false }, Case { 1279.7f, 10.0f, true }, Case { 1279.75f, 10.0f, false },
                           Case { 640.0f, -0.3f, false } })
        EXPECT_EQ (e->isBackdropAt ({ c.x, c.y }), c.sky) << c.x << ", " << c.y;
}

TEST_F (EditorViewSwitch, WithoutBothSnapshotsTheSwitchEndsAtOnceAndTheSkyRestarts)
{
    SwitchEditor s (Settings {});
    auto* e = s.editor;
    s.click ({ 60.0f, 100.0f });
    ASSERT_TRUE (e->viewSwitch.active);
    e->viewSwitch.toImage = {};
    e->stars.meteors.push_back (e->stars.spawn (s.now, 1));

    s.now += 0.1;
    EXPECT_EQ (s.frame(), std::vector<juce::Rectangle<int>> { wholeCanvas });
    EXPECT_FALSE (e->viewSwitch.active);
    EXPECT_FALSE (e->viewSwitch.fromImage.isValid());
    EXPECT_EQ (e->view, 1);
    EXPECT_TRUE (e->stars.meteors.empty());
    EXPECT_GE (e->ships.nextTime, s.now + 1.5);
    EXPECT_LE (e->ships.nextTime, s.now + 3.0);
}

TEST_F (EditorViewSwitch, WithTheAnimationOffTheViewChangesAtOnce)
{
    SwitchEditor s (Settings { { "animation", "0" } });
    auto* e = s.editor;
    e->stars.meteors.push_back (e->stars.spawn (s.now, 0));
    s.click ({ 60.0f, 100.0f });
    EXPECT_EQ (s.viewOnDisk(), "spectrum");
    EXPECT_EQ (e->view, 1);
    EXPECT_FALSE (e->viewSwitch.active);
    EXPECT_FALSE (e->viewSwitch.blendImage.isValid());
    EXPECT_EQ (e->ships.spectrumView, 1);
    EXPECT_EQ (e->stars.view, 1);
    EXPECT_TRUE (e->stars.meteors.empty());
    EXPECT_GE (e->ships.nextTime, s.now + 1.5);
    EXPECT_LE (e->ships.nextTime, s.now + 3.0);
    const auto shot = s.screenShowing (e->backdrop.toImage());
    EXPECT_EQ (firstRgbDifference (shot, e->backdrop.toImage().convertedToFormat (juce::Image::RGB)
                                             .convertedToFormat (juce::Image::ARGB),
                                   aboveFooter),
              juce::Point<int> (-1, -1));
}

TEST_F (EditorViewSwitch, IdleRefreshRendersTheStalerSnapshotAndHurriesWhileThePointerIsOverTheSky)
{
    SwitchEditor s (Settings {});
    auto* e = s.editor;
    while (! e->stripFace.stripImage.isValid())
        e->stripFace.loadStep();

    e->nextSnapshotTime = s.now;
    e->refreshViewSnapshots (false);
    EXPECT_EQ (e->snapshotTimes[0], s.now);
    EXPECT_EQ (e->snapshotTimes[1], s.now);
    EXPECT_DOUBLE_EQ (e->nextSnapshotTime, s.now + 2.0);
    ASSERT_TRUE (e->viewSnapshots[0].isValid());
    EXPECT_EQ (e->viewSnapshots[0].getBounds(), juce::Rectangle<int> (0, 0, 1280, 720));
    EXPECT_EQ (e->viewSnapshots[1].getBounds(), juce::Rectangle<int> (0, 0, 1280, 720));

    const double first = s.now;
    s.now += 1.0;
    e->refreshViewSnapshots (false);
    EXPECT_EQ (e->snapshotTimes[0], first) << "not due yet";

    // The pointer crosses the sky; at the next refresh it moved there less than a second ago.
    s.mouse ({ 60.0f, 100.0f }, false);
    EXPECT_EQ (e->lastSkyHover, s.now);
    s.now += 0.9;
    e->snapshotTimes[1] = first - 1.0; // the amp picture is the newer one: only the spectrum is due
    e->nextSnapshotTime = s.now;
    e->refreshViewSnapshots (false);
    EXPECT_EQ (e->snapshotTimes[0], first);
    EXPECT_EQ (e->snapshotTimes[1], s.now);
    EXPECT_DOUBLE_EQ (e->nextSnapshotTime, s.now + 0.25);

    // Over the amp the hover time stays.
    const double hovered = e->lastSkyHover;
    s.mouse (s.onTheAmp(), false);
    EXPECT_EQ (e->lastSkyHover, hovered);
}

TEST_F (EditorViewSwitch, WithoutAFacePackTheMessageIsNoSky)
{
    // A saved spectrum view, where every point above the strip would be sky.
    EditorHome home (Settings { { "view", "spectrum" } }, PackSetup::none);
    ProcessorHost host;
    EditorWindow window (*host.processor);
    auto* e = window.editor();
    ASSERT_TRUE (pollUntil ([&] { return e->faceFilesMissing; }));
    ASSERT_EQ (e->view, 1);
    EXPECT_FALSE (e->isBackdropAt ({ 640.0f, 300.0f }));

    auto* peer = e->getPeer();
    const auto at = peer->getComponent().getLocalPoint (e->stage.get(), juce::Point<float> (640.0f, 300.0f));
    for (const bool down : { false, true, false })
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at,
                                down ? juce::ModifierKeys().withFlags (juce::ModifierKeys::leftButtonModifier)
                                     : juce::ModifierKeys(),
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
    EXPECT_EQ (e->view, 1);
    EXPECT_FALSE (e->viewSwitch.active);

    // Nor are pictures of a face that cannot be shown kept fresh.
    e->nextSnapshotTime = -1e9;
    e->tick();
    EXPECT_FALSE (e->viewSnapshots[0].isValid());
}

} // namespace
} // namespace gstk::test

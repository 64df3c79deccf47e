// The backdrop in a real window on an X server: what reaches the screen is the backdrop's own
// picture, whether the server offers shared-memory images or not. Run by run_window_test.sh on an
// Xvfb server of its own, with and without MIT-SHM.
#include "stage/Backdrop.h"
#include "stage/MergeDirtyRects.h"
#include "tests/stage/BackdropFixture.h"
#include "tests/support/WindowPixels.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace
{

// The stage in miniature: an opaque component that paints the backdrop and counts its paints.
class StageComponent : public juce::Component
{
public:
    explicit StageComponent (gstk::Backdrop& b) : backdrop (b) { setOpaque (true); }

    void paint (juce::Graphics& g) override
    {
        backdrop.paint (g, 1.0);
        ++paints;
    }

    gstk::Backdrop& backdrop;
    int paints = 0;
};

// Pumps the message loop until the component has painted again, or the time is up.
bool waitForPaint (StageComponent& stage, int before)
{
    const auto end = juce::Time::getMillisecondCounter() + 10000;
    while (stage.paints == before && juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    return stage.paints > before;
}

// The window's pixels as an ARGB image (alpha 255).
juce::Image readWindow (::Window window, int w, int h)
{
    return gstk::test::readWindowPixels (nullptr, window, { 0, 0, w, h });
}

// A plug-in leaves X errors to its host, as JUCE does outside a standalone application; without a
// window manager some of the window hints JUCE sets name atoms that do not exist.
int ignoreXError (::Display*, XErrorEvent*) { return 0; }

TEST (SkyWindow, TheScreenShowsTheBackdropAsShipsMove)
{
    XSetErrorHandler (ignoreXError);
    ASSERT_NE (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), nullptr);
    ASSERT_EQ (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->scale, 1.0) << "run at display scale 1";

    // At display scale 1 the backdrop runs at half resolution: one tile pixel, one screen pixel.
    gstk::test::BackdropFrame frame (2);
    std::mt19937 random (17);
    gstk::test::fillRandom (frame.face, random);
    auto backdrop = frame.backdrop (true);
    std::uniform_int_distribution<int> byte (0, 255);
    for (auto& v : backdrop.sky)
        v = static_cast<uint8_t> (byte (random));

    StageComponent stage (backdrop);
    stage.setBounds (0, 0, 1280, 720);
    stage.addToDesktop (0);
    stage.setVisible (true);

    int painted = stage.paints;
    for (int step = 0; step < 4; ++step)
    {
        // A half-transparent ship moving right; the first render composes everything.
        const auto ship = gstk::test::solidSprite ({ 200 + 37 * step, 180 + 5 * step, 90, 30 }, { 120, 60, 30, 160 });
        auto request = frame.request;
        request.upperShip = &ship;
        for (const auto& r : gstk::mergeDirtyRects (backdrop.render (request)))
            stage.repaint (juce::Rectangle<int>::leftTopRightBottom (r.getX() / 2, r.getY() / 2, (r.getRight() + 1) / 2,
                                                                     (r.getBottom() + 1) / 2));
        ASSERT_TRUE (waitForPaint (stage, painted)) << "step " << step;
        painted = stage.paints;

        const auto* peer = stage.getPeer();
        ASSERT_NE (peer, nullptr);
        // The screen has no alpha: what must match is the colour.
        const auto picture = backdrop.toImage().convertedToFormat (juce::Image::RGB).convertedToFormat (juce::Image::ARGB);
        // The pixels reach the server some time after the paint, late on a loaded machine.
        juce::Image screen;
        juce::Point<int> at;
        const auto end = juce::Time::getMillisecondCounter() + 10000;
        do
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
            screen = readWindow (reinterpret_cast<::Window> (peer->getNativeHandle()), 1280, 720);
            ASSERT_TRUE (screen.isValid());
            at = gstk::test::firstDifference (screen, picture);
        } while (at != juce::Point<int> (-1, -1) && juce::Time::getMillisecondCounter() < end);
        EXPECT_EQ (at, juce::Point<int> (-1, -1))
            << "step " << step << ": screen " << gstk::test::pixelAt (screen, at.x, at.y) << " picture "
            << gstk::test::pixelAt (picture, at.x, at.y);
    }
    stage.removeFromDesktop();
}

} // namespace

#include "appkit/AboutPanel.h"
#include "appkit/CallOut.h"
#include "appkit/about/BadgeConfig.h"
#include "tests/appkit/CheckerFixture.h"
#include "tests/support/TestImages.h"
#include "tests/support/WindowPixels.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef KeyPress // Xlib names an event type so
#undef Bool

namespace
{

using quorvane::appkit::VersionBadge;

// A focused host window holding a version badge, as the editor will.
class AboutWindow : public gstk::test::CheckerFixture
{
protected:
    struct Host : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff1a1c22)); }
    };

    juce::LookAndFeel_V4 look, badgeLook;
    std::unique_ptr<UpdateChecker> checker = makeChecker();
    Host host;
    std::unique_ptr<VersionBadge> badge;
    Display* wakeConnection = nullptr;

    void SetUp() override
    {
        CheckerFixture::SetUp();
        checker = makeChecker();
        auto config = gstk::about::badgeConfig();
        config.donationUrl.clear(); // the donation row pulses: keep pictures still
        badge = std::make_unique<VersionBadge> (*checker, std::move (config), "VST3");
        host.setLookAndFeel (&look);
        host.setBounds (0, 0, 900, 640);
        // The real pointer starts in the middle of the screen, inside the window: the server would
        // then send the window pointer events of its own, at a time that depends on the machine's
        // load, and JUCE would move the hover there between the test's own events. It waits in a
        // corner outside the window until a test moves it with xdotool.
        const auto screen = juce::Desktop::getInstance().getDisplays().getTotalBounds (true);
        juce::Desktop::setMousePosition (screen.getBottomRight() - juce::Point<int> (1, 1));
        badge->setBounds (20, 20, 60, 30);
        host.addAndMakeVisible (*badge);
        host.addToDesktop (0);
        host.setVisible (true);
        host.toFront (true);
        pumpFor (200);
        ASSERT_NE (host.getPeer(), nullptr);
        EXPECT_TRUE (host.getPeer()->isFocused()) << "the host window has the keyboard focus";
    }

    void TearDown() override
    {
        if (wakeConnection != nullptr)
            XCloseDisplay (wakeConnection);
        badge.reset();
        host.removeFromDesktop();
        host.setLookAndFeel (nullptr);
    }

    // JUCE 7 reads X events only when its connection to the server becomes readable. A round trip
    // it makes in between (an open pop-up menu asks for the pointer twenty times a second, a paint
    // waits for the server's completion event) can take the events of a real click, or another
    // program's request for the clipboard, into Xlib's queue, where they wait for the next message
    // from the server; a person's next move of the mouse would bring them out. While a test waits
    // for what real input does, the window is sent a message of no meaning from a connection of
    // our own.
    void wakeEventLoop()
    {
        if (wakeConnection == nullptr)
            wakeConnection = XOpenDisplay (nullptr);
        if (wakeConnection == nullptr || host.getPeer() == nullptr)
            return;
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = (::Window) host.getPeer()->getNativeHandle();
        event.xclient.message_type = XInternAtom (wakeConnection, "GLOWSTACK_TEST_WAKE", False);
        event.xclient.format = 32;
        XSendEvent (wakeConnection, event.xclient.window, False, NoEventMask, &event);
        XFlush (wakeConnection);
    }

    // Runs the message loop until real input has had its effect, or the time is up.
    template <typename Predicate>
    bool pumpUntilInputDone (Predicate done)
    {
        return pumpUntil ([&] { wakeEventLoop(); return done(); });
    }

    std::unique_ptr<VersionBadge::Panel> panel()
    {
        return quorvane::appkit::makePanel (*badge, badge->config, badge->format, badge->panelTypeface);
    }

    // Real input through the window's peer.
    void mouse (juce::Point<int> inHost, juce::ModifierKeys buttons)
    {
        auto* peer = host.getPeer();
        ASSERT_NE (peer, nullptr);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inHost.toFloat(), buttons,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
        pumpFor (30);
    }

    void click (juce::Point<int> inHost, juce::ModifierKeys button = juce::ModifierKeys::leftButtonModifier)
    {
        mouse (inHost, {});
        mouse (inHost, button);
        mouse (inHost, {});
    }

    // What the X server shows of the host window.
    juce::Image windowPixels()
    {
        const auto window = (::Window) host.getPeer()->getNativeHandle();
        return gstk::test::readWindowPixels (nullptr, window, { 0, 0, host.getWidth(), host.getHeight() });
    }

    static int differingPixels (const juce::Image& shown, const juce::Image& snapshot)
    {
        int differing = 0;
        for (int y = 0; y < shown.getHeight(); ++y)
            for (int x = 0; x < shown.getWidth(); ++x)
                if ((shown.getPixelAt (x, y).getARGB() & 0xffffff) != (snapshot.getPixelAt (x, y).getARGB() & 0xffffff))
                    ++differing;
        return differing;
    }

    // The repaint reaches the server some time after it was asked for, late on a loaded machine:
    // the screen is read until it shows the snapshot or the time is up.
    void expectScreenEqualsSnapshot (const juce::String& name)
    {
        host.repaint();
        juce::Image shown, snapshot;
        int differing = -1;
        pumpUntil ([&]
        {
            pumpFor (50);
            shown = windowPixels();
            snapshot = host.createComponentSnapshot (host.getLocalBounds(), true, 1.0f);
            differing = differingPixels (shown, snapshot);
            return differing == 0;
        });
        gstk::test::saveTestImage (shown, name + "-screen");
        gstk::test::saveTestImage (snapshot, name + "-snapshot");
        EXPECT_EQ (differing, 0) << name;
    }
};

TEST_F (AboutWindow, AnotherProgramReadsTheCopiedBuildStamp)
{
    auto p = panel();
    host.addAndMakeVisible (*p);
    pumpFor (100);
    p->copyBuildStamp();

    juce::ChildProcess reader;
    ASSERT_TRUE (reader.start (GLOWSTACK_CLIPBOARD_READER));
    // Reading the pipe would block the loop that answers the reader: read once it is done.
    ASSERT_TRUE (pumpUntilInputDone ([&] { return ! reader.isRunning(); }));
    const auto text = reader.readAllProcessOutput();
    EXPECT_EQ (reader.getExitCode(), 0u);
    EXPECT_EQ (text, p->buildStamp);
}

TEST_F (AboutWindow, PanelInTheHostUnderRealInput)
{
    auto p = panel();
    bool closed = false;
    p->onClose = [&closed] { closed = true; };
    p->inOverlay = true;
    p->closeButton.setVisible (true);
    p->setTopLeftPosition (100, 60);
    host.addAndMakeVisible (*p);
    pumpFor (100);
    const auto at = [&p] (juce::Point<int> inPanel) { return inPanel + p->getPosition(); };

    expectScreenEqualsSnapshot ("about-window-child");

    // Hovering the page link shows its address in the hint line.
    mouse (at (p->productPageLink.getBounds().getCentre()), {});
    EXPECT_EQ (p->hintText, p->productPageLink.getURL().toString (true));
    mouse (at ({ 300, p->getHeight() - 40 }), {});
    EXPECT_TRUE (p->hintText.isEmpty());
    mouse (at (p->brandMark->getBounds().getCentre()), {});
    EXPECT_EQ (p->hintText, p->brandMark->pageUrl);
    EXPECT_TRUE (p->brandMark->hovered);
    mouse (at ({ 300, p->getHeight() - 40 }), {});
    EXPECT_FALSE (p->brandMark->hovered);

    // A click beside the table copies nothing; a right click in it opens the menu, whose item copies.
    click (at ({ 4, p->tableBounds.getCentreY() }));
    EXPECT_FALSE (p->copiedVisible);
    click (at (p->tableBounds.getCentre()), juce::ModifierKeys::rightButtonModifier);
    pumpFor (200);
    EXPECT_FALSE (p->copiedVisible) << "not before the item is chosen";

    juce::Component* menu = nullptr;
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* c = juce::Desktop::getInstance().getComponent (i); c != &host && c->isShowing())
            menu = c;
    ASSERT_NE (menu, nullptr) << "the menu window";
    // The menu follows the real pointer: move it there and click with xdotool.
    const auto item = menu->getScreenBounds().getCentre();
    juce::ChildProcess xdotool;
    ASSERT_TRUE (xdotool.start (juce::StringArray { "xdotool", "mousemove", juce::String (item.x), juce::String (item.y),
                                                     "sleep", "0.3", "click", "1" }));
    ASSERT_TRUE (pumpUntil ([&] { return ! xdotool.isRunning(); }));
    EXPECT_TRUE (pumpUntilInputDone ([&] { return p->copiedVisible; }));

    // The cross closes.
    const auto cross = p->localPointToGlobal (p->closeBounds.getCentre());
    juce::ChildProcess press;
    ASSERT_TRUE (press.start (juce::StringArray { "xdotool", "mousemove", juce::String (cross.x), juce::String (cross.y),
                                                   "sleep", "0.2", "click", "1" }));
    ASSERT_TRUE (pumpUntil ([&] { return ! press.isRunning(); }));
    EXPECT_TRUE (pumpUntilInputDone ([&] { return closed; }));
}

TEST_F (AboutWindow, CallOutFromTheBadge)
{
    auto& box = quorvane::appkit::showCallOut (*badge, panel());
    juce::Component::SafePointer<juce::CallOutBox> safe (&box);
    EXPECT_EQ (box.getParentComponent(), &host);
    EXPECT_EQ (&box.getLookAndFeel(), &look);

    pumpFor (500);
    ASSERT_NE (safe, nullptr) << "still open after 500 ms";
    juce::Component::SafePointer<juce::Component> content (box.getChildComponent (0));
    ASSERT_NE (content, nullptr);
    expectScreenEqualsSnapshot ("about-window-callout");

    host.getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_TRUE (pumpUntil ([&] { return safe == nullptr && content == nullptr; })) << "gone with its panel";

    // A badge with a look-and-feel of its own gives the box that one.
    badge->setLookAndFeel (&badgeLook);
    auto& own = quorvane::appkit::showCallOut (*badge, panel());
    EXPECT_EQ (&own.getLookAndFeel(), &badgeLook);
    juce::Component::SafePointer<juce::CallOutBox> ownSafe (&own);
    host.getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_TRUE (pumpUntil ([&] { return ownSafe == nullptr; }));
    badge->setLookAndFeel (nullptr);

    // A click outside the box closes it too.
    juce::Component::SafePointer<juce::CallOutBox> clicked (&quorvane::appkit::showCallOut (*badge, panel()));
    pumpFor (100);
    click ({ host.getWidth() - 10, host.getHeight() - 10 });
    EXPECT_TRUE (pumpUntil ([&] { return clicked == nullptr; }));
}

} // namespace

// Real input that one of the editor's own requests on JUCE's X connection reads off the socket:
// the events then wait in Xlib's queue, where JUCE's loop, which watches the socket, does not see
// them. They must still reach the controls, with no later X event to bring them out.
#include <gtest/gtest.h>

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "tests/editor/StageControlsFixture.h"
#include "tests/support/XTestInput.h"

#include <sys/ioctl.h>

#include <chrono>
#include <thread>

namespace gstk::test
{
namespace
{

constexpr int wireEventBytes = 32; // every X event on the wire

::Display* juceDisplay() { return juce::XWindowSystem::getInstance()->getDisplay(); }

// What the server has written to JUCE's connection and nobody has read yet.
int unreadBytes()
{
    int bytes = 0;
    ioctl (ConnectionNumber (juceDisplay()), FIONREAD, &bytes);
    return bytes;
}

int queuedEvents()
{
    juce::XWindowSystemUtilities::ScopedXLock lock;
    return XEventsQueued (juceDisplay(), QueuedAlready);
}

// Waits without running JUCE's loop.
bool socketHolds (int bytes)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (2);
    while (unreadBytes() < bytes)
    {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return true;
}

// The last button events of a click or a drag reach JUCE's socket; the on-screen check runs
// before JUCE's handler does, as it does from the frame loop or a paint; then the loop runs for
// 500 ms with no other X event.
TEST (QueuedInput, ButtonEventsReadByTheOnScreenCheckReachTheControls)
{
    struct Case
    {
        const char* name;
        const char* id;
        juce::Point<float> at;
        float dragUp;   // stage units; 0 for a click
        float expected; // the value afterwards
    };
    const Case cases[] {
        { "class toggle clicked", "class", { 500.0f, 578.0f }, 0.0f, 1.0f },
        { "depth knob dragged up", "depth", { 785.0f, 569.0f }, 20.0f, 6.0f },
    };
    for (const auto& c : cases)
    {
        ControlsWindow w;
        XTestInput hand ([] (int ms) { pump (ms); });
        XTestInput lastStep ({}); // returns once the server has the events, JUCE not having run
        ASSERT_TRUE (hand.available() && lastStep.available());
        const auto onScreen = [&] (float up) {
            return w.editor.stage->localPointToGlobal (c.at.translated (0.0f, -up)).roundToInt();
        };

        const auto from = onScreen (0.0f);
        hand.move (from.x, from.y);
        const bool drag = c.dragUp > 0.0f;
        if (drag)
        {
            hand.press();
            for (float up = 5.0f; up <= c.dragUp; up += 5.0f)
                hand.move (onScreen (up).x, onScreen (up).y);
        }
        pump (200);

        const int before = unreadBytes();
        if (! drag)
            lastStep.press();
        lastStep.release();
        const int events = drag ? 1 : 2;
        ASSERT_TRUE (socketHolds (before + events * wireEventBytes)) << c.name;
        w.editor.isOnScreen();
        ASSERT_GE (queuedEvents(), events) << c.name << ": the check's round trips read the events into Xlib's queue";

        pump (500);
        EXPECT_NEAR (w.value (c.id), c.expected, 0.05f) << c.name;
        EXPECT_EQ (w.hostView.count (c.id, HostView::begin), 1) << c.name;
        EXPECT_EQ (w.hostView.count (c.id, HostView::end), 1) << c.name;
    }
}

} // namespace
} // namespace gstk::test

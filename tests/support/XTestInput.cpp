/*
 * Sends synthetic mouse and key events to the X server through the XTest extension, on a
 * connection separate from the program's own. Each basic action flushes its events and then runs
 * the pump, so the program under test can react before the next one; clicks and drags are built
 * from these actions. Without a connection or the extension, display stays null and the actions do
 * nothing.
 */
#include "tests/support/XTestInput.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <iterator>
#include <utility>

namespace gstk::test
{

XTestInput::XTestInput (Pump p) : pump (std::move (p))
{
    display = XOpenDisplay (nullptr);
    int event = 0, error = 0, major = 0, minor = 0;
    if (display != nullptr && ! XTestQueryExtension (display, &event, &error, &major, &minor))
    {
        XCloseDisplay (display);
        display = nullptr;
    }
}

XTestInput::~XTestInput()
{
    if (display != nullptr)
        XCloseDisplay (display);
}

// The server has the event once XSync returns; the program then needs a moment to read it.
void XTestInput::settle()
{
    XSync (display, False);
    if (pump)
        pump (stepMs);
}

void XTestInput::move (int x, int y)
{
    if (display == nullptr)
        return;
    // Screen -1 means the one the pointer is on, and CurrentTime as the delay sends the event at
    // once.
    XTestFakeMotionEvent (display, -1, x, y, CurrentTime);
    settle();
}

void XTestInput::press (int button)
{
    if (display == nullptr)
        return;
    XTestFakeButtonEvent (display, static_cast<unsigned> (button), True, CurrentTime);
    settle();
}

void XTestInput::release (int button)
{
    if (display == nullptr)
        return;
    XTestFakeButtonEvent (display, static_cast<unsigned> (button), False, CurrentTime);
    settle();
}

void XTestInput::click (int x, int y, int button)
{
    // Button events carry no position, so the pointer has to arrive first.
    move (x, y);
    press (button);
    release (button);
}

void XTestInput::drag (int fromX, int fromY, int toX, int toY, int steps, int button)
{
    // Keeps the division below from dividing by zero.
    steps = steps < 1 ? 1 : steps;
    move (fromX, fromY);
    press (button);
    // Multiplying before dividing makes the last step land exactly on the target: 0 to 10 in 4
    // steps gives 2, 5, 7, 10.
    for (int i = 1; i <= steps; ++i)
        move (fromX + (toX - fromX) * i / steps, fromY + (toY - fromY) * i / steps);
    release (button);
}

void XTestInput::key (unsigned long keysym, std::initializer_list<unsigned long> modifiers)
{
    if (display == nullptr)
        return;
    const auto code = [this] (unsigned long sym) { return XKeysymToKeycode (display, static_cast<KeySym> (sym)); };
    for (const auto m : modifiers)
        XTestFakeKeyEvent (display, code (m), True, CurrentTime);
    XTestFakeKeyEvent (display, code (keysym), True, CurrentTime);
    XTestFakeKeyEvent (display, code (keysym), False, CurrentTime);
    // Modifiers go up in the reverse order of going down, after the key itself, so they are held
    // for the whole stroke.
    for (auto m = std::rbegin (modifiers); m != std::rend (modifiers); ++m)
        XTestFakeKeyEvent (display, code (*m), False, CurrentTime);
    settle();
}

bool XTestInput::waitUntil (const std::function<bool()>& done, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
    // The condition is tested before the deadline, so one that comes true during the last pump
    // still counts.
    while (! done())
    {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        if (pump)
            pump (10);
    }
    return true;
}

std::vector<int> dragReleaseDelays (XTestInput& input, int x, int y, int distance, int drags,
                                    const std::function<int()>& gestureEnds)
{
    constexpr int steps = 4;
    std::vector<int> delays;
    for (int i = 0; i < drags; ++i)
    {
        // Drags alternate direction and so return to the start: with y 100 and distance 40, the
        // first goes 100 to 60, the second 60 to 100.
        const int fromY = i % 2 == 0 ? y : y - distance, toY = i % 2 == 0 ? y - distance : y;
        input.move (x, fromY);
        input.press();
        for (int step = 1; step <= steps; ++step)
            input.move (x, fromY + (toY - fromY) * step / steps);
        // Read before the release, because release() already pumps and the gesture may end inside
        // it.
        const int before = gestureEnds();
        const auto released = std::chrono::steady_clock::now();
        input.release();
        // The result is not checked: a gesture that never ends shows up as a delay of at least
        // 3000 ms.
        input.waitUntil ([&] { return gestureEnds() > before; }, 3000);
        delays.push_back (static_cast<int> (std::chrono::duration_cast<std::chrono::milliseconds> (
                                                std::chrono::steady_clock::now() - released).count()));
    }
    return delays;
}

} // namespace gstk::test

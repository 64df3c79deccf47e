#pragma once

#include <functional>
#include <initializer_list>
#include <vector>

// Xlib's own name for a connection; its header is left to the callers (its macros clash with
// other headers, so they include it last).
typedef struct _XDisplay Display;

namespace gstk::test
{

// Pointer and keyboard input through the X server's XTEST extension, as a person would give it:
// the server delivers the events to whichever window is under the pointer. Positions are screen
// (root window) coordinates. Between steps the helper lets the program answer its events through
// `pump` (run the host's loop for about ms), so a plug-in sees each step as it would from a hand.
class XTestInput
{
public:
    using Pump = std::function<void (int ms)>;

    explicit XTestInput (Pump pump);
    ~XTestInput();

    XTestInput (const XTestInput&) = delete;
    XTestInput& operator= (const XTestInput&) = delete;

    // False when there is no X server or it lacks XTEST.
    bool available() const noexcept { return display != nullptr; }

    void move (int x, int y);
    void press (int button = 1);
    void release (int button = 1);
    void click (int x, int y, int button = 1);

    // Press at `from`, move to `to` in `steps` equal steps, release there.
    void drag (int fromX, int fromY, int toX, int toY, int steps = 10, int button = 1);

    // Presses and releases a key (an X keysym such as XK_z), with the modifier keysyms held down.
    void key (unsigned long keysym, std::initializer_list<unsigned long> modifiers = {});

    // Runs `pump` in short spells until done() holds, at most timeoutMs. True when it held.
    bool waitUntil (const std::function<bool()>& done, int timeoutMs = 2000);

    int stepMs = 20; // how long the program runs between two steps

private:
    void settle();

    Display* display = nullptr;
    Pump pump;
};

// Drags `drags` times at x, up by `distance` pixels from y and back down in turn, and after each
// release waits (sending nothing more) until gestureEnds(), the gesture ends seen so far, has
// grown, at most 3 s. Returns each release's wait in ms, 3000 or more for one that never came.
std::vector<int> dragReleaseDelays (XTestInput& input, int x, int y, int distance, int drags,
                                    const std::function<int()>& gestureEnds);

} // namespace gstk::test

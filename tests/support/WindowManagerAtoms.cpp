/*
 * Opens an X connection, interns six window manager atoms on it and returns it still open, for the
 * caller to close.
 */
#include "tests/support/WindowManagerAtoms.h"

#include <X11/Xlib.h>

#include <initializer_list>

namespace gstk::test
{

Display* openDisplayWithWindowManagerAtoms()
{
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return nullptr;
    // False lets XInternAtom create a name the server lacks.
    for (const char* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE", "WM_STATE" })
        XInternAtom (display, name, False);
    XSync (display, False);
    return display;
}

} // namespace gstk::test

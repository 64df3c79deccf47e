#pragma once

// Xlib's own name for a connection; its header is left to the callers (its macros clash with
// other headers, so they include it last).
typedef struct _XDisplay Display;

namespace gstk::test
{

// Opens a connection to DISPLAY and makes the window manager's atoms on it. JUCE 7 looks these
// up without creating them and then sends them, which an X server with no window manager refuses
// (BadAtom). Atoms live as long as some connection that made them is open, so keep the returned
// connection until JUCE is done. Null when there is no X server.
Display* openDisplayWithWindowManagerAtoms();

} // namespace gstk::test

// Prints the text that the X clipboard's owner hands out, as another program would read it.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <ctime>

// Asks the clipboard's owner to write its text into a property of a window made here, waits for
// the answer and copies the property to standard output. Returns 0 once answered, 2 without a
// display, 3 after forty refusals and 4 when time runs out.
int main()
{
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return 2;
    // Never shown; it only receives the property and the event.
    const Window window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = XInternAtom (display, "CLIPBOARD", False);
    const Atom utf8 = XInternAtom (display, "UTF8_STRING", False);
    const Atom property = XInternAtom (display, "GLOWSTACK_PASTE", False);
    const Atom targets[] { utf8, XA_STRING };
    int tried = 0;
    XConvertSelection (display, clipboard, targets[tried], property, window, CurrentTime);
    XFlush (display);

    const std::time_t end = std::time (nullptr) + 10;
    while (std::time (nullptr) < end)
    {
        // XNextEvent would block without a limit, so it is called only when an event is waiting.
        if (XPending (display) == 0)
        {
            timespec pause { 0, 5000000 };
            nanosleep (&pause, nullptr);
            continue;
        }
        XEvent event;
        XNextEvent (display, &event);
        if (event.type != SelectionNotify)
            continue;
        if (event.xselection.property == None)
        {
            // The owner may not have reached the server yet, or hands out only plain strings.
            if (++tried == 40)
                return 3;
            timespec pause { 0, 50000000 };
            nanosleep (&pause, nullptr);
            // Alternates the two targets: the first refusal leads to XA_STRING, the second back to
            // UTF-8.
            XConvertSelection (display, clipboard, targets[tried % 2], property, window, CurrentTime);
            XFlush (display);
            continue;
        }

        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        // The length counts 32-bit units, so this reads up to 4 MiB.
        XGetWindowProperty (display, window, property, 0, 1 << 20, False, AnyPropertyType, &type, &format, &count, &after, &data);
        if (data != nullptr)
        {
            std::fwrite (data, 1, count, stdout);
            XFree (data);
        }
        XCloseDisplay (display);
        return 0;
    }
    return 4;
}

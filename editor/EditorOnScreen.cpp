// Whether the editor's window can be seen. JUCE's Linux peer has no "is showing" of its own, so the
// X window's map state is read on JUCE's own connection: a host that unmaps the window it embedded
// the editor in leaves the editor's peer mapped but invisible.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "editor/GlowstackEditor.h"
#include "editor/XEventHandOver.h"

namespace gstk
{

namespace
{

bool windowIsViewable (juce::ComponentPeer& peer)
{
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    if (system == nullptr)
        return true;
    auto* display = system->getDisplay();
    const auto window = reinterpret_cast<::Window> (peer.getNativeHandle());
    if (display == nullptr || window == 0)
        return true;
    juce::XWindowSystemUtilities::ScopedXLock lock;
    XWindowAttributes attributes {};
    if (juce::X11Symbols::getInstance()->xGetWindowAttributes (display, window, &attributes) == 0)
        return false;
    return attributes.map_state == IsViewable;
}

// isShowing and isMinimised ask the window manager's state of the window, each a round trip.
bool isSeen (juce::Component& editor)
{
    if (! editor.isShowing())
        return false;
    auto* peer = editor.getPeer();
    if (peer == nullptr && editor.getParentComponent() != nullptr)
        peer = editor.getParentComponent()->getPeer();
    if (peer == nullptr)
        return true;
    return ! peer->isMinimised() && windowIsViewable (*peer);
}

} // namespace

// Runs from the frame loop and from paint, outside JUCE's X event handler.
bool GlowstackEditor::isOnScreen()
{
    const bool seen = isSeen (*this);
    handOverQueuedXEvents();
    return seen;
}

} // namespace gstk

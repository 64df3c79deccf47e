#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "editor/XEventHandOver.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <atomic>

namespace gstk
{

namespace
{

::Display* juceDisplay()
{
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    return system != nullptr ? system->getDisplay() : nullptr;
}

// At most one hand-over waits in the message queue at a time.
std::atomic<bool> handOverPending { false };

class HandOver final : public juce::CallbackMessage
{
public:
    ~HandOver() override
    {
        // Dropped unrun (a loop shutting down): a later one may be posted.
        if (! ran)
            handOverPending = false;
    }

    void messageCallback() override
    {
        ran = true;
        handOverPending = false;
        // JUCE's own callback for the connection's descriptor: it dispatches until the queue is empty.
        if (auto* display = juceDisplay())
            juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (
                juce::X11Symbols::getInstance()->xConnectionNumber (display));
    }

private:
    bool ran = false;
};

} // namespace

void handOverQueuedXEvents()
{
    auto* display = juceDisplay();
    if (display == nullptr || handOverPending)
        return;
    int queued = 0;
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        queued = juce::X11Symbols::getInstance()->xEventsQueued (display, QueuedAlready);
    }
    if (queued > 0)
    {
        handOverPending = true;
        (new HandOver())->post();
    }
}

} // namespace gstk

/*
 * Runs one JUCE message loop per process on Linux, shared by all attached plug-in instances and
 * guarded by one lock. The first attach creates the loop and picks who drives it: a host's
 * file-descriptor callbacks, a host's timer, or a thread of its own. Host callbacks enter through
 * onFd and onTimer, which ignore calls not meant for the current driver and then let JUCE
 * dispatch. When the driving instance detaches, another attached one takes over if it can; the
 * last detach shuts JUCE down. Attach before creating a processor and destroy it before detaching,
 * because both steps choose their locking from the live loop's mode.
 */
#include "formats/clap/ClapMessageLoop.h"

#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <algorithm>
#include <mutex>
#include <vector>


namespace juce
{
// JUCE's own dispatcher of one round of pending messages and file-descriptor callbacks
// (juce_linux_Messaging.cpp); it has no public declaration.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace gstk::clap
{
namespace
{
constexpr uint32_t timerPeriodMs = 10;
constexpr int maxDispatchesPerTimer = 256; // a busy queue never holds the host's thread for long

// JUCE's message thread for hosts that can drive neither file descriptors nor timers.
class OwnMessageThread final : public juce::Thread
{
public:
    OwnMessageThread() : juce::Thread ("Glowstack event")
    {
        startThread();
        // Holds the constructor until run() has claimed the message-thread role, for at most ten
        // seconds.
        started.wait (10000);
    }

    ~OwnMessageThread() override
    {
        signalThreadShouldExit();
        // -1 waits without limit for run() to return, so the thread is not killed in the middle of
        // a callback.
        stopThread (-1);
    }

    void run() override
    {
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        started.signal();

        // Passing true makes the dispatcher return at once on an empty queue, so the exit flag is
        // checked again after a sleep of 1 ms.
        while (! threadShouldExit())
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (1);
    }

private:
    juce::WaitableEvent started;
};

// One instance and what its host offers; an extension pointer is null when the host lacks it.
struct Attachment
{
    const clap_plugin_t* plugin = nullptr;
    const clap_host_t* host = nullptr;
    const clap_host_posix_fd_support_t* fdSupport = nullptr;
    const clap_host_timer_support_t* timerSupport = nullptr;
};

template <typename Extension>
const Extension* hostExtension (const clap_host_t* host, const char* id)
{
    if (host == nullptr || host->get_extension == nullptr)
        return nullptr;
    return static_cast<const Extension*> (host->get_extension (host, id));
}

class Loop final : private juce::LinuxEventLoopInternal::Listener
{
public:
    explicit Loop (const Attachment& first)
    {
        // Fixed for this loop's life by the first instance: a host with both extensions gives
        // hostFileDescriptors, one with only timers hostTimer, one with neither ownThread.
        loopMode = first.fdSupport != nullptr ? ClapMessageLoop::Mode::hostFileDescriptors
                 : first.timerSupport != nullptr ? ClapMessageLoop::Mode::hostTimer
                                                 : ClapMessageLoop::Mode::ownThread;

        // Makes the calling thread (the host's main thread) JUCE's message thread.
        juce::initialiseJuce_GUI();
        // In the host-driven modes this role lets processors be created and destroyed without a
        // message lock. In ownThread mode the new thread takes it over just below.
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();

        if (loopMode == ClapMessageLoop::Mode::ownThread)
            ownThread = std::make_unique<OwnMessageThread>();
        else
            juce::LinuxEventLoopInternal::registerLinuxEventLoopListener (*this);
    }

    ~Loop() override
    {
        releaseDriver();

        if (ownThread != nullptr)
        {
            ownThread.reset();
            // The thread has ended, so the role returns to the caller before JUCE is shut down
            // here.
            juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        }
        else
        {
            juce::LinuxEventLoopInternal::deregisterLinuxEventLoopListener (*this);
        }

        juce::shutdownJuce_GUI();
    }

    ClapMessageLoop::Mode mode() const noexcept { return loopMode; }
    bool empty() const noexcept { return attachments.empty(); }

    void add (const Attachment& attachment)
    {
        attachments.push_back (attachment);
        // A working driver is kept; later instances only wait in the list as possible successors.
        if (driver.plugin == nullptr)
            chooseDriver();
    }

    void remove (const clap_plugin_t* plugin)
    {
        attachments.erase (std::remove_if (attachments.begin(), attachments.end(),
                                           [plugin] (const Attachment& a) { return a.plugin == plugin; }),
                           attachments.end());
        // The leaving entry is already erased, so it cannot be chosen again. The old host's
        // registrations are dropped before the next host gets its own.
        if (driver.plugin == plugin)
        {
            releaseDriver();
            chooseDriver();
        }
    }

    // The null check matters because an empty driver also has a null plugin and would otherwise
    // match.
    bool drivenBy (const clap_plugin_t* plugin) const noexcept { return plugin != nullptr && driver.plugin == plugin; }
    bool driven() const noexcept { return timerRegistered || ! fds.empty(); }
    // timerId keeps its old value after a release, so the flag must be tested too.
    bool isOurTimer (clap_id id) const noexcept { return timerRegistered && id == timerId; }
    bool isRegistered (int fd) const { return std::find (fds.begin(), fds.end(), fd) != fds.end(); }

private:
    // One instance's host drives the loop for the whole process: the first that offers posix-fd
    // support, else the first with timer support.
    void chooseDriver()
    {
        if (loopMode == ClapMessageLoop::Mode::ownThread)
            return;

        auto found = std::find_if (attachments.begin(), attachments.end(), [] (const Attachment& a) { return a.fdSupport != nullptr; });
        if (found == attachments.end())
            found = std::find_if (attachments.begin(), attachments.end(), [] (const Attachment& a) { return a.timerSupport != nullptr; });
        if (found == attachments.end())
            return;

        driver = *found;
        if (driver.fdSupport != nullptr)
            syncFds();
        else if (driver.timerSupport->register_timer != nullptr)
            timerRegistered = driver.timerSupport->register_timer (driver.host, timerPeriodMs, &timerId);
    }

    void releaseDriver()
    {
        if (driver.fdSupport != nullptr && driver.fdSupport->unregister_fd != nullptr)
            for (const int fd : fds)
                driver.fdSupport->unregister_fd (driver.host, fd);
        fds.clear();

        if (timerRegistered && driver.timerSupport != nullptr && driver.timerSupport->unregister_timer != nullptr)
            driver.timerSupport->unregister_timer (driver.host, timerId);
        timerRegistered = false;
        // Cleared last, since the calls above still need its host and extensions.
        driver = {};
    }

    // Brings the host's registrations in line with JUCE's current set of descriptors.
    void syncFds()
    {
        if (driver.fdSupport == nullptr)
            return;

        // Sorted for the binary search below. With fds {5, 7} and wanted {7, 9}, 5 is
        // unregistered, 7 stays without a second call and 9 is registered, leaving {7, 9}. If the
        // host refuses 9, the result is {7} and the next sync tries 9 again.
        auto wanted = juce::LinuxEventLoopInternal::getRegisteredFds();
        std::sort (wanted.begin(), wanted.end());

        for (const int fd : fds)
            if (! std::binary_search (wanted.begin(), wanted.end(), fd) && driver.fdSupport->unregister_fd != nullptr)
                driver.fdSupport->unregister_fd (driver.host, fd);

        std::vector<int> registered;
        for (const int fd : wanted)
        {
            const bool known = std::find (fds.begin(), fds.end(), fd) != fds.end();
            if (known || (driver.fdSupport->register_fd != nullptr
                          && driver.fdSupport->register_fd (driver.host, fd, CLAP_POSIX_FD_READ)))
                registered.push_back (fd);
        }
        fds = std::move (registered);
    }

    void fdCallbacksChanged() override;

    ClapMessageLoop::Mode loopMode;
    std::vector<Attachment> attachments;
    // A copy, not a pointer into attachments: remove() erases the entry before releaseDriver()
    // uses its host. A null plugin means there is no driver.
    Attachment driver;
    std::vector<int> fds;
    clap_id timerId = CLAP_INVALID_ID;
    bool timerRegistered = false;
    std::unique_ptr<OwnMessageThread> ownThread;
};

// attach and detach come from the host's main thread; the lock guards against hosts that create
// instances on more than one thread. It is never held while JUCE dispatches messages.
std::recursive_mutex loopLock;
// Null before the first attach and after the last detach.
std::unique_ptr<Loop> loop;

// JUCE calls this when its set of descriptors changes. The lock is recursive, so a thread already
// holding it may arrive here.
void Loop::fdCallbacksChanged()
{
    const std::lock_guard<std::recursive_mutex> lock (loopLock);
    syncFds();
}

} // namespace

void ClapMessageLoop::attach (const clap_plugin_t* plugin, const clap_host_t* host)
{
    Attachment attachment;
    attachment.plugin = plugin;
    attachment.host = host;
    attachment.fdSupport = hostExtension<clap_host_posix_fd_support_t> (host, CLAP_EXT_POSIX_FD_SUPPORT);
    attachment.timerSupport = hostExtension<clap_host_timer_support_t> (host, CLAP_EXT_TIMER_SUPPORT);

    const std::lock_guard<std::recursive_mutex> lock (loopLock);
    if (loop == nullptr)
        loop = std::make_unique<Loop> (attachment);
    loop->add (attachment);
}

void ClapMessageLoop::detach (const clap_plugin_t* plugin)
{
    const std::lock_guard<std::recursive_mutex> lock (loopLock);
    if (loop == nullptr)
        return;

    loop->remove (plugin);
    if (loop->empty())
        loop.reset();
}

std::unique_ptr<juce::AudioProcessor> ClapMessageLoop::createProcessor()
{
    if (mode() == Mode::ownThread)
    {
        // The caller is not the message thread in this mode, so that thread is held still while
        // the processor is built.
        const juce::MessageManagerLock messageLock;
        return std::unique_ptr<juce::AudioProcessor> (createPluginFilter());
    }
    return std::unique_ptr<juce::AudioProcessor> (createPluginFilter());
}

void ClapMessageLoop::destroyProcessor (std::unique_ptr<juce::AudioProcessor> processor)
{
    if (processor == nullptr)
        return;

    if (mode() == Mode::ownThread)
    {
        const juce::MessageManagerLock messageLock;
        // Reset inside the block because a parameter outlives the locals: left to itself, the
        // processor would be destroyed after the message lock was released.
        processor.reset();
        return;
    }
    processor.reset();
}

void ClapMessageLoop::onFd (const clap_plugin_t* plugin, int fd, clap_posix_fd_flags_t)
{
    {
        // The lock covers only the checks and is released before the callback runs, as that may
        // take long or lead back into this class.
        const std::lock_guard<std::recursive_mutex> lock (loopLock);
        if (loop == nullptr || ! loop->drivenBy (plugin) || ! loop->isRegistered (fd))
            return;
    }
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd);
}

void ClapMessageLoop::onTimer (const clap_plugin_t* plugin, clap_id timerId)
{
    {
        const std::lock_guard<std::recursive_mutex> lock (loopLock);
        if (loop == nullptr || ! loop->drivenBy (plugin) || ! loop->isOurTimer (timerId))
            return;
    }
    // Stops early once the queue is empty. With 300 messages waiting, 256 rounds run now and the
    // rest wait for the next tick.
    for (int i = 0; i < maxDispatchesPerTimer && juce::dispatchNextMessageOnSystemQueue (true); ++i) {}
}

ClapMessageLoop::Mode ClapMessageLoop::mode()
{
    const std::lock_guard<std::recursive_mutex> lock (loopLock);
    // Without a loop the answer is hostFileDescriptors, so callers take no message lock.
    return loop != nullptr ? loop->mode() : Mode::hostFileDescriptors;
}

bool ClapMessageLoop::hostDrivesTheLoop()
{
    const std::lock_guard<std::recursive_mutex> lock (loopLock);
    // False in ownThread mode, and also when the host refused the timer or no descriptor is
    // registered.
    return loop != nullptr && loop->driven();
}

} // namespace gstk::clap

#pragma once

#include "formats/clap/ClapAbi.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace gstk::clap
{

// JUCE's message loop inside a CLAP host, shared by every instance in the process. The first
// instance starts JUCE and the last one shuts it down. When the host offers posix-fd support, the
// host's main thread becomes JUCE's message thread and JUCE's event-loop file descriptors are
// registered with the host (through one instance's host at a time, re-registered whenever JUCE's
// set changes); without it the host's timer support drives the loop; with neither, JUCE runs its
// own message thread, which no editor can live on. The first instance's host decides how the loop
// runs, and it stays so until the last instance has gone: JUCE's message thread cannot move while
// an instance runs on it.
class ClapMessageLoop
{
public:
    enum class Mode { hostFileDescriptors, hostTimer, ownThread };

    // Host main thread, from the plug-in's init and destroy.
    static void attach (const clap_plugin_t* plugin, const clap_host_t* host);
    static void detach (const clap_plugin_t* plugin);

    // The processor is built and deleted on JUCE's message thread, or under its lock when JUCE
    // runs its own message thread.
    static std::unique_ptr<juce::AudioProcessor> createProcessor();
    static void destroyProcessor (std::unique_ptr<juce::AudioProcessor> processor);

    // The host's callbacks, on its main thread.
    static void onFd (const clap_plugin_t* plugin, int fd, clap_posix_fd_flags_t flags);
    static void onTimer (const clap_plugin_t* plugin, clap_id timerId);

    static Mode mode();

    // Whether a host's posix-fd or timer support runs JUCE's loop now, with the host's main thread
    // as JUCE's message thread: what an editor needs. Never while JUCE runs its own message thread.
    static bool hostDrivesTheLoop();
};

} // namespace gstk::clap

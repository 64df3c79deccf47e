#pragma once

// A small CLAP host for tests: it opens the built module with dlopen as a host does, offers
// posix-fd and timer support (each can be left out) and a GUI extension, records what the plug-in asks of it and
// drives blocks through the process call.
#include "formats/clap/ClapAbi.h"

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace gstk::test
{

class ClapModule
{
public:
    explicit ClapModule (const std::string& path);
    ~ClapModule();

    ClapModule (const ClapModule&) = delete;
    ClapModule& operator= (const ClapModule&) = delete;

    const clap_plugin_entry_t* entry = nullptr;
    const clap_plugin_factory_t* factory = nullptr; // after entry->init
    std::string error;

private:
    void* handle = nullptr;
};

// Registrations of file descriptors, shared by several hosts when a test wants to see them all.
struct FdRegistry
{
    std::map<int, clap_posix_fd_flags_t> fds;
    int registerCalls = 0;
};

class TestHost
{
public:
    struct Options
    {
        bool posixFd = true;
        bool timer = true;
        bool gui = true;           // offers clap.gui
        bool acceptResizes = true; // its answer to request_resize
    };

    explicit TestHost (Options options, FdRegistry* sharedFds = nullptr);

    TestHost (const TestHost&) = delete;
    TestHost& operator= (const TestHost&) = delete;

    const clap_host_t* clapHost() const noexcept { return &host; }

    Options options;
    FdRegistry ownFds;
    FdRegistry* fdRegistry;
    std::map<clap_id, uint32_t> timers; // id -> period in ms
    std::vector<const clap_host_t*> fdHostsSeen;
    int rescans = 0;
    clap_param_rescan_flags rescanFlags = 0;
    int flushRequests = 0;
    int latencyChanges = 0;
    int restartRequests = 0;
    // What the plug-in asked of clap.gui; request_resize answers with options.acceptResizes.
    std::vector<std::pair<uint32_t, uint32_t>> resizeRequests;
    int resizeHintChanges = 0, showRequests = 0, hideRequests = 0;
    std::vector<bool> closedCalls; // was_destroyed of each closed call

private:
    static TestHost& of (const clap_host_t* h) { return *static_cast<TestHost*> (h->host_data); }

    clap_host_t host {};
    clap_host_posix_fd_support_t fdSupport {};
    clap_host_timer_support_t timerSupport {};
    clap_host_params_t params {};
    clap_host_latency_t latency {};
    clap_host_gui_t gui {};
    clap_id nextTimerId = 1;
};

// One plug-in instance, created through the factory and initialised, with its extensions.
class ClapInstance
{
public:
    ClapInstance (const ClapModule& module, TestHost& host, const char* pluginId = GLOWSTACK_CLAP_ID);
    ~ClapInstance();

    ClapInstance (const ClapInstance&) = delete;
    ClapInstance& operator= (const ClapInstance&) = delete;

    bool ok() const noexcept { return plugin != nullptr && initialised; }

    const clap_plugin_t* plugin = nullptr;
    bool initialised = false;
    const clap_plugin_params_t* params = nullptr;
    const clap_plugin_audio_ports_t* ports = nullptr;
    const clap_plugin_audio_ports_config_t* portsConfig = nullptr;
    const clap_plugin_state_t* state = nullptr;
    const clap_plugin_latency_t* latency = nullptr;
    const clap_plugin_tail_t* tail = nullptr;
    const clap_plugin_render_t* render = nullptr;
    const clap_plugin_posix_fd_support_t* fdSupport = nullptr;
    const clap_plugin_timer_support_t* timerSupport = nullptr;
    const clap_plugin_gui_t* gui = nullptr;

    // Activates and starts processing.
    bool start (double sampleRate, uint32_t maxFrames);
    void stop();

    double value (clap_id id) const;

    // Host main thread: answers every registered descriptor that is readable within timeoutMs.
    int pumpFds (const TestHost& host, int timeoutMs);

    // Host main thread: runs JUCE's loop for about ms, by descriptors or by timers as the host offers.
    void pump (const TestHost& host, int ms);
};

// The host's audio thread: from start to stop it processes blocks of a sine on both channels at
// real-time pace (one block per block duration, on a steady clock), as a host plays audio while its
// main thread runs the GUI. The instance must be started and outlive the thread.
class AudioThread
{
public:
    struct Signal
    {
        double sampleRate = 48000.0;
        uint32_t frames = 512;
        double frequency = 1000.0;
        double amplitude = 0.063; // -24 dBFS
    };

    AudioThread (const ClapInstance& instance, Signal signal);
    ~AudioThread();

    AudioThread (const AudioThread&) = delete;
    AudioThread& operator= (const AudioThread&) = delete;

    void stop();
    int blocks() const noexcept { return blockCount.load(); }
    int failures() const noexcept { return failureCount.load(); }

private:
    std::atomic<bool> running { true };
    std::atomic<int> blockCount { 0 }, failureCount { 0 };
    std::thread thread;
};

// Host-side parameter events for one call.
class EventList
{
public:
    void add (clap_id id, double value, uint32_t time = 0);
    void addRaw (const clap_event_header_t& header); // any event, copied as given (header size bytes)
    const clap_input_events_t* get() const noexcept { return &list; }

    EventList();

private:
    std::vector<std::vector<unsigned char>> events;
    clap_input_events_t list {};
};

class OutputEvents
{
public:
    OutputEvents();
    const clap_output_events_t* get() const noexcept { return &list; }

    std::vector<clap_event_param_value_t> values;
    std::vector<clap_event_param_gesture_t> gestures;

private:
    clap_output_events_t list {};
};

// A block of audio in separate channel arrays.
using Channels = std::vector<std::vector<float>>;

Channels noise (int channels, int frames, unsigned seed);

// One process call with separate in- and output memory (or the same memory when inPlace).
clap_process_status processBlock (const ClapInstance& instance, const Channels& input, Channels& output,
                                  const EventList* events = nullptr, bool inPlace = false);

// Sockets this process has open now (from /proc/self/fd), to find the descriptors a module opens.
std::vector<int> openSockets();

// Whether a thread of this process carries the given name.
bool threadNamed (const std::string& name);

// Whether fd has data to read within timeoutMs.
bool readable (int fd, int timeoutMs);

} // namespace gstk::test

/*
 * Plays the host's part of the CLAP ABI inside the test process. A module is loaded and its
 * factory fetched, an instance is created against a host struct whose callbacks record requests
 * and answer from the options, and tests then pump its loop or push blocks through it. The
 * callbacks are captureless lambdas that find their object through host_data or ctx, so those
 * objects must stay at one address. Lifetimes nest: the instance goes before its host and module,
 * and an audio thread ends before its instance stops.
 */
#include "tests/hosts/ClapTestHost.h"

#include <dirent.h>
#include <dlfcn.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <random>
#include <thread>

namespace gstk::test
{

ClapModule::ClapModule (const std::string& path)
{
    // RTLD_NOW makes an unresolved symbol fail here, with a text in error, instead of at the first
    // call into it. RTLD_LOCAL keeps the module's symbols from resolving those of libraries loaded
    // later.
    handle = dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
    {
        error = dlerror();
        return;
    }

    entry = static_cast<const clap_plugin_entry_t*> (dlsym (handle, "clap_entry"));
    if (entry == nullptr || ! entry->init (path.c_str()))
    {
        error = "no clap_entry, or its init failed";
        // Cleared so that the destructor skips deinit for an entry whose init failed; handle is
        // kept and still closed there.
        entry = nullptr;
        return;
    }
    factory = static_cast<const clap_plugin_factory_t*> (entry->get_factory (CLAP_PLUGIN_FACTORY_ID));
}

ClapModule::~ClapModule()
{
    // deinit is code inside the module, so it has to run before dlclose can unmap it.
    if (entry != nullptr)
        entry->deinit();
    if (handle != nullptr)
        dlclose (handle);
}

// With sharedFds the registrations go to the caller's registry, which is not owned and must
// outlive this host; without it they go to ownFds.
TestHost::TestHost (Options optionsIn, FdRegistry* sharedFds)
    : options (optionsIn), fdRegistry (sharedFds != nullptr ? sharedFds : &ownFds)
{
    host.clap_version = { CLAP_VERSION_MAJOR, CLAP_VERSION_MINOR, CLAP_VERSION_REVISION };
    host.host_data = this;
    host.name = "Glowstack test host";
    host.vendor = "Kestrune";
    host.url = "";
    host.version = "1";
    // Options are read at each query, not once at construction. A switched-off option answers
    // null, which is how a plug-in learns that a host lacks the extension.
    host.get_extension = [] (const clap_host_t* h, const char* id) -> const void* {
        auto& self = of (h);
        if (std::strcmp (id, CLAP_EXT_POSIX_FD_SUPPORT) == 0)
            return self.options.posixFd ? &self.fdSupport : nullptr;
        if (std::strcmp (id, CLAP_EXT_TIMER_SUPPORT) == 0)
            return self.options.timer ? &self.timerSupport : nullptr;
        if (std::strcmp (id, CLAP_EXT_PARAMS) == 0)
            return &self.params;
        if (std::strcmp (id, CLAP_EXT_LATENCY) == 0)
            return &self.latency;
        if (std::strcmp (id, CLAP_EXT_GUI) == 0)
            return self.options.gui ? &self.gui : nullptr;
        return nullptr;
    };
    host.request_restart = [] (const clap_host_t* h) { ++of (h).restartRequests; };
    host.request_process = [] (const clap_host_t*) {};
    host.request_callback = [] (const clap_host_t*) {};

    // emplace keeps an existing entry: registering descriptor 7 twice returns false the second
    // time and leaves the first flags in place, yet registerCalls and fdHostsSeen count both
    // attempts. fdHostsSeen tells which host was asked even when the registry is shared.
    fdSupport.register_fd = [] (const clap_host_t* h, int fd, clap_posix_fd_flags_t flags) {
        auto& self = of (h);
        ++self.fdRegistry->registerCalls;
        self.fdHostsSeen.push_back (h);
        return self.fdRegistry->fds.emplace (fd, flags).second;
    };
    fdSupport.modify_fd = [] (const clap_host_t* h, int fd, clap_posix_fd_flags_t flags) {
        auto& fds = of (h).fdRegistry->fds;
        const auto found = fds.find (fd);
        if (found == fds.end())
            return false;
        found->second = flags;
        return true;
    };
    fdSupport.unregister_fd = [] (const clap_host_t* h, int fd) { return of (h).fdRegistry->fds.erase (fd) == 1; };

    // Ids count up from 1 and are not reused after unregistering, so a stale id cannot name a
    // newer timer. A null id is refused before the counter moves.
    timerSupport.register_timer = [] (const clap_host_t* h, uint32_t periodMs, clap_id* id) {
        auto& self = of (h);
        if (id == nullptr)
            return false;
        *id = self.nextTimerId++;
        self.timers[*id] = periodMs;
        return true;
    };
    timerSupport.unregister_timer = [] (const clap_host_t* h, clap_id id) { return of (h).timers.erase (id) == 1; };

    params.rescan = [] (const clap_host_t* h, clap_param_rescan_flags flags) {
        ++of (h).rescans;
        of (h).rescanFlags = flags;
    };
    params.clear = [] (const clap_host_t*, clap_id, clap_param_clear_flags) {};
    params.request_flush = [] (const clap_host_t* h) { ++of (h).flushRequests; };

    latency.changed = [] (const clap_host_t* h) { ++of (h).latencyChanges; };

    gui.resize_hints_changed = [] (const clap_host_t* h) { ++of (h).resizeHintChanges; };
    // The size is recorded before the answer, so a refused request can be inspected as well.
    gui.request_resize = [] (const clap_host_t* h, uint32_t width, uint32_t height) {
        of (h).resizeRequests.emplace_back (width, height);
        return of (h).options.acceptResizes;
    };
    gui.request_show = [] (const clap_host_t* h) {
        ++of (h).showRequests;
        return false;
    };
    gui.request_hide = [] (const clap_host_t* h) {
        ++of (h).hideRequests;
        return false;
    };
    gui.closed = [] (const clap_host_t* h, bool wasDestroyed) { of (h).closedCalls.push_back (wasDestroyed); };
}

// A null factory or a refused creation leaves the remaining pointers null, and ok() then returns
// false.
ClapInstance::ClapInstance (const ClapModule& module, TestHost& host, const char* pluginId)
{
    if (module.factory == nullptr)
        return;
    plugin = module.factory->create_plugin (module.factory, host.clapHost(), pluginId);
    if (plugin == nullptr)
        return;
    initialised = plugin->init (plugin);

    // Asked after init, because CLAP does not allow get_extension before it. An extension the
    // plug-in lacks stays null, so tests check the pointer before using it.
    const auto extension = [this] (const char* id) { return plugin->get_extension (plugin, id); };
    params = static_cast<const clap_plugin_params_t*> (extension (CLAP_EXT_PARAMS));
    ports = static_cast<const clap_plugin_audio_ports_t*> (extension (CLAP_EXT_AUDIO_PORTS));
    portsConfig = static_cast<const clap_plugin_audio_ports_config_t*> (extension (CLAP_EXT_AUDIO_PORTS_CONFIG));
    state = static_cast<const clap_plugin_state_t*> (extension (CLAP_EXT_STATE));
    latency = static_cast<const clap_plugin_latency_t*> (extension (CLAP_EXT_LATENCY));
    tail = static_cast<const clap_plugin_tail_t*> (extension (CLAP_EXT_TAIL));
    render = static_cast<const clap_plugin_render_t*> (extension (CLAP_EXT_RENDER));
    fdSupport = static_cast<const clap_plugin_posix_fd_support_t*> (extension (CLAP_EXT_POSIX_FD_SUPPORT));
    timerSupport = static_cast<const clap_plugin_timer_support_t*> (extension (CLAP_EXT_TIMER_SUPPORT));
    gui = static_cast<const clap_plugin_gui_t*> (extension (CLAP_EXT_GUI));
}

ClapInstance::~ClapInstance()
{
    if (plugin != nullptr)
        plugin->destroy (plugin);
}

bool ClapInstance::start (double sampleRate, uint32_t maxFrames)
{
    // The short circuit matters: start_processing may only follow a successful activate. Blocks
    // may then hold from 1 to maxFrames frames.
    return plugin->activate (plugin, sampleRate, 1, maxFrames) && plugin->start_processing (plugin);
}

void ClapInstance::stop()
{
    plugin->stop_processing (plugin);
    plugin->deactivate (plugin);
}

double ClapInstance::value (clap_id id) const
{
    // If the plug-in rejects the id without writing a value, this far-off number comes back and
    // fails a comparison with an expected setting such as 5.0.
    double v = -1.0e9;
    params->get_value (plugin, id, &v);
    return v;
}

int ClapInstance::pumpFds (const TestHost& host, int timeoutMs)
{
    // Polls a copy, since on_fd may register or remove descriptors and so change the map during
    // the loop. With a shared registry this includes descriptors registered through other hosts.
    // Without descriptors it returns 0 at once instead of waiting.
    std::vector<pollfd> fds;
    for (const auto& [fd, flags] : host.fdRegistry->fds)
        fds.push_back ({ fd, POLLIN, 0 });
    if (fds.empty() || poll (fds.data(), fds.size(), timeoutMs) <= 0)
        return 0;

    int answered = 0;
    for (const auto& p : fds)
        if ((p.revents & POLLIN) != 0)
        {
            fdSupport->on_fd (plugin, p.fd, CLAP_POSIX_FD_READ);
            ++answered;
        }
    return answered;
}

void ClapInstance::pump (const TestHost& host, int ms)
{
    // The deadline is checked between rounds only, so a call can overrun by one round, including
    // whatever the callbacks take.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (ms);
    while (std::chrono::steady_clock::now() < end)
    {
        // Descriptors take precedence: a host that offers both kinds of support does not fire its
        // timers here.
        if (host.options.posixFd)
        {
            pumpFds (host, 5);
            continue;
        }
        // The registered periods are not consulted; each timer fires once per round, roughly every
        // 5 ms.
        std::vector<clap_id> ids; // the plug-in may change the timers from its callback
        for (const auto& timer : host.timers)
            ids.push_back (timer.first);
        for (const clap_id id : ids)
            timerSupport->on_timer (plugin, id);
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
}

AudioThread::AudioThread (const ClapInstance& instance, Signal signal)
{
    // The instance is captured by reference and the signal by value, so a temporary Signal is fine
    // but the instance has to stay alive until the join.
    thread = std::thread ([this, &instance, signal] {
        Channels input (2, std::vector<float> (signal.frames)), output;
        // Phase advance per sample: 1000 Hz at 48000 Hz gives 2 pi / 48, about 0.131 rad, so 48
        // samples make one cycle.
        const double step = 2.0 * 3.14159265358979323846 * signal.frequency / signal.sampleRate;
        // Duration of one block: 512 frames at 48000 Hz last about 10.67 ms.
        const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration> (
            std::chrono::duration<double> (signal.frames / signal.sampleRate));
        double phase = 0.0;
        auto next = std::chrono::steady_clock::now();
        while (running.load())
        {
            for (auto& x : input[0])
            {
                x = static_cast<float> (signal.amplitude * std::sin (phase));
                // The phase carries over from block to block, so the sine has no jump at block
                // edges; wrapping it keeps sin accurate over long runs.
                phase = std::fmod (phase + step, 2.0 * 3.14159265358979323846);
            }
            input[1] = input[0];
            // A status other than CONTINUE counts as a failure, sleep and tail included. The loop
            // goes on, and blockCount includes the failed blocks.
            if (processBlock (instance, input, output) != CLAP_PROCESS_CONTINUE)
                ++failureCount;
            ++blockCount;
            // Counts from the previous due time, not from now, so delays do not add up. After a
            // late block, sleep_until returns immediately until the schedule is met again.
            next += period;
            std::this_thread::sleep_until (next);
        }
    });
}

AudioThread::~AudioThread() { stop(); }

// The flag is read once per block, so the join can wait for the current block and its sleep.
// joinable() lets the destructor call this again after an explicit stop.
void AudioThread::stop()
{
    running = false;
    if (thread.joinable())
        thread.join();
}

EventList::EventList()
{
    list.ctx = this;
    list.size = [] (const clap_input_events_t* l) {
        return static_cast<uint32_t> (static_cast<const EventList*> (l->ctx)->events.size());
    };
    list.get = [] (const clap_input_events_t* l, uint32_t index) -> const clap_event_header_t* {
        const auto& stored = static_cast<const EventList*> (l->ctx)->events;
        return index < stored.size() ? reinterpret_cast<const clap_event_header_t*> (stored[index].data()) : nullptr;
    };
}

void EventList::add (clap_id id, double value, uint32_t time)
{
    // Minus one in the note, port, channel and key fields is CLAP's wildcard, so the value
    // addresses the parameter as a whole. time is a frame offset in the block; events keep the
    // order of the add calls, and CLAP expects them sorted by time.
    clap_event_param_value_t e {};
    e.header.size = sizeof (e);
    e.header.time = time;
    e.header.space_id = CLAP_CORE_EVENT_SPACE_ID;
    e.header.type = CLAP_EVENT_PARAM_VALUE;
    e.param_id = id;
    e.note_id = -1;
    e.port_index = -1;
    e.channel = -1;
    e.key = -1;
    e.value = value;
    addRaw (e.header);
}

// Reads header.size bytes from the header's address on, so the header must be the first member of
// a complete event of that size.
void EventList::addRaw (const clap_event_header_t& header)
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (&header);
    // Each event has its own heap block, so its doubles are aligned.
    events.emplace_back (bytes, bytes + header.size);
}

OutputEvents::OutputEvents()
{
    list.ctx = this;
    // The size check precedes the cast, so a shorter event is not read past its end. Values and
    // gestures go to separate lists, which loses their order relative to each other; other event
    // types are refused.
    list.try_push = [] (const clap_output_events_t* l, const clap_event_header_t* e) {
        auto& self = *static_cast<OutputEvents*> (l->ctx);
        if (e->type == CLAP_EVENT_PARAM_VALUE && e->size == sizeof (clap_event_param_value_t))
            self.values.push_back (*reinterpret_cast<const clap_event_param_value_t*> (e));
        else if ((e->type == CLAP_EVENT_PARAM_GESTURE_BEGIN || e->type == CLAP_EVENT_PARAM_GESTURE_END)
                 && e->size == sizeof (clap_event_param_gesture_t))
            self.gestures.push_back (*reinterpret_cast<const clap_event_param_gesture_t*> (e));
        else
            return false;
        return true;
    };
}

Channels noise (int channels, int frames, unsigned seed)
{
    // One generator fills the channels in turn, so they differ from each other while the same seed
    // repeats the same block.
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> sample (-1.0f, 1.0f);
    Channels result (static_cast<size_t> (channels), std::vector<float> (static_cast<size_t> (frames)));
    for (auto& channel : result)
        for (auto& x : channel)
            x = sample (random);
    return result;
}

clap_process_status processBlock (const ClapInstance& instance, const Channels& input, Channels& output,
                                  const EventList* events, bool inPlace)
{
    // The frame count comes from the first channel, so the others must be at least as long. output
    // is resized here, before its data pointers are taken.
    const auto channels = static_cast<uint32_t> (input.size());
    const auto frames = static_cast<uint32_t> (input.empty() ? 0 : input.front().size());

    if (inPlace)
        output = input;
    else
        output.assign (channels, std::vector<float> (frames, 0.0f));

    std::vector<float*> inputPointers, outputPointers;
    // data32 needs pointers to mutable floats; the copy supplies them and keeps the caller's input
    // unchanged even if the plug-in writes to its input buffer.
    Channels inputCopy = input;
    for (uint32_t c = 0; c < channels; ++c)
    {
        outputPointers.push_back (output[c].data());
        inputPointers.push_back (inPlace ? output[c].data() : inputCopy[c].data());
    }

    clap_audio_buffer_t in {}, out {};
    in.data32 = inputPointers.data();
    in.channel_count = channels;
    out.data32 = outputPointers.data();
    out.channel_count = channels;

    EventList none;
    OutputEvents sink;
    clap_process_t process {};
    process.frames_count = frames;
    process.audio_inputs = &in;
    process.audio_outputs = &out;
    process.audio_inputs_count = 1;
    process.audio_outputs_count = 1;
    // The process call needs a valid event list even when there are no events, so null becomes an
    // empty one. Output events land in sink and are dropped on return.
    process.in_events = events != nullptr ? events->get() : none.get();
    process.out_events = sink.get();
    return instance.plugin->process (instance.plugin, &process);
}

std::vector<int> openSockets()
{
    std::vector<int> result;
    if (DIR* dir = opendir ("/proc/self/fd"))
    {
        while (const dirent* item = readdir (dir))
        {
            if (item->d_name[0] == '.')
                continue;
            char target[256] {};
            const auto path = std::string ("/proc/self/fd/") + item->d_name;
            // The link of a socket reads like "socket:[12345]", so its first 7 characters decide.
            // readlink adds no terminator; the zeroed buffer and the size less one provide it.
            if (readlink (path.c_str(), target, sizeof (target) - 1) > 0 && std::strncmp (target, "socket:", 7) == 0)
                result.push_back (std::atoi (item->d_name));
        }
        closedir (dir);
    }
    return result;
}

bool threadNamed (const std::string& name)
{
    bool found = false;
    if (DIR* dir = opendir ("/proc/self/task"))
    {
        while (const dirent* item = readdir (dir))
        {
            if (item->d_name[0] == '.')
                continue;
            std::ifstream comm (std::string ("/proc/self/task/") + item->d_name + "/comm");
            std::string line;
            // Linux keeps at most 15 characters of a thread name, so a longer name finds no match;
            // "Glowstack event" has exactly 15. A thread that ends during the scan fails to open
            // or read and is skipped.
            if (std::getline (comm, line) && line == name)
                found = true;
        }
        closedir (dir);
    }
    return found;
}

bool readable (int fd, int timeoutMs)
{
    pollfd p { fd, POLLIN, 0 };
    // A timeout of 0 only checks the present state. A hang-up or error without pending data wakes
    // poll but still returns false.
    return poll (&p, 1, timeoutMs) > 0 && (p.revents & POLLIN) != 0;
}

} // namespace gstk::test

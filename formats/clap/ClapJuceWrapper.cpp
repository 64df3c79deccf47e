/*
 * Presents a JUCE AudioProcessor to a host as a CLAP plug-in. The host's C calls arrive through
 * function tables, find their wrapper from the plug-in pointer and end in its methods. init
 * creates the processor and the parameter table; activate, startProcessing and process must then
 * follow in that order. Host values go through applyInputEvents into the parameters, while changes
 * the processor makes are marked in the table and leave through reportProcessorChanges, during
 * process or flush. Two thread-local flags stop host values from echoing back and keep flush
 * requests off the audio thread.
 */
#include "formats/clap/ClapJuceWrapper.h"

#include "formats/clap/ClapMessageLoop.h"
#include "formats/clap/ClapParameterIds.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace gstk::clap
{
namespace
{
// Set while the wrapper itself hands a host value to a parameter, so that the change is not
// reported back to the host as one the processor made.
thread_local bool applyingHostValue = false;
// Set on the audio thread (process, and flush while active): host calls that are not allowed
// there are left out.
thread_local bool onAudioThread = false;

// activate refuses a larger block, so the frame counts that are cast to int later stay far inside
// its range (1 << 20 is 1048576).
constexpr uint32_t largestBlock = 1u << 20;
// loadState gives up beyond 64 MiB, which also keeps the size it casts to int for
// setStateInformation in range.
constexpr size_t largestState = 64u * 1024u * 1024u;
constexpr int longestParameterText = 1024;

// One selectable channel layout, used alike for input and output. The host selects by id, while
// configIndex holds the position in the table.
struct PortsConfig
{
    clap_id id;
    const char* name;
    uint32_t channels;
    const char* portType;
};

// init picks index 1 for a mono output and index 0 otherwise, so the order of these two entries
// matters.
constexpr PortsConfig portsConfigs[] { { 0, "Stereo", 2, CLAP_PORT_STEREO }, { 1, "Mono", 1, CLAP_PORT_MONO } };
constexpr uint32_t portsConfigCount = static_cast<uint32_t> (std::size (portsConfigs));

// Every count other than 1 gives stereo, so a wider entry in portsConfigs would need its own case
// here.
juce::AudioChannelSet channelSetOf (uint32_t channels)
{
    return channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
}

// The whole field is zeroed first, so the bytes after the text are defined. copyToUTF8 counts the
// terminator in the capacity and cuts longer text.
void copyName (char* destination, size_t capacity, const juce::String& text)
{
    std::memset (destination, 0, capacity);
    text.copyToUTF8 (destination, capacity);
}

// The result may be null, since a host returns null for an extension it lacks. Callers therefore
// test the table and the function they want before each use.
template <typename Extension>
const Extension* hostExtension (const clap_host_t* host, const char* id)
{
    if (host == nullptr || host->get_extension == nullptr)
        return nullptr;
    return static_cast<const Extension*> (host->get_extension (host, id));
}

// Raises a flag for one scope and puts the earlier value back on exit. Passing false does not
// lower a flag that is already up: with previous true and value false it stays true.
struct ScopedFlag
{
    explicit ScopedFlag (bool& f, bool value = true) : flag (f), previous (f) { flag = value || previous; }
    ~ScopedFlag() { flag = previous; }
    bool& flag;
    const bool previous;
};

// The C entry points of the plug-in and its extensions. Each finds its wrapper first and refuses
// a pointer that is not one of ours.
#define GSTK_WRAPPER_OR(fallback) \
    auto* w = ClapJuceWrapper::from (p); \
    if (w == nullptr) \
        return fallback;

// Lambdas without captures convert to the plain function pointers a C table needs. The tables are
// filled by position, so the entries must keep the order of the CLAP struct.
const clap_plugin_audio_ports_t audioPortsExtension {
    [] (const clap_plugin_t* p, bool isInput) -> uint32_t { GSTK_WRAPPER_OR (0) return w->audioPortCount (isInput); },
    [] (const clap_plugin_t* p, uint32_t index, bool isInput, clap_audio_port_info_t* info) -> bool {
        GSTK_WRAPPER_OR (false) return w->audioPortInfo (index, isInput, info);
    }
};

const clap_plugin_audio_ports_config_t audioPortsConfigExtension {
    [] (const clap_plugin_t* p) -> uint32_t { GSTK_WRAPPER_OR (0) return w->audioPortsConfigCount(); },
    [] (const clap_plugin_t* p, uint32_t index, clap_audio_ports_config_t* config) -> bool {
        GSTK_WRAPPER_OR (false) return w->audioPortsConfig (index, config);
    },
    [] (const clap_plugin_t* p, clap_id id) -> bool { GSTK_WRAPPER_OR (false) return w->selectAudioPortsConfig (id); }
};

const clap_plugin_params_t paramsExtension {
    [] (const clap_plugin_t* p) -> uint32_t { GSTK_WRAPPER_OR (0) return w->parameterCount(); },
    [] (const clap_plugin_t* p, uint32_t index, clap_param_info_t* info) -> bool {
        GSTK_WRAPPER_OR (false) return w->parameterInfo (index, info);
    },
    [] (const clap_plugin_t* p, clap_id id, double* value) -> bool { GSTK_WRAPPER_OR (false) return w->parameterValue (id, value); },
    [] (const clap_plugin_t* p, clap_id id, double value, char* buffer, uint32_t capacity) -> bool {
        GSTK_WRAPPER_OR (false) return w->valueToText (id, value, buffer, capacity);
    },
    [] (const clap_plugin_t* p, clap_id id, const char* text, double* value) -> bool {
        GSTK_WRAPPER_OR (false) return w->textToValue (id, text, value);
    },
    [] (const clap_plugin_t* p, const clap_input_events_t* in, const clap_output_events_t* out) {
        // flush returns nothing, so the macro gets an empty argument and its refusal becomes a
        // bare return.
        GSTK_WRAPPER_OR () w->flush (in, out);
    }
};

const clap_plugin_state_t stateExtension {
    [] (const clap_plugin_t* p, const clap_ostream_t* stream) -> bool { GSTK_WRAPPER_OR (false) return w->saveState (stream); },
    [] (const clap_plugin_t* p, const clap_istream_t* stream) -> bool { GSTK_WRAPPER_OR (false) return w->loadState (stream); }
};

const clap_plugin_latency_t latencyExtension {
    [] (const clap_plugin_t* p) -> uint32_t { GSTK_WRAPPER_OR (0) return w->latency(); }
};

const clap_plugin_tail_t tailExtension {
    [] (const clap_plugin_t* p) -> uint32_t { GSTK_WRAPPER_OR (0) return w->tail(); }
};

// The first entry tells the host whether the plug-in has a hard realtime requirement. It answers
// false, so offline rendering is allowed.
const clap_plugin_render_t renderExtension {
    [] (const clap_plugin_t* p) -> bool { GSTK_WRAPPER_OR (false) return false; },
    [] (const clap_plugin_t* p, clap_plugin_render_mode mode) -> bool { GSTK_WRAPPER_OR (false) return w->setRenderMode (mode); }
};

const clap_plugin_posix_fd_support_t posixFdExtension {
    [] (const clap_plugin_t* p, int fd, clap_posix_fd_flags_t flags) {
        // The loop receives the same plug-in pointer that init attached, not the wrapper.
        GSTK_WRAPPER_OR () ClapMessageLoop::onFd (w->clapPlugin(), fd, flags);
    }
};

const clap_plugin_timer_support_t timerExtension {
    [] (const clap_plugin_t* p, clap_id timerId) { GSTK_WRAPPER_OR () ClapMessageLoop::onTimer (w->clapPlugin(), timerId); }
};

// The editor's embedding. Refusals of a call out of order come from ClapGui itself.
#define GSTK_GUI_OR(fallback) \
    GSTK_WRAPPER_OR (fallback) \
    auto* gui = w->gui(); \
    if (gui == nullptr) \
        return fallback;

// Several neighbours share a signature, such as show and hide or the size calls with two pointers,
// so a swap would compile without complaint.
const clap_plugin_gui_t guiExtension {
    [] (const clap_plugin_t* p, const char* api, bool isFloating) -> bool {
        GSTK_GUI_OR (false) return ClapGui::isApiSupported (api, isFloating);
    },
    [] (const clap_plugin_t* p, const char** api, bool* isFloating) -> bool {
        GSTK_GUI_OR (false)
        if (api == nullptr || isFloating == nullptr)
            return false;
        *api = CLAP_WINDOW_API_X11;
        *isFloating = false;
        return true;
    },
    // The editor lives on JUCE's message thread, which is the host's main thread only while a host
    // drives the loop; without one the host shows its generic view.
    [] (const clap_plugin_t* p, const char* api, bool isFloating) -> bool {
        // The loop is asked first: when no host drives it, ClapGui::create is not reached and no
        // editor is made.
        GSTK_GUI_OR (false) return ClapMessageLoop::hostDrivesTheLoop() && gui->create (api, isFloating);
    },
    [] (const clap_plugin_t* p) { GSTK_GUI_OR () gui->destroy(); },
    [] (const clap_plugin_t* p, double scale) -> bool { GSTK_GUI_OR (false) return gui->setScale (scale); },
    [] (const clap_plugin_t* p, uint32_t* width, uint32_t* height) -> bool { GSTK_GUI_OR (false) return gui->getSize (width, height); },
    [] (const clap_plugin_t* p) -> bool { GSTK_GUI_OR (false) return gui->canResize(); },
    [] (const clap_plugin_t* p, clap_gui_resize_hints_t* hints) -> bool { GSTK_GUI_OR (false) return gui->getResizeHints (hints); },
    [] (const clap_plugin_t* p, uint32_t* width, uint32_t* height) -> bool {
        GSTK_GUI_OR (false) return gui->adjustSize (width, height);
    },
    [] (const clap_plugin_t* p, uint32_t width, uint32_t height) -> bool { GSTK_GUI_OR (false) return gui->setSize (width, height); },
    [] (const clap_plugin_t* p, const clap_window_t* window) -> bool { GSTK_GUI_OR (false) return gui->setParent (window); },
    // No floating windows, so there is nothing to be transient for and no title to take.
    [] (const clap_plugin_t*, const clap_window_t*) -> bool { return false; },
    [] (const clap_plugin_t*, const char*) {},
    [] (const clap_plugin_t* p) -> bool { GSTK_GUI_OR (false) return gui->show(); },
    [] (const clap_plugin_t* p) -> bool { GSTK_GUI_OR (false) return gui->hide(); }
};

#undef GSTK_GUI_OR
#undef GSTK_WRAPPER_OR
} // namespace

// Fills in the C struct and creates no processor; that waits for init. plugin_data points at
// handle, through which from finds the wrapper again when the host calls one of these functions.
ClapJuceWrapper::ClapJuceWrapper (const clap_host_t* hostIn, const clap_plugin_descriptor_t* descriptor)
    : host (hostIn)
{
    plugin.desc = descriptor;
    plugin.plugin_data = &handle;
    plugin.init = [] (const clap_plugin_t* p) -> bool {
        auto* w = from (p);
        return w != nullptr && w->init();
    };
    // For a pointer that from rejects this deletes null, which does nothing.
    plugin.destroy = [] (const clap_plugin_t* p) { delete from (p); };
    plugin.activate = [] (const clap_plugin_t* p, double rate, uint32_t minFrames, uint32_t maxFramesIn) -> bool {
        auto* w = from (p);
        return w != nullptr && w->activate (rate, minFrames, maxFramesIn);
    };
    plugin.deactivate = [] (const clap_plugin_t* p) {
        if (auto* w = from (p))
            w->deactivate();
    };
    plugin.start_processing = [] (const clap_plugin_t* p) -> bool {
        auto* w = from (p);
        return w != nullptr && w->startProcessing();
    };
    plugin.stop_processing = [] (const clap_plugin_t* p) {
        if (auto* w = from (p))
            w->stopProcessing();
    };
    plugin.reset = [] (const clap_plugin_t* p) {
        if (auto* w = from (p))
            w->reset();
    };
    plugin.process = [] (const clap_plugin_t* p, const clap_process_t* block) -> clap_process_status {
        auto* w = from (p);
        return w != nullptr ? w->process (block) : CLAP_PROCESS_ERROR;
    };
    plugin.get_extension = [] (const clap_plugin_t* p, const char* id) -> const void* {
        auto* w = from (p);
        return w != nullptr ? w->getExtension (id) : nullptr;
    };
    plugin.on_main_thread = [] (const clap_plugin_t* p) {
        if (auto* w = from (p))
            w->onMainThread();
    };
}

ClapJuceWrapper::~ClapJuceWrapper()
{
    // A host that destroys an instance while it still runs gets the missing steps done here: the
    // editor goes first, then the processor, then the message loop lets go.
    editorGui.reset();
    processing = false;
    // The exchange clears active as it reads it, so an instance the host has already deactivated
    // does not have its resources released twice.
    if (active.exchange (false) && processor != nullptr)
        processor->releaseResources();

    if (processor != nullptr)
    {
        // The wrapper stops listening before the processor goes, so nothing the processor reports
        // on its way out reaches a wrapper that is being destroyed.
        processor->removeListener (this);
        ClapMessageLoop::destroyProcessor (std::move (processor));
    }

    // attached can be true without a processor, when createProcessor failed in init, and the loop
    // has to be let go in that case too.
    if (attached)
        ClapMessageLoop::detach (&plugin);
}

ClapJuceWrapper* ClapJuceWrapper::from (const clap_plugin_t* p) noexcept
{
    if (p == nullptr || p->plugin_data == nullptr)
        return nullptr;

    // The handle is copied out rather than read through a cast, so plugin_data need not be aligned
    // for it. The pointer passes only if the magic matches, an owner is set and that owner names
    // the very same plug-in struct.
    Handle h;
    std::memcpy (&h, p->plugin_data, sizeof (h));
    return h.magic == magicValue && h.owner != nullptr && h.owner->clapPlugin() == p ? h.owner : nullptr;
}

bool ClapJuceWrapper::init()
{
    // attached stays true after a start that failed to create the processor, so a second call is
    // refused then as well.
    if (initialised || attached)
        return false;

    ClapMessageLoop::attach (&plugin, host);
    attached = true;
    // CLAP lets a plug-in query host extensions from init onwards, so this cannot move to the
    // constructor. The same holds for ClapGui, which queries in its constructor and is therefore
    // built further down.
    hostParams = hostExtension<clap_host_params_t> (host, CLAP_EXT_PARAMS);
    hostLatency = hostExtension<clap_host_latency_t> (host, CLAP_EXT_LATENCY);

    processor = ClapMessageLoop::createProcessor();
    if (processor == nullptr)
        return false;

    const auto& list = processor->getParameters();
    parameterTotal = static_cast<uint32_t> (list.size());
    parameters = std::make_unique<Parameter[]> (parameterTotal);
    auto* bypassParameter = processor->getBypassParameter();

    for (uint32_t i = 0; i < parameterTotal; ++i)
    {
        auto& p = parameters[i];
        p.parameter = list[static_cast<int> (i)];
        p.ranged = dynamic_cast<juce::RangedAudioParameter*> (p.parameter);
        p.bypass = p.parameter == bypassParameter;

        // A parameter without an id of its own gets one derived from its index, so that id changes
        // if the parameter moves in the list.
        const auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (p.parameter);
        p.id = clapParameterId (withId != nullptr ? withId->getParameterID() : juce::String (i));

        // A ranged parameter shows the host its own units, for instance -12 to 12. Bypass and
        // parameters without a range keep the limits the struct starts with and exchange
        // normalised values.
        if (p.ranged != nullptr && ! p.bypass)
        {
            const auto& range = p.ranged->getNormalisableRange();
            p.minimum = range.start;
            p.maximum = range.end;
        }
        idToIndex.emplace_back (p.id, i);
    }
    // findParameter searches this list by bisection and needs it sorted. The check for duplicates
    // needs it too, since it compares neighbours only.
    std::sort (idToIndex.begin(), idToIndex.end());
    jassert (std::adjacent_find (idToIndex.begin(), idToIndex.end(),
                                 [] (const auto& a, const auto& b) { return a.first == b.first; }) == idToIndex.end());

    // Starts from the layout the processor already has, so the ports reported before the host
    // selects anything agree with it.
    const auto output = processor->getBusesLayout().getMainOutputChannelSet();
    configIndex = output == juce::AudioChannelSet::mono() ? 1u : 0u;

    // Listening starts once the parameter table is complete, because the callbacks index into it.
    // initialised is set last and opens the other methods.
    processor->addListener (this);
    editorGui = std::make_unique<ClapGui> (*processor, host);
    initialised = true;
    return true;
}

bool ClapJuceWrapper::activate (double sampleRate, uint32_t minFrames, uint32_t maxFramesIn)
{
    if (! initialised || active)
        return false;
    // Every refusal comes before the first change, so a rejected call leaves things as they were.
    // A minimum of 1 and a maximum of 512 frames pass; a minimum of 1024 with a maximum of 512
    // does not. The isfinite test keeps out NaN, which the comparison with zero would let by.
    if (! std::isfinite (sampleRate) || sampleRate <= 0.0 || maxFramesIn == 0 || maxFramesIn > largestBlock || minFrames > maxFramesIn)
        return false;

    const int channels = configChannels();
    processor->setRateAndBufferSizeDetails (sampleRate, static_cast<int> (maxFramesIn));
    // Sized for the largest block now, so process can copy its audio without allocating. process
    // also takes its channel count from this buffer.
    scratch.setSize (channels, static_cast<int> (maxFramesIn), false, true, false);
    midi.ensureSize (256);

    {
        // While this is up, a latency change made in prepareToPlay is announced directly by
        // audioProcessorChanged instead of through a restart request.
        const ScopedFlag inActivate (activating);
        processor->prepareToPlay (sampleRate, static_cast<int> (maxFramesIn));
    }

    activeSampleRate = sampleRate;
    maxFrames = maxFramesIn;
    active = true;
    return true;
}

void ClapJuceWrapper::deactivate()
{
    // The host has to stop processing first; releasing resources earlier would take them away from
    // a process call that may still use them.
    if (! active || processing)
        return;
    processor->releaseResources();
    active = false;
}

bool ClapJuceWrapper::startProcessing()
{
    // Needs a successful activate before it. Until this returns true, process answers with an
    // error.
    if (! active || processing)
        return false;
    processing = true;
    return true;
}

void ClapJuceWrapper::stopProcessing()
{
    processing = false;
}

void ClapJuceWrapper::reset()
{
    if (active)
        processor->reset();
}

clap_process_status ClapJuceWrapper::process (const clap_process_t* block) noexcept
{
    // scratch holds maxFrames samples per channel, so a longer block would be copied past its end.
    // The checks from here on all come before the first event is applied, and a refused block
    // therefore changes no parameter.
    if (! processing || block == nullptr || block->frames_count > maxFrames)
        return CLAP_PROCESS_ERROR;
    if (block->audio_inputs_count != 1 || block->audio_outputs_count != 1 || block->audio_inputs == nullptr
        || block->audio_outputs == nullptr)
        return CLAP_PROCESS_ERROR;

    const auto& input = block->audio_inputs[0];
    auto& output = block->audio_outputs[0];
    const int channels = scratch.getNumChannels();
    // Only 32-bit buffers are taken: a host that fills data64 alone gets an error. The channel
    // counts must equal those scratch was given at activation.
    if (input.channel_count != static_cast<uint32_t> (channels) || output.channel_count != static_cast<uint32_t> (channels)
        || input.data32 == nullptr || output.data32 == nullptr)
        return CLAP_PROCESS_ERROR;
    for (int c = 0; c < channels; ++c)
        if (input.data32[c] == nullptr || output.data32[c] == nullptr)
            return CLAP_PROCESS_ERROR;

    const ScopedFlag audioThread (onAudioThread);
    // Comes before the audio, so the block already sounds with the new values, and outside the
    // frame test, so a block of zero frames still delivers its parameter changes.
    applyInputEvents (block->in_events);

    const int frames = static_cast<int> (block->frames_count);
    if (frames > 0)
    {
        // All input is copied before any output is written: the host may hand the same memory,
        // or overlapping channels, for both.
        for (int c = 0; c < channels; ++c)
            std::memmove (scratch.getWritePointer (c), input.data32[c], sizeof (float) * static_cast<size_t> (frames));

        // Refers to the channels of scratch without copying them and is only as long as this
        // block, so the processor works in place on the copied input.
        juce::AudioBuffer<float> audio (scratch.getArrayOfWritePointers(), channels, frames);
        {
            // The lock is tried, not waited for, so the audio thread is not held up by another
            // thread that has it. A block that misses the lock, or meets a suspended processor,
            // comes out silent.
            const juce::ScopedTryLock callbackLock (processor->getCallbackLock());
            if (callbackLock.isLocked() && ! processor->isSuspended())
                processor->processBlock (audio, midi);
            else
                audio.clear();
        }
        // Whatever the processor left in the buffer must not turn up as input of the next block.
        midi.clear();

        for (int c = 0; c < channels; ++c)
            std::memmove (output.data32[c], scratch.getReadPointer (c), sizeof (float) * static_cast<size_t> (frames));
        // Declares no channel constant, so the host must read all the samples instead of just the
        // first.
        output.constant_mask = 0;
    }

    reportProcessorChanges (block->out_events);
    return CLAP_PROCESS_CONTINUE;
}

const void* ClapJuceWrapper::getExtension (const char* id) const
{
    // Before init there is no processor behind the tables. The pointers handed out refer to
    // constants with static storage, the same ones for all instances.
    if (! initialised || id == nullptr)
        return nullptr;

    const std::pair<const char*, const void*> extensions[] {
        { CLAP_EXT_AUDIO_PORTS, &audioPortsExtension },
        { CLAP_EXT_AUDIO_PORTS_CONFIG, &audioPortsConfigExtension },
        { CLAP_EXT_PARAMS, &paramsExtension },
        { CLAP_EXT_STATE, &stateExtension },
        { CLAP_EXT_LATENCY, &latencyExtension },
        { CLAP_EXT_TAIL, &tailExtension },
        { CLAP_EXT_RENDER, &renderExtension },
        { CLAP_EXT_POSIX_FD_SUPPORT, &posixFdExtension },
        { CLAP_EXT_TIMER_SUPPORT, &timerExtension },
    };
    // CLAP identifies extensions by the text of the id, so the host's string may lie at a
    // different address and has to be compared by content.
    for (const auto& [name, extension] : extensions)
        if (std::strcmp (id, name) == 0)
            return extension;

    // Offered whatever drives the loop: a host may ask once, of an instance with a bare host, and
    // keep the answer for every later one. Whether the editor can open now is create's answer.
    if (std::strcmp (id, CLAP_EXT_GUI) == 0 && editorGui != nullptr && processor->hasEditor())
        return &guiExtension;
    return nullptr;
}

// The wrapper asks for no main-thread callbacks of its own.
void ClapJuceWrapper::onMainThread() {}

// ---------------------------------------------------------------------------------------------------
// Audio ports and their configurations

int ClapJuceWrapper::configChannels() const noexcept
{
    return static_cast<int> (portsConfigs[configIndex].channels);
}

uint32_t ClapJuceWrapper::audioPortCount (bool) const
{
    // The direction makes no difference: there is one input and one output port in both
    // configurations.
    return initialised ? 1u : 0u;
}

bool ClapJuceWrapper::audioPortInfo (uint32_t index, bool isInput, clap_audio_port_info_t* info) const
{
    if (! initialised || index != 0 || info == nullptr)
        return false;

    const auto& config = portsConfigs[configIndex];
    const auto* bus = processor->getBus (isInput, 0);
    info->id = 0;
    copyName (info->name, sizeof (info->name), bus != nullptr ? bus->getName() : juce::String (isInput ? "Input" : "Output"));
    info->flags = CLAP_AUDIO_PORT_IS_MAIN;
    info->channel_count = config.channels;
    info->port_type = config.portType;
    // Pairs the input with the output of the same id, which lets the host pass one buffer for
    // both. process allows for that by copying all input before it writes.
    info->in_place_pair = 0;
    return true;
}

uint32_t ClapJuceWrapper::audioPortsConfigCount() const
{
    return initialised ? portsConfigCount : 0u;
}

bool ClapJuceWrapper::audioPortsConfig (uint32_t index, clap_audio_ports_config_t* config) const
{
    if (! initialised || index >= portsConfigCount || config == nullptr)
        return false;

    const auto& c = portsConfigs[index];
    // Clears the struct first, so that fields not set below reach the host as zero and not as
    // whatever its memory held.
    std::memset (config, 0, sizeof (*config));
    config->id = c.id;
    copyName (config->name, sizeof (config->name), c.name);
    config->input_port_count = 1;
    config->output_port_count = 1;
    config->has_main_input = true;
    config->main_input_channel_count = c.channels;
    config->main_input_port_type = c.portType;
    config->has_main_output = true;
    config->main_output_channel_count = c.channels;
    config->main_output_port_type = c.portType;
    return true;
}

bool ClapJuceWrapper::selectAudioPortsConfig (clap_id configId)
{
    // The channel count is fixed while active, because scratch and the processor have been
    // prepared for it.
    if (! initialised || active)
        return false;

    for (uint32_t i = 0; i < portsConfigCount; ++i)
    {
        if (portsConfigs[i].id != configId)
            continue;

        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (channelSetOf (portsConfigs[i].channels));
        layout.outputBuses.add (channelSetOf (portsConfigs[i].channels));
        // configIndex moves only after the processor has accepted the layout, so the ports
        // reported to the host do not drift from what the processor runs.
        if (! processor->setBusesLayout (layout))
            return false;
        configIndex = i;
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------------
// Parameters

const ClapJuceWrapper::Parameter* ClapJuceWrapper::findParameter (clap_id id) const noexcept
{
    // Pairs are ordered by id and then by index, so (id, 0) lands on the entry with that id or, if
    // there is none, on the next larger one. With ids 5, 9 and 12, a search for 10 stops at 12,
    // the comparison fails and the result is null.
    const auto found = std::lower_bound (idToIndex.begin(), idToIndex.end(), std::make_pair (id, 0u));
    if (found == idToIndex.end() || found->first != id)
        return nullptr;
    return &parameters[found->second];
}

double ClapJuceWrapper::toClapValue (const Parameter& p, float normalised) const
{
    // Other parameters are mapped to their own units: on a linear range of -12 to 12, a normalised
    // 0.5 becomes 0.
    if (p.bypass || p.ranged == nullptr)
        return static_cast<double> (normalised);
    return static_cast<double> (p.ranged->convertFrom0to1 (normalised));
}

float ClapJuceWrapper::toNormalised (const Parameter& p, double clapValue) const
{
    // Clamping comes first, so on a range of -12 to 12 a value of 30 counts as 12 and gives 1.0.
    // NaN would pass through the clamp, which is why both callers turn away values that are not
    // finite.
    const double v = juce::jlimit (p.minimum, p.maximum, clapValue);
    if (p.bypass)
        return v >= 0.5 ? 1.0f : 0.0f;
    if (p.ranged == nullptr)
        return static_cast<float> (v);
    return p.ranged->convertTo0to1 (static_cast<float> (v));
}

uint32_t ClapJuceWrapper::parameterCount() const
{
    return initialised ? parameterTotal : 0u;
}

bool ClapJuceWrapper::parameterInfo (uint32_t index, clap_param_info_t* info) const
{
    if (! initialised || index >= parameterTotal || info == nullptr)
        return false;

    const auto& p = parameters[index];
    std::memset (info, 0, sizeof (*info));
    info->id = p.id;
    info->flags = CLAP_PARAM_IS_AUTOMATABLE;
    // Bypass is declared stepped even if its parameter does not call itself discrete, since
    // toNormalised lets through just 0 and 1 for it.
    if (p.parameter->isDiscrete() || p.bypass)
        info->flags |= CLAP_PARAM_IS_STEPPED;
    if (dynamic_cast<const juce::AudioParameterChoice*> (p.parameter) != nullptr)
        info->flags |= CLAP_PARAM_IS_ENUM;
    if (p.bypass)
        info->flags |= CLAP_PARAM_IS_BYPASS;
    // Without a cookie the host has nothing to hand back, and applyInputEvents finds parameters by
    // their id alone.
    info->cookie = nullptr;
    // The limit counts characters and leaves one byte for the terminator; a name with multi-byte
    // characters can still be longer in UTF-8 and is then cut by copyName.
    copyName (info->name, sizeof (info->name), p.parameter->getName (CLAP_NAME_SIZE - 1));
    info->min_value = p.minimum;
    info->max_value = p.maximum;
    // JUCE gives the default normalised, while the host expects it on the same scale as the two
    // limits above.
    info->default_value = toClapValue (p, p.parameter->getDefaultValue());
    return true;
}

bool ClapJuceWrapper::parameterValue (clap_id id, double* value) const
{
    const auto* p = initialised ? findParameter (id) : nullptr;
    if (p == nullptr || value == nullptr)
        return false;
    *value = toClapValue (*p, p->parameter->getValue());
    return true;
}

bool ClapJuceWrapper::valueToText (clap_id id, double value, char* buffer, uint32_t capacity) const
{
    const auto* p = initialised ? findParameter (id) : nullptr;
    if (p == nullptr || buffer == nullptr || capacity == 0 || ! std::isfinite (value))
        return false;

    // Formats the value it is given and leaves the parameter alone. A value outside the range gets
    // the text of the nearest limit, because toNormalised clamps it.
    const auto text = p->parameter->getText (toNormalised (*p, value), longestParameterText);
    text.copyToUTF8 (buffer, capacity);
    return true;
}

bool ClapJuceWrapper::textToValue (clap_id id, const char* text, double* value) const
{
    const auto* p = initialised ? findParameter (id) : nullptr;
    if (p == nullptr || text == nullptr || value == nullptr)
        return false;

    // Blank text is refused here rather than left to the parameter's parser, which would have to
    // make some number of it.
    const auto parsed = juce::String::fromUTF8 (text).trim();
    if (parsed.isEmpty())
        return false;

    const float normalised = p->parameter->getValueForText (parsed);
    // Has to come before the clamp below, because jlimit would hand NaN on unchanged.
    if (! std::isfinite (normalised))
        return false;
    *value = toClapValue (*p, juce::jlimit (0.0f, 1.0f, normalised));
    return true;
}

void ClapJuceWrapper::flush (const clap_input_events_t* in, const clap_output_events_t* out) noexcept
{
    // While active the host calls this from its audio thread, between process calls.
    if (! initialised)
        return;
    // With active false the flag is left as it was, so off the audio thread a change that a
    // listener makes in response can still request a flush.
    const ScopedFlag audioThread (onAudioThread, active);
    applyInputEvents (in);
    reportProcessorChanges (out);
}

// Only the last value of each parameter in a block counts, and it applies before the block.
void ClapJuceWrapper::applyInputEvents (const clap_input_events_t* in) noexcept
{
    // No usable event list counts as no events, and the caller goes on to report the processor's
    // own changes.
    if (in == nullptr || in->size == nullptr || in->get == nullptr)
        return;

    const uint32_t count = in->size (in);
    for (uint32_t i = 0; i < count; ++i)
    {
        const auto* header = in->get (in, i);
        // The size test guards the cast below: a shorter event would be read past its end. Events
        // of other kinds are skipped, and so are those from other event spaces.
        if (header == nullptr || header->space_id != CLAP_CORE_EVENT_SPACE_ID || header->type != CLAP_EVENT_PARAM_VALUE
            || header->size < sizeof (clap_event_param_value_t))
            continue;

        const auto* event = reinterpret_cast<const clap_event_param_value_t*> (header);
        auto* p = const_cast<Parameter*> (findParameter (event->param_id));
        if (p == nullptr || ! std::isfinite (event->value))
            continue;
        // Only noted here and applied in the second loop. For events of 0.2 and then 0.7 on one
        // parameter, the second overwrites the first and the parameter is set once, to 0.7.
        p->pendingValue = event->value;
        p->pending = true;
    }

    for (uint32_t i = 0; i < parameterTotal; ++i)
    {
        auto& p = parameters[i];
        // Reads and clears the mark together, so the value is not applied again with the next
        // block.
        if (! std::exchange (p.pending, false))
            continue;

        const float normalised = toNormalised (p, p.pendingValue);
        // Raised around the notification only, and just for this thread, so a change that another
        // thread makes at the same moment is still reported.
        const ScopedFlag fromHost (applyingHostValue);
        // setValue by itself tells no listeners. The call after it does, and
        // audioProcessorParameterChanged then sees the flag and leaves the parameter unmarked.
        p.parameter->setValue (normalised);
        p.parameter->sendValueChangedMessageToListeners (normalised);
    }
}

void ClapJuceWrapper::reportProcessorChanges (const clap_output_events_t* out) noexcept
{
    // Returning here leaves the marks in place, so the next call with a usable list sends them.
    if (out == nullptr || out->try_push == nullptr)
        return;

    for (uint32_t i = 0; i < parameterTotal; ++i)
    {
        auto& p = parameters[i];

        // Zero-initialised, so its time is 0, as is that of the value event below. All events
        // pushed here thus share the start of the block and stay in time order.
        clap_event_param_gesture_t gesture {};
        gesture.header.size = sizeof (gesture);
        gesture.header.space_id = CLAP_CORE_EVENT_SPACE_ID;
        gesture.param_id = p.id;

        // Begins go out before the value and ends after it, so a gesture that started and finished
        // between two calls still encloses its value. The count is taken in one step; a begin that
        // arrives during the loop waits for the next call.
        for (int n = p.gestureBegins.exchange (0); n > 0; --n)
        {
            gesture.header.type = CLAP_EVENT_PARAM_GESTURE_BEGIN;
            out->try_push (out, &gesture.header);
        }

        // The mark is cleared before the value is read, so a change that lands in between sets it
        // again and is sent next time. Several changes since the last call become one event with
        // the latest value.
        if (p.changed.exchange (false))
        {
            clap_event_param_value_t event {};
            event.header.size = sizeof (event);
            event.header.space_id = CLAP_CORE_EVENT_SPACE_ID;
            event.header.type = CLAP_EVENT_PARAM_VALUE;
            event.param_id = p.id;
            // In CLAP, -1 is the wildcard in these four fields: the value belongs to the parameter
            // as a whole and not to a single note, port, channel or key.
            event.note_id = -1;
            event.port_index = -1;
            event.channel = -1;
            event.key = -1;
            event.value = toClapValue (p, p.parameter->getValue());
            if (! out->try_push (out, &event.header))
                p.changed = true; // try again with the next flush
        }

        for (int n = p.gestureEnds.exchange (0); n > 0; --n)
        {
            gesture.header.type = CLAP_EVENT_PARAM_GESTURE_END;
            out->try_push (out, &gesture.header);
        }
    }
}

void ClapJuceWrapper::requestFlush() const
{
    // Asks the host to call flush, so a change gets out even when no audio runs. On the audio
    // thread the request is not needed either, because process and flush report the marks before
    // they return.
    if (! onAudioThread && hostParams != nullptr && hostParams->request_flush != nullptr)
        hostParams->request_flush (host);
}

void ClapJuceWrapper::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float)
{
    if (applyingHostValue || index < 0 || static_cast<uint32_t> (index) >= parameterTotal)
        return;
    // The new value is not stored, since reportProcessorChanges reads the current one. The mark
    // has to be set before the request, so that a flush that follows at once finds it.
    parameters[static_cast<uint32_t> (index)].changed = true;
    requestFlush();
}

void ClapJuceWrapper::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index)
{
    if (index < 0 || static_cast<uint32_t> (index) >= parameterTotal)
        return;
    // Counted and not just flagged, so a begin does not merge with one still waiting to be sent.
    ++parameters[static_cast<uint32_t> (index)].gestureBegins;
    requestFlush();
}

void ClapJuceWrapper::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index)
{
    if (index < 0 || static_cast<uint32_t> (index) >= parameterTotal)
        return;
    ++parameters[static_cast<uint32_t> (index)].gestureEnds;
    requestFlush();
}

// A latency set while the host activates the plug-in is announced at once; one set while it runs
// needs a restart, after which the host asks again.
void ClapJuceWrapper::audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details)
{
    if (! details.latencyChanged)
        return;

    // Has to be tested first, because active is not yet true while activate runs. When neither
    // holds, nothing is sent, and latency returns the new number when the host asks.
    if (activating)
    {
        if (hostLatency != nullptr && hostLatency->changed != nullptr)
            hostLatency->changed (host);
    }
    else if (active && host->request_restart != nullptr)
    {
        // CLAP allows this request from any thread, so onAudioThread is not consulted.
        host->request_restart (host);
    }
}

// ---------------------------------------------------------------------------------------------------
// State

bool ClapJuceWrapper::saveState (const clap_ostream_t* stream)
{
    if (! initialised || stream == nullptr || stream->write == nullptr)
        return false;

    juce::MemoryBlock blob;
    processor->getStateInformation (blob);

    const auto* data = static_cast<const char*> (blob.getData());
    uint64_t left = blob.getSize();
    while (left > 0)
    {
        // A stream may take less than it is offered, so the loop continues from where it stopped:
        // if 65536 of 100000 bytes are taken, 34464 are offered next.
        const int64_t written = stream->write (stream, data, left);
        // Zero counts as failure, because a stream that takes nothing would keep the loop running
        // for ever. A count above left would make the unsigned subtraction wrap.
        if (written <= 0 || static_cast<uint64_t> (written) > left)
            return false;
        data += written;
        left -= static_cast<uint64_t> (written);
    }
    return true;
}

bool ClapJuceWrapper::loadState (const clap_istream_t* stream)
{
    if (! initialised || stream == nullptr || stream->read == nullptr)
        return false;

    // The block grows by doubling, so a large state costs a few copies, not one per piece read.
    juce::MemoryBlock blob;
    // Counts the bytes read so far, while the size of blob is the room available; the two differ
    // until the trim at the end.
    size_t size = 0;
    char chunk[16384];
    for (;;)
    {
        const int64_t got = stream->read (stream, chunk, sizeof (chunk));
        // A read of zero bytes is the end of the stream, and the only way out of the loop that
        // leads on to loading.
        if (got == 0)
            break;
        // The count is checked before it is used as a length. Since the processor gets the state
        // only after the whole stream is read, leaving here keeps its present state.
        if (got < 0 || static_cast<uint64_t> (got) > sizeof (chunk) || size + static_cast<size_t> (got) > largestState)
            return false;
        // With full chunks of 16384 bytes the block grows to 16384, 32768 and then 65536, and the
        // fourth chunk fits without growing. The outer min keeps the doubling within largestState.
        if (size + static_cast<size_t> (got) > blob.getSize())
            blob.setSize (std::min (largestState, std::max (size + static_cast<size_t> (got), blob.getSize() * 2)));
        std::memcpy (static_cast<char*> (blob.getData()) + size, chunk, static_cast<size_t> (got));
        size += static_cast<size_t> (got);
    }

    // Trimmed to what was read, so the reader's bounds are the block's.
    blob.setSize (size);
    // An empty stream leaves the processor as it is and still counts as loaded.
    if (size > 0)
        processor->setStateInformation (blob.getData(), static_cast<int> (size));

    // Tells the host that its values are out of date, so that it reads them again through
    // parameterValue.
    if (hostParams != nullptr && hostParams->rescan != nullptr)
        hostParams->rescan (host, CLAP_PARAM_RESCAN_VALUES);
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Latency, tail and render mode

uint32_t ClapJuceWrapper::latency() const
{
    // A negative latency is raised to 0 before the cast, which would turn -1 into 4294967295.
    return initialised ? static_cast<uint32_t> (std::max (0, processor->getLatencySamples())) : 0u;
}

uint32_t ClapJuceWrapper::tail() const
{
    if (! initialised)
        return 0;

    const double seconds = processor->getTailLengthSeconds();
    // While active, the rate the host gave to activate counts; otherwise the processor's own,
    // which may still be zero and then gives no tail.
    const double rate = active ? activeSampleRate : processor->getSampleRate();
    // Written as negated comparisons so that NaN ends here too, as every comparison with it is
    // false.
    if (! (seconds > 0.0) || ! (rate > 0.0))
        return 0;

    // A tail of 0.5 seconds at 48000 Hz gives 24000 samples. An infinite length passes through
    // round and is caught by the limit below, and CLAP reads INT32_MAX as an endless tail.
    const double samples = std::round (seconds * rate);
    return samples >= static_cast<double> (INT32_MAX) ? static_cast<uint32_t> (INT32_MAX) : static_cast<uint32_t> (samples);
}

bool ClapJuceWrapper::setRenderMode (clap_plugin_render_mode mode)
{
    // A mode other than these two is refused, since the call below could only treat it as
    // realtime.
    if (! initialised || (mode != CLAP_RENDER_REALTIME && mode != CLAP_RENDER_OFFLINE))
        return false;
    processor->setNonRealtime (mode == CLAP_RENDER_OFFLINE);
    return true;
}

} // namespace gstk::clap

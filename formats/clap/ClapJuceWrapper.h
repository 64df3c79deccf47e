#pragma once

#include "formats/clap/ClapAbi.h"
#include "formats/clap/ClapGui.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <utility>
#include <vector>

namespace gstk::clap
{

// One CLAP plug-in instance over a JUCE processor made by createPluginFilter. It owns the
// processor and maps CLAP's lifecycle, audio ports, parameters, state, latency, tail and render
// mode onto the processor's generic JUCE interface, and embeds its editor in the host's window. Every call checks the pointers and sizes it is
// given and is refused when it comes out of order.
class ClapJuceWrapper final : private juce::AudioProcessorListener
{
public:
    ClapJuceWrapper (const clap_host_t* host, const clap_plugin_descriptor_t* descriptor);
    ~ClapJuceWrapper() override;

    const clap_plugin_t* clapPlugin() const noexcept { return &plugin; }

    // The wrapper behind a plug-in pointer a host hands back, or null when it is not one of ours.
    static ClapJuceWrapper* from (const clap_plugin_t* plugin) noexcept;

    bool init();
    bool activate (double sampleRate, uint32_t minFrames, uint32_t maxFrames);
    void deactivate();
    bool startProcessing();
    void stopProcessing();
    void reset();
    clap_process_status process (const clap_process_t* process) noexcept;
    const void* getExtension (const char* id) const;
    void onMainThread();

    // The editor's embedding, after init; null before.
    ClapGui* gui() const noexcept { return editorGui.get(); }

    uint32_t audioPortCount (bool isInput) const;
    bool audioPortInfo (uint32_t index, bool isInput, clap_audio_port_info_t* info) const;
    uint32_t audioPortsConfigCount() const;
    bool audioPortsConfig (uint32_t index, clap_audio_ports_config_t* config) const;
    bool selectAudioPortsConfig (clap_id configId);

    uint32_t parameterCount() const;
    bool parameterInfo (uint32_t index, clap_param_info_t* info) const;
    bool parameterValue (clap_id id, double* value) const;
    bool valueToText (clap_id id, double value, char* buffer, uint32_t capacity) const;
    bool textToValue (clap_id id, const char* text, double* value) const;
    void flush (const clap_input_events_t* in, const clap_output_events_t* out) noexcept;

    bool saveState (const clap_ostream_t* stream);
    bool loadState (const clap_istream_t* stream);

    uint32_t latency() const;
    uint32_t tail() const;
    bool setRenderMode (clap_plugin_render_mode mode);

private:
    struct Parameter
    {
        juce::AudioProcessorParameter* parameter = nullptr;
        juce::RangedAudioParameter* ranged = nullptr;
        clap_id id = CLAP_INVALID_ID;
        bool bypass = false; // exposed as its own host value: 0 playing, 1 bypassed
        double minimum = 0.0, maximum = 1.0;

        // Host events of one block; only the last value counts (audio thread, or main thread
        // in flush while inactive).
        double pendingValue = 0.0;
        bool pending = false;

        // Changes the processor made itself, waiting to be reported to the host.
        std::atomic<bool> changed { false };
        std::atomic<int> gestureBegins { 0 }, gestureEnds { 0 };
    };

    const Parameter* findParameter (clap_id id) const noexcept;
    double toClapValue (const Parameter& p, float normalised) const;
    float toNormalised (const Parameter& p, double clapValue) const;
    void applyInputEvents (const clap_input_events_t* in) noexcept;
    void reportProcessorChanges (const clap_output_events_t* out) noexcept;
    void requestFlush() const;
    int configChannels() const noexcept;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override;
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override;

    // What plugin_data points at: plain bytes that can be checked before anything is taken
    // for a wrapper.
    struct Handle
    {
        uint64_t magic;
        ClapJuceWrapper* owner;
    };
    static constexpr uint64_t magicValue = 0x476c6f77436c6170ull; // "GlowClap"
    Handle handle { magicValue, this };

    const clap_host_t* const host;
    clap_plugin_t plugin {};
    const clap_host_params_t* hostParams = nullptr;
    const clap_host_latency_t* hostLatency = nullptr;

    std::unique_ptr<juce::AudioProcessor> processor;
    std::unique_ptr<ClapGui> editorGui; // declared after the processor: it goes first
    std::unique_ptr<Parameter[]> parameters;
    uint32_t parameterTotal = 0;
    std::vector<std::pair<clap_id, uint32_t>> idToIndex; // sorted by id

    bool attached = false;
    bool initialised = false;
    bool activating = false;
    std::atomic<bool> active { false };
    std::atomic<bool> processing { false };
    double activeSampleRate = 0.0;
    uint32_t maxFrames = 0;
    uint32_t configIndex = 0;

    juce::AudioBuffer<float> scratch; // the block works here, so in- and output may alias
    juce::MidiBuffer midi;

    JUCE_DECLARE_NON_COPYABLE (ClapJuceWrapper)
};

} // namespace gstk::clap

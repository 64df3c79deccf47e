/*
 * Sets out the binary contract between a host and a plug-in as plain C structs whose function
 * pointers act as methods. Control starts at the entry, whose get_factory leads to the factory,
 * which describes plug-ins and creates them. The host then drives the slots of clap_plugin, and
 * each side asks the other's get_extension for further function tables, named by id strings.
 * During processing, one clap_process carries the audio buffers and both event lists. Field order,
 * widths and signatures are the contract, so an edit that compiles can still break every host; the
 * checks at the end guard sizes and offsets.
 */
#pragma once

// The part of the CLAP plug-in ABI (version 1.2.7) that this module uses, declared from the published
// interface. Every struct carries size and offset checks for x86-64, so that a transcription error
// stops the build instead of crashing a host.

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// ---------------------------------------------------------------------------------------------------
// Versions, ids and common limits

typedef struct clap_version
{
    // The struct is stored by value at the front of the host, descriptor and entry structs, so one
    // side can read the other's version before it relies on anything behind it.
    uint32_t major;
    uint32_t minor;
    uint32_t revision;
} clap_version_t;

// The u suffix makes these unsigned like the fields of clap_version, so comparing the two raises
// no signed/unsigned mismatch.
#define CLAP_VERSION_MAJOR 1u
#define CLAP_VERSION_MINOR 2u
#define CLAP_VERSION_REVISION 7u

typedef uint32_t clap_id;
// The largest 32-bit value is reserved to mean "no id", so a real parameter, port or configuration
// must not use it.
#define CLAP_INVALID_ID UINT32_MAX

// Both sizes count the terminating null, leaving 255 and 1023 bytes of text. They are part of the
// layout: changing one moves every field behind such an array.
#define CLAP_NAME_SIZE 256
#define CLAP_PATH_SIZE 1024

// ---------------------------------------------------------------------------------------------------
// Events

typedef struct clap_event_header
{
    // A reader can skip or copy an event of a type it does not know by using this size, so a
    // sender has to set it to the size of the full event struct, not of the header.
    uint32_t size;     // size of the whole event, header included
    uint32_t time;     // sample offset within the block
    // The type number has a meaning only within its space. Compare both before casting the header
    // to a larger event, or a foreign event may be read as a parameter change.
    uint16_t space_id;
    uint16_t type;
    uint32_t flags;
} clap_event_header_t;

#define CLAP_CORE_EVENT_SPACE_ID 0

enum
{
    // These are bits for clap_event_header::flags and can be combined; test them with a mask, not
    // with equality.
    CLAP_EVENT_IS_LIVE = 1 << 0,
    CLAP_EVENT_DONT_RECORD = 1 << 1
};

enum
{
    // Unlike the flags above, these are consecutive numbers for clap_event_header::type and are
    // compared with equality. Payload structs are declared below for the parameter value and the
    // two gesture types.
    CLAP_EVENT_NOTE_ON = 0,
    CLAP_EVENT_NOTE_OFF = 1,
    CLAP_EVENT_NOTE_CHOKE = 2,
    CLAP_EVENT_NOTE_END = 3,
    CLAP_EVENT_NOTE_EXPRESSION = 4,
    CLAP_EVENT_PARAM_VALUE = 5,
    CLAP_EVENT_PARAM_MOD = 6,
    CLAP_EVENT_PARAM_GESTURE_BEGIN = 7,
    CLAP_EVENT_PARAM_GESTURE_END = 8,
    CLAP_EVENT_TRANSPORT = 9,
    CLAP_EVENT_MIDI = 10,
    CLAP_EVENT_MIDI_SYSEX = 11,
    CLAP_EVENT_MIDI2 = 12
};

typedef struct clap_event_param_value
{
    // The header must stay first: lists hand out header pointers, and a pointer to the header can
    // be cast to the whole event only because both start at the same address.
    clap_event_header_t header;
    clap_id param_id;
    // This is the pointer the plug-in reported in clap_param_info::cookie, handed back to save a
    // lookup. It may be null, and then param_id has to identify the parameter.
    void* cookie;
    int32_t note_id; // -1 for "any"
    // These fields are signed because -1 serves as the wildcard here too. A change meant for the
    // whole parameter carries -1 in the note, port, channel and key fields.
    int16_t port_index;
    int16_t channel;
    int16_t key;
    double value;
} clap_event_param_value_t;

typedef struct clap_event_param_gesture
{
    // Begin and end of a gesture share this struct; header.type tells them apart, and there is no
    // value to read.
    clap_event_header_t header;
    clap_id param_id;
} clap_event_param_gesture_t;

typedef struct clap_input_events
{
    // The context belongs to whoever built the list. Its functions receive the list pointer and
    // reach their own data through this field.
    void* ctx;
    // The count bounds the index of get: with a size of 3, the valid indices are 0, 1 and 2.
    // Events are ordered by their time, so a block can be split at each one in a single pass.
    uint32_t (*size) (const struct clap_input_events* list);
    const clap_event_header_t* (*get) (const struct clap_input_events* list, uint32_t index);
} clap_input_events_t;

typedef struct clap_output_events
{
    void* ctx;
    // False means the event was not taken, so a caller that must not lose it has to keep it and
    // try again later.
    bool (*try_push) (const struct clap_output_events* list, const clap_event_header_t* event);
} clap_output_events_t;

// ---------------------------------------------------------------------------------------------------
// Audio buffers and the process call

typedef struct clap_audio_buffer
{
    // An array of channel pointers, so sample n of channel c is data32[c][n]. A buffer is used in
    // either 32-bit or 64-bit form, and the pointer of the unused form may be null.
    float** data32;
    double** data64;
    uint32_t channel_count;
    uint32_t latency;
    // One bit per channel marks a channel whose samples all have the same value in this block.
    // Channels 0 and 1 together give 1 + 2 = 3. It is a hint, and the samples still have to be
    // filled in.
    uint64_t constant_mask;
} clap_audio_buffer_t;

// Only passed through by pointer here; its fields are not read.
typedef struct clap_event_transport clap_event_transport_t;

typedef struct clap_process
{
    // Signed, because a negative value says that the host has no steady sample counter.
    int64_t steady_time;
    // Length of this block in samples, which bounds both the sample index in the buffers and the
    // time of the events.
    uint32_t frames_count;
    const clap_event_transport_t* transport;
    // The const covers the buffer descriptions, not the samples: data32 is a float**, so the type
    // does not stop a write into an input channel. Outputs are not const, which lets the plug-in
    // set their constant_mask.
    const clap_audio_buffer_t* audio_inputs;
    clap_audio_buffer_t* audio_outputs;
    uint32_t audio_inputs_count;
    uint32_t audio_outputs_count;
    // The event pointers may not be kept past the process call, as the lists belong to the host
    // and are valid for that block.
    const clap_input_events_t* in_events;
    const clap_output_events_t* out_events;
} clap_process_t;

// A fixed-width integer is used in the signature because the size of a C enum is left to the
// compiler.
typedef int32_t clap_process_status;

enum
{
    // Zero means failure here, contrary to the common convention of returning 0 for success. A
    // process function that ends with a plain 0 reports an error.
    CLAP_PROCESS_ERROR = 0,
    CLAP_PROCESS_CONTINUE = 1,
    CLAP_PROCESS_CONTINUE_IF_NOT_QUIET = 2,
    CLAP_PROCESS_TAIL = 3,
    CLAP_PROCESS_SLEEP = 4
};

// ---------------------------------------------------------------------------------------------------
// Host, plug-in, descriptor, factory and entry

typedef struct clap_host
{
    clap_version_t clap_version;
    // Reserved for the host's own use; the plug-in passes the clap_host pointer back and leaves
    // this field alone.
    void* host_data;
    const char* name;
    const char* vendor;
    const char* url;
    const char* version;
    // The result has no type: the caller casts it to the struct that belongs to the id it asked
    // for, for example clap_host_params_t for "clap.params". Null means that the host does not
    // offer the extension, so test before use.
    const void* (*get_extension) (const struct clap_host* host, const char* extension_id);
    // The three request functions only ask. The host acts later; a requested callback, for
    // instance, arrives through clap_plugin::on_main_thread.
    void (*request_restart) (const struct clap_host* host);
    void (*request_process) (const struct clap_host* host);
    void (*request_callback) (const struct clap_host* host);
} clap_host_t;

typedef struct clap_plugin_descriptor
{
    clap_version_t clap_version;
    // The id identifies the plug-in to hosts and in saved projects, and it is what create_plugin
    // receives. Changing it makes the plug-in a different one for them.
    const char* id;
    const char* name;
    const char* vendor;
    const char* url;
    const char* manual_url;
    const char* support_url;
    const char* version;
    const char* description;
    const char* const* features; // ends with a null pointer
} clap_plugin_descriptor_t;

typedef struct clap_plugin
{
    const clap_plugin_descriptor_t* desc;
    // Holds the plug-in's own object. The functions below get nothing but the clap_plugin pointer
    // as their context, so they find their instance here.
    void* plugin_data;
    // Runs once after create_plugin and before the other functions. Host extensions are to be
    // queried from here on, not while the factory is still creating the object.
    bool (*init) (const struct clap_plugin* plugin);
    void (*destroy) (const struct clap_plugin* plugin);
    // The calls nest: activate, start_processing, process, stop_processing, deactivate. The frame
    // limits given here hold for frames_count until deactivate, so buffers can be allocated now
    // instead of on the audio thread.
    bool (*activate) (const struct clap_plugin* plugin, double sample_rate, uint32_t min_frames_count,
                      uint32_t max_frames_count);
    void (*deactivate) (const struct clap_plugin* plugin);
    bool (*start_processing) (const struct clap_plugin* plugin);
    void (*stop_processing) (const struct clap_plugin* plugin);
    // Clears running audio state such as filter memories and tails; parameter values are not part
    // of it.
    void (*reset) (const struct clap_plugin* plugin);
    clap_process_status (*process) (const struct clap_plugin* plugin, const clap_process_t* process);
    // Counterpart of the host's get_extension. The returned table must stay valid while the
    // plug-in exists, which static storage gives without further care.
    const void* (*get_extension) (const struct clap_plugin* plugin, const char* id);
    void (*on_main_thread) (const struct clap_plugin* plugin);
} clap_plugin_t;

// The id is matched by its characters, so get_factory has to compare with strcmp rather than
// compare pointers.
#define CLAP_PLUGIN_FACTORY_ID "clap.plugin-factory"

typedef struct clap_plugin_factory
{
    // The count bounds the index of get_plugin_descriptor, which lets a host list the plug-ins
    // without creating one.
    uint32_t (*get_plugin_count) (const struct clap_plugin_factory* factory);
    const clap_plugin_descriptor_t* (*get_plugin_descriptor) (const struct clap_plugin_factory* factory, uint32_t index);
    // The plug-in is chosen by its descriptor id, not by index. The factory has no function to
    // release the result; it ends through the plug-in's own destroy slot.
    const clap_plugin_t* (*create_plugin) (const struct clap_plugin_factory* factory, const clap_host_t* host,
                                           const char* plugin_id);
} clap_plugin_factory_t;

typedef struct clap_plugin_entry
{
    clap_version_t clap_version;
    // These functions take no object pointer, because one entry serves the whole loaded library.
    // Whatever init sets up is therefore shared by all instances and is released in deinit.
    bool (*init) (const char* plugin_path);
    void (*deinit) (void);
    const void* (*get_factory) (const char* factory_id);
} clap_plugin_entry_t;

// ---------------------------------------------------------------------------------------------------
// Extension "clap.audio-ports"

#define CLAP_EXT_AUDIO_PORTS "clap.audio-ports"
// Port types are strings too, so compare their contents. The channel count has to agree: 1 for
// mono and 2 for stereo.
#define CLAP_PORT_MONO "mono"
#define CLAP_PORT_STEREO "stereo"

enum
{
    // Bits for clap_audio_port_info::flags. A main port that also accepts 64-bit samples has 1 + 2
    // = 3.
    CLAP_AUDIO_PORT_IS_MAIN = 1 << 0,
    CLAP_AUDIO_PORT_SUPPORTS_64BITS = 1 << 1,
    CLAP_AUDIO_PORT_PREFERS_64BITS = 1 << 2,
    CLAP_AUDIO_PORT_REQUIRES_COMMON_SAMPLE_SIZE = 1 << 3
};

typedef struct clap_audio_port_info
{
    clap_id id;
    // The name is stored in the struct itself, so the plug-in copies text into the caller's memory
    // and has to keep the terminating null within the array.
    char name[CLAP_NAME_SIZE];
    uint32_t flags;
    uint32_t channel_count;
    // In contrast to the name, this is a pointer, so it must refer to text that outlives the call,
    // such as a literal.
    const char* port_type;
    // Id of the port in the other direction that may share its buffer with this one;
    // CLAP_INVALID_ID says that there is none.
    clap_id in_place_pair;
} clap_audio_port_info_t;

typedef struct clap_plugin_audio_ports
{
    // Inputs and outputs are numbered separately, so the same index names two different ports
    // depending on is_input. The count and get functions must agree for both directions.
    uint32_t (*count) (const clap_plugin_t* plugin, bool is_input);
    bool (*get) (const clap_plugin_t* plugin, uint32_t index, bool is_input, clap_audio_port_info_t* info);
} clap_plugin_audio_ports_t;

// ---------------------------------------------------------------------------------------------------
// Extension "clap.audio-ports-config"

#define CLAP_EXT_AUDIO_PORTS_CONFIG "clap.audio-ports-config"

typedef struct clap_audio_ports_config
{
    // This id, not the position in the list, is what select receives, so it has to be unique among
    // the configurations.
    clap_id id;
    char name[CLAP_NAME_SIZE];
    uint32_t input_port_count;
    uint32_t output_port_count;
    // The channel count and port type that follow describe the main input and have a meaning only
    // when this is true; the output group below works the same way.
    bool has_main_input;
    uint32_t main_input_channel_count;
    const char* main_input_port_type;
    bool has_main_output;
    uint32_t main_output_channel_count;
    const char* main_output_port_type;
} clap_audio_ports_config_t;

typedef struct clap_plugin_audio_ports_config
{
    uint32_t (*count) (const clap_plugin_t* plugin);
    bool (*get) (const clap_plugin_t* plugin, uint32_t index, clap_audio_ports_config_t* config);
    // Changes the port layout, so it belongs to the time when the plug-in is inactive. After a
    // success, the audio-ports extension has to report the ports of the chosen configuration.
    bool (*select) (const clap_plugin_t* plugin, clap_id config_id);
} clap_plugin_audio_ports_config_t;

// ---------------------------------------------------------------------------------------------------
// Extension "clap.params"

#define CLAP_EXT_PARAMS "clap.params"

enum
{
    // Bits for clap_param_info::flags. A stepped parameter that can be automated has 1 + 32 = 33,
    // while the last bit is 65536, which would not fit into 16 bits.
    CLAP_PARAM_IS_STEPPED = 1 << 0,
    CLAP_PARAM_IS_PERIODIC = 1 << 1,
    CLAP_PARAM_IS_HIDDEN = 1 << 2,
    CLAP_PARAM_IS_READONLY = 1 << 3,
    CLAP_PARAM_IS_BYPASS = 1 << 4,
    CLAP_PARAM_IS_AUTOMATABLE = 1 << 5,
    CLAP_PARAM_IS_AUTOMATABLE_PER_NOTE_ID = 1 << 6,
    CLAP_PARAM_IS_AUTOMATABLE_PER_KEY = 1 << 7,
    CLAP_PARAM_IS_AUTOMATABLE_PER_CHANNEL = 1 << 8,
    CLAP_PARAM_IS_AUTOMATABLE_PER_PORT = 1 << 9,
    CLAP_PARAM_IS_MODULATABLE = 1 << 10,
    CLAP_PARAM_IS_MODULATABLE_PER_NOTE_ID = 1 << 11,
    CLAP_PARAM_IS_MODULATABLE_PER_KEY = 1 << 12,
    CLAP_PARAM_IS_MODULATABLE_PER_CHANNEL = 1 << 13,
    CLAP_PARAM_IS_MODULATABLE_PER_PORT = 1 << 14,
    CLAP_PARAM_REQUIRES_PROCESS = 1 << 15,
    CLAP_PARAM_IS_ENUM = 1 << 16
};
// Names the integer that carries the bits, since an anonymous enum offers no type of fixed width
// for a struct field.
typedef uint32_t clap_param_info_flags;

typedef struct clap_param_info
{
    // Hosts store automation and saved values under this id, so it has to stay the same when
    // parameters are reordered or new ones are added.
    clap_id id;
    clap_param_info_flags flags;
    // A pointer of the plug-in's choice that comes back in parameter events; null is allowed.
    void* cookie;
    char name[CLAP_NAME_SIZE];
    char module[CLAP_PATH_SIZE];
    // Range and default are doubles for stepped parameters as well, where the values stand for
    // whole numbers. The default must lie within the range.
    double min_value;
    double max_value;
    double default_value;
} clap_param_info_t;

typedef struct clap_plugin_params
{
    uint32_t (*count) (const clap_plugin_t* plugin);
    // This is the one function here that takes an index; the others identify a parameter by the id
    // reported in its info. Mixing the two happens to work while ids equal positions and fails
    // once they differ.
    bool (*get_info) (const clap_plugin_t* plugin, uint32_t param_index, clap_param_info_t* param_info);
    bool (*get_value) (const clap_plugin_t* plugin, clap_id param_id, double* out_value);
    // The capacity is in bytes and includes the terminating null, so longer text has to be cut to
    // fit.
    bool (*value_to_text) (const clap_plugin_t* plugin, clap_id param_id, double value, char* out_buffer,
                           uint32_t out_buffer_capacity);
    // The text need not end up as a number, so the result is false and out_value is not to be used
    // when it cannot be read.
    bool (*text_to_value) (const clap_plugin_t* plugin, clap_id param_id, const char* param_value_text,
                           double* out_value);
    // Carries parameter events when no audio is being processed. It does not run at the same time
    // as process, so both can share the code that applies events.
    void (*flush) (const clap_plugin_t* plugin, const clap_input_events_t* in, const clap_output_events_t* out);
} clap_plugin_params_t;

enum
{
    // Bits for clap_host_params::rescan, saying what the host should read again: values, their
    // text, the parameter infos or the whole list.
    CLAP_PARAM_RESCAN_VALUES = 1 << 0,
    CLAP_PARAM_RESCAN_TEXT = 1 << 1,
    CLAP_PARAM_RESCAN_INFO = 1 << 2,
    CLAP_PARAM_RESCAN_ALL = 1 << 3
};
typedef uint32_t clap_param_rescan_flags;

enum
{
    // Bits for clap_host_params::clear, which makes the host drop references to a parameter.
    CLAP_PARAM_CLEAR_ALL = 1 << 0,
    CLAP_PARAM_CLEAR_AUTOMATIONS = 1 << 1,
    CLAP_PARAM_CLEAR_MODULATIONS = 1 << 2
};
typedef uint32_t clap_param_clear_flags;

typedef struct clap_host_params
{
    // This table is implemented by the host and obtained through clap_host::get_extension under
    // the same id as the plug-in's table, so the id alone does not tell which struct is meant.
    void (*rescan) (const clap_host_t* host, clap_param_rescan_flags flags);
    void (*clear) (const clap_host_t* host, clap_id param_id, clap_param_clear_flags flags);
    void (*request_flush) (const clap_host_t* host);
} clap_host_params_t;

// ---------------------------------------------------------------------------------------------------
// Extension "clap.state" with its streams

typedef struct clap_istream
{
    // A read may deliver less than was asked for. Of 100 bytes, 60 may arrive first, and the
    // caller then asks for the remaining 40 until it has them or gets 0 or -1.
    void* ctx;
    // Returns the number of bytes read: 0 at the end of the data, -1 on error.
    int64_t (*read) (const struct clap_istream* stream, void* buffer, uint64_t size);
} clap_istream_t;

typedef struct clap_ostream
{
    // As with reading, one call may take only part of the data, so the writer advances by the
    // returned count and repeats.
    void* ctx;
    // Returns the number of bytes written, -1 on error.
    int64_t (*write) (const struct clap_ostream* stream, const void* buffer, uint64_t size);
} clap_ostream_t;

#define CLAP_EXT_STATE "clap.state"

typedef struct clap_plugin_state
{
    // Both functions see a plain stream of bytes without a length in front, so load has to
    // recognise the end or the format from what save wrote.
    bool (*save) (const clap_plugin_t* plugin, const clap_ostream_t* stream);
    bool (*load) (const clap_plugin_t* plugin, const clap_istream_t* stream);
} clap_plugin_state_t;

typedef struct clap_host_state
{
    // Tells the host that the state differs from what it last saved; changes it can see as
    // parameter values do not need this call.
    void (*mark_dirty) (const clap_host_t* host);
} clap_host_state_t;

// ---------------------------------------------------------------------------------------------------
// Extensions "clap.latency", "clap.tail" and "clap.render"

#define CLAP_EXT_LATENCY "clap.latency"

typedef struct clap_plugin_latency
{
    // The latency is counted in samples, so a delay fixed in milliseconds depends on the sample
    // rate given to activate.
    uint32_t (*get) (const clap_plugin_t* plugin);
} clap_plugin_latency_t;

typedef struct clap_host_latency
{
    // Carries no value; it prompts the host to call clap_plugin_latency::get again.
    void (*changed) (const clap_host_t* host);
} clap_host_latency_t;

#define CLAP_EXT_TAIL "clap.tail"

typedef struct clap_plugin_tail
{
    uint32_t (*get) (const clap_plugin_t* plugin); // INT32_MAX or more means an infinite tail
} clap_plugin_tail_t;

typedef struct clap_host_tail
{
    // Like the latency notice, this one has no argument, and the new length is read through
    // clap_plugin_tail::get.
    void (*changed) (const clap_host_t* host);
} clap_host_tail_t;

#define CLAP_EXT_RENDER "clap.render"

enum
{
    // Alternatives rather than bits, although the values 0 and 1 look the same either way.
    CLAP_RENDER_REALTIME = 0,
    CLAP_RENDER_OFFLINE = 1
};
typedef int32_t clap_plugin_render_mode;

typedef struct clap_plugin_render
{
    // True says that the plug-in cannot run faster or slower than real time, which rules out
    // offline rendering.
    bool (*has_hard_realtime_requirement) (const clap_plugin_t* plugin);
    bool (*set) (const clap_plugin_t* plugin, clap_plugin_render_mode mode);
} clap_plugin_render_t;

// ---------------------------------------------------------------------------------------------------
// Extensions "clap.posix-fd-support" and "clap.timer-support"

#define CLAP_EXT_POSIX_FD_SUPPORT "clap.posix-fd-support"

enum
{
    // Bits used in both directions: when registering they say which conditions to watch, and in
    // on_fd they say which ones occurred. Several can be set in one call.
    CLAP_POSIX_FD_READ = 1 << 0,
    CLAP_POSIX_FD_WRITE = 1 << 1,
    CLAP_POSIX_FD_ERROR = 1 << 2
};
typedef uint32_t clap_posix_fd_flags_t;

typedef struct clap_plugin_posix_fd_support
{
    void (*on_fd) (const clap_plugin_t* plugin, int fd, clap_posix_fd_flags_t flags);
} clap_plugin_posix_fd_support_t;

typedef struct clap_host_posix_fd_support
{
    // The descriptor itself stays with the plug-in, which should unregister it before closing it,
    // because the system can reuse the number for another file.
    bool (*register_fd) (const clap_host_t* host, int fd, clap_posix_fd_flags_t flags);
    bool (*modify_fd) (const clap_host_t* host, int fd, clap_posix_fd_flags_t flags);
    bool (*unregister_fd) (const clap_host_t* host, int fd);
} clap_host_posix_fd_support_t;

#define CLAP_EXT_TIMER_SUPPORT "clap.timer-support"

typedef struct clap_plugin_timer_support
{
    // One function serves every timer of the plug-in, so timer_id has to be compared with the id
    // that registration returned.
    void (*on_timer) (const clap_plugin_t* plugin, clap_id timer_id);
} clap_plugin_timer_support_t;

typedef struct clap_host_timer_support
{
    // The host chooses the id and writes it through timer_id. Keep it, since it is needed both to
    // recognise the calls and to unregister.
    bool (*register_timer) (const clap_host_t* host, uint32_t period_ms, clap_id* timer_id);
    bool (*unregister_timer) (const clap_host_t* host, clap_id timer_id);
} clap_host_timer_support_t;

// ---------------------------------------------------------------------------------------------------
// Extension "clap.gui"

#define CLAP_EXT_GUI "clap.gui"
#define CLAP_WINDOW_API_X11 "x11"

typedef struct clap_window
{
    // Selects the valid union member below: for "x11" that is x11, and reading another member
    // would misinterpret the handle.
    const char* api;
    union
    {
        void* cocoa;
        // An X11 window is a number, not a pointer; unsigned long matches the type that Xlib uses
        // for it.
        unsigned long x11;
        void* win32;
        void* ptr;
    };
} clap_window_t;

typedef struct clap_gui_resize_hints
{
    bool can_resize_horizontally;
    bool can_resize_vertically;
    // The two ratio fields matter only when this is set. They express a proportion, so 16 and 9
    // mean 16:9 and not a size in pixels.
    bool preserve_aspect_ratio;
    uint32_t aspect_ratio_width;
    uint32_t aspect_ratio_height;
} clap_gui_resize_hints_t;

typedef struct clap_plugin_gui
{
    // Asked before create, with the same pair of api and is_floating, so the answer here and the
    // success of create should agree.
    bool (*is_api_supported) (const clap_plugin_t* plugin, const char* api, bool is_floating);
    // Both results are written through pointers, and the api string has to remain valid after the
    // return.
    bool (*get_preferred_api) (const clap_plugin_t* plugin, const char** api, bool* is_floating);
    // Allocates what the interface needs; the window becomes visible with show. In between, an
    // embedded window gets its scale, size and parent.
    bool (*create) (const clap_plugin_t* plugin, const char* api, bool is_floating);
    void (*destroy) (const clap_plugin_t* plugin);
    bool (*set_scale) (const clap_plugin_t* plugin, double scale);
    bool (*get_size) (const clap_plugin_t* plugin, uint32_t* width, uint32_t* height);
    bool (*can_resize) (const clap_plugin_t* plugin);
    bool (*get_resize_hints) (const clap_plugin_t* plugin, clap_gui_resize_hints_t* hints);
    // Width and height are inputs and outputs: the host passes a wish and receives the nearest
    // size that works, which it can then give to set_size.
    bool (*adjust_size) (const clap_plugin_t* plugin, uint32_t* width, uint32_t* height);
    bool (*set_size) (const clap_plugin_t* plugin, uint32_t width, uint32_t height);
    // Used for an embedded window, whereas set_transient and suggest_title are for a floating one.
    bool (*set_parent) (const clap_plugin_t* plugin, const clap_window_t* window);
    bool (*set_transient) (const clap_plugin_t* plugin, const clap_window_t* window);
    void (*suggest_title) (const clap_plugin_t* plugin, const char* title);
    bool (*show) (const clap_plugin_t* plugin);
    bool (*hide) (const clap_plugin_t* plugin);
} clap_plugin_gui_t;

typedef struct clap_host_gui
{
    void (*resize_hints_changed) (const clap_host_t* host);
    // True means that the host accepted the request, so the plug-in should not treat the new size
    // as settled on false.
    bool (*request_resize) (const clap_host_t* host, uint32_t width, uint32_t height);
    bool (*request_show) (const clap_host_t* host);
    bool (*request_hide) (const clap_host_t* host);
    // With was_destroyed set, the host answers by calling clap_plugin_gui::destroy, so that
    // function must cope with a window that is already gone.
    void (*closed) (const clap_host_t* host, bool was_destroyed);
} clap_host_gui_t;

#ifdef __cplusplus
} // extern "C"
#endif

// ---------------------------------------------------------------------------------------------------
// Layout checks for x86-64 (LP64: pointers 8 bytes, bool 1 byte, double 8-byte aligned).

#if defined(__cplusplus) && defined(__x86_64__)

#define GSTK_CLAP_LAYOUT(type, size) static_assert (sizeof (type) == (size), #type " has the wrong size")
// The # operator puts the type and field names into the message, so a failed build names the exact
// member. The semicolon comes from the place of use.
#define GSTK_CLAP_FIELD(type, field, offset) \
    static_assert (offsetof (type, field) == (offset), #type "::" #field " is at the wrong offset")

// Size alone would not notice two swapped fields of equal width, so each offset is checked as
// well. The 12 bytes also explain the gap before the first pointer in structs that begin with a
// version.
GSTK_CLAP_LAYOUT (clap_version_t, 12);
GSTK_CLAP_FIELD (clap_version_t, major, 0);
GSTK_CLAP_FIELD (clap_version_t, minor, 4);
GSTK_CLAP_FIELD (clap_version_t, revision, 8);

// 4 + 4 + 2 + 2 + 4 = 16 with no padding, so an event's own fields can start directly at offset
// 16.
GSTK_CLAP_LAYOUT (clap_event_header_t, 16);
GSTK_CLAP_FIELD (clap_event_header_t, size, 0);
GSTK_CLAP_FIELD (clap_event_header_t, time, 4);
GSTK_CLAP_FIELD (clap_event_header_t, space_id, 8);
GSTK_CLAP_FIELD (clap_event_header_t, type, 10);
GSTK_CLAP_FIELD (clap_event_header_t, flags, 12);

// There are two gaps: 4 bytes after param_id, so that cookie falls on 24, and 6 after key, which
// ends at 42, so that value falls on 48.
GSTK_CLAP_LAYOUT (clap_event_param_value_t, 56);
GSTK_CLAP_FIELD (clap_event_param_value_t, header, 0);
GSTK_CLAP_FIELD (clap_event_param_value_t, param_id, 16);
GSTK_CLAP_FIELD (clap_event_param_value_t, cookie, 24);
GSTK_CLAP_FIELD (clap_event_param_value_t, note_id, 32);
GSTK_CLAP_FIELD (clap_event_param_value_t, port_index, 36);
GSTK_CLAP_FIELD (clap_event_param_value_t, channel, 38);
GSTK_CLAP_FIELD (clap_event_param_value_t, key, 40);
GSTK_CLAP_FIELD (clap_event_param_value_t, value, 48);

// With nothing wider than 4 bytes inside, the size stays at 16 + 4 = 20 and is not rounded up to
// 24.
GSTK_CLAP_LAYOUT (clap_event_param_gesture_t, 20);
GSTK_CLAP_FIELD (clap_event_param_gesture_t, header, 0);
GSTK_CLAP_FIELD (clap_event_param_gesture_t, param_id, 16);

// In function tables the offset is the identity of a slot. Moving an entry would make the other
// side call a different function.
GSTK_CLAP_LAYOUT (clap_input_events_t, 24);
GSTK_CLAP_FIELD (clap_input_events_t, ctx, 0);
GSTK_CLAP_FIELD (clap_input_events_t, size, 8);
GSTK_CLAP_FIELD (clap_input_events_t, get, 16);

GSTK_CLAP_LAYOUT (clap_output_events_t, 16);
GSTK_CLAP_FIELD (clap_output_events_t, ctx, 0);
GSTK_CLAP_FIELD (clap_output_events_t, try_push, 8);

GSTK_CLAP_LAYOUT (clap_audio_buffer_t, 32);
GSTK_CLAP_FIELD (clap_audio_buffer_t, data32, 0);
GSTK_CLAP_FIELD (clap_audio_buffer_t, data64, 8);
GSTK_CLAP_FIELD (clap_audio_buffer_t, channel_count, 16);
GSTK_CLAP_FIELD (clap_audio_buffer_t, latency, 20);
GSTK_CLAP_FIELD (clap_audio_buffer_t, constant_mask, 24);

// frames_count ends at 12, and 4 bytes of padding bring the transport pointer to 16. The two
// counts share one 8-byte unit at 40 and 44.
GSTK_CLAP_LAYOUT (clap_process_t, 64);
GSTK_CLAP_FIELD (clap_process_t, steady_time, 0);
GSTK_CLAP_FIELD (clap_process_t, frames_count, 8);
GSTK_CLAP_FIELD (clap_process_t, transport, 16);
GSTK_CLAP_FIELD (clap_process_t, audio_inputs, 24);
GSTK_CLAP_FIELD (clap_process_t, audio_outputs, 32);
GSTK_CLAP_FIELD (clap_process_t, audio_inputs_count, 40);
GSTK_CLAP_FIELD (clap_process_t, audio_outputs_count, 44);
GSTK_CLAP_FIELD (clap_process_t, in_events, 48);
GSTK_CLAP_FIELD (clap_process_t, out_events, 56);

// The version ends at 12, so host_data starts at 16; nine pointers of 8 bytes then give 16 + 72 =
// 88.
GSTK_CLAP_LAYOUT (clap_host_t, 88);
GSTK_CLAP_FIELD (clap_host_t, clap_version, 0);
GSTK_CLAP_FIELD (clap_host_t, host_data, 16);
GSTK_CLAP_FIELD (clap_host_t, name, 24);
GSTK_CLAP_FIELD (clap_host_t, vendor, 32);
GSTK_CLAP_FIELD (clap_host_t, url, 40);
GSTK_CLAP_FIELD (clap_host_t, version, 48);
GSTK_CLAP_FIELD (clap_host_t, get_extension, 56);
GSTK_CLAP_FIELD (clap_host_t, request_restart, 64);
GSTK_CLAP_FIELD (clap_host_t, request_process, 72);
GSTK_CLAP_FIELD (clap_host_t, request_callback, 80);

GSTK_CLAP_LAYOUT (clap_plugin_descriptor_t, 88);
GSTK_CLAP_FIELD (clap_plugin_descriptor_t, clap_version, 0);
GSTK_CLAP_FIELD (clap_plugin_descriptor_t, id, 16);
GSTK_CLAP_FIELD (clap_plugin_descriptor_t, name, 24);
GSTK_CLAP_FIELD (clap_plugin_descriptor_t, vendor, 32);
GSTK_CLAP_FIELD (clap_plugin_descriptor_t, url, 40);
GSTK_CLAP_FIELD (clap_plugin_descriptor_t, manual_url, 48);
GSTK_CLAP_FIELD (clap_plugin_descriptor_t, support_url, 56);
GSTK_CLAP_FIELD (clap_plugin_descriptor_t, version, 64);
GSTK_CLAP_FIELD (clap_plugin_descriptor_t, description, 72);
GSTK_CLAP_FIELD (clap_plugin_descriptor_t, features, 80);

// Two data pointers and ten functions make 12 * 8 = 96.
GSTK_CLAP_LAYOUT (clap_plugin_t, 96);
GSTK_CLAP_FIELD (clap_plugin_t, desc, 0);
GSTK_CLAP_FIELD (clap_plugin_t, plugin_data, 8);
GSTK_CLAP_FIELD (clap_plugin_t, init, 16);
GSTK_CLAP_FIELD (clap_plugin_t, destroy, 24);
GSTK_CLAP_FIELD (clap_plugin_t, activate, 32);
GSTK_CLAP_FIELD (clap_plugin_t, deactivate, 40);
GSTK_CLAP_FIELD (clap_plugin_t, start_processing, 48);
GSTK_CLAP_FIELD (clap_plugin_t, stop_processing, 56);
GSTK_CLAP_FIELD (clap_plugin_t, reset, 64);
GSTK_CLAP_FIELD (clap_plugin_t, process, 72);
GSTK_CLAP_FIELD (clap_plugin_t, get_extension, 80);
GSTK_CLAP_FIELD (clap_plugin_t, on_main_thread, 88);

GSTK_CLAP_LAYOUT (clap_plugin_factory_t, 24);
GSTK_CLAP_FIELD (clap_plugin_factory_t, get_plugin_count, 0);
GSTK_CLAP_FIELD (clap_plugin_factory_t, get_plugin_descriptor, 8);
GSTK_CLAP_FIELD (clap_plugin_factory_t, create_plugin, 16);

GSTK_CLAP_LAYOUT (clap_plugin_entry_t, 40);
GSTK_CLAP_FIELD (clap_plugin_entry_t, clap_version, 0);
GSTK_CLAP_FIELD (clap_plugin_entry_t, init, 16);
GSTK_CLAP_FIELD (clap_plugin_entry_t, deinit, 24);
GSTK_CLAP_FIELD (clap_plugin_entry_t, get_factory, 32);

// The name occupies 4 to 260. The last field ends at 284, and the size is rounded up to 288
// because the struct contains a pointer.
GSTK_CLAP_LAYOUT (clap_audio_port_info_t, 288);
GSTK_CLAP_FIELD (clap_audio_port_info_t, id, 0);
GSTK_CLAP_FIELD (clap_audio_port_info_t, name, 4);
GSTK_CLAP_FIELD (clap_audio_port_info_t, flags, 260);
GSTK_CLAP_FIELD (clap_audio_port_info_t, channel_count, 264);
GSTK_CLAP_FIELD (clap_audio_port_info_t, port_type, 272);
GSTK_CLAP_FIELD (clap_audio_port_info_t, in_place_pair, 280);

GSTK_CLAP_LAYOUT (clap_plugin_audio_ports_t, 16);
GSTK_CLAP_FIELD (clap_plugin_audio_ports_t, count, 0);
GSTK_CLAP_FIELD (clap_plugin_audio_ports_t, get, 8);

// Each bool takes one byte and is followed by 3 bytes of padding, since the channel count behind
// it needs a multiple of 4: 268 leads to 272, and 288 to 292.
GSTK_CLAP_LAYOUT (clap_audio_ports_config_t, 304);
GSTK_CLAP_FIELD (clap_audio_ports_config_t, id, 0);
GSTK_CLAP_FIELD (clap_audio_ports_config_t, name, 4);
GSTK_CLAP_FIELD (clap_audio_ports_config_t, input_port_count, 260);
GSTK_CLAP_FIELD (clap_audio_ports_config_t, output_port_count, 264);
GSTK_CLAP_FIELD (clap_audio_ports_config_t, has_main_input, 268);
GSTK_CLAP_FIELD (clap_audio_ports_config_t, main_input_channel_count, 272);
GSTK_CLAP_FIELD (clap_audio_ports_config_t, main_input_port_type, 280);
GSTK_CLAP_FIELD (clap_audio_ports_config_t, has_main_output, 288);
GSTK_CLAP_FIELD (clap_audio_ports_config_t, main_output_channel_count, 292);
GSTK_CLAP_FIELD (clap_audio_ports_config_t, main_output_port_type, 296);

GSTK_CLAP_LAYOUT (clap_plugin_audio_ports_config_t, 24);
GSTK_CLAP_FIELD (clap_plugin_audio_ports_config_t, count, 0);
GSTK_CLAP_FIELD (clap_plugin_audio_ports_config_t, get, 8);
GSTK_CLAP_FIELD (clap_plugin_audio_ports_config_t, select, 16);

// The two arrays dominate: 16 + 256 = 272 for module, and 272 + 1024 = 1296 for min_value. Three
// doubles complete the 1320 bytes.
GSTK_CLAP_LAYOUT (clap_param_info_t, 1320);
GSTK_CLAP_FIELD (clap_param_info_t, id, 0);
GSTK_CLAP_FIELD (clap_param_info_t, flags, 4);
GSTK_CLAP_FIELD (clap_param_info_t, cookie, 8);
GSTK_CLAP_FIELD (clap_param_info_t, name, 16);
GSTK_CLAP_FIELD (clap_param_info_t, module, 272);
GSTK_CLAP_FIELD (clap_param_info_t, min_value, 1296);
GSTK_CLAP_FIELD (clap_param_info_t, max_value, 1304);
GSTK_CLAP_FIELD (clap_param_info_t, default_value, 1312);

GSTK_CLAP_LAYOUT (clap_plugin_params_t, 48);
GSTK_CLAP_FIELD (clap_plugin_params_t, count, 0);
GSTK_CLAP_FIELD (clap_plugin_params_t, get_info, 8);
GSTK_CLAP_FIELD (clap_plugin_params_t, get_value, 16);
GSTK_CLAP_FIELD (clap_plugin_params_t, value_to_text, 24);
GSTK_CLAP_FIELD (clap_plugin_params_t, text_to_value, 32);
GSTK_CLAP_FIELD (clap_plugin_params_t, flush, 40);

GSTK_CLAP_LAYOUT (clap_host_params_t, 24);
GSTK_CLAP_FIELD (clap_host_params_t, rescan, 0);
GSTK_CLAP_FIELD (clap_host_params_t, clear, 8);
GSTK_CLAP_FIELD (clap_host_params_t, request_flush, 16);

GSTK_CLAP_LAYOUT (clap_istream_t, 16);
GSTK_CLAP_FIELD (clap_istream_t, ctx, 0);
GSTK_CLAP_FIELD (clap_istream_t, read, 8);

GSTK_CLAP_LAYOUT (clap_ostream_t, 16);
GSTK_CLAP_FIELD (clap_ostream_t, ctx, 0);
GSTK_CLAP_FIELD (clap_ostream_t, write, 8);

GSTK_CLAP_LAYOUT (clap_plugin_state_t, 16);
GSTK_CLAP_FIELD (clap_plugin_state_t, save, 0);
GSTK_CLAP_FIELD (clap_plugin_state_t, load, 8);

GSTK_CLAP_LAYOUT (clap_host_state_t, 8);
GSTK_CLAP_FIELD (clap_host_state_t, mark_dirty, 0);

GSTK_CLAP_LAYOUT (clap_plugin_latency_t, 8);
GSTK_CLAP_FIELD (clap_plugin_latency_t, get, 0);
GSTK_CLAP_LAYOUT (clap_host_latency_t, 8);
GSTK_CLAP_FIELD (clap_host_latency_t, changed, 0);

GSTK_CLAP_LAYOUT (clap_plugin_tail_t, 8);
GSTK_CLAP_FIELD (clap_plugin_tail_t, get, 0);
GSTK_CLAP_LAYOUT (clap_host_tail_t, 8);
GSTK_CLAP_FIELD (clap_host_tail_t, changed, 0);

GSTK_CLAP_LAYOUT (clap_plugin_render_t, 16);
GSTK_CLAP_FIELD (clap_plugin_render_t, has_hard_realtime_requirement, 0);
GSTK_CLAP_FIELD (clap_plugin_render_t, set, 8);

GSTK_CLAP_LAYOUT (clap_plugin_posix_fd_support_t, 8);
GSTK_CLAP_FIELD (clap_plugin_posix_fd_support_t, on_fd, 0);

GSTK_CLAP_LAYOUT (clap_host_posix_fd_support_t, 24);
GSTK_CLAP_FIELD (clap_host_posix_fd_support_t, register_fd, 0);
GSTK_CLAP_FIELD (clap_host_posix_fd_support_t, modify_fd, 8);
GSTK_CLAP_FIELD (clap_host_posix_fd_support_t, unregister_fd, 16);

GSTK_CLAP_LAYOUT (clap_plugin_timer_support_t, 8);
GSTK_CLAP_FIELD (clap_plugin_timer_support_t, on_timer, 0);

GSTK_CLAP_LAYOUT (clap_host_timer_support_t, 16);
GSTK_CLAP_FIELD (clap_host_timer_support_t, register_timer, 0);
GSTK_CLAP_FIELD (clap_host_timer_support_t, unregister_timer, 8);

// The members of the union share offset 8; checking an integer and a pointer member confirms that
// both forms of handle start there.
GSTK_CLAP_LAYOUT (clap_window_t, 16);
GSTK_CLAP_FIELD (clap_window_t, api, 0);
GSTK_CLAP_FIELD (clap_window_t, x11, 8);
GSTK_CLAP_FIELD (clap_window_t, ptr, 8);

// Three bools fill bytes 0 to 2, and one byte of padding aligns the first ratio field at 4.
GSTK_CLAP_LAYOUT (clap_gui_resize_hints_t, 12);
GSTK_CLAP_FIELD (clap_gui_resize_hints_t, can_resize_horizontally, 0);
GSTK_CLAP_FIELD (clap_gui_resize_hints_t, can_resize_vertically, 1);
GSTK_CLAP_FIELD (clap_gui_resize_hints_t, preserve_aspect_ratio, 2);
GSTK_CLAP_FIELD (clap_gui_resize_hints_t, aspect_ratio_width, 4);
GSTK_CLAP_FIELD (clap_gui_resize_hints_t, aspect_ratio_height, 8);

// Fifteen function pointers make 15 * 8 = 120, so a forgotten or doubled slot shows up in the
// size.
GSTK_CLAP_LAYOUT (clap_plugin_gui_t, 120);
GSTK_CLAP_FIELD (clap_plugin_gui_t, is_api_supported, 0);
GSTK_CLAP_FIELD (clap_plugin_gui_t, get_preferred_api, 8);
GSTK_CLAP_FIELD (clap_plugin_gui_t, create, 16);
GSTK_CLAP_FIELD (clap_plugin_gui_t, destroy, 24);
GSTK_CLAP_FIELD (clap_plugin_gui_t, set_scale, 32);
GSTK_CLAP_FIELD (clap_plugin_gui_t, get_size, 40);
GSTK_CLAP_FIELD (clap_plugin_gui_t, can_resize, 48);
GSTK_CLAP_FIELD (clap_plugin_gui_t, get_resize_hints, 56);
GSTK_CLAP_FIELD (clap_plugin_gui_t, adjust_size, 64);
GSTK_CLAP_FIELD (clap_plugin_gui_t, set_size, 72);
GSTK_CLAP_FIELD (clap_plugin_gui_t, set_parent, 80);
GSTK_CLAP_FIELD (clap_plugin_gui_t, set_transient, 88);
GSTK_CLAP_FIELD (clap_plugin_gui_t, suggest_title, 96);
GSTK_CLAP_FIELD (clap_plugin_gui_t, show, 104);
GSTK_CLAP_FIELD (clap_plugin_gui_t, hide, 112);

GSTK_CLAP_LAYOUT (clap_host_gui_t, 40);
GSTK_CLAP_FIELD (clap_host_gui_t, resize_hints_changed, 0);
GSTK_CLAP_FIELD (clap_host_gui_t, request_resize, 8);
GSTK_CLAP_FIELD (clap_host_gui_t, request_show, 16);
GSTK_CLAP_FIELD (clap_host_gui_t, request_hide, 24);
GSTK_CLAP_FIELD (clap_host_gui_t, closed, 32);

#undef GSTK_CLAP_LAYOUT
#undef GSTK_CLAP_FIELD

#endif

// The module's one exported symbol: the entry record with its plug-in factory.
#include "formats/clap/ClapAbi.h"
#include "formats/clap/ClapJuceWrapper.h"

#include <cstdio>
#include <cstring>
#include <mutex>

namespace
{
// Gives a CLAP host its way into the module. The host calls init, asks the entry for the factory,
// reads the single descriptor and passes that descriptor's id to createPlugin, which returns the C
// struct of a new wrapper. A count of init calls, kept under a mutex, gates both the factory
// lookup and the creation of instances.
const char* const features[] { "audio-effect", "distortion", "guitar", nullptr };

const clap_plugin_descriptor_t descriptor {
    { CLAP_VERSION_MAJOR, CLAP_VERSION_MINOR, CLAP_VERSION_REVISION },
    GLOWSTACK_CLAP_ID,
    JucePlugin_Name,
    JucePlugin_Manufacturer,
    "", // url
    "", // manual_url
    "", // support_url
    JucePlugin_VersionString,
    JucePlugin_Desc,
    features
};

// Hosts may call init and deinit more than once; the factory answers only while initialised.
// JUCE itself lives as long as any instance does (see ClapMessageLoop).
std::mutex entryLock;
int initCount = 0;

bool initialised()
{
    const std::lock_guard<std::mutex> lock (entryLock);
    return initCount > 0;
}

// Declared ahead because createPlugin compares against its address while the table itself holds
// createPlugin.
extern const clap_plugin_factory_t factory;

const clap_plugin_t* createPlugin (const clap_plugin_factory_t* f, const clap_host_t* host, const char* pluginId)
{
    if (f != &factory || host == nullptr || host->clap_version.major < 1 || ! initialised())
        return nullptr;

    if (pluginId == nullptr || std::strcmp (pluginId, descriptor.id) != 0)
    {
        std::printf ("Glowstack: this module has no plug-in with the id \"%s\"\n", pluginId != nullptr ? pluginId : "(null)");
        std::fflush (stdout);
        return nullptr;
    }

    // Nothing here keeps the wrapper: its destroy callback deletes it, so the host must call that
    // once for each instance.
    return (new gstk::clap::ClapJuceWrapper (host, &descriptor))->clapPlugin();
}

const clap_plugin_factory_t factory {
    [] (const clap_plugin_factory_t* f) -> uint32_t { return f == &factory ? 1u : 0u; },
    [] (const clap_plugin_factory_t* f, uint32_t index) -> const clap_plugin_descriptor_t* {
        return f == &factory && index == 0 ? &descriptor : nullptr;
    },
    createPlugin
};

bool entryInit (const char*)
{
    const std::lock_guard<std::mutex> lock (entryLock);
    ++initCount;
    return true;
}

void entryDeinit()
{
    const std::lock_guard<std::mutex> lock (entryLock);
    // After two inits and one deinit the count is 1 and the factory still answers. A deinit
    // without a matching init leaves it at zero.
    if (initCount > 0)
        --initCount;
}

const void* entryFactory (const char* factoryId)
{
    if (factoryId == nullptr || ! initialised() || std::strcmp (factoryId, CLAP_PLUGIN_FACTORY_ID) != 0)
        return nullptr;
    return &factory;
}
} // namespace

extern "C" __attribute__ ((visibility ("default"))) const clap_plugin_entry_t clap_entry {
    { CLAP_VERSION_MAJOR, CLAP_VERSION_MINOR, CLAP_VERSION_REVISION },
    entryInit,
    entryDeinit,
    entryFactory
};

// A host that learns what the plug-in offers from a probe instance with a bare host (no extension
// at all), destroys it and deinitialises the module's entry, and only later opens the real instance
// with its full host. ctest runs each case in a process of its own, so the probe is the first
// instance the module sees and JUCE first starts on a message thread of the module's own.
#include "formats/clap/ClapParameterIds.h"
#include "tests/hosts/ClapGuiHelpers.h"
#include "tests/hosts/ClapTestHost.h"
#include "tests/support/TestImages.h"
#include "tests/support/XTestInput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ostream>

namespace
{
using namespace gstk::test;

const char* const ownThreadName = "Glowstack event";

// A host that answers null for every extension id.
class BareHost
{
public:
    BareHost()
    {
        host.clap_version = { CLAP_VERSION_MAJOR, CLAP_VERSION_MINOR, CLAP_VERSION_REVISION };
        host.name = "Bare probe";
        host.vendor = "";
        host.url = "";
        host.version = "1";
        host.get_extension = [] (const clap_host_t*, const char*) -> const void* { return nullptr; };
        host.request_restart = [] (const clap_host_t*) {};
        host.request_process = [] (const clap_host_t*) {};
        host.request_callback = [] (const clap_host_t*) {};
    }

    const clap_host_t* clapHost() const noexcept { return &host; }

private:
    clap_host_t host {};
};

// What the probing host records, each answer as it came.
struct ProbeRecord
{
    bool created = false, initialised = false, guiOffered = false;
    bool x11 = false, x11Floating = false, wayland = false, waylandFloating = false;
    bool createAccepted = false, sizeWithoutEditor = false;
    bool ownMessageThread = false; // JUCE ran its own message thread while the probe lived
    uint32_t parameters = 0;
};

ProbeRecord probe (const ClapModule& module, const BareHost& host)
{
    ProbeRecord record;
    const auto* plugin = module.factory->create_plugin (module.factory, host.clapHost(), GLOWSTACK_CLAP_ID);
    record.created = plugin != nullptr;
    if (plugin == nullptr)
        return record;
    record.initialised = plugin->init (plugin);
    record.ownMessageThread = threadNamed (ownThreadName);
    if (const auto* params = static_cast<const clap_plugin_params_t*> (plugin->get_extension (plugin, CLAP_EXT_PARAMS)))
        record.parameters = params->count (plugin);
    if (const auto* gui = static_cast<const clap_plugin_gui_t*> (plugin->get_extension (plugin, CLAP_EXT_GUI)))
    {
        record.guiOffered = true;
        record.x11 = gui->is_api_supported (plugin, CLAP_WINDOW_API_X11, false);
        record.x11Floating = gui->is_api_supported (plugin, CLAP_WINDOW_API_X11, true);
        record.wayland = gui->is_api_supported (plugin, "wayland", false);
        record.waylandFloating = gui->is_api_supported (plugin, "wayland", true);
        record.createAccepted = gui->create (plugin, CLAP_WINDOW_API_X11, false);
        uint32_t w = 0, h = 0;
        record.sizeWithoutEditor = gui->get_size (plugin, &w, &h);
        gui->destroy (plugin);
    }
    plugin->destroy (plugin);
    return record;
}

// The host deinitialises the entry after probing and initialises it again for the real instance;
// the module stays loaded in between, so nothing of the probe is undone by unloading it.
testing::AssertionResult reinitialise (ClapModule& module)
{
    module.entry->deinit();
    if (! module.entry->init (GLOWSTACK_CLAP_MODULE))
        return testing::AssertionFailure() << "init after deinit failed";
    module.factory = static_cast<const clap_plugin_factory_t*> (module.entry->get_factory (CLAP_PLUGIN_FACTORY_ID));
    if (module.factory == nullptr)
        return testing::AssertionFailure() << "no factory after init";
    return testing::AssertionSuccess();
}

TEST (ClapProbe, ABareHostIsOfferedTheEditorButCannotCreateIt)
{
    GuiHome home;
    ClapModule module (GLOWSTACK_CLAP_MODULE);
    ASSERT_NE (module.factory, nullptr) << module.error;
    BareHost host;

    const auto record = probe (module, host);
    ASSERT_TRUE (record.created && record.initialised);
    EXPECT_TRUE (record.ownMessageThread);
    EXPECT_EQ (record.parameters, 12u) << "the host's generic view";
    EXPECT_TRUE (record.guiOffered);
    EXPECT_TRUE (record.x11);
    EXPECT_FALSE (record.x11Floating);
    EXPECT_FALSE (record.wayland);
    EXPECT_FALSE (record.waylandFloating);
    EXPECT_FALSE (record.createAccepted) << "no host drives JUCE's loop";
    EXPECT_FALSE (record.sizeWithoutEditor);
    EXPECT_FALSE (threadNamed (ownThreadName)) << "the probe's message thread went with it";
}

struct LoopCase
{
    const char* name;
    bool posixFd, timer;
};

void PrintTo (const LoopCase& loop, std::ostream* out) { *out << loop.name; }

class ClapAfterProbe : public testing::TestWithParam<LoopCase>
{
protected:
    GuiHome home;
    ClapModule module { GLOWSTACK_CLAP_MODULE };
    BareHost bareHost;
};

// The real instance's host drives the loop: the face shows as it does in any host, and a drag on
// the depth knob reaches the host as one gesture.
TEST_P (ClapAfterProbe, TheRealHostShowsTheEditorAndTakesADrag)
{
    ASSERT_NE (module.factory, nullptr) << module.error;
    const auto record = probe (module, bareHost);
    ASSERT_TRUE (record.initialised && record.ownMessageThread && record.guiOffered && record.x11);
    ASSERT_TRUE (reinitialise (module));

    TestHost host ({ GetParam().posixFd, GetParam().timer });
    ClapInstance instance (module, host);
    HostWindow window (1280, 720);
    ASSERT_TRUE (opensIn (window, instance));
    EXPECT_FALSE (threadNamed (ownThreadName));

    juce::Image shot;
    EXPECT_TRUE (showsReference (instance, host, window, "face-1280x720", GetParam().name, &shot));
    saveTestImage (shot, juce::String ("clap-after-probe-") + GetParam().name);

    const auto depth = gstk::clap::clapParameterId ("depth");
    ASSERT_NEAR (instance.value (depth), 5.0, 1e-6);
    XTestInput input ([&] (int ms) { instance.pump (host, ms); });
    ASSERT_TRUE (input.available());
    input.drag (depthCentre.x, depthCentre.y, depthCentre.x, depthCentre.y - 40, 8);
    EXPECT_TRUE (input.waitUntil ([&] { return std::abs (instance.value (depth) - 7.0) <= 0.05; })) << instance.value (depth);

    OutputEvents events;
    flushInto (instance, events);
    const auto gestures = gesturesOf (events, depth);
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);
    instance.gui->destroy (instance.plugin);
}

INSTANTIATE_TEST_SUITE_P (Loops, ClapAfterProbe,
                          testing::Values (LoopCase { "fd", true, false }, LoopCase { "timer", false, true }),
                          [] (const testing::TestParamInfo<LoopCase>& loop) { return std::string (loop.param.name); });

// While the probe lives, JUCE's loop stays on the module's own thread, which cannot move while an
// instance runs on it: the real instance works but its editor is refused, even once the probe has
// gone. The next instance after the last one has gone drives the loop again.
TEST (ClapProbe, WhileAProbeLivesTheRealInstanceRefusesItsEditorUntilAllHaveGone)
{
    GuiHome home;
    ClapModule module (GLOWSTACK_CLAP_MODULE);
    ASSERT_NE (module.factory, nullptr) << module.error;
    BareHost bareHost;
    const auto* probePlugin = module.factory->create_plugin (module.factory, bareHost.clapHost(), GLOWSTACK_CLAP_ID);
    ASSERT_NE (probePlugin, nullptr);
    ASSERT_TRUE (probePlugin->init (probePlugin));

    TestHost host ({ true, true });
    {
        ClapInstance instance (module, host);
        ASSERT_TRUE (instance.ok());
        ASSERT_NE (instance.gui, nullptr);
        EXPECT_TRUE (instance.gui->is_api_supported (instance.plugin, CLAP_WINDOW_API_X11, false));
        EXPECT_FALSE (instance.gui->create (instance.plugin, CLAP_WINDOW_API_X11, false)) << "beside the probe";
        EXPECT_TRUE (host.fdRegistry->fds.empty() && host.timers.empty()) << "the host is not asked to drive";

        probePlugin->destroy (probePlugin);
        EXPECT_FALSE (instance.gui->create (instance.plugin, CLAP_WINDOW_API_X11, false)) << "after the probe";

        ASSERT_TRUE (instance.start (48000.0, 512));
        const auto input = noise (2, 512, 7);
        Channels output;
        EXPECT_EQ (processBlock (instance, input, output), CLAP_PROCESS_CONTINUE);
        instance.stop();
    }
    EXPECT_FALSE (threadNamed (ownThreadName));

    ClapInstance next (module, host);
    HostWindow window (1280, 720);
    ASSERT_TRUE (opensIn (window, next));
    EXPECT_FALSE (host.fdRegistry->fds.empty());
    EXPECT_TRUE (showsReference (next, host, window, "face-1280x720", "after-all-have-gone"));
    next.gui->destroy (next.plugin);
}

} // namespace

// The built CLAP module's editor, embedded by the test host in an X window of its own, as a host
// does: the call table of clap.gui with its refusals, the sizes, and the picture on the screen.
#include "formats/clap/ClapParameterIds.h"
#include "tests/hosts/ClapGuiHelpers.h"
#include "tests/hosts/ClapTestHost.h"
#include "tests/support/ReferencePicture.h"
#include "tests/support/TestImages.h"
#include "tests/support/XTestInput.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <limits>

namespace
{
using namespace gstk::test;

// Members are built in order of declaration, so the home and its settings file are in place before
// the module loads, and the module is let go before the home is.
class ClapGui : public testing::Test
{
protected:
    GuiHome home;
    ClapModule module { GLOWSTACK_CLAP_MODULE };
};

TEST_F (ClapGui, OfferedAfterInitAndCreatedOnlyWhileTheHostDrivesTheLoop)
{
    // The module's own error text goes into the message, since without a factory no later step can
    // run.
    ASSERT_NE (module.factory, nullptr) << module.error;

    {
        TestHost host ({});
        // Made straight from the factory, because the test needs a plug-in on which init has not
        // been called. It therefore has to be destroyed by hand.
        const auto* plugin = module.factory->create_plugin (module.factory, host.clapHost(), GLOWSTACK_CLAP_ID);
        ASSERT_NE (plugin, nullptr);
        EXPECT_EQ (plugin->get_extension (plugin, CLAP_EXT_GUI), nullptr) << "before init";
        plugin->destroy (plugin);
    }

    // Offered to every host, so that one that asks once records it; without a host to drive JUCE's
    // loop the editor cannot be created.
    const struct
    {
        // Either way of being called back, a file descriptor or a timer, is enough to create the
        // editor. Only the last row, with neither, is refused.
        bool posixFd, timer, creates;
    } cases[] { { true, true, true }, { true, false, true }, { false, true, true }, { false, false, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "fd " << c.posixFd << ", timer " << c.timer);
        TestHost host ({ c.posixFd, c.timer });
        ClapInstance instance (module, host);
        ASSERT_TRUE (instance.ok());
        ASSERT_NE (instance.gui, nullptr);
        EXPECT_TRUE (instance.gui->is_api_supported (instance.plugin, "x11", false));
        EXPECT_EQ (instance.gui->create (instance.plugin, "x11", false), c.creates);
        uint32_t w = 0, h = 0;
        // get_size answers only while an editor exists, so it has to agree with create. In the
        // last row this shows that the refused create left nothing half made.
        EXPECT_EQ (instance.gui->get_size (instance.plugin, &w, &h), c.creates);
        // Also called in the row where create was refused, so destroy has to cope with having no
        // editor.
        instance.gui->destroy (instance.plugin);
    }
}

TEST_F (ClapGui, ApiQueriesAndFloatingWindowsAreRefused)
{
    TestHost host ({});
    ClapInstance instance (module, host);
    ASSERT_TRUE (instance.ok());
    const auto* gui = instance.gui;
    ASSERT_NE (gui, nullptr);

    const struct
    {
        // The name has to match exactly: a capital X or a trailing space is refused like an
        // unknown system, and so is null. The right name with floating set is refused too.
        const char* api;
        bool floating, supported;
    } apis[] { { "x11", false, true },   { "x11", true, false },     { "X11", false, false }, { "x11 ", false, false },
               { "cocoa", false, false }, { "win32", false, false }, { "wayland", false, false }, { nullptr, false, false } };
    for (const auto& a : apis)
        EXPECT_EQ (gui->is_api_supported (instance.plugin, a.api, a.floating), a.supported)
            << (a.api != nullptr ? a.api : "(null)") << (a.floating ? " floating" : "");

    // Both start with the opposite of the expected answer, so the checks below prove that the call
    // wrote them.
    const char* api = nullptr;
    bool floating = true;
    ASSERT_TRUE (gui->get_preferred_api (instance.plugin, &api, &floating));
    EXPECT_STREQ (api, "x11");
    EXPECT_FALSE (floating);
    EXPECT_FALSE (gui->get_preferred_api (instance.plugin, nullptr, &floating));
    EXPECT_FALSE (gui->get_preferred_api (instance.plugin, &api, nullptr));

    // The refused creates come before the good one. Since a second create is refused, an editor
    // left behind by any of them would make the create below fail.
    for (const auto& a : apis)
    {
        if (! a.supported)
        {
            EXPECT_FALSE (gui->create (instance.plugin, a.api, a.floating)) << (a.api != nullptr ? a.api : "(null)");
        }
    }

    ASSERT_TRUE (gui->create (instance.plugin, "x11", false));
    EXPECT_FALSE (gui->create (instance.plugin, "x11", false)) << "create twice";
    HostWindow window (1280, 720);
    const auto parent = window.clapWindow();
    // A transient parent is meant for floating windows, which this editor does not offer, so even
    // a valid window is turned down.
    EXPECT_FALSE (gui->set_transient (instance.plugin, &parent));
    // suggest_title returns nothing, so the test can only show that a title and a null pointer are
    // both survived.
    gui->suggest_title (instance.plugin, "A title");
    gui->suggest_title (instance.plugin, nullptr);
    gui->destroy (instance.plugin);
}

// Runs one list of calls in each state where they have to be refused, and checks in between that
// the refusals do not spoil the proper order of create, set_parent, show and hide.
TEST_F (ClapGui, CallsOutOfOrderAndForeignPluginsAreRefused)
{
    TestHost host ({});
    ClapInstance instance (module, host);
    ASSERT_TRUE (instance.ok());
    const auto* gui = instance.gui;
    ASSERT_NE (gui, nullptr);
    HostWindow window (1280, 720);
    const auto parent = window.clapWindow();

    uint32_t w = 1280, h = 720;
    clap_gui_resize_hints_t hints {};
    // All the arguments are valid ones, so a refusal can only come from the plug-in pointer or
    // from the missing editor. destroy has no result and merely has to return.
    const auto expectAllRefused = [&] (const clap_plugin_t* plugin, const char* when) {
        EXPECT_FALSE (gui->set_parent (plugin, &parent)) << when;
        EXPECT_FALSE (gui->show (plugin)) << when;
        EXPECT_FALSE (gui->hide (plugin)) << when;
        EXPECT_FALSE (gui->get_size (plugin, &w, &h)) << when;
        EXPECT_FALSE (gui->set_size (plugin, 1280, 720)) << when;
        EXPECT_FALSE (gui->adjust_size (plugin, &w, &h)) << when;
        EXPECT_FALSE (gui->set_scale (plugin, 1.0)) << when;
        EXPECT_FALSE (gui->can_resize (plugin)) << when;
        EXPECT_FALSE (gui->get_resize_hints (plugin, &hints)) << when;
        gui->destroy (plugin);
    };
    expectAllRefused (instance.plugin, "before create");

    // A plug-in record that is not ours, with data that is not a wrapper.
    unsigned char garbage[64] {};
    // The copy keeps the real function pointers and differs only in plugin_data, so the record
    // looks right until its data is examined.
    clap_plugin_t foreign = *instance.plugin;
    foreign.plugin_data = garbage;
    // The real plug-in gets its editor first. Otherwise the calls below could be refused for want
    // of an editor and not because the record is foreign.
    ASSERT_TRUE (gui->create (instance.plugin, "x11", false));
    EXPECT_FALSE (gui->create (&foreign, "x11", false));
    EXPECT_FALSE (gui->is_api_supported (&foreign, "x11", false));
    expectAllRefused (&foreign, "foreign plug-in");
    EXPECT_FALSE (gui->create (nullptr, "x11", false));
    expectAllRefused (nullptr, "null plug-in");

    // The editor exists by now, but it has no parent yet, and show and hide both depend on one.
    EXPECT_FALSE (gui->show (instance.plugin)) << "show before set_parent";
    EXPECT_FALSE (gui->hide (instance.plugin)) << "hide before set_parent";

    // Each copy spoils one field of the good parent, so each refusal has a single cause.
    clap_window_t wrongApi = parent;
    wrongApi.api = "cocoa";
    clap_window_t noApi = parent;
    noApi.api = nullptr;
    clap_window_t noWindow = parent;
    noWindow.x11 = 0;
    const clap_window_t* const badWindows[] { nullptr, &wrongApi, &noApi, &noWindow };
    for (const auto* bad : badWindows)
        EXPECT_FALSE (gui->set_parent (instance.plugin, bad));
    EXPECT_EQ (window.child(), 0u) << "a refused parent embeds nothing";

    // The same editor still accepts the good parent after four bad ones, so a refusal must not
    // leave it unusable.
    EXPECT_TRUE (gui->set_parent (instance.plugin, &parent));
    EXPECT_TRUE (gui->show (instance.plugin));
    EXPECT_TRUE (gui->hide (instance.plugin));

    gui->destroy (instance.plugin);
    gui->destroy (instance.plugin); // harmless when there is nothing
    // After destroy the plug-in has to behave as it did before create, so the same list is run
    // again.
    expectAllRefused (instance.plugin, "after destroy");
}

TEST_F (ClapGui, SizesScaleAndResizeHints)
{
    TestHost host ({});
    ClapInstance instance (module, host);
    ASSERT_TRUE (instance.ok());
    const auto* gui = instance.gui;
    ASSERT_NE (gui, nullptr);
    ASSERT_TRUE (gui->create (instance.plugin, "x11", false));

    EXPECT_EQ (sizeOf (instance), (Size { 1280, 720 }));
    EXPECT_TRUE (gui->can_resize (instance.plugin));
    clap_gui_resize_hints_t hints {};
    ASSERT_TRUE (gui->get_resize_hints (instance.plugin, &hints));
    EXPECT_TRUE (hints.can_resize_horizontally);
    EXPECT_TRUE (hints.can_resize_vertically);
    EXPECT_TRUE (hints.preserve_aspect_ratio);
    // 640 to 360 is 16:9 written as the smallest editor size.
    EXPECT_EQ (hints.aspect_ratio_width, 640u);
    EXPECT_EQ (hints.aspect_ratio_height, 360u);
    EXPECT_FALSE (gui->get_resize_hints (instance.plugin, nullptr));

    // The height the width allows at 16:9, within 640x360 to 2560x1440, and the width it needs.
    const struct
    {
        // 1000 wide gives 562.5 high, taken as 562, and 562 in turn needs 999.1 wide, taken as
        // 1000. 5000 is cut to 2560, which gives 1440. UINT32_MAX read as a signed int would be -1
        // and end at the minimum, so that row has to reach the maximum instead.
        Size asked, adjusted;
    } adjustments[] {
        { { 1000, 700 }, { 1000, 562 } }, { { 5000, 5000 }, { 2560, 1440 } }, { { 100, 100 }, { 640, 360 } },
        { { 1280, 720 }, { 1280, 720 } }, { { 960, 540 }, { 960, 540 } },     { { 640, 360 }, { 640, 360 } },
        { { 2560, 2000 }, { 2560, 1440 } }, { { 0, 0 }, { 640, 360 } },
        { { UINT32_MAX, UINT32_MAX }, { 2560, 1440 } },
    };
    for (const auto& a : adjustments)
    {
        Size s = a.asked;
        ASSERT_TRUE (gui->adjust_size (instance.plugin, &s.width, &s.height));
        EXPECT_EQ (s, a.adjusted) << "asked " << a.asked;
    }
    uint32_t w = 1000, h = 700;
    EXPECT_FALSE (gui->adjust_size (instance.plugin, nullptr, &h));
    EXPECT_FALSE (gui->adjust_size (instance.plugin, &w, nullptr));
    EXPECT_FALSE (gui->get_size (instance.plugin, nullptr, &h));

    // Only a size adjust_size leaves as it is is applied.
    const struct
    {
        // 961x540 is refused by a single pixel: 540 high needs exactly 960 wide, so adjust_size
        // would change it.
        Size size;
        bool applied;
    } sets[] { { { 1000, 700 }, false }, { { 1000, 562 }, true }, { { 5000, 5000 }, false }, { { 960, 540 }, true },
               { { 961, 540 }, false }, { { 2560, 1440 }, true }, { { 1280, 720 }, true } };
    // Follows the last size that was accepted. After 5000x5000 is refused, for example, the editor
    // must still report 1000x562.
    Size expected { 1280, 720 };
    for (const auto& s : sets)
    {
        EXPECT_EQ (gui->set_size (instance.plugin, s.size.width, s.size.height), s.applied) << s.size;
        if (s.applied)
            expected = s.size;
        EXPECT_EQ (sizeOf (instance), expected) << "after " << s.size;
    }
    EXPECT_TRUE (host.resizeRequests.empty()) << "sizes the host set are not asked for again";

    // Scale: finite and within 0.25 to 4; a refused one changes nothing.
    for (const double bad : { 0.0, 0.2, 4.01, -1.0, std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity() })
    {
        // NaN compares false with both limits, so a check that only asks for too small or too
        // large would let it through.
        EXPECT_FALSE (gui->set_scale (instance.plugin, bad)) << bad;
        EXPECT_EQ (sizeOf (instance), (Size { 1280, 720 })) << bad;
    }
    // The editor was last set to 1280x720 at scale 1, so doubling the scale doubles the reported
    // size without any set_size.
    ASSERT_TRUE (gui->set_scale (instance.plugin, 2.0));
    EXPECT_EQ (sizeOf (instance), (Size { 2560, 1440 }));
    Size s { 1000, 700 }; // 500x350 logical
    ASSERT_TRUE (gui->adjust_size (instance.plugin, &s.width, &s.height));
    EXPECT_EQ (s, (Size { 1280, 720 })) << "640x360 logical at scale 2";
    // 1920x1080 at scale 2 is 960x540 logical, and that is what the editor keeps: 0.25 then gives
    // 240x135 and 4 gives 3840x2160. The last is above 2560x1440, so the limits hold for the
    // logical size and not for the pixels.
    EXPECT_TRUE (gui->set_size (instance.plugin, 1920, 1080));
    EXPECT_EQ (sizeOf (instance), (Size { 1920, 1080 }));
    EXPECT_TRUE (gui->set_scale (instance.plugin, 0.25));
    EXPECT_EQ (sizeOf (instance), (Size { 240, 135 }));
    EXPECT_TRUE (gui->set_scale (instance.plugin, 4.0));
    EXPECT_EQ (sizeOf (instance), (Size { 3840, 2160 }));
    gui->destroy (instance.plugin);
}

// Each case offers the host's loop in one way only, so neither can stand in for the other.
struct LoopCase
{
    const char* name;
    bool posixFd, timer;
};
const LoopCase loopCases[] { { "fd", true, false }, { "timer", false, true } };

// Goes through the editor's whole life three times on one instance, for each kind of host loop, so
// anything a destroyed editor leaves behind can show up in the next round.
TEST_F (ClapGui, EmbedsInTheHostsWindowShowsHidesAndComesBack)
{
    for (const auto& loop : loopCases)
    {
        SCOPED_TRACE (loop.name);
        TestHost host ({ loop.posixFd, loop.timer });
        ClapInstance instance (module, host);
        ASSERT_TRUE (instance.ok());
        ASSERT_NE (instance.gui, nullptr);
        const auto* gui = instance.gui;
        HostWindow window (1280, 720);
        const auto parent = window.clapWindow();

        for (int round = 0; round < 3; ++round)
        {
            SCOPED_TRACE (round);
            ASSERT_TRUE (gui->create (instance.plugin, "x11", false));
            ASSERT_TRUE (gui->set_parent (instance.plugin, &parent));
            // Nothing is pumped between set_parent and this check, so the embedding has to be done
            // when the call returns.
            EXPECT_NE (window.child(), 0u) << "the plug-in's window is a child of the host's";
            EXPECT_NE (window.childMapState(), IsViewable) << "not shown before show";
            ASSERT_TRUE (gui->show (instance.plugin));

            juce::Image shot;
            EXPECT_TRUE (showsReference (instance, host, window, "face-1280x720", loop.name, &shot));
            if (round == 0)
            {
                gstk::test::saveTestImage (shot, juce::String ("clap-editor-") + loop.name);
                // A counter-check for the match above: a comparison lenient enough to accept any
                // face would pass there but fail here.
                EXPECT_FALSE (gstk::test::compareWithReference (
                                  shot, gstk::test::loadReferencePicture ("single-ended-1280x720"))
                                  .matches())
                    << "the comparison tells the two amp classes apart";
            }
            EXPECT_EQ (window.childMapState(), IsViewable);

            ASSERT_TRUE (gui->hide (instance.plugin));
            // Gives the plug-in and the X server time to act on the hide before the window is
            // looked at.
            instance.pump (host, 100);
            EXPECT_EQ (window.childMapState(), IsUnmapped);
            // Exactly 1.0 means that not one of the 1280x720 pixels still shows the editor.
            EXPECT_EQ (hostShare (window.screenshot (1280, 720)), 1.0) << "hidden: only the host's window is seen";

            ASSERT_TRUE (gui->show (instance.plugin));
            EXPECT_TRUE (showsReference (instance, host, window, "face-1280x720", juce::String (loop.name) + "-shown-again"));

            gui->destroy (instance.plugin);
            instance.pump (host, 50);
            EXPECT_EQ (window.child(), 0u) << "destroy takes the window away";
        }
        // An embedded editor is shown, hidden and closed by the host alone.
        EXPECT_EQ (host.showRequests + host.hideRequests, 0);
        EXPECT_TRUE (host.closedCalls.empty());
        EXPECT_TRUE (host.resizeRequests.empty());
    }
}

// Without a face pack the editor shows its missing-pack screen, in the host's window as anywhere.
TEST (ClapGuiWithoutFacePack, ShowsTheMissingPackScreen)
{
    // A plain TEST with a home of its own, since the ClapGui fixture installs the face pack. The
    // home again comes before the module.
    GuiHome home (false);
    ClapModule module (GLOWSTACK_CLAP_MODULE);
    ASSERT_NE (module.factory, nullptr) << module.error;
    TestHost host ({});
    ClapInstance instance (module, host);
    HostWindow window (1280, 720);
    ASSERT_TRUE (opensIn (window, instance));

    juce::Image shot;
    bool seen = false;
    // Polls one pixel for up to 40 pumps of 50 ms, about 2 s, so the saved picture shows the
    // painted screen if it came at all.
    for (int i = 0; i < 40 && ! seen; ++i)
    {
        instance.pump (host, 50);
        shot = window.screenshot (1280, 720);
        seen = shot.getPixelAt (640, 400).getARGB() == 0xff0b0b10u;
    }
    gstk::test::saveTestImage (shot, "clap-editor-no-face-pack");
    EXPECT_TRUE (seen) << std::hex << shot.getPixelAt (640, 400).getARGB();
    EXPECT_TRUE (showsReference (instance, host, window, "missing-pack-1280x720", "clap"));
    instance.gui->destroy (instance.plugin);
}

// A size the editor makes itself (here: a loaded state's height) is asked of the host; refused, or
// with no host GUI extension to ask, the editor goes back to the size the host gave.
TEST_F (ClapGui, SizesTheEditorMakesGoToTheHost)
{
    const struct
    {
        const char* name;
        bool hostGui, accepts;
        // The editor's size once the request has been answered: the new one if the host accepts,
        // otherwise the one it had.
        Size after;
    } cases[] { { "accepted", true, true, { 960, 540 } }, { "refused", true, false, { 1280, 720 } },
                { "no host gui", false, false, { 1280, 720 } } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TestHost::Options options;
        options.gui = c.hostGui;
        options.acceptResizes = c.accepts;
        TestHost host (options);
        ClapInstance instance (module, host);
        HostWindow window (1280, 720);
        ASSERT_TRUE (opensIn (window, instance));
        const auto* gui = instance.gui;
        instance.pump (host, 200);
        ASSERT_EQ (sizeOf (instance), (Size { 1280, 720 }));

        // The state is the instance's own with only the height changed; 540 high means 960 wide at
        // 16:9.
        ASSERT_TRUE (loadState (instance, withEditorHeight (instance, 540)));
        // With no host GUI the list stays empty, so that case runs through all 40 pumps before its
        // size is checked.
        for (int i = 0; i < 40 && host.resizeRequests.empty(); ++i)
            instance.pump (host, 50);
        // Pumps on after the first request, so that a second one, or the step back to the old
        // size, has time to happen before the checks.
        instance.pump (host, 200);

        if (c.hostGui)
        {
            // The list is not cleared after opening, so a single entry also shows that opening the
            // editor asked for nothing.
            ASSERT_EQ (host.resizeRequests.size(), 1u);
            EXPECT_EQ (host.resizeRequests[0], std::make_pair (960u, 540u));
        }
        EXPECT_EQ (sizeOf (instance), c.after);
        gui->destroy (instance.plugin);
    }
}

// A size the host sets is drawn as the editor draws itself at that size, smaller and larger again.
TEST_F (ClapGui, HostSizesAreDrawnAsTheEditorDrawsThem)
{
    TestHost host ({});
    HostWindow window (1280, 720);
    ClapInstance instance (module, host);
    ASSERT_TRUE (opensIn (window, instance));
    const auto* gui = instance.gui;
    EXPECT_TRUE (showsReference (instance, host, window, "face-1280x720", "before-set-size"));
    // The host's window stays at 1280x720. showsReference reads only the area its reference
    // covers, here the top left 960x540.
    ASSERT_TRUE (gui->set_size (instance.plugin, 960, 540));
    EXPECT_TRUE (showsReference (instance, host, window, "face-960x540", "set-size"));
    ASSERT_TRUE (gui->set_size (instance.plugin, 1280, 720));
    EXPECT_TRUE (showsReference (instance, host, window, "face-1280x720", "set-size-back"));
    gui->destroy (instance.plugin);
}

// A size the host sets is remembered in the state half a second later, and asked for again when
// that state comes back.
TEST_F (ClapGui, HostSizeIsRememberedAndAskedForAgain)
{
    for (const bool accepts : { true, false })
    {
        SCOPED_TRACE (accepts ? "accepted" : "refused");
        TestHost::Options options;
        options.acceptResizes = accepts;
        TestHost host (options);
        HostWindow window (1280, 720);
        ClapInstance instance (module, host);
        ASSERT_TRUE (opensIn (window, instance));
        const auto* gui = instance.gui;
        instance.pump (host, 200);

        // The host's size, saved after 0.5 s.
        ASSERT_TRUE (gui->set_size (instance.plugin, 960, 540));
        const auto setAt = std::chrono::steady_clock::now();
        std::vector<unsigned char> small;
        // Saves the state after every 50 ms pump and stops at the first one that holds 540. That
        // state stays in small and is loaded again further down.
        for (int i = 0; i < 40; ++i)
        {
            instance.pump (host, 50);
            small = savedState (instance);
            if (editorHeightIn (small) == 540)
                break;
        }
        EXPECT_EQ (editorHeightIn (small), 540);
        // If the height reached the state at once, the loop above would end early and this would
        // fail.
        EXPECT_GE (std::chrono::steady_clock::now() - setAt, std::chrono::milliseconds (500)) << "not before 0.5 s";

        // Back at the design size, the smaller state is loaded: the editor asks for its height.
        ASSERT_TRUE (gui->set_size (instance.plugin, 1280, 720));
        // The state has to hold 720 before the load, so that going back to 540 is a real change.
        for (int i = 0; i < 40 && editorHeightIn (savedState (instance)) != 720; ++i)
            instance.pump (host, 50);
        ASSERT_EQ (editorHeightIn (savedState (instance)), 720);
        // Drops whatever was asked for earlier, so the single request expected below belongs to
        // the load.
        host.resizeRequests.clear();
        ASSERT_TRUE (loadState (instance, small));
        for (int i = 0; i < 40 && host.resizeRequests.empty(); ++i)
            instance.pump (host, 50);
        instance.pump (host, 200);
        ASSERT_EQ (host.resizeRequests.size(), 1u);
        EXPECT_EQ (host.resizeRequests[0], std::make_pair (960u, 540u));
        if (accepts)
        {
            EXPECT_EQ (sizeOf (instance), (Size { 960, 540 }));
            EXPECT_TRUE (showsReference (instance, host, window, "face-960x540", "loaded-and-accepted"));
        }
        else
        {
            EXPECT_EQ (sizeOf (instance), (Size { 1280, 720 })) << "a refused request leaves the host's size";
            EXPECT_TRUE (showsReference (instance, host, window, "face-1280x720", "loaded-and-refused"));
        }
        gui->destroy (instance.plugin);
    }
}

// The host destroys the plug-in with its editor still open, then unloads the module.
TEST_F (ClapGui, DestroyedWithTheEditorOpen)
{
    // The host and the window are declared outside the inner block, so they outlive the plug-in
    // and can be examined after it has gone.
    TestHost host ({});
    HostWindow window (1280, 720);
    const auto parent = window.clapWindow();
    {
        ClapModule own (GLOWSTACK_CLAP_MODULE);
        ASSERT_NE (own.factory, nullptr) << own.error;
        // Declared after its module, so it is destroyed before the module is let go. The test
        // leaves out gui->destroy on purpose: closing the editor is up to the plug-in's own end.
        ClapInstance instance (own, host);
        ASSERT_TRUE (instance.ok());
        ASSERT_NE (instance.gui, nullptr);
        ASSERT_TRUE (instance.gui->create (instance.plugin, "x11", false));
        ASSERT_TRUE (instance.gui->set_parent (instance.plugin, &parent));
        ASSERT_TRUE (instance.gui->show (instance.plugin));
        instance.pump (host, 300);
    }
    EXPECT_EQ (window.child(), 0u);
    EXPECT_TRUE (host.fdRegistry->fds.empty()) << "the loop let go of the host";
}

// Two instances' editors side by side; the one whose host drives the loop goes, and the other keeps
// working on its own host's loop.
TEST_F (ClapGui, TwoEditorsAndTheDrivingInstanceGoesFirst)
{
    // Each instance has its own host, so the fd registries show which of the two is driving the
    // loop.
    TestHost firstHost ({}), secondHost ({});
    // Held by pointer so that it can be destroyed in the middle of the test while the second lives
    // on.
    auto first = std::make_unique<ClapInstance> (module, firstHost);
    ClapInstance second (module, secondHost);
    ASSERT_TRUE (first->ok() && second.ok());
    ASSERT_TRUE (first->gui != nullptr && second.gui != nullptr);
    const Size half { 960, 540 };
    // The second window starts at x = 960, where the first one ends, so neither covers the other
    // in a screenshot.
    HostWindow firstWindow (960, 540, 0), secondWindow (960, 540, 960);

    for (auto* instance : { first.get(), &second })
    {
        const auto parent = (instance == first.get() ? firstWindow : secondWindow).clapWindow();
        ASSERT_TRUE (instance->gui->create (instance->plugin, "x11", false));
        ASSERT_TRUE (instance->gui->set_size (instance->plugin, half.width, half.height));
        ASSERT_TRUE (instance->gui->set_parent (instance->plugin, &parent));
        ASSERT_TRUE (instance->gui->show (instance->plugin));
    }
    // The first editor was created first, so its host holds the loop and the second host has
    // nothing registered.
    EXPECT_FALSE (firstHost.fdRegistry->fds.empty());
    EXPECT_TRUE (secondHost.fdRegistry->fds.empty()) << "one host drives the loop";

    EXPECT_TRUE (showsReference (*first, firstHost, firstWindow, "face-960x540", "first-of-two"));
    // Pumps the first host but looks at the second window: one loop has to paint both editors.
    EXPECT_TRUE (showsReference (*first, firstHost, secondWindow, "face-960x540", "second-of-two"));

    // The editor is still open here, so the loop loses its driver while another editor depends on
    // it.
    first.reset();
    // Checked without pumping, so the second host has to be registered by the time the first
    // instance is gone.
    ASSERT_FALSE (secondHost.fdRegistry->fds.empty()) << "the loop moved to the other host";
    ASSERT_TRUE (second.gui->hide (second.plugin));
    second.pump (secondHost, 100);
    EXPECT_EQ (hostShare (secondWindow.screenshot (960, 540)), 1.0);
    ASSERT_TRUE (second.gui->show (second.plugin));
    juce::Image shot;
    EXPECT_TRUE (showsReference (second, secondHost, secondWindow, "face-960x540", "second-alone", &shot))
        << "the other editor still paints";
    gstk::test::saveTestImage (shot, "clap-editor-960x540-alone");

    // It still takes a drag: 40 px up from the depth knob's centre at three quarters size.
    const auto depth = gstk::clap::clapParameterId ("depth");
    const double before = second.value (depth);
    // The callback pumps the second host during the input, as the plug-in handles mouse events
    // only while its loop runs.
    XTestInput input ([&] (int ms) { second.pump (secondHost, ms); });
    ASSERT_TRUE (input.available());
    // The knob's centre at 785, 569 becomes 588.75, 426.75 at three quarters, rounded to 589, 427,
    // and 427 - 40 is 387. XTest works in screen coordinates, so the window's left edge is added.
    input.drag (secondWindow.left + 589, 427, secondWindow.left + 589, 387, 8);
    EXPECT_TRUE (input.waitUntil ([&] { return second.value (depth) > before + 1.0; })) << second.value (depth);
    second.pump (secondHost, 300);
    // shot was taken before the drag at the same 960x540, so the two can be compared; different
    // sizes would give an empty list and fail.
    EXPECT_FALSE (changedPixels (shot, secondWindow.screenshot (960, 540)).empty()) << "the knob turned on the screen";
    second.gui->destroy (second.plugin);
}

// The host's audio thread runs blocks at real-time pace while its main thread shows, hides,
// resizes and destroys the editor.
TEST_F (ClapGui, AudioRunsWhileTheEditorComesAndGoes)
{
    TestHost host ({});
    ClapInstance instance (module, host);
    ASSERT_TRUE (instance.ok());
    ASSERT_NE (instance.gui, nullptr);
    // A block of 512 samples at 48 kHz lasts about 10.7 ms. Processing starts before the first
    // editor exists.
    ASSERT_TRUE (instance.start (48000.0, 512));
    HostWindow window (1280, 720);
    const auto parent = window.clapWindow();

    gstk::test::AudioThread audio (instance, {});

    for (int round = 0; round < 2; ++round)
    {
        ASSERT_TRUE (instance.gui->create (instance.plugin, "x11", false));
        ASSERT_TRUE (instance.gui->set_parent (instance.plugin, &parent));
        ASSERT_TRUE (instance.gui->show (instance.plugin));
        instance.pump (host, 300);
        ASSERT_TRUE (instance.gui->hide (instance.plugin));
        instance.pump (host, 100);
        ASSERT_TRUE (instance.gui->show (instance.plugin));
        // Follows show with no pump in between, so the resize meets an editor that has had no time
        // to paint itself again.
        ASSERT_TRUE (instance.gui->set_size (instance.plugin, 960, 540));
        instance.pump (host, 200);
        instance.gui->destroy (instance.plugin);
    }
    // The audio thread has to end before the instance stops, or it could still call process on a
    // stopped plug-in.
    audio.stop();
    instance.stop();
    EXPECT_EQ (audio.failures(), 0);
    // Each round pumps 300 + 100 + 200 ms, so two rounds last 1.2 s, or about 112 blocks at
    // real-time pace. Asking for more than 20 leaves room for a slow machine and still shows that
    // the audio kept running.
    EXPECT_GT (audio.blocks(), 20);
}

} // namespace

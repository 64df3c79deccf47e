// The standalone application: JUCE's standalone window and plug-in holder, in an application of
// our own so that an interrupt (Ctrl+C in the terminal that started it, or SIGINT) quits the way
// the window's close button does, keeping the plug-in's state for the next start. JUCE's own
// application stops its loop on SIGINT without saving that state.
#include <atomic>
#include <cerrno>
#include <csignal>
#include <memory>

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_events/juce_events.h>
#include <juce_gui_extra/juce_gui_extra.h>

// JUCE's header for custom standalone applications; it needs the modules above first.
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <fcntl.h>
#include <unistd.h>

namespace gstk
{
namespace
{

// SIGINT reaches the message thread through a pipe: the handler only writes one byte, the
// message loop reads it and asks the application to quit.
class InterruptQuits
{
public:
    InterruptQuits()
    {
        if (pipe (fds) != 0)
        {
            fds[0] = fds[1] = -1;
            return;
        }
        for (int fd : fds)
            fcntl (fd, F_SETFL, fcntl (fd, F_GETFL) | O_NONBLOCK);
        writeEnd.store (fds[1]);
        juce::LinuxEventLoop::registerFdCallback (fds[0], [] (int fd) {
            char bytes[16];
            while (read (fd, bytes, sizeof (bytes)) > 0) {}
            if (auto* app = juce::JUCEApplicationBase::getInstance())
                app->systemRequestedQuit();
        });

        struct sigaction action {};
        action.sa_handler = onInterrupt;
        sigemptyset (&action.sa_mask);
        // A second interrupt, while the quit is still on its way, ends the program at once.
        action.sa_flags = static_cast<int> (SA_RESTART | SA_RESETHAND);
        sigaction (SIGINT, &action, &previous);
    }

    ~InterruptQuits()
    {
        if (fds[0] < 0)
            return;
        sigaction (SIGINT, &previous, nullptr);
        writeEnd.store (-1);
        juce::LinuxEventLoop::unregisterFdCallback (fds[0]);
        close (fds[0]);
        close (fds[1]);
    }

private:
    static void onInterrupt (int)
    {
        const int saved = errno;
        if (const int fd = writeEnd.load(); fd >= 0)
        {
            const char byte = 1;
            [[maybe_unused]] const auto written = write (fd, &byte, 1);
        }
        errno = saved;
    }

    static inline std::atomic<int> writeEnd { -1 };
    int fds[2] { -1, -1 };
    struct sigaction previous {};
};

// JUCE's standalone application as it is, with the interrupt handling above.
class StandaloneApp : public juce::JUCEApplication
{
public:
    StandaloneApp()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = getApplicationName();
        options.filenameSuffix = ".settings";
        options.osxLibrarySubFolder = "Application Support";
        options.folderName = "~/.config";
        appProperties.setStorageParameters (options);
    }

    const juce::String getApplicationName() override { return juce::CharPointer_UTF8 (JucePlugin_Name); }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        mainWindow = std::make_unique<juce::StandaloneFilterWindow> (
            getApplicationName(),
            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
            appProperties.getUserSettings(), false);
        mainWindow->setVisible (true);
        interrupts = std::make_unique<InterruptQuits>();
    }

    void shutdown() override
    {
        interrupts.reset();
        mainWindow = nullptr;
        appProperties.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        if (mainWindow != nullptr)
            mainWindow->pluginHolder->savePluginState();

        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            juce::Timer::callAfterDelay (100, [] {
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
        }
        else
        {
            quit();
        }
    }

private:
    juce::ApplicationProperties appProperties;
    std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;
    std::unique_ptr<InterruptQuits> interrupts;
};

} // namespace
} // namespace gstk

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication() { return new gstk::StandaloneApp(); }

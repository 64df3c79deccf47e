// Two processes on one settings file. The program starts itself again with a hidden flag as the
// second process, which takes commands over a pipe, so both sides can be stepped in turn. The
// second process inherits the temporary home of the first.
#include "state/SettingsStore.h"
#include "tests/support/TemporaryHome.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{

constexpr const char* helperFlag = "--settings-helper";

bool readLine (int fd, std::string& line, int timeoutMs)
{
    line.clear();
    for (;;)
    {
        pollfd p { fd, POLLIN, 0 };
        if (poll (&p, 1, timeoutMs) <= 0)
            return false;
        char c = 0;
        const auto got = read (fd, &c, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        if (c == '\n')
            return true;
        line += c;
    }
}

bool writeLine (int fd, const std::string& line)
{
    const auto text = line + "\n";
    return write (fd, text.data(), text.size()) == static_cast<ssize_t> (text.size());
}

// The second process: opens the store, says "loaded", then runs "set KEY VALUE", "remove KEY",
// "get KEY" until "quit".
int runHelper (int commands, int replies)
{
    juce::ScopedJuceInitialiser_GUI juce;
    auto store = gstk::prefs::sharedStore();
    writeLine (replies, "loaded");

    std::string line;
    while (readLine (commands, line, 30000) && line != "quit")
    {
        const auto words = juce::StringArray::fromTokens (juce::String (line), " ", "");
        auto& file = *store->file;
        if (words[0] == "set" && words.size() == 3)
        {
            file.setValue (words[1], words[2]);
            file.saveIfNeeded();
            writeLine (replies, "ok");
        }
        else if (words[0] == "remove" && words.size() == 2)
        {
            file.removeValue (words[1]);
            file.saveIfNeeded();
            writeLine (replies, "ok");
        }
        else if (words[0] == "get" && words.size() == 2)
            writeLine (replies, file.getValue (words[1], "<absent>").toStdString());
        else
            writeLine (replies, "unknown command");
    }
    return 0;
}

class HelperProcess
{
public:
    HelperProcess()
    {
        int commandPipe[2], replyPipe[2];
        if (pipe2 (commandPipe, O_CLOEXEC) != 0 || pipe2 (replyPipe, O_CLOEXEC) != 0)
            throw std::runtime_error ("no pipe");

        // Only the helper's ends stay open across exec.
        fcntl (commandPipe[0], F_SETFD, 0);
        fcntl (replyPipe[1], F_SETFD, 0);

        auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName().toStdString();
        std::string commandFd = std::to_string (commandPipe[0]), replyFd = std::to_string (replyPipe[1]);
        std::string flag = helperFlag;
        char* argv[] { self.data(), flag.data(), commandFd.data(), replyFd.data(), nullptr };

        if (posix_spawn (&pid, self.c_str(), nullptr, nullptr, argv, environ) != 0)
            throw std::runtime_error ("cannot start the helper process");

        close (commandPipe[0]);
        close (replyPipe[1]);
        toHelper = commandPipe[1];
        fromHelper = replyPipe[0];
    }

    ~HelperProcess()
    {
        if (pid > 0)
            finish();
    }

    std::string reply()
    {
        std::string line;
        return readLine (fromHelper, line, 20000) ? line : "<no reply>";
    }

    std::string send (const std::string& command)
    {
        return writeLine (toHelper, command) ? reply() : "<not sent>";
    }

    int finish()
    {
        writeLine (toHelper, "quit");
        close (toHelper);
        close (fromHelper);
        int status = 0;
        waitpid (pid, &status, 0);
        pid = -1;
        return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    }

private:
    pid_t pid = -1;
    int toHelper = -1, fromHelper = -1;
};

juce::StringPairArray disk()
{
    auto options = gstk::prefs::settingsOptions();
    options.doNotSave = true;
    juce::PropertiesFile plain (gstk::prefs::settingsFile(), options);
    return plain.getAllProperties();
}

// Both processes load first; then A sets x, B sets y and A removes z. Saving the whole in-memory
// copy would lose one of the three.
TEST (SettingsProcesses, EachProcessKeepsTheOthersSetsAndRemovals)
{
    {
        juce::PropertiesFile seed (gstk::prefs::settingsFile(), gstk::prefs::settingsOptions());
        seed.setValue ("z", "old");
        seed.setValue ("kept", "yes");
        ASSERT_TRUE (seed.save());
    }

    auto a = gstk::prefs::sharedStore();
    HelperProcess b;
    ASSERT_EQ (b.reply(), "loaded");

    a->file->setValue ("x", "from-a");
    a->file->saveIfNeeded();
    EXPECT_EQ (b.send ("set y from-b"), "ok");
    a->file->removeValue ("z");
    a->file->saveIfNeeded();

    // B's own write brought in what A had written before it.
    EXPECT_EQ (b.send ("get x"), "from-a");
    EXPECT_EQ (b.finish(), 0);
    a.reset();

    const auto onDisk = disk();
    EXPECT_EQ (onDisk["x"], "from-a");
    EXPECT_EQ (onDisk["y"], "from-b");
    EXPECT_EQ (onDisk["kept"], "yes");
    EXPECT_FALSE (onDisk.containsKey ("z"));
}

} // namespace

int main (int argc, char** argv)
{
    if (argc == 4 && std::string (argv[1]) == helperFlag)
        return runHelper (std::atoi (argv[2]), std::atoi (argv[3]));

    gstk::test::TemporaryHome home;
    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}

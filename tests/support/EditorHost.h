#pragma once

#include "editor/GlowstackEditor.h"
#include "plugin/GlowstackProcessor.h"
#include "tests/support/TemporaryHome.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>

namespace gstk::test
{

// What the face folder of the temporary home holds.
enum class PackSetup
{
    generated,  // a copy of the pack the build generated
    none,       // no face folder at all
    wrongStamp, // a FACE file of another version
    truncated,  // one image cut short
    fifoStamp,  // FACE a FIFO that no one writes
    zeroStamp,  // FACE a symbolic link to /dev/zero
    hugeStamp,  // FACE the stamp followed by a hole to 2 GiB
    fifoImage   // the right stamp, one image read at opening a FIFO
};

// A temporary home with the settings and the face pack in place before anything reads them.
// "updateAutoCheck" is false unless the settings say otherwise, so no test asks the network.
using Settings = std::map<std::string, juce::String>;

class EditorHome
{
public:
    explicit EditorHome (const std::map<std::string, juce::String>& settings = {},
                         PackSetup pack = PackSetup::generated);
    ~EditorHome();

    TemporaryHome home;
    std::filesystem::path faceFolder;
};

// A processor prepared at 48 kHz with 512-sample blocks, optionally fed by a thread of its own that
// plays blocks of a quiet sine as a host's audio thread would.
class ProcessorHost
{
public:
    explicit ProcessorHost (quorvane::appkit::UpdateChecker::RequestFactory requests = {});
    ~ProcessorHost();

    void startAudio (double frequency = 220.0, double amplitude = 0.25);
    void stopAudio();

    std::unique_ptr<GlowstackProcessor> processor;

private:
    std::atomic<bool> running { false };
    std::thread audio;
};

// The editor from createEditorIfNeeded in a document window of its own, as a standalone host
// shows it.
class EditorWindow
{
public:
    explicit EditorWindow (GlowstackProcessor& processor);
    ~EditorWindow();

    GlowstackEditor* editor() const;

    std::unique_ptr<juce::DocumentWindow> window;
    GlowstackProcessor& processor;
};

// A processor and its editor in a window of its own, which the test may close (window.reset())
// while the processor lives on.
struct OpenEditor
{
    explicit OpenEditor (const Settings& settings = {});

    EditorHome home;
    ProcessorHost host;
    std::unique_ptr<EditorWindow> window;
    GlowstackEditor* editor;
};

// An editor on screen in a window of its own whose clock the test holds: past every time the real
// clock gave, with the stage at rest, no vertical blank seen and no ship or star under way.
struct HeldClockEditor
{
    explicit HeldClockEditor (const Settings& settings);

    EditorHome home;
    ProcessorHost host;
    EditorWindow window;
    GlowstackEditor* editor = nullptr;
    double now = 0.0;
};

// Runs the message loop until done() holds, at most timeoutMs. True when it held.
bool pollUntil (const std::function<bool()>& done, int timeoutMs = 3000);

// Pumps the message loop for a while.
void pump (int ms);

// The pixels of a native window's area as an opaque ARGB image, read with XGetImage.
juce::Image screenshot (const juce::Component& component);

// The first pixel at which two images differ in RGB, or (-1, -1).
juce::Point<int> firstRgbDifference (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area);

} // namespace gstk::test

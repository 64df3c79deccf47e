/*
 * Puts the real plugin editor on the screen for tests and reads back what it draws. Settings and
 * face pack have to be in place before the editor opens, so a home comes first, then a processor,
 * which can be fed a tone from its own thread, and then the window that shows the editor. One of
 * the two ready-made combinations also replaces the editor's clock, so that a test decides what
 * time it is. The waiting helpers run the message loop, without which the editor would not move
 * on.
 */
#include "tests/support/EditorHost.h"

#include "stage/FacePackInternal.h"
#include "state/SettingsStore.h"
#include "tests/support/FacePackHome.h"
#include "tests/support/WindowPixels.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/stat.h>

#include <cmath>
#include <fstream>

namespace gstk::test
{

EditorHome::EditorHome (const std::map<std::string, juce::String>& settings, PackSetup pack)
{
    {
        juce::PropertiesFile file (prefs::settingsFile(), prefs::settingsOptions());
        // Set before the caller's settings, so a test can still turn it on by passing the same
        // key.
        file.setValue ("updateAutoCheck", false);
        for (const auto& [key, value] : settings)
            file.setValue (juce::String (key), value);
        file.saveIfNeeded();
    }

    if (pack != PackSetup::none)
    {
        faceFolder = installFacePack (home);
        if (pack == PackSetup::wrongStamp)
            std::ofstream (faceFolder / "FACE", std::ios::trunc) << "0000000000000000\n";
        // Cuts the first file the iterator returns to half its size. The order is not specified,
        // so a test can't count on which one it is.
        if (pack == PackSetup::truncated)
            for (const auto& entry : std::filesystem::directory_iterator (faceFolder / "shared"))
            {
                std::filesystem::resize_file (entry.path(), std::filesystem::file_size (entry.path()) / 2);
                break;
            }
        // The name has to be free, since neither mkfifo nor create_symlink replaces an existing
        // file.
        if (pack == PackSetup::fifoStamp || pack == PackSetup::zeroStamp)
            std::filesystem::remove (faceFolder / "FACE");
        // Opening a FIFO for reading normally blocks until something opens it for writing, so a
        // plain read of the stamp would hang.
        if (pack == PackSetup::fifoStamp)
            ::mkfifo ((faceFolder / "FACE").c_str(), 0600);
        // A file that never ends: reading it to the end would not return.
        if (pack == PackSetup::zeroStamp)
            std::filesystem::create_symlink ("/dev/zero", faceFolder / "FACE");
        // 2 << 30 is 2147483648 bytes, one more than a signed 32-bit int can hold.
        if (pack == PackSetup::hugeStamp)
            std::filesystem::resize_file (faceFolder / "FACE", std::uintmax_t { 2 } << 30);
        if (pack == PackSetup::fifoImage)
        {
            std::filesystem::remove (faceFolder / "shared" / "knob_tight.webp");
            ::mkfifo ((faceFolder / "shared" / "knob_tight.webp").c_str(), 0600);
        }
    }
    face::detail::resetFacePackState();
}

EditorHome::~EditorHome() { face::detail::resetFacePackState(); }

ProcessorHost::ProcessorHost (quorvane::appkit::UpdateChecker::RequestFactory requests)
    : processor (std::make_unique<GlowstackProcessor> (std::move (requests)))
{
    // The same rate, block size and channels as the buffers that startAudio sends.
    processor->setPlayConfigDetails (2, 2, 48000.0, 512);
    processor->prepareToPlay (48000.0, 512);
}

ProcessorHost::~ProcessorHost()
{
    // The audio thread calls processBlock, so it has to be finished before the resources are
    // released.
    stopAudio();
    processor->releaseResources();
}

void ProcessorHost::startAudio (double frequency, double amplitude)
{
    // A second call while audio is running changes nothing, so the first tone goes on.
    if (running.exchange (true))
        return;
    audio = std::thread ([this, frequency, amplitude] {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        double phase = 0.0;
        while (running.load())
        {
            for (int i = 0; i < 512; ++i)
            {
                const auto v = static_cast<float> (amplitude * std::sin (phase));
                // The phase carries on from block to block, so the tone has no jumps. At 480 Hz a
                // cycle takes 48000 / 480 = 100 samples.
                phase += 2.0 * juce::MathConstants<double>::pi * frequency / 48000.0;
                buffer.setSample (0, i, v);
                buffer.setSample (1, i, v);
            }
            processor->processBlock (buffer, midi);
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
    });
}

void ProcessorHost::stopAudio()
{
    running = false;
    if (audio.joinable())
        audio.join();
}

EditorWindow::EditorWindow (GlowstackProcessor& p) : processor (p)
{
    window = std::make_unique<juce::DocumentWindow> ("Editor", juce::Colours::black, 0, false);
    window->setUsingNativeTitleBar (false);
    window->setTitleBarHeight (0);
    // The window doesn't own the editor; the destructor below deletes it.
    if (auto* e = processor.createEditorIfNeeded())
        window->setContentNonOwned (e, true);
    // The editor's top left at the screen's, so a window of the screen's width is read whole.
    const auto border = window->getContentComponentBorder();
    window->setTopLeftPosition (-border.getLeft(), -border.getTop());
    window->addToDesktop (0);
    window->setVisible (true);
}

EditorWindow::~EditorWindow()
{
    if (auto* e = processor.getActiveEditor())
    {
        // The window lets go of the editor first, then the processor is told, and only then is it
        // deleted. Otherwise both would be left pointing at a deleted component.
        window->clearContentComponent();
        processor.editorBeingDeleted (e);
        delete e;
    }
    window.reset();
}

GlowstackEditor* EditorWindow::editor() const { return dynamic_cast<GlowstackEditor*> (processor.getActiveEditor()); }

OpenEditor::OpenEditor (const Settings& settings)
    : home (settings), window (std::make_unique<EditorWindow> (*host.processor)), editor (window->editor())
{
}

HeldClockEditor::HeldClockEditor (const Settings& settings) : home (settings), window (*host.processor)
{
    editor = window.editor();
    // Lets the editor tick once on its own clock before its times are overwritten.
    pollUntil ([this] { return editor->lastTick > 0.0; });
    now = editor->clock() + 1000.0;
    // Reads now through this object, so a test moves time by changing the member, and the object
    // must outlive the editor's use of the clock.
    editor->clock = [this] { return now; };
    editor->stageModel.snapTo (editor->stageModel.target, now);
    // Far in the past, so no earlier tick holds back the next one.
    editor->lastTick = editor->lastSpectrumChange = -1e9;
    editor->lastVBlankTick = editor->lastSkyVBlank = editor->lastVBlankFrame = editor->lastLiftVBlankTick = -1e9;
    editor->vblank.reset();
    editor->vblankSynced = false;
    editor->ships.clear (now);
    // Later than any time a test reaches, so no ship appears by itself.
    editor->ships.nextTime = 1e18;
    editor->stars.meteors.clear();
    editor->stars.nextTime = 1e18;
}

bool pollUntil (const std::function<bool()>& done, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }
    return true;
}

void pump (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

juce::Image screenshot (const juce::Component& component)
{
    auto* peer = component.getPeer();
    if (peer == nullptr)
        return {};
    // The native window belongs to the peer's top component, so the area is converted to its
    // coordinates.
    const auto area = peer->getComponent().getLocalArea (&component, component.getLocalBounds());
    return readWindowPixels (nullptr, reinterpret_cast<::Window> (peer->getNativeHandle()), area);
}

// Compares row by row and ignores alpha. { -1, -1 } means no difference; an invalid image gives {
// 0, 0 }, so it counts as one. The area must lie inside both images.
juce::Point<int> firstRgbDifference (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    if (! a.isValid() || ! b.isValid())
        return { 0, 0 };
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto pa = da.getPixelColour (x, y), pb = db.getPixelColour (x, y);
            if (pa.getRed() != pb.getRed() || pa.getGreen() != pb.getGreen() || pa.getBlue() != pb.getBlue())
                return { x, y };
        }
    return { -1, -1 };
}

} // namespace gstk::test

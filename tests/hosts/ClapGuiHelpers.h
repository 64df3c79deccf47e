#pragma once

// What the CLAP editor tests share: a home for the module, the host's X window, the editor's
// size as the host sees it, pictures, and the plug-in's state through clap.state.
#include "tests/hosts/ClapTestHost.h"
#include "tests/support/TemporaryHome.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

typedef struct _XDisplay Display;

namespace gstk::test
{

constexpr unsigned long hostBackground = 0x00ff00; // pure green: never part of the editor's picture

// The depth knob on the 1280x720 face: its layout rectangle and centre in window pixels.
inline const juce::Rectangle<int> depthKnob { 745, 530, 80, 79 };
inline const juce::Point<int> depthCentre { 785, 569 };

// A home with the face pack (or none) and a settings file written before the module is loaded:
// no release check, the animation off unless `settings` say otherwise.
struct GuiHome
{
    explicit GuiHome (bool withFacePack = true, const std::map<std::string, std::string>& settings = {});
    TemporaryHome home;
    std::string settingsPath;

    // The value of a key in the settings file as it is on disk now, or empty.
    std::string settingOnDisk (const std::string& key) const;
};

// The host's window: a plain top-level X window on a connection of the test's own.
class HostWindow
{
public:
    HostWindow (int width, int height, int x = 0);
    ~HostWindow();

    HostWindow (const HostWindow&) = delete;
    HostWindow& operator= (const HostWindow&) = delete;

    clap_window_t clapWindow() const;

    // The plug-in's window inside ours, or 0.
    unsigned long child() const;
    int childMapState() const;

    // What the screen shows of the given rectangle of our window.
    juce::Image screenshot (int width, int height) const;

    Display* display = nullptr;
    unsigned long window = 0;
    int left = 0; // on the screen
};

// Share of the picture's pixels that are the host's own background, that is not painted by the plug-in.
double hostShare (const juce::Image& image);

struct Size
{
    uint32_t width, height;
    bool operator== (const Size& o) const noexcept { return width == o.width && height == o.height; }
};

std::ostream& operator<< (std::ostream& s, const Size& size);

Size sizeOf (const ClapInstance& instance);

// The editor created, embedded in the host's window and shown, as a host opens it.
testing::AssertionResult opensIn (const HostWindow& window, ClapInstance& instance);

// Pumps the host's loop until its window shows the reference picture, at most 2 s from the call.
testing::AssertionResult showsReference (ClapInstance& instance, const TestHost& host, const HostWindow& window,
                                         const char* reference, const juce::String& label,
                                         juce::Image* shown = nullptr);

// Pixels that differ by more than `threshold` in a channel, below the header band.
std::vector<juce::Point<int>> changedPixels (const juce::Image& a, const juce::Image& b, int threshold = 2);

std::vector<unsigned char> savedState (const ClapInstance& instance);
std::unique_ptr<juce::XmlElement> stateXml (const std::vector<unsigned char>& bytes);

// The editor height a saved state remembers, or -1.
int editorHeightIn (const std::vector<unsigned char>& bytes);

// The same state with another remembered editor height.
std::vector<unsigned char> withEditorHeight (const ClapInstance& instance, int height);

bool loadState (const ClapInstance& instance, const std::vector<unsigned char>& bytes);

// One flush on the host's main thread (the plug-in not processing), its output added to `into`.
void flushInto (const ClapInstance& instance, OutputEvents& into);

// Gesture begins and ends the host saw for one parameter.
struct Gestures
{
    int begins = 0, ends = 0;
};

Gestures gesturesOf (const OutputEvents& events, clap_id id);

} // namespace gstk::test

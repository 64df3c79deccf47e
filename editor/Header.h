#pragma once

#include "appkit/IconButton.h"
#include "appkit/PerfBadge.h"
#include "appkit/VersionBadge.h"
#include "appkit/VersionStamp.h"
#include "appkit/chrome/ProductHeader.h"
#include "plugin/GlowstackProcessor.h"
#include "state/PresetMenu.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace gstk
{
class Workspace;
}

namespace gstk::ui
{

// The name of the processor's wrapper type ("VST3", "Standalone", "Undefined", ...); empty for a
// value JUCE does not know, which JUCE's own lookup would assert on.
juce::String wrapperName (const juce::AudioProcessor& processor);

// The editor's top bar: the maker's product header with this product's colours, the version
// stamp, the DSP-load badge, the full-screen button (standalone only) and the settings button,
// with the compare cell and the preset slot bound to the processor's Workspace. Message thread.
class Header : public juce::Component
{
public:
    explicit Header (GlowstackProcessor& processor);
    ~Header() override;

    // Brings the compare cell and the preset slot up to the Workspace's state.
    void refresh();

    // Shows a menu the caller built at the settings button; onResult gets its id (0 when it was
    // dismissed), unless the header is gone by then.
    void showGearMenu (juce::PopupMenu menu, std::function<void (int)> onResult);

    // Puts the leave-full-screen button (on) or the full-screen button (off) into slot 2.
    // Only a standalone header has the slot; elsewhere nothing happens.
    void showFullScreen (bool on);

    bool hitTest (int x, int y) override;
    void resized() override;

    std::function<void()> onFullScreen;
    std::function<void()> onSettings;
    quorvane::appkit::VersionStamp versionStamp;
    quorvane::appkit::PerfBadge perfBadge;
    quorvane::appkit::IconButton gearButton { quorvane::appkit::IconButton::gear };
    quorvane::appkit::IconButton fullScreenButton { quorvane::appkit::IconButton::fullScreen };
    quorvane::appkit::IconButton leaveFullScreenButton { quorvane::appkit::IconButton::leaveFullScreen };
    Workspace* workspace = nullptr;
    quorvane::appkit::chrome::ChromeTheme theme;
    quorvane::appkit::chrome::ProductHeader productHeader;
    quorvane::appkit::VersionBadge versionBadge;
    bool standalone = false;
    bool fullScreenShown = false;
    bool shownModified = false;
    int shownChangeCount = -1;
    int shownLatency = -1;
    int shownLoadTenths = -1;
    double shownSampleRate = -1.0;

private:
    friend struct HeaderTestAccess;

    void placeSlots();
    void openLoadPanel();
    void openAbout();
    juce::PopupMenu::Options menuOptions (juce::Component& anchor) const;

    // The preset and register actions (HeaderActions.cpp).
    void installCallbacks();
    bool gestureOpen() const;
    quorvane::appkit::presetmenu::Model buildPresetModel() const;
    juce::PopupMenu toPopupMenu (const std::vector<quorvane::appkit::presetmenu::Item>& items);
    void showPresetMenuAt (juce::Component& anchor);
    void handlePresetMenuResult (int id, const juce::StringArray& userNames, const juce::String& presetStem);
    void applyStep (const quorvane::appkit::presetmenu::Step& step, const juce::StringArray& userNames);
    void showLoadFailure (const juce::String& name);
    void savePresetAs();
    juce::PopupMenu registerMenu (int registerIndex);
    void showRegisterMenu (int registerIndex);
    void handleRegisterMenuResult (int registerIndex, int id);

    GlowstackProcessor& processor;
    // The load panel's call-out box lives in the top-level window, which may outlive this header;
    // it reads the processor's statistics, so the header closes it when it goes.
    juce::Component::SafePointer<juce::CallOutBox> loadPanelBox;
    // Opens the presets folder in the file browser; tests put a recorder here.
    std::function<void (const juce::File&)> revealFolder = [] (const juce::File& folder) { folder.revealToUser(); };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Header)
};

} // namespace gstk::ui

#pragma once

#include "appkit/VersionBadge.h"
#include "appkit/chrome/BrandMark.h"

#include <functional>
#include <memory>

namespace quorvane::appkit
{

// The about panel: who made the product, exactly which build runs, the release check with its
// daily toggle and what it sends where, the donation row and the image credit. A click on the
// version table copies a plain-text build stamp. Shown in a call-out box or in an overlay; it
// reaches the release checker through a weak reference to its badge. Message thread.
class VersionBadge::Panel : public juce::Component, private juce::Timer
{
public:
    Panel (VersionBadge& badge, Config config, juce::String format, juce::ReferenceCountedObjectPtr<juce::Typeface> typeface);
    ~Panel() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    // Asks the checker for a release check now.
    void runCheck();
    // Shows the outcome of a check.
    void showCheckResult (UpdateChecker::Result result);
    // Shows a newer release as a link in the status slot; the version without "v".
    void showRelease (const juce::String& version, const juce::URL& page);
    // Copies the build stamp to the clipboard and shows "copied" for a while.
    void copyBuildStamp();

    // A button that draws nothing: a click area.
    class BareButton : public juce::Button
    {
    public:
        BareButton() : juce::Button ({}) {}
        void paintButton (juce::Graphics&, bool, bool) override {}
    };

    // One line of the version table; the labels are children of the panel.
    struct Row
    {
        juce::Label name, version, state, commit, time;
    };

    juce::WeakReference<juce::Component> badge;
    Config config;
    juce::String releasesPage;
    juce::String shownVersion;
    juce::URL shownUrl;
    juce::ReferenceCountedObjectPtr<juce::Typeface> typeface;
    juce::String buildStamp;
    juce::Rectangle<int> tableBounds;
    int creditHeight = 0;
    bool copiedVisible = false;
    int copiedTicks = 0;
    float pulsePhase = 0;
    juce::Rectangle<int> donationArea;
    int rowsTop = 0;
    juce::Rectangle<int> titleArea;
    juce::Rectangle<int> iconArea;
    juce::OwnedArray<Row> rows;
    int columnX[5] {};
    int columnWidth[5] {};
    int tableWidth = 0;
    std::unique_ptr<chrome::BrandMark> brandMark;
    juce::Label statusLabel;
    juce::Label privacyLabel;
    juce::Label editionLabel;
    juce::Label formatLabel;
    juce::Label donationQuestion;
    juce::Label creditLabel;
    juce::HyperlinkButton releaseLink;
    juce::HyperlinkButton donationLink;
    juce::HyperlinkButton productPageLink;
    BareButton donationIcon;
    BareButton closeButton;
    juce::Rectangle<int> closeBounds;
    std::function<void()> onClose;
    bool inOverlay = false;
    bool cleanRelease = true;
    juce::URL donationUrl;
    juce::String hintText;
    juce::Component* hovered = nullptr;
    juce::Rectangle<int> hintArea;
    juce::ToggleButton autoCheckToggle;
    juce::TextButton checkButton;
    bool showDonation = false;
    std::function<bool (const juce::URL&)> openUrl;

private:
    void timerCallback() override;
    UpdateChecker* liveChecker() const;
    void setUpCell (juce::Label& cell, const juce::String& text, juce::Colour colour);
    void storeAutoCheck();
    void showHint (const juce::String& text);

    JUCE_DECLARE_NON_COPYABLE (Panel)
};

// The configured text, translated when it is the kit's English default.
juce::String translateIfDefault (const juce::String& configured, const char* englishDefault);

// With the maker's release server and the default text: the variant that names the server's host
// ("{site}"), translated; otherwise translateIfDefault.
juce::String endpointText (const juce::String& configured, const char* defaultText, const char* siteVariant,
                           const UpdateChecker& checker);

// Lets the listener follow the mouse over the component; its own tooltip goes.
void trackHover (juce::MouseListener& listener, juce::Component& component);

} // namespace quorvane::appkit

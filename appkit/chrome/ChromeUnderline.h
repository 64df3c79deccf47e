#pragma once

#include "appkit/chrome/BrandBlister.h"

namespace quorvane::appkit::chrome
{

// The 1-pixel line along the bar's lower edge that dips round the blister. It covers the whole
// header above every other child and takes no clicks.
class ChromeUnderline : public juce::Component, private juce::ComponentListener
{
public:
    // Listens to the blister until one of the two goes.
    ChromeUnderline (BrandBlister* blister, const HeaderMetrics& metrics, const ChromeTheme& theme);
    ~ChromeUnderline() override;

    void paint (juce::Graphics& g) override;

    const HeaderMetrics metrics;
    const ChromeTheme theme;

private:
    void componentMovedOrResized (juce::Component&, bool, bool) override;
    void componentBeingDeleted (juce::Component& component) override;

    BrandBlister* blister = nullptr; // not owned
};

} // namespace quorvane::appkit::chrome

#pragma once

#include "appkit/chrome/BlisterMark.h"
#include "appkit/chrome/ChromeTheme.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace quorvane::appkit::chrome
{

// The size of the product header's bar and of the tab that hangs below its left end.
struct HeaderMetrics
{
    float barHeight = 34.0f;     // also the y of the underline
    float blisterHeight = 50.0f; // from the top of the bar
    bool wideBlister = false;    // a second, left shoulder; the mark's content starts at 47 instead of 5
};

// The tab under the bar's left end that holds the brand mark. It takes no clicks itself but lets
// its mark take them.
class BrandBlister : public juce::Component, private juce::ComponentListener
{
public:
    BrandBlister (const HeaderMetrics& metrics, const ChromeTheme& theme);
    ~BrandBlister() override;

    // Puts mark in (null: empties the blister). The mark's lead width is set while it sits here
    // and cleared when it is taken out.
    void setContent (BlisterMark* mark);
    BlisterMark* getContent() const noexcept { return content; }

    void paint (juce::Graphics& g) override;
    void resized() override;

    const HeaderMetrics metrics;
    const ChromeTheme theme;

private:
    void componentBeingDeleted (juce::Component& component) override;

    BlisterMark* content = nullptr; // not owned
};

} // namespace quorvane::appkit::chrome

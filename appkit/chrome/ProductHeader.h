#pragma once

#include "appkit/chrome/BrandBlister.h"
#include "appkit/chrome/BrandMark.h"
#include "appkit/chrome/ChromeTheme.h"
#include "appkit/chrome/ChromeUnderline.h"
#include "appkit/chrome/CompareCell.h"
#include "appkit/chrome/MenuLook.h"
#include "appkit/chrome/PresetSlotCell.h"

#include <array>
#include <functional>

namespace quorvane::appkit::chrome
{

// The maker's top bar of a product window: a flat bar, the brand mark in a tab below its left
// end, the compare cell and the preset slot centred in the free space, and up to four of the
// owner's components at the right end. Message thread.
class ProductHeader : public juce::Component, private juce::ComponentListener
{
public:
    using Metrics = HeaderMetrics;

    struct Slot
    {
        juce::Component* component = nullptr; // not owned; null when empty
        int width = 0;                        // never negative
    };

    static constexpr int slotCount = 4;

    // drawLogo goes to the brand mark. A null typeface in the theme becomes the chrome's bold
    // typeface, and the tracking is always 0.06: every child sees that theme.
    ProductHeader (BrandMark::MarkDrawer drawLogo, const ChromeTheme& theme, const Metrics& metrics);
    ~ProductHeader() override;

    // Puts component (not owned; null empties the slot) into right-hand slot 0..3 with that
    // width, and lays the row out again. Another index does nothing.
    void setSlot (int index, juce::Component* component, int width);
    const Slot& slot (int index) const { return slots[(size_t) index]; }

    // The bar, and the blister below it; clicks elsewhere below the bar pass through.
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    const ChromeTheme theme;
    const Metrics metrics;
    BrandMark brandMark;
    BrandBlister blister;
    CompareCell compareCell;
    PresetSlotCell presetSlot;
    ChromeUnderline underline;
    MenuLook menuLook;

private:
    static ChromeTheme adjusted (ChromeTheme theme);

    void componentVisibilityChanged (juce::Component& component) override;
    void componentBeingDeleted (juce::Component& component) override;

    std::array<Slot, slotCount> slots {};
};

} // namespace quorvane::appkit::chrome

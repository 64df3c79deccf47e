/*
 * Builds the top bar from its fixed children and the owner's slot components, and divides the
 * width among them. Each change to a slot, whether by setSlot, by visibility or by deletion, ends
 * in resized(), which works out the preset name's cap and hands the row to layoutRow. The header
 * listens to the slot components because it holds plain pointers to them and must learn when they
 * hide or die.
 */
#include "appkit/chrome/ProductHeader.h"

#include "appkit/ChromeFont.h"
#include "appkit/ProductIdentity.h"
#include "appkit/chrome/RowLayout.h"

#include <algorithm>
#include <cmath>

namespace quorvane::appkit::chrome
{

ChromeTheme ProductHeader::adjusted (ChromeTheme theme)
{
    if (theme.typeface == nullptr)
        theme.typeface = chromeBoldTypeface();
    theme.tracking = 0.06f;
    return theme;
}

// The initialisers depend on the declaration order: theme is adjusted first because the children
// take it from the member, and blister exists before underline gets its address.
ProductHeader::ProductHeader (BrandMark::MarkDrawer drawLogo, const ChromeTheme& headerTheme, const Metrics& headerMetrics)
    : theme (adjusted (headerTheme)),
      metrics (headerMetrics),
      brandMark (productIdentity, std::move (drawLogo)),
      blister (metrics, theme),
      compareCell (4, theme),
      presetSlot (theme),
      underline (&blister, metrics, theme),
      menuLook (theme)
{
    brandMark.setTextColours (juce::Colour (0xffac93ff), juce::Colour (0xffffffff));
    brandMark.setHoverColours (juce::Colour (0xffac93ff), juce::Colour (0xffff8a3d));
    brandMark.logoTint = juce::Colour (0xffffffff);
    brandMark.blisterLayout = true;
    blister.setContent (&brandMark);

    addAndMakeVisible (blister);
    addAndMakeVisible (compareCell);
    addAndMakeVisible (presetSlot);
    addAndMakeVisible (underline);
}

ProductHeader::~ProductHeader()
{
    for (auto& s : slots)
        if (s.component != nullptr)
            s.component->removeComponentListener (this);
}

void ProductHeader::setSlot (int index, juce::Component* component, int width)
{
    if (index < 0 || index >= slotCount)
        return;

    auto& s = slots[(size_t) index];
    if (s.component != component)
    {
        // The old component is only detached, not deleted; it stays the owner's.
        if (s.component != nullptr)
        {
            s.component->removeComponentListener (this);
            removeChildComponent (s.component);
        }
        s.component = component;
        if (component != nullptr)
        {
            addAndMakeVisible (component);
            component->addComponentListener (this);
            // A newly added child lands on top, so the underline is raised above it again.
            underline.toFront (false);
        }
    }
    else if (component != nullptr)
    {
        component->setVisible (true);
    }
    s.width = std::max (width, 0);
    resized();
}

bool ProductHeader::hitTest (int x, int y)
{
    // The header's own bounds can reach below the bar, so without this test the empty area beside
    // the blister would catch clicks.
    return y < (int) metrics.barHeight || blister.getBounds().contains (x, y);
}

void ProductHeader::paint (juce::Graphics& g)
{
    g.setColour (theme.background);
    g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, (float) getWidth(), metrics.barHeight));
}

void ProductHeader::resized()
{
    const auto W = getWidth();
    const auto H = getHeight();
    const auto barH = (int) metrics.barHeight;
    const auto blH = (int) metrics.blisterHeight;
    const auto registers = compareCell.registers;
    const auto cellWidth = CompareCell::widthFor (registers);

    auto base = 42 * (metrics.wideBlister ? 2 : 1);
    if (auto* mark = blister.getContent())
        base += mark->preferredWidth (blH) + 10;
    const auto blisterWidth = base;

    auto avail = W - 8;
    for (const auto& s : slots)
        if (s.component != nullptr && s.component->isVisible())
            avail -= s.width + 6;

    // The name gets its preferred width if there is room, but at least 48. Since 70 = 48 + 22,
    // shift stays 0 until the cap has reached 48. With W 400, no slots and a blister of 150, avail
    // is 392, the cap is 48 and shift is 392 - 160 - 96 - 150 - 22 = -36.
    const auto cap = std::max (48, std::min (avail - cellWidth - blisterWidth - 70, presetSlot.preferredNameWidth));
    // Too narrow: the whole row slides left, the blister off the edge first.
    const auto shift = std::min (0, avail - cellWidth - (cap + 48) - blisterWidth - 22);

    RowLayout row;
    row.items.push_back ({ &blister, 2, blisterWidth, 0, false, blH });
    row.items.push_back ({ &compareCell, 0, cellWidth });
    row.items.push_back ({ &presetSlot, 0, cap + 48 });
    for (const auto& s : slots)
        if (s.component != nullptr)
            row.items.push_back ({ s.component, 1, s.width, 6, true, 0, 2, 4 });
    row.minGap = 14;
    row.maxGap = 40;
    row.rightClearance = 8;

    if (cap != presetSlot.nameCap)
    {
        // Set before layoutRow, so that the slot's own resized() already works with the new cap.
        presetSlot.nameCap = cap;
        presetSlot.layout();
    }

    // Widening the row by -shift keeps its right edge at W - 8, so the slot components stay put
    // while the left end slides out.
    layoutRow (row, { shift, 0, W - shift - 8, barH }, barH, blisterWidth + shift);
    underline.setBounds (0, 0, W, H);
}

void ProductHeader::componentVisibilityChanged (juce::Component&)
{
    resized();
}

void ProductHeader::componentBeingDeleted (juce::Component& component)
{
    // The pointer must be cleared before resized(), which would otherwise go on using the dying
    // component.
    for (auto& s : slots)
        if (s.component == &component)
            s.component = nullptr;
    resized();
}

} // namespace quorvane::appkit::chrome

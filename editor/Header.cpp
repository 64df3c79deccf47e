/*
 * Assembles the header bar from shared parts and keeps it in step with the Workspace. The
 * constructor styles the version stamp, load badge and icon buttons before placeSlots measures and
 * places them, then calls refresh, which copies undo, register and preset state into the compare
 * cell and preset slot. Clicks open the load panel, the about view or a menu, or go out through
 * the onSettings and onFullScreen callbacks. Menus and call-outs can outlast the header, so they
 * are held or answered through pointers that can turn null.
 */
#include "editor/Header.h"

#include "appkit/CallOut.h"
#include "appkit/LoadPanel.h"
#include "appkit/ProductIdentity.h"
#include "appkit/about/BadgeConfig.h"
#include "state/Workspace.h"

#include <cmath>

namespace gstk::ui
{

namespace
{

juce::String productName()
{
    const auto name = quorvane::appkit::productIdentity.productName;
    // The length is passed explicitly, so the name needs no terminating zero.
    return juce::String::fromUTF8 (name.data(), static_cast<int> (name.size()));
}

quorvane::appkit::chrome::ChromeTheme headerTheme()
{
    quorvane::appkit::chrome::ChromeTheme t;
    t.background = juce::Colour (0xff0b0b11);
    t.line = juce::Colour (0x1affffff);
    t.accent = juce::Colour (0xff9778ff);
    t.warm = juce::Colour (0xffff8a3d);
    t.text = juce::Colour (0xffd8d8d8);
    t.dim = juce::Colour (0x8cffffff);
    t.bright = juce::Colour (0xffffffff);
    // Left null here; the constructor therefore takes the stamp's and badge's typeface from
    // productHeader.theme, not from this theme.
    t.typeface = nullptr;
    t.tracking = 0.0f;
    return t;
}

quorvane::appkit::PerfBadge::Config perfBadgeConfig()
{
    quorvane::appkit::PerfBadge::Config c;
    c.name = "DSP load";
    c.tooltip = juce::String::fromUTF8 ("DSP latency & load \xe2\x80\x94 click for the per-stage breakdown");
    c.colour = juce::Colour (0xffd8d8d8);
    return c;
}

constexpr quorvane::appkit::chrome::HeaderMetrics headerMetrics { 34.0f, 50.0f, false };
constexpr int iconSlotWidth = 30;

} // namespace

juce::String wrapperName (const juce::AudioProcessor& processor)
{
    const auto type = static_cast<int> (processor.wrapperType);
    // The enum's two ends bound the valid range, and a value outside it gives an empty name.
    // Undefined itself lies inside the range and gets JUCE's description.
    if (type < juce::AudioProcessor::wrapperType_Undefined || type > juce::AudioProcessor::wrapperType_LV2)
        return {};
    return juce::AudioProcessor::getWrapperTypeDescription (processor.wrapperType);
}

// The workspace is kept as a plain pointer and may be null, which refresh allows for. Since theme
// is handed to productHeader during construction, it has to be declared ahead of it in the class.
Header::Header (GlowstackProcessor& p)
    : versionStamp (p.updateChecker, wrapperName (p)),
      perfBadge (perfBadgeConfig()),
      workspace (p.workspace.get()),
      theme (headerTheme()),
      // The compact brand mark never draws a logo.
      productHeader ({}, theme, headerMetrics),
      versionBadge (p.updateChecker, gstk::about::badgeConfig(), wrapperName (p)),
      standalone (p.wrapperType == juce::AudioProcessor::wrapperType_Standalone),
      processor (p)
{
    setInterceptsMouseClicks (true, true);

    productHeader.brandMark.setTitle (productName());
    addAndMakeVisible (productHeader);

    installCallbacks();

    auto& compare = productHeader.compareCell;
    for (int i = 0; i < compare.registers; ++i)
    {
        // Register 0 becomes A, register 2 becomes C.
        const juce::String letter = juce::String::charToString (static_cast<juce::juce_wchar> ('A' + i));
        if (auto* tip = dynamic_cast<juce::SettableTooltipClient*> (&compare.registerButton (i)))
            tip->setTooltip ("Register " + letter + ": a sound to compare (" + letter
                             + " on the keyboard). Drag onto another register, or right-click, to copy it there.");
    }

    auto& slot = productHeader.presetSlot;
    slot.nameItem.setTooltip ("The preset: click for Default, the factory's, yours, save and revert");
    slot.previousArrow.setTooltip ("The previous preset");
    slot.nextArrow.setTooltip ("The next preset");

    auto& look = productHeader.menuLook;
    look.setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xff111119));
    look.setColour (juce::PopupMenu::textColourId, theme.text);
    look.setColour (juce::PopupMenu::headerTextColourId, theme.dim);
    // The cast selects the 8-bit overload of withAlpha rather than the one taking a float from 0
    // to 1; 0x59 is 89 of 255, about 35 percent.
    look.setColour (juce::PopupMenu::highlightedBackgroundColourId, theme.accent.withAlpha ((juce::uint8) 0x59));
    look.setColour (juce::PopupMenu::highlightedTextColourId, juce::Colour (0xffffffff));

    // Added hidden: the visible version text is versionStamp, and this badge serves openAbout.
    addChildComponent (versionBadge);

    // The product header's theme has its bold typeface filled in by now.
    versionStamp.typeface = productHeader.theme.typeface;
    // Typeface and tracking both affect the text width, so they are set before placeSlots measures
    // the stamp and the badge.
    versionStamp.tracking = 0.06f;
    versionStamp.normalColour = theme.dim;
    versionStamp.hoverColour = theme.text;
    versionStamp.dotColour = theme.warm;
    versionStamp.repaint();
    versionStamp.onClick = [this] { openAbout(); };

    perfBadge.typeface = productHeader.theme.typeface;
    perfBadge.tracking = 0.06f;
    perfBadge.normalColour = theme.dim;
    perfBadge.warnColour = theme.warm;
    perfBadge.highColour = juce::Colour (0xffe06060);
    perfBadge.repaint();
    perfBadge.setTooltip ("DSP load: click for the stages, the worst block and the last 12 seconds");
    perfBadge.onClick = [this] { openLoadPanel(); };

    gearButton.setTitle ("Settings");
    gearButton.setTooltip ("Settings: the window's zoom");
    gearButton.onClick = [this] { if (onSettings) onSettings(); };

    fullScreenButton.setTitle ("Full screen");
    fullScreenButton.setTooltip ("Full screen");
    leaveFullScreenButton.setTitle ("Leave full screen");
    leaveFullScreenButton.setTooltip ("Leave full screen");

    for (auto* button : { &gearButton, &fullScreenButton, &leaveFullScreenButton })
    {
        button->colour = theme.dim;
        // The button pointer is captured by value, because the loop variable is gone when the
        // handler runs. Hovered and pressed both show the brighter colour.
        button->onStateChange = [this, button]
        {
            button->colour = button->getState() != juce::Button::buttonNormal ? theme.text : theme.dim;
            button->repaint();
        };
    }

    // Both buttons raise the same request, and the owner decides which way to switch. The test
    // matters because calling an empty std::function throws.
    fullScreenButton.onClick = [this] { if (onFullScreen) onFullScreen(); };
    leaveFullScreenButton.onClick = [this] { if (onFullScreen) onFullScreen(); };

    placeSlots();
    refresh();
}

// The call-out is anchored to perfBadge, which is destroyed along with the header, so a box still
// open is told to close first.
Header::~Header()
{
    // Never deleted here: the box belongs to JUCE's modal callback, which deletes it once closed.
    quorvane::appkit::closeCallOut (loadPanelBox.getComponent());
}

// Sizes the slots from the text as it is now; a longer version text or a newly available update
// needs another call to get its room.
void Header::placeSlots()
{
    // A text 40.4 pixels wide gives 40 + 15 = 55, or 68 with the extra room for an available
    // update.
    const auto stampWidth = juce::roundToInt (versionStamp.textWidth (versionStamp.shortText)) + 15
                            + (versionStamp.updateAvailable ? 13 : 0);
    productHeader.setSlot (0, &versionStamp, stampWidth);

    juce::GlyphArrangement glyphs;
    // A fixed sample with wide numbers is measured instead of the current reading, so the slot
    // does not change width as the load changes.
    glyphs.addLineOfText (perfBadge.badgeFont(), "8888 smp  100.0%", 0.0f, 0.0f);
    auto badgeWidth = glyphs.getBoundingBox (0, -1, true).getWidth();
    // The arrangement does not include tracking, so it is added once per gap between glyphs: 16
    // glyphs have 15 gaps, and 15 x 0.06 x 11 adds 9.9 pixels.
    if (perfBadge.typeface != nullptr)
        badgeWidth += static_cast<float> (glyphs.getNumGlyphs() - 1) * std::max (perfBadge.tracking, 0.0f) * 11.0f;
    productHeader.setSlot (1, &perfBadge, static_cast<int> (std::ceil (badgeWidth)) + 6);

    // Slot 2 is filled only in the stand-alone program, and showFullScreen keeps to the same
    // condition.
    if (standalone)
        productHeader.setSlot (2, &fullScreenButton, iconSlotWidth);
    productHeader.setSlot (3, &gearButton, iconSlotWidth);
    productHeader.resized();
}

void Header::showFullScreen (bool on)
{
    // Returning when nothing changes lets the caller report the state repeatedly without replacing
    // the button each time.
    if (! standalone || on == fullScreenShown)
        return;
    fullScreenShown = on;
    productHeader.setSlot (2, on ? &leaveFullScreenButton : &fullScreenButton, iconSlotWidth);
}

// Builds the state afresh from the Workspace on each call, so it can follow any change there.
// Without a workspace the header stays as it is.
void Header::refresh()
{
    if (workspace == nullptr)
        return;

    const auto& history = workspace->history;
    quorvane::appkit::chrome::CompareCell::State state;
    const int active = history.activeRegister();
    state.current = active;
    // At most eight registers are copied, however many the history has. A register counts as
    // holding something once it has an undo step.
    for (int i = 0; i < std::min (history.registerCount(), 8); ++i)
        state.holds[i] = ! history.registerHistory (i).undo.empty();

    const auto& own = history.registerHistory (active);
    state.canUndo = ! own.undo.empty();
    state.canRedo = ! own.redo.empty();
    // The label comes from the back of the list, and back() on an empty list is undefined, hence
    // the test first.
    state.undoText = own.undo.empty() ? juce::String() : own.undo.back().label;
    state.redoText = own.redo.empty() ? juce::String() : own.redo.back().label;
    productHeader.compareCell.setState (state);

    // The header is laid out again only when setModel returns true.
    if (productHeader.presetSlot.setModel (buildPresetModel()))
        productHeader.resized();
    // Remembers the modified state that this refresh has shown.
    shownModified = workspace->isModified();
}

void Header::openLoadPanel()
{
    quorvane::appkit::LoadPanel::Config config;
    config.title = productName();
    config.stageNames = { "TUBES", "SPECTRUM", "OTHER" };
    config.heading = "DSP LOAD";
    config.columnHeading = "MEAN / WORST";
    config.totalLabel = "TOTAL";
    config.textColour = juce::Colour (0xffdedde8);
    config.dimColour = juce::Colour (0x99ffffff);
    config.faintColour = juce::Colour (0x5cffffff);
    config.graphColour = juce::Colour (0xff08080d);
    config.buttonColour = juce::Colour (0xff191926);
    config.trackColour = juce::Colour (0x1f9778ff);
    config.lineColour = juce::Colour (0x3d9778ff);
    config.accentColour = juce::Colour (0xff9778ff);
    config.stageColour = juce::Colour (0xffb9a6ff);
    config.hotColour = juce::Colour (0xffff8a3d);

    // The panel is given the processor's load statistics, and config is moved from here, so it
    // must not be read afterwards.
    auto panel = std::make_unique<quorvane::appkit::LoadPanel> (processor.loadStats, std::move (config));
    // Ownership of the panel passes to the call-out; the box's address is kept so that the
    // destructor can close it.
    loadPanelBox = &quorvane::appkit::showCallOut (perfBadge, std::move (panel));
}

void Header::openAbout()
{
    // Outside an editor the search returns null and the click does nothing.
    if (auto* editor = findParentComponentOfClass<juce::AudioProcessorEditor>())
        versionBadge.showAbout (editor);
}

juce::PopupMenu::Options Header::menuOptions (juce::Component& anchor) const
{
    return juce::PopupMenu::Options().withTargetComponent (&anchor);
}

void Header::showGearMenu (juce::PopupMenu menu, std::function<void (int)> onResult)
{
    menu.setLookAndFeel (&productHeader.menuLook);
    const juce::Component::SafePointer<Header> self (this);
    // The answer arrives after this function has returned, so the callback is moved into the
    // lambda and the header is checked first. JUCE reports 0 for a dismissed menu, and onResult
    // receives that too.
    menu.showMenuAsync (menuOptions (gearButton), [self, onResult = std::move (onResult)] (int id)
    {
        if (self != nullptr && onResult)
            onResult (id);
    });
}

// Takes the mouse only on the bar itself and on the blister; elsewhere in the header's bounds the
// pointer reaches the component below. The point is first converted to productHeader's
// coordinates, which both tests use.
bool Header::hitTest (int x, int y)
{
    const auto local = juce::Point<int> (x, y) - productHeader.getPosition();
    return local.y < static_cast<int> (productHeader.metrics.barHeight)
           || productHeader.blister.getBounds().contains (local);
}

void Header::resized()
{
    productHeader.setBounds (getLocalBounds());
}

} // namespace gstk::ui

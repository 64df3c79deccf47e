/*
 * Lays out and draws one row of small tracked text: three toggles, a caption and a drop-down. The
 * constructor creates the shared look first, then hands it to the controls, which keep pointing at
 * it until the destructor detaches them. Clicks on ANIMATION and RESPONSE and choices in the
 * drop-down go out through callbacks, while setOversampling brings the owner's value back in
 * silently. resized measures the texts with footerTextWidth and gives out room from the right, so
 * in a narrow bar ANIMATION loses its width first and bypass last.
 */
#include "editor/Footer.h"

#include "appkit/TrackedText.h"

#include <array>
#include <cmath>

namespace gstk::ui
{

namespace
{

// A fraction of the font height, not pixels: 0.12 * 11 = 1.32 pixels between two glyphs.
constexpr float tracking = 0.12f;
constexpr std::array<int, 4> factors { 4, 8, 16, 32 }; // the choice's ids 1 to 4

const juce::Colour idleText { 0x6bffffff };
const juce::Colour activeText { 0xffd8d8d8 };
const juce::Colour bypassOn { 0xffff8a3d };
const juce::Colour dotOn { 0xffb9a6ff };
const juce::Colour onText { 0xb3ffffff };
const juce::Colour barFill { 0xff0b0b11 };
const juce::Colour barLine { 0x1affffff };

void drawFooterText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area)
{
    quorvane::appkit::drawTrackedText (g, text, area, footerFont(), tracking, juce::Justification::left);
}

juce::Rectangle<float> toggleTextArea (const juce::Button& b)
{
    // The first 13 pixels are left to the dot or ring, which ends at x = 8. A button narrower than
    // that gets an empty text area, not a negative width.
    return { 13.0f, 0.0f, static_cast<float> (std::max (b.getWidth() - 13, 0)), static_cast<float> (b.getHeight()) };
}

} // namespace

juce::Font footerFont() { return juce::Font (juce::Font::getDefaultSansSerifFontName(), "Regular", 11.0f); }

float footerTextWidth (const juce::String& text)
{
    // Must use the same font and tracking as drawFooterText, or the widths set in resized would
    // cut the text off or leave gaps.
    const auto font = footerFont();
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    const int n = glyphs.getNumGlyphs();
    // Tracking counts between glyphs, so n glyphs have n - 1 gaps: 8 glyphs add 7 * 1.32 = 9.24
    // pixels. The max keeps an empty text from getting a negative gap count.
    return glyphs.getBoundingBox (0, -1, true).getWidth() + static_cast<float> (std::max (n - 1, 0)) * tracking * font.getHeight();
}

Footer::Caption::Caption (const juce::String& captionText) : text (captionText)
{
    // The text is only painted, so the title is what accessibility clients can read.
    setTitle (captionText);
    setInterceptsMouseClicks (false, false);
}

void Footer::Caption::paint (juce::Graphics& g)
{
    g.setColour (idleText);
    drawFooterText (g, text, getLocalBounds().toFloat());
}

Footer::Look::Look()
{
    setColour (juce::ComboBox::textColourId, idleText);
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xff111119));
    setColour (juce::PopupMenu::textColourId, activeText);
    setColour (juce::PopupMenu::headerTextColourId, idleText);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0x597c4dff));
    setColour (juce::PopupMenu::highlightedTextColourId, juce::Colour (0xffffffff));
}

void Footer::Look::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down)
{
    // The button's text selects the style: bypassToggle is left without one in the constructor,
    // which is how it gets here as the bypass. Giving it a text would turn it into a labelled
    // toggle.
    const bool active = highlighted || down;
    if (button.getButtonText().isEmpty())
        drawBypassToggle (g, button, active);
    else
        drawLabelledToggle (g, button, active);
}

void Footer::Look::drawBypassToggle (juce::Graphics& g, juce::ToggleButton& button, bool active)
{
    const float h = static_cast<float> (button.getHeight());
    if (button.getToggleState())
    {
        // While bypass is on, dot and word share this colour and hovering changes nothing; off,
        // there is no dot.
        g.setColour (bypassOn);
        g.fillEllipse (2.0f, h / 2.0f - 3.0f, 6.0f, 6.0f);
    }
    else
    {
        g.setColour (active ? activeText : idleText);
    }
    drawFooterText (g, "BYPASS", toggleTextArea (button));
}

void Footer::Look::drawLabelledToggle (juce::Graphics& g, juce::ToggleButton& button, bool active)
{
    const float h = static_cast<float> (button.getHeight());
    const bool on = button.getToggleState();
    // For the mark, being on outranks hovering. The ring is inset by half its 1 pixel stroke, so
    // it covers the same 6 pixels, x = 2 to 8, as the filled dot.
    g.setColour (on ? dotOn : active ? activeText : idleText);
    if (on)
        g.fillEllipse (2.0f, h / 2.0f - 3.0f, 6.0f, 6.0f);
    else
        g.drawEllipse (2.5f, h / 2.0f - 2.5f, 5.0f, 5.0f, 1.0f);

    // For the text the order is reversed: hovering outranks being on, so a lit toggle still reacts
    // to the mouse.
    g.setColour (active ? activeText : on ? onText : idleText);
    drawFooterText (g, button.getButtonText(), toggleTextArea (button));
}

void Footer::Look::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    // The chevron spans width - 9.5 to width - 2.5, inside the 12 pixels that positionComboBoxText
    // keeps free of the label.
    const float cx = static_cast<float> (width) - 6.0f, cy = static_cast<float> (height) / 2.0f;
    juce::Path chevron;
    chevron.addTriangle (cx - 3.5f, cy - 1.5f, cx + 3.5f, cy - 1.5f, cx, cy + 2.5f);
    // The true includes child components: the box's label covers most of it and would otherwise
    // take the hover away.
    g.setColour (box.isMouseOver (true) ? activeText : idleText);
    g.fillPath (chevron);
}

juce::Font Footer::Look::getComboBoxFont (juce::ComboBox&) { return footerFont(); }

void Footer::Look::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    label.setBounds (0, 0, box.getWidth() - 12, box.getHeight());
    label.setFont (footerFont());
    label.setJustificationType (juce::Justification::centredRight);
    label.setBorderSize (juce::BorderSize<int> (0));
}

Footer::Footer()
{
    look = std::make_unique<Look>();
    // Clicks between the controls reach the stage behind.
    setInterceptsMouseClicks (false, true);

    // With no button text to fall back on, bypass needs its title to have an accessible name.
    bypassToggle.setTitle ("Bypass");
    bypassToggle.setTooltip ("Bypass: the amp off, the dry signal through (the same switch as POWER)");
    bypassToggle.setLookAndFeel (look.get());
    bypassToggle.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    addAndMakeVisible (bypassToggle);

    animationToggle.setButtonText ("ANIMATION");
    animationToggle.setTitle ("Animation");
    animationToggle.setTooltip ("Animation: the spectrum's light, the ships and the meteors, the lifts, the tubes' glow and "
                                "the views' switch. Off, nothing on the face moves by itself and the window costs what a "
                                "still one does. This machine's setting, not saved in presets");
    responseToggle.setButtonText ("RESPONSE");
    responseToggle.setTitle ("Frequency response");
    responseToggle.setTooltip ("The frequency response on the wall, linear part only: the small-signal line, not the "
                               "distortion or the sag. This machine's setting, not saved in presets");
    animationToggle.setToggleState (true, juce::dontSendNotification);
    responseToggle.setToggleState (false, juce::dontSendNotification);

    // A click only asks; the owner sets the state it settles on.
    animationToggle.onClick = [this] {
        if (onAnimation)
            onAnimation (! animationToggle.getToggleState());
    };
    responseToggle.onClick = [this] {
        if (onResponse)
            onResponse (! responseToggle.getToggleState());
    };
    for (auto* toggle : { &animationToggle, &responseToggle })
    {
        // Without this the button would flip before onClick, and the negated state sent by the
        // callbacks would be the old value instead of the requested one.
        toggle->setClickingTogglesState (false);
        toggle->setLookAndFeel (look.get());
        toggle->setMouseCursor (juce::MouseCursor::PointingHandCursor);
        addAndMakeVisible (*toggle);
    }

    caption = std::make_unique<Caption> ("PREVIEW OVERSAMPLING:");
    addAndMakeVisible (*caption);

    oversamplingBox.setTitle ("Preview oversampling");
    oversamplingBox.setTooltip ("The oversampling while playing, x4 (less CPU, more aliasing when driven hard) to x32; an "
                                "offline render always runs x32. This machine's setting, not saved in presets. The latency "
                                "is the same at every factor.");
    oversamplingBox.setLookAndFeel (look.get());
    oversamplingBox.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    for (size_t i = 0; i < factors.size(); ++i)
        oversamplingBox.addItem (juce::String::fromUTF8 ("\xc3\x97") + juce::String (factors[i]), static_cast<int> (i) + 1);
    // Id 3 is factors[2], the x16 item.
    oversamplingBox.setSelectedId (3, juce::dontSendNotification);
    oversamplingBox.onChange = [this] {
        // An empty selection has id 0 and is dropped here, before it could index factors at -1.
        // Ids are one above the index: id 4 reports factors[3] = 32.
        const int id = oversamplingBox.getSelectedId();
        if (syncing || id < 1 || id > 4)
            return;
        if (onOversampling)
            onOversampling (factors[static_cast<size_t> (id - 1)]);
    };
    addAndMakeVisible (oversamplingBox);
}

Footer::~Footer()
{
    // No control may refer to the look once it is gone.
    for (juce::Component* c : { static_cast<juce::Component*> (&bypassToggle), static_cast<juce::Component*> (&animationToggle),
                                static_cast<juce::Component*> (&responseToggle), static_cast<juce::Component*> (&oversamplingBox) })
        c->setLookAndFeel (nullptr);
    caption.reset();
    look.reset();
}

void Footer::setOversampling (int factor)
{
    // syncing makes onChange return early while the selection is set, and the setter restores its
    // former value on leaving. A factor of 8 selects id 2.
    const juce::ScopedValueSetter<bool> quiet (syncing, true);
    for (size_t i = 0; i < factors.size(); ++i)
        if (factors[i] == factor)
            oversamplingBox.setSelectedId (static_cast<int> (i) + 1, juce::dontSendNotification);
}

void Footer::resized()
{
    const int w = getWidth(), h = getHeight();
    // The normal band runs from x = 185 to 1094. With enough room, bypass gets 1034 to 1094, then
    // after a gap of 16 the box gets 974 to 1018.
    const auto band = letterboxed ? juce::Rectangle<int> (16, 0, std::max (w - 32, 0), std::max (h, 0))
                                  : juce::Rectangle<int> (185, 0, 909, h);
    int right = band.getRight();

    // Each item takes what it needs from the right, never more than the room that is left.
    auto take = [&] (int width) {
        // Once the band is used up this yields 0, so the remaining items collapse to zero width at
        // its left edge instead of running out of it.
        const int taken = juce::jlimit (0, std::max (right - band.getX(), 0), width);
        right -= taken;
        return taken;
    };
    auto place = [&] (juce::Component& c, int width) {
        const int taken = take (width);
        c.setBounds (right, band.getY(), taken, band.getHeight());
    };
    auto toggleWidth = [] (const juce::Button& b) {
        // 13 is the text offset of toggleTextArea; rounding up and 2 spare pixels keep the last
        // glyph from being clipped.
        return static_cast<int> (std::ceil (footerTextWidth (b.getButtonText()) + 13.0f)) + 2;
    };

    place (bypassToggle, 60);
    take (16);
    const int boxWidth = take (44);
    // take has already moved right to the box's left edge. The box is inset by 7 pixels above and
    // below, unlike the other items, which fill the band's height.
    oversamplingBox.setBounds (right, 7, boxWidth, std::max (h - 14, 0));
    take (2);
    place (*caption, static_cast<int> (std::ceil (footerTextWidth (caption->text))) + 2);
    take (16);
    place (responseToggle, toggleWidth (responseToggle));
    take (16);
    place (animationToggle, toggleWidth (animationToggle));
}

void Footer::paint (juce::Graphics& g)
{
    if (! letterboxed)
        return;
    g.fillAll (barFill);
    g.setColour (barLine);
    g.fillRect (0, 0, getWidth(), 1);
}

} // namespace gstk::ui

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace gstk::ui
{

// The editor's bottom bar: bypass, ANIMATION, RESPONSE and the preview-oversampling choice in one
// right-aligned row. It decides nothing itself: clicks and choices go out through the callbacks and
// the editor sets what the controls show. It draws no background unless letterboxed (the stand-alone
// window's full screen), where it paints a bar of its own.
class Footer : public juce::Component
{
public:
    // The text "PREVIEW OVERSAMPLING:" left of the choice; clicks pass through it.
    class Caption : public juce::Component
    {
    public:
        explicit Caption (const juce::String& captionText);
        void paint (juce::Graphics& g) override;

        juce::String text;
    };

    // Toggles as small tracked text with a dot or a ring, the choice as plain text with a chevron.
    class Look : public juce::LookAndFeel_V4
    {
    public:
        Look();

        void drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down) override;
        void drawComboBox (juce::Graphics& g, int width, int height, bool down, int buttonX, int buttonY,
                           int buttonW, int buttonH, juce::ComboBox& box) override;
        juce::Font getComboBoxFont (juce::ComboBox& box) override;
        void positionComboBoxText (juce::ComboBox& box, juce::Label& label) override;

        void drawBypassToggle (juce::Graphics& g, juce::ToggleButton& button, bool active);
        void drawLabelledToggle (juce::Graphics& g, juce::ToggleButton& button, bool active);
    };

    Footer();
    ~Footer() override;

    // Shows the item of a factor (4, 8, 16 or 32) without reporting it; other factors change nothing.
    void setOversampling (int factor);

    void resized() override;
    void paint (juce::Graphics& g) override;

    juce::ToggleButton bypassToggle;
    juce::ToggleButton animationToggle;
    juce::ToggleButton responseToggle;
    std::function<void (bool)> onAnimation;
    std::function<void (bool)> onResponse;
    juce::ComboBox oversamplingBox;
    std::function<void (int)> onOversampling;
    std::unique_ptr<Look> look;
    std::unique_ptr<Caption> caption;
    bool syncing = false;
    bool letterboxed = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Footer)
};

// JUCE's default typeface, "Regular", 11 pixels high.
juce::Font footerFont();

// The width of a footer text as drawn: its glyphs in the footer font plus the tracking between them.
float footerTextWidth (const juce::String& text);

} // namespace gstk::ui

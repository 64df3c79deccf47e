#pragma once

#include "appkit/LoadStats.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace quorvane::appkit
{

// The panels' embedded typeface, made once per process; null when the font could not be made.
juce::Typeface::Ptr loadPanelTypeface();
// loadPanelTypeface at height, else the default typeface.
juce::Font loadPanelFont (float height);

namespace detail
{
// A typeface from the bytes of a TrueType or OpenType file. Null for bytes that are not one, and
// when FreeType reads no family name from them (JUCE still returns a typeface then, one that
// draws nothing).
juce::Typeface::Ptr typefaceFromFontFile (const void* data, size_t size);
} // namespace detail

// The detailed DSP-load view: 12 s of history, mean and worst load per stage and in total,
// overruns, and RESET and COPY. It reads the processor's statistics in place, 15 times a second.
class LoadPanel : public juce::Component, private juce::Timer
{
public:
    struct Config
    {
        juce::String title { "Product" };
        std::vector<juce::String> stageNames;
        juce::String heading { "DSP LOAD" };
        juce::String columnHeading { "MEAN / WORST" };
        juce::String totalLabel { "TOTAL" };
        juce::Colour textColour { 0xffdedde8 };
        juce::Colour dimColour { 0x99ffffff };
        juce::Colour faintColour { 0x5cffffff };
        juce::Colour graphColour { 0xff08080d };
        juce::Colour buttonColour { 0xff191926 };
        juce::Colour trackColour { 0x1f9778ff };
        juce::Colour lineColour { 0x3d9778ff };
        juce::Colour accentColour { 0xff9778ff };
        juce::Colour stageColour { 0xffb9a6ff };
        juce::Colour hotColour { 0xffff8a3d };
    };

    // Where everything sits for the panel's current size.
    struct Geometry
    {
        juce::Rectangle<float> heading, graph;
        std::vector<juce::Rectangle<float>> rows; // the stages, then the total
        juce::Rectangle<float> overruns, resetButton, copyButton;
    };

    // stats must outlive the panel.
    LoadPanel (LoadStats& stats, Config config);
    ~LoadPanel() override;

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;

    // The plain-text report that COPY puts on the clipboard.
    juce::String reportText() const;

    Geometry geometry() const;
    // The statistics' stage count within 0..LoadStats::maxStages.
    int stageCount() const noexcept;
    int copiedTicksLeft() const noexcept { return copiedTicks; }

    // The timer's tick: counts COPIED down and repaints. Public so that tests can step it.
    void timerCallback() override;

    static constexpr int copiedTickCount = 24;

private:
    juce::String rowLabel (int row) const;
    void drawButton (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& label) const;

    LoadStats& stats;
    Config config;
    int copiedTicks = 0;
};

} // namespace quorvane::appkit

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace quorvane::appkit
{

// The header's latency and DSP-load text ("31 smp  12.3%"), coloured from 50 % and again from
// 80 %. The owner writes the numbers and repaints. A click runs onClick, or without one opens
// the badge's own small breakdown.
class PerfBadge : public juce::Component, public juce::SettableTooltipClient
{
public:
    struct Stage
    {
        juce::String name;
        juce::Colour colour;
    };

    struct Config
    {
        std::vector<Stage> stages;
        juce::String name;
        juce::String tooltip;
        juce::Colour colour;
    };

    // The breakdown: title, latency, one bar per stage and the total, repainted every 50 ms.
    class Panel : public juce::Component, private juce::Timer
    {
    public:
        struct Numbers
        {
            int latencySamples = 0;
            float latencyMs = 0.0f;
            float loadPercent = 0.0f;
            std::vector<float> stageLoads;
        };

        explicit Panel (PerfBadge& badge);
        ~Panel() override;

        // The badge's numbers now; all zero once the badge is gone.
        Numbers read() const;
        static juce::String latencyText (int samples, float milliseconds);

        void paint (juce::Graphics& g) override;
        void timerCallback() override;

    private:
        void drawRow (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& name, float value,
                      juce::Colour barColour, bool bold) const;

        juce::Component::SafePointer<PerfBadge> badge;
        Config config;
    };

    explicit PerfBadge (Config config);

    juce::Font badgeFont() const;
    juce::String text() const;
    juce::Colour textColour() const;

    void paint (juce::Graphics& g) override;
    void mouseUp (const juce::MouseEvent& e) override;

    std::function<void()> onClick;
    juce::Typeface::Ptr typeface;
    float tracking = 0.0f;
    juce::Colour normalColour { 0xff70707a };
    juce::Colour warnColour { 0xffe0b020 };
    juce::Colour highColour { 0xffe06060 };
    Config config;
    int latencySamples = 0;
    float latencyMs = 0.0f;
    float loadPercent = 0.0f;
    std::vector<float> stageLoads;
};

} // namespace quorvane::appkit

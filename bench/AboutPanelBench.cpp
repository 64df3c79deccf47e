// The about panel on the message thread: building it when the badge opens it (aim: at most 30 ms),
// painting all of it (8 ms) and the donation row that its 41 ms timer repaints (1 ms; editor
// frames of 12.5 ms share the thread). Software rendering into an image, as on Linux.
#include "bench/BenchMain.h"
#include "appkit/AboutPanel.h"
#include "appkit/about/BadgeConfig.h"
#include "appkit/about/UpdateConfig.h"
#include "tests/support/TemporaryHome.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{

struct Fixture
{
    quorvane::appkit::UpdateChecker checker { gstk::about::updateConfig ("v0.5.5") };
    quorvane::appkit::VersionBadge badge { checker, gstk::about::badgeConfig(), "VST3" };

    std::unique_ptr<quorvane::appkit::VersionBadge::Panel> panel()
    {
        return quorvane::appkit::makePanel (badge, badge.config, badge.format, badge.panelTypeface);
    }
};

void construction (benchmark::State& state)
{
    Fixture fixture;
    for (auto _ : state)
    {
        auto panel = fixture.panel();
        panel->resized();
        benchmark::DoNotOptimize (panel.get());
    }
}

void fullPaint (benchmark::State& state)
{
    Fixture fixture;
    auto panel = fixture.panel();
    panel->inOverlay = true;
    panel->closeButton.setVisible (true);
    juce::Image image (juce::Image::ARGB, panel->getWidth(), panel->getHeight(), true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        panel->paintEntireComponent (g, false);
    }
}

void donationRepaint (benchmark::State& state)
{
    Fixture fixture;
    auto panel = fixture.panel();
    panel->inOverlay = true;
    juce::Image image (juce::Image::ARGB, panel->getWidth(), panel->getHeight(), true);
    float phase = 0.0f;
    for (auto _ : state)
    {
        // What one timer tick costs: the link's new colour, then the row painted again.
        phase += 0.14f;
        panel->pulsePhase = phase;
        const auto warm = panel->config.warmColour;
        panel->donationLink.setColour (juce::HyperlinkButton::textColourId,
                                       warm.withBrightness (juce::jmin (1.0f, warm.getBrightness() * (0.86f + 0.14f * (std::sin (phase) * 0.5f + 0.5f)))));
        juce::Graphics g (image);
        g.reduceClipRegion (panel->donationArea);
        panel->paintEntireComponent (g, false);
    }
}

} // namespace

BENCHMARK (construction)->Unit (benchmark::kMillisecond);
BENCHMARK (fullPaint)->Unit (benchmark::kMillisecond);
BENCHMARK (donationRepaint)->Unit (benchmark::kMillisecond);

int main (int argc, char** argv)
{
    return gstk::bench::runInTemporaryHome (argc, argv);
}

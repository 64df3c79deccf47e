// Painting the header chrome's largest pieces into an image, as a repaint of the whole component
// would: the load panel with three stages and a full history.
#include "appkit/LoadPanel.h"
#include "tests/support/TemporaryHome.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
void paintInto (juce::Component& component, juce::Image& image)
{
    juce::Graphics g (image);
    g.fillAll (juce::Colours::black);
    component.paintEntireComponent (g, true);
}

void loadPanelPaint (benchmark::State& state)
{
    auto stats = std::make_unique<quorvane::appkit::LoadStats>();
    stats->stageCount = 3;
    stats->sampleRate = 48000.0;
    stats->blockSize = 512;
    for (int i = 0; i < quorvane::appkit::LoadStats::historyLength; ++i)
        stats->history[i] = (float) (i % 40) * 4.0f; // every bar drawn, some hot
    for (int i = 0; i <= 3; ++i)
    {
        stats->mean[i] = 10.0f + (float) i;
        stats->worst[i] = 30.0f + (float) i;
    }

    quorvane::appkit::LoadPanel::Config config;
    config.title = "Glowstack";
    config.stageNames = { "TUBES", "SPECTRUM", "OTHER" };
    quorvane::appkit::LoadPanel panel (*stats, std::move (config));
    juce::Image image (juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true);
    for (auto _ : state)
        paintInto (panel, image);
}

BENCHMARK (loadPanelPaint)->Name ("LoadPanelPaint")->Unit (benchmark::kMicrosecond);
} // namespace

int main (int argc, char** argv)
{
    gstk::test::TemporaryHome home;
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// Painting the header chrome's largest pieces into an image, as a repaint of the whole component
// would: the product header at the editor's width with a preset and two slots, and the load panel
// with three stages and a full history.
#include "bench/BenchMain.h"
#include "appkit/LoadPanel.h"
#include "appkit/chrome/ProductHeader.h"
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

// A slot component that draws a little text, as the stamp and the badge do.
struct SlotText : juce::Component
{
    void paint (juce::Graphics& g) override
    {
        g.setColour (juce::Colours::grey);
        g.drawText ("v0.5.5", getLocalBounds(), juce::Justification::centredRight, false);
    }
};

void productHeaderPaint (benchmark::State& state)
{
    using namespace quorvane::appkit::chrome;
    ProductHeader header (nullptr, ChromeTheme {}, ProductHeader::Metrics {});
    SlotText stamp, badge;
    header.setSlot (0, &stamp, 60);
    header.setSlot (1, &badge, 90);

    quorvane::appkit::presetmenu::Model model;
    model.folders = { "Clean", "Crunch", "High Gain" };
    model.factory = { { 0, "Glass" }, { 1, "Crunchy Rhythm" }, { 2, "Wall of Sound" } };
    model.kind = 2;
    model.factoryIndex = 1;
    model.currentName = "Crunchy Rhythm";
    model.modified = true;
    header.presetSlot.setModel (model);
    CompareCell::State registers;
    registers.current = 1;
    registers.holds[0] = registers.holds[1] = true;
    registers.canUndo = true;
    header.compareCell.setState (registers);
    header.setBounds (0, 0, 1280, 50);

    juce::Image image (juce::Image::ARGB, 1280, 50, true);
    for (auto _ : state)
        paintInto (header, image);
}

BENCHMARK (productHeaderPaint)->Name ("ProductHeaderPaint")->Unit (benchmark::kMicrosecond);
BENCHMARK (loadPanelPaint)->Name ("LoadPanelPaint")->Unit (benchmark::kMicrosecond);
} // namespace

int main (int argc, char** argv)
{
    return gstk::bench::runInTemporaryHome (argc, argv);
}

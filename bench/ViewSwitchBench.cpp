// The view switch's work over the generated face pack at 100 %, with the stage clock injected and
// no window: one crossfade frame (composeViewSwitch, then the full stage painted into a software
// image as the window paints it), with a ship and a shooting star in flight, and a forced refresh
// of both view snapshots. Targets: the crossfade frame 6 ms, the forced refresh 50 ms.
#include "bench/OffscreenEditor.h"

namespace
{

struct Switching : gstk::bench::OffscreenEditor
{
    Switching() : OffscreenEditor (true, "amp")
    {
        editor->faceRenderer.setHalfResolution (1);
        editor->backdrop.setHalfResolution (1);
        editor->ships = gstk::ShipFleet (0x5eed);
        editor->ships.setInterval (gstk::GlowstackEditor::shipInterval, now);
        editor->stars = gstk::ShootingStars (0x57a7);
        editor->stageModel.snapTo (editor->stageModel.target, now);
        editor->tick();
        image = juce::Image (juce::Image::ARGB, 1280, 720, true, juce::SoftwareImageType());
    }

    // A ship half-way across and a star in flight, both on the clock's current time.
    void launch()
    {
        auto& ships = editor->ships;
        ships.passes[0] = ships.spawn (now);
        ships.passes[0].start = now - ships.passes[0].duration * 0.4;
        ships.active[0] = true;
        ships.nextTime = 1e18;
        auto meteor = editor->stars.spawn (now, 0);
        meteor.start = now - meteor.duration * 0.3;
        editor->stars.meteors = { meteor };
        editor->stars.nextTime = 1e18;
    }

    void paintStage()
    {
        juce::Graphics g (image);
        editor->stage->paint (g);
    }

    juce::Image image;
};

// With bands on, the live backdrop's spread redraw runs under every frame measured (as it does in
// the first frames of a switch); without, only the blend and the sprites.
void crossfadeFrame (benchmark::State& state, bool bands)
{
    Switching s;
    s.editor->setView (1);
    for (auto _ : state)
    {
        s.now += 1.0 / 60.0;
        if (s.now - s.editor->viewSwitch.startTime > 0.35 || (bands && ! s.editor->backdrop.fullRedraw))
        {
            // Kept inside the crossfade, with its sprites in the sky.
            state.PauseTiming();
            s.editor->viewSwitch.startTime = s.now - 0.1;
            s.launch();
            if (bands)
            {
                s.editor->backdrop.fullRedraw = true;
                s.editor->backdrop.nextBandRow = -1;
            }
            state.ResumeTiming();
        }
        s.editor->repaintDirty (s.editor->composeViewSwitch());
        s.paintStage();
        if (! s.editor->viewSwitch.active)
            state.SkipWithError ("the crossfade ended");
    }
}

void forcedSnapshotRefresh (benchmark::State& state)
{
    Switching s;
    for (auto _ : state)
    {
        s.now += 0.01;
        s.editor->refreshViewSnapshots (true);
    }
}

} // namespace

int main (int argc, char** argv)
{
    return gstk::bench::runBenchmarks (argc, argv, [] {
        benchmark::RegisterBenchmark ("CrossfadeFrame100", crossfadeFrame, false)->Unit (benchmark::kMillisecond);
        benchmark::RegisterBenchmark ("CrossfadeFrameWithBand100", crossfadeFrame, true)->Unit (benchmark::kMillisecond);
        benchmark::RegisterBenchmark ("ForcedSnapshotRefresh100", forcedSnapshotRefresh)->Unit (benchmark::kMillisecond);
    });
}

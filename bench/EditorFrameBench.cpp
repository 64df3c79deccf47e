// The editor's frames over the generated face pack, with the stage clock injected and the stage
// painted into a software image over the areas each frame repainted, as the window paints it. The
// amp view with the animation and the power on (the heaters flicker) and a ship and a star crossing
// the sky, fixed seeds. Targets at 100 % / 200 % display scale: a full frame with its paint 4 / 8 ms;
// a sky frame (+1/80 s, compose, paint of the merged rectangles) 3 / 6 ms; a frame during a tube
// lift with its 3 ms turn slice 8 ms at 100 %; an idle frame with the animation off 0.5 ms.
#include "bench/OffscreenEditor.h"

namespace
{

// The editor at a display scale, painted as the window paints it.
struct Frames : gstk::bench::OffscreenEditor
{
    Frames (int mode, bool animation) : OffscreenEditor (animation)
    {
        editor->onStageRepaint = [this] (juce::Rectangle<int> area) { repainted.add (area); };
        editor->faceRenderer.setHalfResolution (mode);
        editor->backdrop.setHalfResolution (mode);
        scale = static_cast<float> (mode);
        image = juce::Image (juce::Image::ARGB, 1280 * mode, 720 * mode, true, juce::SoftwareImageType());

        editor->ships = gstk::ShipFleet (0x5eed);
        editor->ships.setInterval (gstk::GlowstackEditor::shipInterval, now);
        editor->stars = gstk::ShootingStars (0x57a7);
        editor->stageModel.snapTo (editor->stageModel.target, now);
        editor->tick();
        repainted = juce::Rectangle<int> (0, 0, 1280, 720); // the window's first paint covers the stage
        paintRepainted();

        // The first lit frame after that builds the face's glow cache once (a one-off of the resting
        // face, not a frame's cost); the frames measured re-shade it.
        now += 1.0 / 60.0;
        editor->tick();
        paintRepainted();
    }

    // A ship half-way across the sky and a star in flight; each starts again when it has gone.
    void launch()
    {
        auto& ships = editor->ships;
        if (! ships.active[0] || now > ships.passes[0].start + ships.passes[0].duration * 0.9)
        {
            ships.passes[0] = ships.spawn (now);
            ships.passes[0].start = now - ships.passes[0].duration * 0.4;
            ships.active[0] = true;
            ships.nextTime = 1e18;
        }
        auto& stars = editor->stars;
        if (stars.meteors.empty() || now > stars.meteors[0].start + stars.meteors[0].duration * 0.8)
        {
            auto meteor = stars.spawn (now, 0);
            meteor.start = now - meteor.duration * 0.2;
            stars.meteors = { meteor };
            stars.nextTime = 1e18;
        }
    }

    // What the window does with a frame's repaints: one paint of the stage, clipped to the areas
    // repaintDirty asked for, into a software image at the display scale.
    void paintRepainted()
    {
        if (repainted.isEmpty())
            return;
        juce::RectangleList<int> clip;
        for (const auto& r : repainted)
            clip.add (r * static_cast<int> (scale));
        repainted.clear();
        juce::LowLevelGraphicsSoftwareRenderer context (image, {}, clip);
        juce::Graphics g (context);
        g.addTransform (juce::AffineTransform::scale (scale));
        editor->stage->paint (g);
    }

    float scale = 1.0f;
    juce::Image image;
    juce::RectangleList<int> repainted;
};

void tickWithPaint (benchmark::State& state, int mode)
{
    Frames f (mode, true);
    f.launch();
    for (auto _ : state)
    {
        f.now += 1.0 / 60.0;
        f.launch();
        f.editor->tick();
        f.paintRepainted();
    }
}

void skyFrame (benchmark::State& state, int mode)
{
    Frames f (mode, true);
    f.launch();
    for (auto _ : state)
    {
        f.now += 1.0 / 80.0;
        f.launch();
        f.editor->repaintDirty (f.editor->composeFrame());
        if (f.repainted.isEmpty())
            state.SkipWithError ("nothing moved");
        f.paintRepainted();
    }
}

void liftTick (benchmark::State& state)
{
    Frames f (1, true);
    auto* tube = f.processor->parameters.getParameter ("tube");
    int next = 2;
    for (auto _ : state)
    {
        if (! f.editor->liftMotion())
        {
            state.PauseTiming();
            tube->setValueNotifyingHost (tube->convertTo0to1 (static_cast<float> (next)));
            next = (next + 1) % 4;
            state.ResumeTiming();
        }
        f.now += 1.0 / 60.0;
        f.editor->tick();
    }
}

void idleTick (benchmark::State& state)
{
    Frames f (1, false);
    for (auto _ : state)
    {
        f.now += 0.1;
        f.editor->tick();
    }
}

} // namespace

int main (int argc, char** argv)
{
    return gstk::bench::runBenchmarks (argc, argv, [] {
        for (const int mode : { 1, 2 })
        {
            const std::string scale = mode == 1 ? "100" : "200";
            benchmark::RegisterBenchmark (("TickWithPaint" + scale).c_str(), tickWithPaint, mode)->Unit (benchmark::kMillisecond);
            benchmark::RegisterBenchmark (("SkyFrame" + scale).c_str(), skyFrame, mode)->Unit (benchmark::kMillisecond);
        }
        benchmark::RegisterBenchmark ("LiftTick100", liftTick)->Unit (benchmark::kMillisecond);
        benchmark::RegisterBenchmark ("IdleTickAnimationOff", idleTick)->Unit (benchmark::kMillisecond);
    });
}

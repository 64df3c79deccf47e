// A drag on the stage's depth knob over the generated face pack at 100 %, on an injected clock: each
// step is what one mouse event of the drag costs, the parameter set through the knob's link (which
// composes the frame at once) and the paint of the areas it repainted. A drag composes on every
// mouse event, about 100 a second on X11; target 3 ms a step.
#include "bench/OffscreenEditor.h"

namespace
{

struct DepthDrag : gstk::bench::OffscreenEditor
{
    explicit DepthDrag (bool animation) : OffscreenEditor (animation)
    {
        editor->onStageRepaint = [this] (juce::Rectangle<int> area) { repainted.add (area); };
        editor->faceRenderer.setHalfResolution (1);
        editor->backdrop.setHalfResolution (1);
        image = juce::Image (juce::Image::ARGB, 1280, 720, true, juce::SoftwareImageType());
        editor->stageModel.snapTo (editor->stageModel.target, now);
        editor->tick();
        repainted = juce::Rectangle<int> (0, 0, 1280, 720);
        paintRepainted();
        now += 0.1;
        editor->tick();
        paintRepainted();
        // The press: the knob's drag opens its host and undo gestures.
        editor->depthKnob.onDragStart();
    }

    ~DepthDrag() { editor->depthKnob.onDragEnd(); }

    void paintRepainted()
    {
        if (repainted.isEmpty())
            return;
        juce::LowLevelGraphicsSoftwareRenderer context (image, {}, repainted);
        repainted.clear();
        juce::Graphics g (context);
        editor->stage->paint (g);
    }

    juce::Image image;
    juce::RectangleList<int> repainted;
};

void dragStep (benchmark::State& state, bool animation)
{
    DepthDrag d (animation);
    float depth = 5.0f, step = 0.05f;   // one pixel of the knob's 200-pixel travel
    for (auto _ : state)
    {
        depth += step;
        if (depth > 9.0f || depth < 1.0f)
            step = -step;
        d.now += 0.01;
        d.editor->setParameterFromControl (d.editor->links[1], depth);
        d.paintRepainted();
    }
}

} // namespace

int main (int argc, char** argv)
{
    return gstk::bench::runBenchmarks (argc, argv, [] {
        benchmark::RegisterBenchmark ("DepthDragStep100", dragStep, true)->Unit (benchmark::kMillisecond);
        benchmark::RegisterBenchmark ("DepthDragStep100AnimationOff", dragStep, false)->Unit (benchmark::kMillisecond);
    });
}

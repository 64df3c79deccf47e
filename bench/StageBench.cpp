// A drag on the stage's depth knob over the generated face pack at 100 %, on an injected clock: each
// step is what one mouse event of the drag costs, the parameter set through the knob's link (which
// composes the frame at once) and the paint of the areas it repainted. A drag composes on every
// mouse event, about 100 a second on X11; target 3 ms a step.
#include "editor/GlowstackEditor.h"
#include "state/SettingsStore.h"
#include "tests/support/FacePackHome.h"

#include <benchmark/benchmark.h>

namespace
{

struct DepthDrag
{
    explicit DepthDrag (bool animation)
    {
        {
            juce::PropertiesFile file (gstk::prefs::settingsFile(), gstk::prefs::settingsOptions());
            file.setValue ("updateAutoCheck", false);
            file.setValue ("animation", animation);
            file.saveIfNeeded();
        }
        processor = std::make_unique<gstk::GlowstackProcessor>();
        processor->prepareToPlay (48000.0, 512);
        editor = std::make_unique<gstk::GlowstackEditor> (*processor);
        editor->clock = [this] { return now; };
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

    std::unique_ptr<gstk::GlowstackProcessor> processor;
    std::unique_ptr<gstk::GlowstackEditor> editor;
    double now = 100.0;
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
    gstk::test::TemporaryHome home;
    gstk::test::installFacePack (home);
    juce::ScopedJuceInitialiser_GUI juce;

    benchmark::RegisterBenchmark ("DepthDragStep100", dragStep, true)->Unit (benchmark::kMillisecond);
    benchmark::RegisterBenchmark ("DepthDragStep100AnimationOff", dragStep, false)->Unit (benchmark::kMillisecond);

    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

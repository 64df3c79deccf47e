#pragma once

// What the editor benchmarks share: a processor and its editor off screen on a clock the benchmark
// moves, opened over settings written first, and a main that runs them in a temporary home holding
// the generated face pack.
#include "bench/BenchMain.h"
#include "editor/GlowstackEditor.h"
#include "state/SettingsStore.h"
#include "tests/support/FacePackHome.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

namespace gstk::bench
{

// The settings file the editor reads at opening: no update check, the animation switch, and the
// view when one is given (else the editor's default).
inline void writeSettings (bool animation, const juce::String& view = {})
{
    juce::PropertiesFile file (prefs::settingsFile(), prefs::settingsOptions());
    file.setValue ("updateAutoCheck", false);
    file.setValue ("animation", animation);
    if (view.isNotEmpty())
        file.setValue ("view", view);
    file.saveIfNeeded();
}

// A processor prepared at 48 kHz with 512-sample blocks and its editor, whose clock reads now.
struct OffscreenEditor
{
    explicit OffscreenEditor (bool animation, const juce::String& view = {})
    {
        writeSettings (animation, view);
        processor = std::make_unique<GlowstackProcessor>();
        processor->prepareToPlay (48000.0, 512);
        editor = std::make_unique<GlowstackEditor> (*processor);
        editor->clock = [this] { return now; };
    }

    std::unique_ptr<GlowstackProcessor> processor;
    std::unique_ptr<GlowstackEditor> editor;
    double now = 100.0;
};

// Runs the benchmarks registerAll registers, with the face pack in a temporary home and JUCE up.
inline int runBenchmarks (int argc, char** argv, const std::function<void()>& registerAll)
{
    return runInTemporaryHome (argc, argv, [&] (test::TemporaryHome& home) {
        test::installFacePack (home);
        registerAll();
    });
}

} // namespace gstk::bench

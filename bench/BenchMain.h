#pragma once

// The main the benchmark programs share: the user's files in a temporary home, JUCE up, then the
// benchmarks run. prepare, when given, runs first with the home: it may install the face pack
// there and register benchmarks.
#include "tests/support/TemporaryHome.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <functional>

namespace gstk::bench
{

inline int runInTemporaryHome (int argc, char** argv, const std::function<void (test::TemporaryHome&)>& prepare = {})
{
    test::TemporaryHome home;
    if (prepare)
        prepare (home);
    juce::ScopedJuceInitialiser_GUI juce;

    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace gstk::bench

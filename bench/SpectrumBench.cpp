// The spectrum view's per-frame work at 48 kHz: a snapshot into both analysers at the 1600-sample
// cadence, drawing the panel (spectra and response line) of each view, and the changed-cell
// difference between two renders. The panel is drawn into a 1280x720 image, the size of a view
// snapshot; the live panel is 1280x590.
#include "editor/PanelCells.h"
#include "editor/SpectrumAnalyser.h"
#include "editor/SpectrumPanel.h"
#include "plugin/AnalysisFifo.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
// At 48 kHz this is 30 snapshots a second.
constexpr int cadence = 1600;

// A guitar-like input (a few harmonics of 110 Hz over soft noise) and a brighter, clipped output.
struct Signals
{
    // The two vectors have the same length and match index for index, since each output sample is
    // computed from the input sample just pushed.
    std::vector<float> input, output;

    explicit Signals (int length, unsigned seed = 1)
    {
        // The seed fixes the noise, so repeated runs measure the same signal.
        std::mt19937 random (seed);
        std::uniform_real_distribution<float> noise (-0.01f, 0.01f);
        for (int n = 0; n < length; ++n)
        {
            double s = 0.0;
            // Harmonic h has amplitude 0.3 / h² and a phase offset of h radians, so the partials
            // do not all start at zero together. The twelve amplitudes add up to about 0.47, which
            // with the noise keeps the input below 0.48.
            for (int h = 1; h <= 12; ++h)
                s += 0.3 / (h * h) * std::sin (6.283185307179586 * 110.0 * h * n / rate + h);
            input.push_back (static_cast<float> (s) + noise (random));
            // The drive of 4 takes a 0.48 peak to tanh (1.92), about 0.96. The bending adds
            // harmonics above the input's highest, 1320 Hz.
            output.push_back (std::tanh (4.0f * input.back()));
        }
    }
};

struct Spectra
{
    std::unique_ptr<gstk::SpectrumAnalyser> in = gstk::makeSpectrumAnalyser();
    std::unique_ptr<gstk::SpectrumAnalyser> out = gstk::makeSpectrumAnalyser();
    std::unique_ptr<gstk::AnalysisFifo> inFifo = gstk::AnalysisFifo::create();
    std::unique_ptr<gstk::AnalysisFifo> outFifo = gstk::AnalysisFifo::create();
    std::vector<float> response = std::vector<float> (256), reference = std::vector<float> (256);

    explicit Spectra (int snapshots)
    {
        in->bandOctaves = out->bandOctaves = 1.0 / 96.0;
        // The count sets a minimum. With 12, the first 19200 samples publish at n = 0, 1600 and so
        // on up to 17600, and the extra capacity's worth of samples carries the loop past that.
        const Signals signals (snapshots * cadence + gstk::AnalysisFifo::capacity);
        for (std::size_t n = 0; n < signals.input.size(); ++n)
        {
            inFifo->push (signals.input[n]);
            outFifo->push (signals.output[n]);
            if (n % cadence == 0)
            {
                inFifo->publish (cadence);
                outFifo->publish (cadence);
                in->takeSnapshot (*inFifo);
                out->takeSnapshot (*outFifo);
            }
        }
        for (int i = 0; i < 256; ++i)
        {
            // Over 256 points the response runs through just over one sine period within ±6, and
            // the reference through about four fifths of one within ±4, so the two curves stay
            // distinct.
            response[static_cast<std::size_t> (i)] = static_cast<float> (6.0 * std::sin (i / 40.0));
            reference[static_cast<std::size_t> (i)] = static_cast<float> (4.0 * std::sin (i / 50.0));
        }
    }

    // The result points into this object instead of copying it, so it must not outlive the
    // Spectra, and a later snapshot changes what it shows.
    gstk::PanelContent content() const
    {
        gstk::PanelContent c;
        c.input = in.get();
        c.output = out.get();
        c.sampleRate = rate;
        c.spectra = true;
        c.responseLine = true;
        c.responseCurve = &response;
        c.referenceCurve = &reference;
        return c;
    }
};

void snapshotIntoBothAnalysers (benchmark::State& state)
{
    Spectra spectra (12);
    for (auto _ : state)
    {
        // What a publish hands over: the same samples, 1600 of them new.
        for (auto* fifo : { spectra.inFifo.get(), spectra.outFifo.get() })
        {
            // The count is written before the release store, so a reader that acquires the flag
            // also sees the count. Nothing is pushed here, which keeps signal generation out of
            // the timing.
            fifo->newSamples = cadence;
            fifo->ready.store (true, std::memory_order_release);
        }
        spectra.in->takeSnapshot (*spectra.inFifo);
        spectra.out->takeSnapshot (*spectra.outFifo);
        benchmark::DoNotOptimize (spectra.out->powerSums[100]);
    }
}
BENCHMARK (snapshotIntoBothAnalysers)->Unit (benchmark::kMillisecond);

void drawPanel (benchmark::State& state)
{
    const int view = static_cast<int> (state.range (0));
    Spectra spectra (12);
    const auto content = spectra.content();
    juce::Image image (juce::Image::ARGB, 1280, 720, true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        // Without the clear, each pass would draw over the last one. Its cost is part of the
        // measured time.
        image.clear (image.getBounds());
        gstk::drawSpectrumPanel (image, view, content);
    }
    state.SetLabel (view == 1 ? "spectrum view" : "amp view");
}
BENCHMARK (drawPanel)->Arg (1)->Arg (0)->Unit (benchmark::kMillisecond);

void changedCells (benchmark::State& state)
{
    // Two consecutive renders of the spectrum view, one snapshot apart.
    Spectra spectra (12);
    auto back = gstk::makePanelImage();
    // This has to be drawn before the next snapshot, because the content refers to the live
    // analysers.
    gstk::drawSpectrumPanel (back, 1, spectra.content());

    // Seed 2 gives these samples different noise from the first run's.
    const Signals later (cadence, 2);
    for (int n = 0; n < cadence; ++n)
    {
        spectra.inFifo->push (later.input[static_cast<std::size_t> (n)]);
        spectra.outFifo->push (later.output[static_cast<std::size_t> (n)]);
    }
    spectra.inFifo->publish (cadence);
    spectra.outFifo->publish (cadence);
    spectra.in->takeSnapshot (*spectra.inFifo);
    spectra.out->takeSnapshot (*spectra.outFifo);
    auto front = gstk::makePanelImage();
    gstk::drawSpectrumPanel (front, 1, spectra.content());

    // Declared outside the loop because the counter reads it afterwards. It restarts at zero in
    // each pass, so it reports one comparison, not a running total.
    int marked = 0;
    for (auto _ : state)
    {
        const auto cells = gstk::changedPanelCells (front, back);
        marked = 0;
        for (const auto c : cells)
            marked += c;
        benchmark::DoNotOptimize (marked);
    }
    state.counters["cells"] = marked;
}
BENCHMARK (changedCells)->Unit (benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

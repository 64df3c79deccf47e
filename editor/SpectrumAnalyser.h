#pragma once

#include "plugin/RealFft.h"

#include <initializer_list>
#include <memory>

namespace gstk
{

struct AnalysisFifo;
struct CurveStyle;
struct CurvePaths;

// Smoothed power spectra with a peak hold, from the sample snapshots the processor publishes.
// Up to three real FFTs of different sizes (of four slots) run over the same history (16384,
// 4096 and 1024 points by default); a band query takes the finest resolution whose bins are still
// narrow enough for the band, and crossfades between neighbouring resolutions above each switch.
// Long transforms give detail in the bass, short ones follow the treble quickly.
//
// Message thread only. Every buffer lives inside the object (about 0.85 MB, so make it on the heap
// with makeSpectrumAnalyser); nothing is allocated after construction except by setResolutions,
// which prepares the transforms.
class SpectrumAnalyser
{
public:
    static constexpr int maxResolutions = 4;
    static constexpr int minOrder = 8;
    static constexpr int maxOrder = 14;
    static constexpr int historyLength = 1 << maxOrder;
    static constexpr int maxBins = historyLength / 2 + 1;
    static constexpr int binCapacity = 16388;
    static constexpr int sumCapacity = 16392;
    static constexpr int windowCapacity = 32768;
    static constexpr int idleLimit = 16;
    static constexpr float silenceDb = -200.0f;

    struct Resolution
    {
        int order = 0;           // log2 of the size, 8..14
        int size = 0;            // N
        int bins = 0;            // N / 2 + 1
        int binOffset = 0;       // start of its bins in power, levelDb and peakDb
        int windowOffset = 0;    // start of its window in windows
        int sumOffset = 0;       // start of its running sums in powerSums and peakSums
        double powerScale = 0.0; // 4 / (N * sum of w^2); 0 before the layout is set
        bool primed = false;     // analysed at least one snapshot since the last reset
    };

    SpectrumAnalyser();
    ~SpectrumAnalyser();

    SpectrumAnalyser (const SpectrumAnalyser&) = delete;
    SpectrumAnalyser& operator= (const SpectrumAnalyser&) = delete;

    // Lays out one resolution per distinct order (each clamped to 8..14, finest first; only the
    // first three orders count; none gives order 14 alone), prepares their transforms and windows,
    // then resets. Returns the number of resolutions.
    int setResolutions (const int* orders, int count);
    int setResolutions (std::initializer_list<int> orders);

    // Forgets all analysis: nothing primed, every power 0, every level and peak at silence.
    void reset() noexcept;

    // Takes the FIFO's snapshot when one is ready and analyses it, else decays. A snapshot of
    // another order than the finest resolution's is handed back and otherwise ignored. Reads the
    // FIFO only while its ready flag is set, and clears the flag only after copying.
    void takeSnapshot (AnalysisFifo& fifo) noexcept;

    // Analyses frames overlapping frames (half a window apart, backwards from sample end of
    // history) of one resolution and updates its bins; first takes the raw power unsmoothed.
    void analyse (int resolution, int end, int frames, bool first) noexcept;

    // One update without a new snapshot: the peak hold falls peakDecayDb, and from the 16th idle
    // update on the smoothed power halves each time.
    void decay() noexcept;

    // Power in the band of bandOctaves around frequency, from powerSums (smoothed) or peakSums
    // (peak hold): the resolution fit for the frequency, crossfaded over blendOctaves above each
    // switch. 0 when there is nothing to report (no resolutions, frequency outside 0 < f <= rate/2,
    // a rate that is not positive and finite).
    double bandPower (const double* sums, double frequency, double sampleRate) const noexcept;

    // The same from one resolution's part of sums.
    double resolutionBandPower (const Resolution& resolution, const double* sums,
                                double frequency, double sampleRate) const noexcept;

    // The lowest frequency at which resolution i may be used; 0 for the finest one or a bad index.
    double minFrequency (int resolution, double sampleRate) const noexcept;

    // 2^(bandOctaves / 2): a band runs from f / ratio to f * ratio.
    double halfBandRatio() const noexcept;

    // The smoothed line, its fill and the peak line over the style's log-frequency axis, tilted by
    // slopeDbPerOctave around pivotHz, appended to paths.
    void traceCurves (const CurveStyle& style, double sampleRate, double slopeDbPerOctave,
                      double pivotHz, CurvePaths& paths) const;

    float peakDecayDb = 0.8f;     // dB per update
    float smoothing = 0.25f;      // one-pole step towards a new power value
    double bandOctaves = 1.0 / 24.0;
    double blendOctaves = 1.0 / 3.0;
    double minBinsPerBand = 2.0;
    int newSamples = 0;           // samples new in the last taken snapshot
    Resolution resolutions[maxResolutions];
    int resolutionCount = 0;
    RealFft ffts[maxResolutions];
    float history[historyLength] {};  // the last snapshot, oldest sample first
    float frame[historyLength] {};    // windowed transform input
    float spectrum[historyLength] {}; // transform output, ordered real layout
    double accumulator[maxBins] {};   // power per bin summed over the frames of one update
    float windows[windowCapacity] {};
    float power[binCapacity] {};      // smoothed power per bin, all resolutions back to back
    float levelDb[binCapacity] {};
    float peakDb[binCapacity] {};
    double powerSums[sumCapacity] {}; // running sums of power, per resolution, each from 0
    double peakSums[sumCapacity] {};  // running sums of 10^(peakDb / 10)
    int idleUpdates = 0;

private:
    void rebuildSums (const Resolution& resolution) noexcept;
};

// A fresh analyser with the orders 14, 12 and 10.
std::unique_ptr<SpectrumAnalyser> makeSpectrumAnalyser();

// Linear interpolation in a running-sum table of bins + 1 entries.
double sampleSum (const double* sums, int bins, double position) noexcept;

} // namespace gstk

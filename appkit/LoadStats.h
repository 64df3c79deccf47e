#pragma once

#include <atomic>

namespace quorvane::appkit
{

// DSP load per processing stage and in total, the worst values, the overrun count and a 12-second
// history, written by the audio thread and shown by the load panel. Every field another thread
// reads is a relaxed atomic, so a value never tears; a reader may combine fields of different
// blocks, which is fine for display.
struct LoadStats
{
    static constexpr int maxStages = 8;
    static constexpr int historyLength = 120;  // one point per 0.1 s of audio

    std::atomic<int> stageCount { 0 };
    std::atomic<float> mean[maxStages + 1] {};   // percent of real time; index stageCount is the total
    std::atomic<float> worst[maxStages + 1] {};  // highest load seen per stage
    std::atomic<int> overruns { 0 };             // blocks that took longer than they last
    std::atomic<float> history[historyLength] {};  // highest total load per 0.1 s
    std::atomic<int> historyIndex { 0 };         // the newest history point
    std::atomic<double> sampleRate { 0.0 };      // 0 = not prepared
    std::atomic<int> blockSize { 0 };            // the maximum block size, for display
    float intervalPeak = 0.0f;                   // audio thread only: the point being collected
    int intervalSamples = 0;

    // Sample rate (0 when not positive and finite) and block size (0 when negative); starts a new
    // history point. Means, worst values, overruns and the history survive.
    void prepare (double newSampleRate, int maximumBlockSize) noexcept;

    // One block of sampleCount samples that took totalSeconds, of which stageSeconds[i] in stage i
    // (stageCount values, or null for all 0). Audio thread; no allocation.
    void record (const double* stageSeconds, double totalSeconds, int sampleCount) noexcept;

    // The load panel's reset: worst values, overruns and the history back to 0.
    void reset() noexcept;
};

} // namespace quorvane::appkit

#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace gstk
{

// Hands the latest 16384 samples of a mono signal from the audio thread to the editor without a
// lock. The audio thread owns everything but ready and snapshot; ready hands snapshot,
// snapshotSize, snapshotOrder and newSamples over: the audio thread fills them while ready is
// false and then sets it (release); the editor, once it reads ready as true (acquire), copies
// snapshotSize samples of snapshot, reads snapshotOrder and newSamples, then clears ready (release).
struct alignas (64) AnalysisFifo
{
    static constexpr int order = 14;
    static constexpr int capacity = 1 << order;

    float ring[capacity] {};          // sample k at index k mod capacity
    std::uint64_t written = 0;        // samples pushed since the last restart
    std::uint64_t lastPublished = 0;  // written at the last publish
    int lastOrder = -1;               // -1 after a restart; order once a snapshot went out since

    alignas (64) std::atomic<bool> ready { false };
    alignas (64) float snapshot[capacity] {};  // oldest sample first
    int snapshotSize = 0;
    int snapshotOrder = 0;
    int newSamples = 0;               // how many of the snapshot's samples the previous one lacked

    // Every sample zero. Throws std::bad_alloc when there is no memory.
    static std::unique_ptr<AnalysisFifo> create();

    void push (float x) noexcept
    {
        ring[written % capacity] = x;
        ++written;
    }

    // Starts counting afresh; ring, snapshot and ready stay as they are.
    void restart() noexcept
    {
        written = 0;
        lastPublished = 0;
        lastOrder = -1;
    }

    // Hands over the ring in time order once it is full, at most once per interval samples (at
    // least 1), and only after the editor has taken the previous snapshot. Audio thread.
    void publish (int interval) noexcept;
};

} // namespace gstk

#include "plugin/AnalysisFifo.h"

#include <algorithm>
#include <cstring>

namespace gstk
{

std::unique_ptr<AnalysisFifo> AnalysisFifo::create()
{
    // The type is over-aligned, so new takes and delete gives back its 64-byte alignment.
    return std::make_unique<AnalysisFifo>();
}

void AnalysisFifo::publish (int interval) noexcept
{
    if (written < capacity)
        return;

    const auto sincePublish = written - lastPublished;
    if (lastOrder == order && sincePublish < static_cast<std::uint64_t> (std::max (1, interval)))
        return;

    // The editor still holds the previous snapshot: skip this one rather than write under it.
    if (ready.load (std::memory_order_acquire))
        return;

    const auto oldest = static_cast<std::size_t> (written % capacity);
    std::memcpy (snapshot, ring + oldest, (capacity - oldest) * sizeof (float));
    std::memcpy (snapshot + (capacity - oldest), ring, oldest * sizeof (float));

    snapshotSize = capacity;
    snapshotOrder = order;
    newSamples = static_cast<int> (std::min<std::uint64_t> (sincePublish, capacity));
    lastPublished = written;
    lastOrder = order;

    ready.store (true, std::memory_order_release);
}

} // namespace gstk

/*
 * Brings indices into 0..3: for 7, clampedIndex gives the nearest end, 3, and modelSlot gives 0.
 */
#include "engine/EngineSettings.h"

namespace gstk
{

int clampedIndex (int value) noexcept
{
    return value < 0 ? 0 : (value > 3 ? 3 : value);
}

int modelSlot (int oversamplingSlot) noexcept
{
    return (oversamplingSlot >= 0 && oversamplingSlot <= 3) ? oversamplingSlot : 0;
}

} // namespace gstk

/*
 * Builds the key that tells face turns apart, bringing sizes and frames into range before keys are
 * compared.
 */
#include "stage/TurnKey.h"

#include <algorithm>

namespace gstk::face
{

namespace
{

int32_t clampLiftFrame (int32_t frame) noexcept
{
    // -7 becomes -1, 4 stays 4 and 12 becomes 10.
    return frame < 0 ? -1 : std::min (frame, int32_t { 10 });
}

} // namespace

TurnKey makeTurnKey (int32_t faceKey, int32_t supplySize, int32_t ironSize,
                     int32_t liftFrame, int32_t supplyLiftFrame, int32_t ironLiftFrame) noexcept
{
    // The face key passes through as given, unlike the other five.
    return { faceKey,
             std::clamp (supplySize, int32_t { 0 }, int32_t { 3 }),
             std::clamp (ironSize, int32_t { 0 }, int32_t { 3 }),
             clampLiftFrame (liftFrame),
             clampLiftFrame (supplyLiftFrame),
             clampLiftFrame (ironLiftFrame) };
}

} // namespace gstk::face

/*
 * Decides whether two face states count as the same picture, through one chain of comparisons that
 * stops at the first difference.
 */
#include "stage/FaceState.h"

namespace gstk::face
{

// A field added to FaceState must be added here too, or a change in it alone goes unnoticed.
// Levels have no tolerance: 0.5 and 0.5001 differ.
bool FaceState::operator== (const FaceState& o) const noexcept
{
    return tube == o.tube && singleEnded == o.singleEnded && triode == o.triode && powerOn == o.powerOn
        && tight == o.tight && depth == o.depth && presence == o.presence && volume == o.volume
        && supplySize == o.supplySize && ironSize == o.ironSize
        && heatGlimmer == o.heatGlimmer && heatHalf == o.heatHalf && heatFull == o.heatFull
        && flickerLeft == o.flickerLeft && flickerRight == o.flickerRight
        && liftFrame == o.liftFrame
        && blueLeft == o.blueLeft && blueRight == o.blueRight
        && supplyLiftFrame == o.supplyLiftFrame && ironLiftFrame == o.ironLiftFrame
        && supplyLever == o.supplyLever && ironLever == o.ironLever
        && supplyGlow == o.supplyGlow && ironGlow == o.ironGlow;
}

} // namespace gstk::face

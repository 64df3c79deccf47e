#pragma once

#include <cstdint>

namespace gstk::face
{

// What a face turn is prepared for and what the silhouette mask shows: the face, both
// transformer sizes and the three lift frames, clamped as makeTurnKey does.
struct TurnKey
{
    // The default key equals no clamped key, so nothing is ever taken for it.
    int32_t faceKey = -1;
    int32_t supplySize = -1;
    int32_t ironSize = -1;
    int32_t liftFrame = -2;
    int32_t supplyLiftFrame = -2;
    int32_t ironLiftFrame = -2;

    bool operator== (const TurnKey& o) const noexcept
    {
        return faceKey == o.faceKey && supplySize == o.supplySize && ironSize == o.ironSize
            && liftFrame == o.liftFrame && supplyLiftFrame == o.supplyLiftFrame && ironLiftFrame == o.ironLiftFrame;
    }
    bool operator!= (const TurnKey& o) const noexcept { return ! (*this == o); }
};

// Sizes clamped to 0..3; a lift frame is -1 when negative, else at most 10.
TurnKey makeTurnKey (int32_t faceKey, int32_t supplySize, int32_t ironSize,
                     int32_t liftFrame, int32_t supplyLiftFrame, int32_t ironLiftFrame) noexcept;

} // namespace gstk::face

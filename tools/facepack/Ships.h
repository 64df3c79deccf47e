#pragma once

// Ship sprites and their glows, drawn facing right; the left-facing files are exact mirrors.

#include "FaceLayouts.h"
#include "Pixels.h"

namespace facepack
{

Pixels shipSprite (const ShipStem& stem);
Pixels shipGlow (const ShipStem& stem);

} // namespace facepack

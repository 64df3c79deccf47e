#pragma once

// Knob sheets and the strip face of the spectrum view.

#include "FaceGeometry.h"
#include "Labels.h"
#include "Pixels.h"

namespace facepack
{

// 128 frames of a knob cap (8 columns, 16 rows of cells of the row's size), -135 to +135 degrees.
Pixels knobSheet (int cellWidth, int cellHeight);

Pixels stripBackground (const Labels& labels);
Pixels stripTubeKnob();                       // 4 frames side by side
Pixels stripToggle (int width, int height);   // frame 0 down, frame 1 up
Pixels stripSlider (int width, int height, const Labels& labels); // S, M, L, XL

} // namespace facepack

#pragma once

// Images computed pixel by pixel: glows (added light), silhouette masks, the sky and the planet.

#include "FaceGeometry.h"
#include "Pixels.h"

namespace facepack
{

// Heater glow of one tube (level 0 glimmer, 1 half, 2 full) and its blue haze.
Pixels heatGlow (const FaceKey& face, int level, int side, const Box& row);
Pixels blueGlow (const FaceKey& face, int side, const Box& row);
// Heater light on the end bell of a transformer of a size that faces the tubes.
Pixels transformerGlow (Part part, int size, const Box& row);
// The pilot jewel lit, with its halo on the panel.
Pixels pilotGlow (const Box& row);

// A copy-mode silhouette: red = the picture's alpha, opaque.
Pixels copyMask (const juce::Image& picture);
// An over-mode silhouette that turns the base picture's alpha into the target's. Inside `solid`
// (image pixels) every opaque pixel is drawn, so the file shows the whole shape it stands for.
Pixels overMask (const juce::Image& target, const juce::Image& base, const Box& solid);
// Pixels of `with` where it differs from `without`; transparent elsewhere.
juce::Image difference (const juce::Image& with, const juce::Image& without);

Pixels skyImage();
Pixels planetCover (const Box& row);
Pixels planetSurface (const Box& row);
Pixels planetLight (const Box& row);

} // namespace facepack

#pragma once

#include "stage/SpriteImage.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <vector>

namespace gstk
{

// The pixel work of the 0.4 s crossfade between the amp view and the spectrum view, on images at
// half resolution (1280x720). No state; the editor calls these once per crossfade frame.

// Smoothstep of the clamped progress: the weight of the spectrum picture going towards the
// spectrum view.
double crossfadeWeight (double progress) noexcept;

// Every byte of out = from + ((v * (to - from) + 128) >> 8), v = round(256 * weight). All three
// images have the same size; out is ARGB.
void blendViewImages (const juce::Image& from, const juce::Image& to, double weight, juce::Image& out);

// The top row of the sliding strip at spectrum weight h: 688 (below the cut, not drawn) at 0, 578
// at 1.
int stripSlideTop (double weight) noexcept;

// The half-size strip laid over out at (114, stripSlideTop), cut at row 688, with premultiplied
// "over".
void drawStripSlide (juce::Image& out, const juce::Image& halfStrip, double weight);

// One sprite layer over out: it fades out with progress s and hides behind the amp's silhouette
// as far as the amp picture still shows (weight h). mask is the 2560x1440 silhouette of the amp,
// read at canvas (2x, 2y); null or short counts as sky. Without alpha the sprite adds light.
void overlaySpriteOnto (juce::Image& out, const SpriteImage& sprite, const std::vector<uint8_t>* mask, double weight,
                        double progress, bool useAlpha);

} // namespace gstk

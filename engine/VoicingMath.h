#pragma once

#include <array>

namespace gstk
{

// A knob position in 0..10; a value that is not finite reads as the middle, 5.
double sanitizeKnob (double x) noexcept;

// A knob position as a fraction 0..1; a value that is not finite reads as 0.
float knobFraction (double x) noexcept;

// x clamped to lo..hi; a value that is not finite gives the fallback.
float sanitize (float x, float fallback, float lo, float hi) noexcept;

// The control curve of presence and depth over a knob fraction x in 0..1: linear with the given
// slope up to 0.5 (reaching slope / 2), then a parabola with the same slope there that reaches top
// at 1.
double shapedCurve (double x, double slope, double top) noexcept;

// Slope of the monotone cubic (PCHIP) through seven values on the knob grid, at one node 0..6.
double curveSlope (const std::array<double, 7>& y, int node) noexcept;

// Monotone cubic interpolation of seven values on the knob grid 0, 1, 2.5, 5, 7.5, 9, 10;
// x is clamped to 0..10.
double interpolateCurve (double x, const std::array<double, 7>& y) noexcept;

// Magnitude of an analog low shelf (gain in dB at low frequencies, 1 at high ones) at frequency f.
double shelfMagnitude (double f, double corner, double gainDb, double q) noexcept;

// Magnitude of an analog peak of gain gainDb at its centre, at frequency f.
double peakMagnitude (double f, double centre, double gainDb, double q) noexcept;

} // namespace gstk

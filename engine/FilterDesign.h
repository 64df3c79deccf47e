#pragma once

#include "engine/BiquadDesign.h"

namespace gstk
{

// Second-order and first-order designs for the model's filter sections, all in double precision.
// The peaks and second-order shelves match the analog magnitude response with poles placed by
// impulse invariance, so they keep their shape close to the Nyquist frequency.

struct PolePair { double a1 = 0.0, a2 = 0.0; };
struct Numerator { double b0 = 1.0, b1 = 0.0, b2 = 0.0; };
struct ShelfPrototype { double p0 = 0.0, p1 = 0.0, p2 = 0.0, p3 = 0.0, p4 = 0.0; };
struct ValueRange { double minimum = 0.0, maximum = 0.0; };

// Poles of a resonance at w0 (radians per sample) with quality q, mapped by impulse invariance.
PolePair matchedPoles (double w0, double q) noexcept;

// The minimum-phase numerator whose squared magnitude has the terms B0, B1, B2.
Numerator matchedNumerator (double B0, double B1, double B2) noexcept;

// Peak of linear gain g at f; a cut (0 < g < 1) is the exact inverse of the boost by 1/g.
BiquadDesign matchedPeak (double f, double fs, double q, double g) noexcept;

// Low shelf: gain k at 0 Hz, 1 at the Nyquist frequency. A cut is the inverse of the boost by 1/k
// when that inverse is stable; a numerator without a real solution, or a response far off the
// analog one, falls back to approxLowShelf.
BiquadDesign matchedLowShelf (double f, double fs, double k, double q) noexcept;

// One-pole low shelf with gain k at 0 Hz.
BiquadDesign firstOrderLowShelf (double f, double fs, double k) noexcept;

// Approximate second-order low shelf with gain k at 0 Hz, stable for every k.
BiquadDesign approxLowShelf (double f, double fs, double k) noexcept;

// Terms of the approximate shelf at a (the frequency relative to Nyquist) for gain g.
ShelfPrototype approxShelfPrototype (double a, double g) noexcept;

// Smallest and largest value of (a x² + b x + c) / (d x² + e x + f) over [lo, hi]; hi may be +inf.
ValueRange rationalRange (double a, double b, double c, double d, double e, double f,
                          double lo, double hi) noexcept;

} // namespace gstk

/*
 * Computes biquad coefficients for peaks and low shelves from a frequency, a sample rate and a
 * linear gain. The matched designs fix the poles first, then choose squared-magnitude terms that
 * meet the wanted gain at chosen frequencies, and matchedNumerator turns those terms into
 * coefficients. matchedLowShelf also compares the range of its result with the analog range
 * through rationalRange, and hands over to approxLowShelf when the two lie too far apart. The
 * functions keep no state, so calls are independent of each other.
 */
#include "engine/FilterDesign.h"

#include <algorithm>
#include <cmath>

namespace gstk
{

namespace
{
constexpr double pi = 3.141592653589793;

// The terms every matched design at f shares.
struct MatchedTerms
{
    double a1, a2, phi0, phi1, A0, A1, A2;
};

// At w0 the squared magnitude of the denominator is A0 phi0 + A1 phi1 + 4 phi0 phi1 A2, where phi1
// is sin² and phi0 is cos² of half the angle. A0 is its value at 0 Hz and A1 its value at Nyquist.
MatchedTerms matchedTerms (double f, double fs, double q) noexcept
{
    const double w0 = 2.0 * pi * f / fs;
    const auto poles = matchedPoles (w0, q);
    const double s = std::sin (w0 * 0.5);
    const double phi1 = s * s;
    const double phi0 = 1.0 - phi1;
    const double A0 = (1.0 + poles.a1 + poles.a2) * (1.0 + poles.a1 + poles.a2);
    const double A1 = (1.0 - poles.a1 + poles.a2) * (1.0 - poles.a1 + poles.a2);
    return { poles.a1, poles.a2, phi0, phi1, A0, A1, -4.0 * poles.a2 };
}

double rootOrZero (double x) noexcept { return std::sqrt (std::max (x, 0.0)); }
} // namespace

PolePair matchedPoles (double w0, double q) noexcept
{
    const double zeta = 1.0 / (2.0 * q);
    const double decay = std::exp (-zeta * w0);
    // A q below 0.5 makes zeta exceed 1: the poles are then real and cosh replaces cos. At q = 0.5
    // both forms agree.
    const double a1 = zeta <= 1.0 ? -2.0 * decay * std::cos (std::sqrt (1.0 - zeta * zeta) * w0)
                                  : -2.0 * decay * std::cosh (std::sqrt (zeta * zeta - 1.0) * w0);
    return { a1, std::exp (-2.0 * zeta * w0) };
}

Numerator matchedNumerator (double B0, double B1, double B2) noexcept
{
    const double s0 = rootOrZero (B0);
    const double s1 = rootOrZero (B1);
    // The roots are the gains at 0 Hz and Nyquist, b0 + b1 + b2 and b0 - b1 + b2, so W is b0 + b2
    // and half their difference is b1. Terms 1, 1, 0 give the pass-through 1, 0, 0.
    const double W = (s0 + s1) * 0.5;
    const double b0 = (W + rootOrZero (W * W + B2)) * 0.5;
    const double b1 = (s0 - s1) * 0.5;
    const double b2 = b0 == 0.0 ? 0.0 : -B2 / (4.0 * b0);
    return { b0, b1, b2 };
}

BiquadDesign matchedPeak (double f, double fs, double q, double g) noexcept
{
    if (g > 0.0 && g < 1.0)
    {
        // Swapping the boost's numerator and denominator inverts it, and dividing by b0 restores
        // a0 = 1. The recursion ends after one step, as 1/g is not below 1.
        const auto p = matchedPeak (f, fs, q, 1.0 / g);
        return { 1.0 / p.b0, p.a1 / p.b0, p.a2 / p.b0, p.b1 / p.b0, p.b2 / p.b0 };
    }

    const auto t = matchedTerms (f, fs, q);
    const double g2 = g * g;
    // R1 sets the squared gain at f to g², and R2 makes the response level there, so that f is the
    // top of the peak. B0 = A0 keeps unit gain at 0 Hz. With g = 1 the numerator equals the
    // denominator. f must be above 0, since B2 divides by phi1.
    const double R1 = (t.A0 * t.phi0 + t.A1 * t.phi1 + 4.0 * t.phi0 * t.phi1 * t.A2) * g2;
    const double R2 = (t.A1 - t.A0 + 4.0 * (t.phi0 - t.phi1) * t.A2) * g2;
    const double B0 = t.A0;
    const double B2 = (R1 - R2 * t.phi1 - B0) / (4.0 * t.phi1 * t.phi1);
    const double B1 = R2 + B0 + 4.0 * (t.phi1 - t.phi0) * B2;
    const auto n = matchedNumerator (B0, B1, B2);
    return { n.b0, n.b1, n.b2, t.a1, t.a2 };
}

BiquadDesign matchedLowShelf (double f, double fs, double k, double q) noexcept
{
    if (k > 0.0 && k < 1.0)
    {
        // A cut is the boost turned upside down, as long as the boost's zeros lie inside the unit
        // circle and so become stable poles.
        const auto p = matchedLowShelf (f, fs, 1.0 / k, q);
        const double n = 1.0 / p.b0;
        const double a1 = n * p.b1;
        const double a2 = n * p.b2;
        // These bounds hold exactly when both poles lie inside the unit circle: a1 = -1.8 passes
        // with a2 = 0.81 but not with 0.79. On failure the cut is designed directly below.
        if (std::abs (a1) < 2.0 && std::abs (a1) - 1.0 < a2 && a2 < 1.0)
            return { n, n * p.a1, n * p.a2, a1, a2 };
    }

    const auto t = matchedTerms (f, fs, q);
    const double B0 = k * k * t.A0;
    const double B1 = t.A1;
    // T is the analog shelf's squared gain at f: k = 2 and q = 0.5 give 2.25, a gain of 1.5
    // between 2 and 1.
    const double T = q * q * (k - 1.0) * (k - 1.0) + k;
    const double B2 = ((t.A0 * t.phi0 + t.A1 * t.phi1 - 16.0 * t.a2 * t.phi0 * t.phi1) * T
                       - B0 * t.phi0 - B1 * t.phi1) / (4.0 * t.phi0 * t.phi1);

    const double W = (rootOrZero (B1) + rootOrZero (B0)) * 0.5;
    // Otherwise the square root for b0 would have no real value.
    if (W * W + B2 > 0.0)
    {
        const auto n = matchedNumerator (B0, B1, B2);
        const double shape = 1.0 / (q * q) - 2.0;
        const auto analog = rationalRange (1.0, shape * k, k * k, 1.0, shape, 1.0, 0.0, HUGE_VAL);
        // The analog range runs over (w/w0)² from 0 to infinity, the digital one over the cosine
        // of the angle from -1 to 1.
        const auto digital = rationalRange (4.0 * n.b0 * n.b2, 2.0 * n.b1 * (n.b0 + n.b2),
                                            (n.b0 - n.b2) * (n.b0 - n.b2) + n.b1 * n.b1,
                                            4.0 * t.a2, 2.0 * t.a1 * (t.a2 + 1.0),
                                            (1.0 - t.a2) * (1.0 - t.a2) + t.a1 * t.a1, -1.0, 1.0);
        // The values are squared gains, so a factor of 2 is about 3 dB. For k = 2 and q = 0.5 the
        // analog range is 1..4, and the digital one may reach from 0.5 to 8.
        if (! (2.0 * analog.maximum < digital.maximum || 0.5 * analog.minimum > digital.minimum))
            return { n.b0, n.b1, n.b2, t.a1, t.a2 };
    }

    return approxLowShelf (f, fs, k);
}

BiquadDesign firstOrderLowShelf (double f, double fs, double k) noexcept
{
    // The cap keeps e above 1, so the root and division by e - 1 below stay valid.
    const double fc = std::min (0.495 * fs, f);
    const double e = (fs / (2.0 * fc)) * (fs / (2.0 * fc));
    const double h = std::sqrt ((e * k + 1.0) / (e - 1.0)) / std::tan (pi * fc / fs);
    // r is the gain at Nyquist, which need not be 1: f = fs/4 gives e = 4, and k = 4 then gives
    // about 1.37.
    const double r = std::sqrt ((e + k) * k / (e * k + 1.0));
    const double o = 1.0 / (h + 1.0);

    return { (r * h + k) * o, (k - r * h) * o, 0.0, (1.0 - h) * o, 0.0 };
}

BiquadDesign approxLowShelf (double f, double fs, double k) noexcept
{
    // At g = 1 the prototype's equations become 0/0, so a gain very close to 1 is nudged off it.
    const double g = std::abs (1.0 - k) < 1e-6 ? 1.00001 : 1.0 / k;
    const auto p = approxShelfPrototype (2.0 * f / fs, g);
    const double h = 1.0 / p.p2;
    const double o = h / g;
    const double t = (rootOrZero (p.p1 * p.p1 + p.p4) + p.p1) * 0.5;

    BiquadDesign d;
    d.a1 = (1.0 - p.p0) * h;
    d.a2 = -p.p3 * h * h / 4.0;
    d.b0 = t * o;
    d.b1 = (1.0 - p.p1) * o;
    d.b2 = -p.p4 * o / (4.0 * t);
    return d;
}

// Fits a high shelf with unit gain at 0 Hz to squared gains o at l, w at a2 and gN at Nyquist. Bp
// and Cp solve the two inner conditions. approxLowShelf divides the numerator by g, which moves
// the gain to the low end.
ShelfPrototype approxShelfPrototype (double a, double g) noexcept
{
    const double c = a * a;
    const double e = c * c;
    const double gN = (e + g) / (e + 1.0 / g);

    const double l = a / std::sqrt (1.543 * c + 0.16);
    const double m = l * l * l * l;
    const double o = (m * g + e) / (m / g + e);
    const double sl = std::sin (l * pi * 0.5);
    const double r = sl * sl;

    const double a2 = a / std::sqrt (3.806 * c + 0.947);
    const double v = a2 * a2 * a2 * a2;
    const double w = (v * g + e) / (v / g + e);
    const double sa = std::sin (a2 * pi * 0.5);
    const double s = sa * sa;

    const double B = s * s * (gN - w);
    const double C = (1.0 - r) * (o - 1.0);
    const double D = (1.0 - s) * (w - 1.0);
    const double E = r * r * (gN - o);

    const double Bp = (B * C - D * E) / (-r * B * C + s * D * E);
    const double Cp = (C + r * Bp * C) / E;

    ShelfPrototype p;
    p.p3 = (Bp - Cp) / 4.0;
    p.p4 = (Bp - Cp * gN) / 4.0;
    p.p0 = (rootOrZero (Cp) + 1.0) * 0.5;
    p.p1 = (rootOrZero (Cp * gN) + 1.0) * 0.5;
    p.p2 = (rootOrZero (p.p0 * p.p0 + p.p3) + p.p0) * 0.5;
    return p;
}

ValueRange rationalRange (double a, double b, double c, double d, double e, double f,
                          double lo, double hi) noexcept
{
    const auto R = [&] (double x) { return (a * x * x + b * x + c) / (d * x * x + e * x + f); };

    // The inverted start lets the first included value set both ends.
    ValueRange range { 1e300, -1e300 };
    const auto include = [&] (double v)
    {
        range.minimum = std::min (range.minimum, v);
        range.maximum = std::max (range.maximum, v);
    };

    if (! std::isnan (lo))
    {
        const double v = R (lo);
        if (lo <= hi && v < 1e300)
            range.minimum = v;
        if (lo <= hi && v > -1e300)
            range.maximum = v;
    }

    if (std::isinf (hi) || std::isnan (hi))
    {
        if (d != 0.0)
            include (a / d);
    }
    else if (lo <= hi)
    {
        include (R (hi));
    }

    const auto insideRange = [&] (double x) { return x >= lo && x <= hi; };
    // The slope is zero where r x² + t x + u = 0. With r near 0 this is linear, and without real
    // roots the ends of the interval decide.
    const double r = a * e - b * d;
    const double t = 2.0 * (a * f - c * d);
    const double u = b * f - c * e;
    if (std::abs (r) < 1e-300)
    {
        if (std::abs (t) > 1e-300 && insideRange (-u / t))
            include (R (-u / t));
    }
    else if (t * t - 4.0 * r * u >= 0.0)
    {
        const double root = std::sqrt (t * t - 4.0 * r * u);
        for (const double x : { (-t + root) / (2.0 * r), (-t - root) / (2.0 * r) })
            if (insideRange (x))
                include (R (x));
    }

    return range;
}

} // namespace gstk

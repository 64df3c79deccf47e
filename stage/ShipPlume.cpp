/*
 * Adds a glowing flame to an image. geometry derives direction, length and bend from the plume's
 * fields, bounds turns them into a clipped rectangle, and draw shades the pixels inside it.
 * Flicker and shimmer depend only on seed and time, so bounds and draw get the same flame length,
 * and the same fields give the same light in every call.
 */
#include "stage/ShipPlume.h"
#include "stage/SplitMix64.h"

#include <algorithm>
#include <cmath>

namespace gstk
{
namespace
{

constexpr double twoPi = 6.28318530717958647692;
constexpr uint64_t golden = 0x9E3779B97F4A7C15ull;
constexpr uint64_t lengthTag = 0x4C454E47544855ull;
constexpr uint64_t brightnessTag = 0x42524947485421ull;
constexpr uint64_t shimmerTag = 0x5348494D4D4552ull;

// The tag gives each use its own stream from one seed; seed + 1 keeps seed 0 from cancelling the
// multiplier.
SplitMix64 streamFor (uint64_t seed, uint64_t tag) { return SplitMix64 { tag ^ ((seed + 1) * golden) }; }

float smooth (float t) { return t * t * (3.0f - 2.0f * t); }

uint8_t addSaturated (uint8_t channel, int amount) { return static_cast<uint8_t> (std::min (channel + amount, 255)); }

} // namespace

PlumeOscillator::PlumeOscillator (uint64_t seed, uint64_t tag)
{
    auto rng = streamFor (seed, tag);
    double sum = 0;
    for (auto& p : partials)
    {
        p.frequency = 8.5 + 5.0 * rng.next();
        p.phase = twoPi * rng.next();
        p.amplitude = 0.5 + 0.5 * rng.next();
        sum += p.amplitude;
    }
    // Dividing by the amplitude sum keeps the mix of sines within −1 to 1.
    norm = 1.0 / sum;
}

double PlumeOscillator::value (double t) const
{
    double sum = 0;
    for (const auto& p : partials)
        sum += p.amplitude * std::sin (twoPi * p.frequency * t + p.phase);
    return std::clamp (norm * sum, -1.0, 1.0);
}

// Length varies between 0.85 and 1.15, brightness between 0.9 and 1.1, each from its own
// oscillator.
std::pair<float, float> plumeFlicker (uint64_t seed, double t)
{
    const PlumeOscillator length (seed, lengthTag), brightness (seed, brightnessTag);
    return { static_cast<float> (1.0 + 0.15 * length.value (t)), static_cast<float> (1.0 + 0.1 * brightness.value (t)) };
}

ShipPlume::Geometry ShipPlume::geometry() const
{
    Geometry g;
    g.x = x;
    g.y = y;
    const float n = std::hypot (dirX, dirY);
    // A direction too short to normalise leaves the default ux and uy, as dividing by n could give
    // non-finite values.
    if (n > 0.000001f)
    {
        g.ux = dirX / n;
        g.uy = dirY / n;
    }
    // The flame's sideways axis, a quarter turn from its direction: (1, 0) gives (0, 1).
    g.vx = -g.uy;
    g.vy = g.ux;
    const float shipSize = std::max (size, 1.0f);
    g.radius = std::max (radius, 0.0f);
    // A nozzle large for its ship gets a longer flame.
    const float k = std::clamp (radius / (shipSize * 0.025f), 0.25f, 1.6f);
    const float lf = std::clamp (lengthFactor, 0.0f, 1.0f);
    // A ship of size 400 with radius 10 has k = 1, so at full lengthFactor the flame is 200 pixels
    // long before flicker.
    g.length = shipSize * 0.5f * k * lf * plumeFlicker (seed, time).first;
    g.bend = std::clamp (-turnRate * 0.12f, -0.35f, 0.35f);
    return g;
}

juce::Rectangle<int> ShipPlume::bounds (juce::Rectangle<int> clip) const
{
    const auto g = geometry();
    // Written as negated comparisons so that NaN also ends here.
    if (! (g.length > 0.0f) || ! (g.radius > 0.0f))
        return {};
    // Sideways shift of the tip; it must match the bend term in draw at s = 1.
    const float e = g.bend * g.length * 0.5f;
    const float tipX = g.x + g.ux * g.length + e * g.vx;
    const float tipY = g.y + g.uy * g.length + e * g.vy;
    // The half width in draw peaks near 1.19 × radius and light stops at 2.2 half widths, so
    // widening either there needs a larger margin here.
    const float margin = g.radius * 1.25f * 2.2f + 2.0f;
    const auto left = static_cast<int> (std::floor (std::min (tipX, g.x) - margin));
    const auto top = static_cast<int> (std::floor (std::min (tipY, g.y) - margin));
    const auto right = static_cast<int> (std::ceil (std::max (tipX, g.x) + margin));
    const auto bottom = static_cast<int> (std::ceil (std::max (tipY, g.y) + margin));
    const auto r = juce::Rectangle<int>::leftTopRightBottom (left, top, right, bottom).getIntersection (clip);
    return r.isEmpty() ? juce::Rectangle<int>() : r;
}

juce::Rectangle<int> ShipPlume::draw (juce::Image& target) const
{
    // The loop below writes four-byte ARGB pixels, so other formats are left untouched.
    if (! target.isValid() || target.getFormat() != juce::Image::ARGB)
        return {};
    const auto area = bounds (target.getBounds());
    if (area.isEmpty())
        return {};

    const auto g = geometry();
    const float brightFlicker = plumeFlicker (seed, time).second;
    auto shimmer = streamFor (seed, shimmerTag);
    const double shimmerFrequency = 8.5 + 5.0 * shimmer.next();
    const double shimmerPhase = twoPi * shimmer.next();
    const float intensity = std::max (brightness, 0.0f) * brightFlicker;
    const float L = g.length;

    juce::Image::BitmapData pixels (target, juce::Image::BitmapData::readWrite);
    for (int py = area.getY(); py < area.getBottom(); ++py)
    {
        for (int px = area.getX(); px < area.getRight(); ++px)
        {
            const float dx = static_cast<float> (px) + 0.5f - g.x;
            const float dy = static_cast<float> (py) + 0.5f - g.y;
            const float along = dx * g.ux + dy * g.uy;
            // Starts half a pixel before the nozzle; the clamp on along + 0.5 further down fades
            // that edge, so along = −0.25 gets a quarter of the light.
            if (! (along >= -0.5f && along < L))
                continue;
            const float s = std::max (along, 0.0f) / L; // 0 at the nozzle, 1 at the tip
            const float halfWidth = std::sqrt (std::max (1.0f - s * s * s, 0.0f)) * (1.0f + 0.55f * s) * g.radius;
            if (! (halfWidth > 0.02f))
                continue;
            // Distance from the bent centre line in half widths: 0 on the line, ±1 at the nominal
            // edge.
            const float n = (dx * g.vx + dy * g.vy - g.bend * L * s * s * 0.5f) / halfWidth;
            if (! (std::abs (n) <= 2.2f))
                continue;

            // A pixel whose light stays below half a level adds nothing: the flame colour is at
            // most 255, the shimmer at most 1.12 and (1 − s)^1.2 at most 1 − s.
            const float across = std::exp (-2.0f * n * n);
            if (289.0f * intensity * (1.0f - s) * across < 0.49f)
                continue;
            // From s = 0.7 the core term is below 1e-8 and leaves the flame colour as it is.
            const float core = s > 0.7f ? 0.0f : std::exp (-2.0f * (n / 0.55f) * (n / 0.55f)) * std::exp (-(s / 0.16f) * (s / 0.16f));
            // Cooling starts at s = 0.15 and is complete at s = 0.8.
            const float cool = smooth (std::clamp ((s - 0.15f) / 0.65f, 0.0f, 1.0f));
            const float shim = smooth (std::clamp ((s - 0.5f) * 2.0f, 0.0f, 1.0f));
            // The shimmer only reaches the far half of the flame.
            const float ripple = shim > 0.0f ? static_cast<float> (std::sin ((3.0 * s - shimmerFrequency * time) * twoPi + shimmerPhase)) : 0.0f;
            const float I = std::pow (1.0f - s, 1.2f) * std::clamp (along + 0.5f, 0.0f, 1.0f) * intensity * across
                            * (1.0f + ripple * shim * 0.12f);
            if (! (I > 0.0f))
                continue;

            // Light blue cooling to violet, white in the core.
            const float flame[3] = { (1.0f - cool) * 188.0f + cool * 110.0f, (1.0f - cool) * 214.0f + cool * 81.0f, 255.0f };
            auto* p = pixels.getPixelPointer (px, py);
            const int channel[3] = { 2, 1, 0 }; // R, G, B in the B, G, R, A bytes
            for (int c = 0; c < 3; ++c)
            {
                // Light is capped at 255 before the conversion to int, then added to what is there
                // with saturation. The alpha byte is not changed.
                const float light = (flame[c] * (1.0f - core) + 255.0f * core) * I;
                p[channel[c]] = addSaturated (p[channel[c]], static_cast<int> (std::floor (std::min (light, 255.0f) + 0.5f)));
            }
        }
    }
    return area;
}

} // namespace gstk

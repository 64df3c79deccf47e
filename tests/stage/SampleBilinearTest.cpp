/*
 * Compares gstk::sampleBilinear with a plain sum over the four pixels around a point, inside the
 * image, at its edge and beyond it. The floats have to be equal without tolerance, so a change in
 * the order of the arithmetic can fail the test.
 */
#include "stage/ShipSprite.h"
#include "tests/stage/BackdropFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

// The weighted sum of the four pixels around (u, v), written out plainly.
std::array<float, 4> plainSample (const juce::Image& image, float u, float v)
{
    // A plain cast would round towards zero; floor puts u = -0.25 between pixels -1 and 0 with fu
    // = 0.75.
    const float fi = std::floor (u), fj = std::floor (v);
    const int i0 = static_cast<int> (fi), j0 = static_cast<int> (fj);
    const float fu = u - fi, fv = v - fj;
    std::array<float, 4> sum {};
    const int di[4] = { 0, 1, 0, 1 }, dj[4] = { 0, 0, 1, 1 };
    // For fu = 0.25 and fv = 0.5 the weights are 0.375, 0.125, 0.375 and 0.125.
    const float w[4] = { (1 - fu) * (1 - fv), fu * (1 - fv), (1 - fu) * fv, fu * fv };
    for (int k = 0; k < 4; ++k)
    {
        const int i = i0 + di[k], j = j0 + dj[k];
        if (w[k] <= 0 || i < 0 || j < 0 || i >= image.getWidth() || j >= image.getHeight())
            continue;
        const auto p = gstk::test::pixelAt (image, i, j);
        sum[0] += w[k] * static_cast<float> (p.r);
        sum[1] += w[k] * static_cast<float> (p.g);
        sum[2] += w[k] * static_cast<float> (p.b);
        sum[3] += w[k] * static_cast<float> (p.a);
    }
    return sum;
}

TEST (SampleBilinear, WeighsTheFourPixelsAroundAPointAndNothingOutside)
{
    juce::Image image (juce::Image::ARGB, 13, 7, true, juce::SoftwareImageType());
    std::mt19937 random (4);
    gstk::test::fillRandom (image, random);
    std::uniform_real_distribution<float> u (-2.0f, 15.0f), v (-2.0f, 9.0f);
    for (int n = 0; n < 5000; ++n)
    {
        // The first hundred points have a whole x, where the right-hand pixels weigh nothing, and
        // reach y = 6.5, where the lower row is outside.
        const float x = n < 100 ? static_cast<float> (n % 13) : u (random);
        const float y = n < 100 ? static_cast<float> (n / 13 % 7) + 0.5f : v (random);
        ASSERT_EQ (gstk::sampleBilinear (image, x, y), plainSample (image, x, y)) << x << ", " << y;
    }
    EXPECT_EQ (gstk::sampleBilinear (image, -1.0f, -1.0f), (std::array<float, 4> {})) << "wholly outside";
    EXPECT_EQ (gstk::sampleBilinear (juce::Image(), 1.0f, 1.0f), (std::array<float, 4> {}));
}

} // namespace

#pragma once

namespace gstk
{

// Coefficients of one second-order section with a0 = 1:
// y = b0 x + b1 x[-1] + b2 x[-2] - a1 y[-1] - a2 y[-2]. The default is a pass-through.
struct BiquadDesign
{
    double b0 = 1.0;
    double b1 = 0.0;
    double b2 = 0.0;
    double a1 = 0.0;
    double a2 = 0.0;
};

} // namespace gstk

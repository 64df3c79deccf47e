#pragma once

#include <cmath>

namespace gstk
{

// One smoothing step of `current` toward `target` with coefficient c. A step too small to matter,
// or one that no longer moves the value in float, lands on the target, so every glide ends exactly.
inline void approach (float& current, float target, float c) noexcept
{
    const float d = (target - current) * c;
    if (std::abs (d) < 1e-30f)
    {
        current = target;
        return;
    }
    const float next = current + d;
    current = next == current ? target : next;
}

} // namespace gstk

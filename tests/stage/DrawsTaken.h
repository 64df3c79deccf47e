#pragma once

#include "stage/SplitMix64.h"

#include <cstdint>

namespace gstk::test
{

// How many draws took a SplitMix64 stream from state before to state after, found by replaying
// the stream; -1 when more than 64.
inline int drawsTaken (uint64_t before, uint64_t after)
{
    SplitMix64 replay { before };
    for (int n = 0; n < 64; ++n)
    {
        if (replay.state == after)
            return n;
        replay.next();
    }
    return -1;
}

} // namespace gstk::test

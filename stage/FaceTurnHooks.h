#pragma once

// For tests only: calls into the decoding worker's path, so that a test can make an item's
// decode or the thread start throw or block. Set them only while no worker runs.

#include "stage/FaceTurn.h"

#include <functional>

namespace gstk::face::detail
{

struct TurnHooks
{
    std::function<void (const FaceTurnJob::Item&)> beforeDecode;  // on the worker, per item
    std::function<void()> beforeThreadStart;                      // on the message thread
};

TurnHooks& turnHooks();

} // namespace gstk::face::detail

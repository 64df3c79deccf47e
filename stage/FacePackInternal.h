#pragma once

// For tests only: forget the process-wide location and the damaged flag, so that one test program
// can locate several packs in turn.

namespace gstk::face::detail
{

void resetFacePackState();

} // namespace gstk::face::detail

#pragma once

namespace gstk::test
{

// Every allocation through operator new since the program started. Linking
// tests/support/CountingAllocator.cpp into a test program replaces the global operator new and
// delete with counting ones.
long allocationCount() noexcept;

} // namespace gstk::test

#pragma once

// Reading a small file of the face pack whole, so that nothing a user puts in its place (a FIFO,
// a device, a huge file) can block the message thread or fill memory.

#include <juce_core/juce_core.h>

#include <cstddef>

namespace gstk::face
{

// The whole of `file` in `out` when it is a regular file (a symbolic link to one counts) of at
// most `largestSize` bytes. It is opened without blocking and its type and size are taken from the
// opened descriptor, so what is checked is what is read. False with an empty block for anything
// else, and for a file that changes size while it is read.
bool readBoundedRegularFile (const juce::File& file, std::size_t largestSize, juce::MemoryBlock& out);

} // namespace gstk::face

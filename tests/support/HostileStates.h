#pragma once

#include <string>
#include <vector>

namespace gstk::test
{

// A host-state blob that a damaged project or a hostile host could hand the plug-in, as bytes
// exactly as long as the blob: no zero byte follows where the blob has none, so a reader that
// runs past its end leaves the memory it was given.
struct HostileState
{
    std::string name;
    std::string blob;
    // Read, its parameters take their defaults (their values are not finite numbers). Otherwise
    // refused like any unreadable blob: nothing changes.
    bool readable;
};

// Text that is not valid UTF-8 at its end, nesting 20,000 deep (also inside the Workspace), and
// values that are not finite numbers for the six continuous parameters.
std::vector<HostileState> hostileStates();

// JUCE's binary XML around the given bytes, the length field counting them all; with zeroByte,
// the zero byte JUCE writes after the text follows.
std::string binaryXml (const std::string& text, bool zeroByte);

std::string repeated (const std::string& piece, int times);

} // namespace gstk::test

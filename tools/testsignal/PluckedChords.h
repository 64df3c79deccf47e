#pragma once

#include <vector>

namespace gstk::testsignal
{

// A short guitar-like phrase: strummed open chords of plucked strings (Karplus-Strong), about six
// seconds long, peaking near -6 dBFS. The same every time for a given sample rate. One channel;
// the caller copies it to as many as it needs.
std::vector<float> pluckedChords (double sampleRate);

} // namespace gstk::testsignal

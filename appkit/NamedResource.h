#pragma once

namespace gstk
{

// The files compiled into the program that are looked up by name (the product mark
// "Glowstackmark_svg"). Names are compared by their 32-bit hash only (h = h * 31 + byte, bytes
// sign-extended), so another name with the same hash finds the same file. Returns the bytes, which
// live as long as the program and are followed by a zero byte, and writes their count; an unknown
// or null name gives null and 0.
const char* findNamedResource (const char* name, int& size);

} // namespace gstk

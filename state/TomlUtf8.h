#pragma once

#include <cstdint>
#include <string_view>

namespace gstk
{

// Length of the UTF-8 sequence at offset: 1..4, or 0 when it is invalid there (a bad lead or
// continuation byte, running past the end, overlong, a surrogate, or above U+10FFFF).
int utf8SequenceLength (std::string_view text, std::uint64_t offset) noexcept;

// At most maxBytes long and made of valid sequences only; the empty string is valid.
bool isValidUtf8 (std::string_view text, std::uint64_t maxBytes) noexcept;

} // namespace gstk

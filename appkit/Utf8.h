#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvane::appkit
{

// Reads one well-formed UTF-8 sequence at `position` and moves past it. Refuses overlong forms,
// surrogates, code points above U+10FFFF and sequences cut off by the end of the text; on refusal
// `position` stays where it was.
bool readUtf8 (std::string_view text, std::size_t& position, char32_t& codePoint);

// Appends one code point as UTF-8 (1 to 4 bytes).
void appendUtf8 (std::string& out, char32_t codePoint);

} // namespace quorvane::appkit

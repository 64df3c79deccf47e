#pragma once

#include <string>
#include <string_view>

namespace quorvane::appkit
{

// Lenient reading of "v1.2.3"-like texts: one leading "v" or "V" is skipped, missing parts are 0,
// reading stops at the first byte that is neither a digit nor one of the first two dots, and a
// part of more than 6 digits makes the whole result 0.0.0.
void parseVersion (std::string_view text, int& major, int& minor, int& patch);

// Whether `candidate` is a newer release than `current`. A candidate that is not exactly three
// groups of 1 to 6 digits (after an optional "v"), or is 0.0.0, is never newer; any valid candidate
// is newer than a current version that is not valid.
bool isNewerVersion (std::string_view current, std::string_view candidate);

// The three numbers of parseVersion joined by dots: "v0.5.5" gives "0.5.5".
std::string formatVersion (std::string_view text);

} // namespace quorvane::appkit

#pragma once

#include <string>
#include <string_view>

namespace quorvane::appkit
{

// Release notes from the server, made safe to show: control characters and invisible direction
// or formatting marks are dropped, tabs and carriage returns become spaces, at most 1000 code
// points are kept, the text is cut at the first malformed UTF-8 byte and trimmed of spaces and
// newlines at both ends.
std::string sanitizeNotes (std::string_view notes);

} // namespace quorvane::appkit

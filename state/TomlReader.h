#pragma once

#include "state/TomlValue.h"

#include <string_view>
#include <variant>

namespace gstk
{

// Reads a text of the restricted TOML dialect into its root table, or reports the first problem.
// The text may hold any bytes and need not be terminated. Every table returned can be written back
// by writeToml within the same limits. origin is stored in every value, table and key position.
std::variant<TomlTable, TomlError> parseToml (std::string_view text, int origin, TomlLimits limits);

} // namespace gstk

#pragma once

#include "state/TomlValue.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace gstk
{

// Writes a table in the one canonical layout of preset files: a section's own key lines first, then
// its sub-sections depth first, then its arrays of tables, with an empty line before every section
// but one at the very start. Returns "" when any rule fails (and for an empty root).
std::string writeToml (const TomlTable& root, TomlLimits limits);

// The state of one write. writeTable appends a table in document form under the given path, with
// its entries at `level` (the root: empty path, level 0); false once any rule has failed.
class TomlWriter
{
public:
    explicit TomlWriter (TomlLimits limits);

    bool writeTable (const TomlTable& table, const std::string& path, int level);

    TomlLimits limits;
    std::string out;
    std::uint64_t items = 0;   // counted toward the item limit
    bool failed = false;
};

// The writer's twin: the same rules and failures, counting the length instead of building the text.
// The reader uses it to refuse tables it could not write back.
class TomlMeasure
{
public:
    explicit TomlMeasure (TomlLimits limits);

    bool measureTable (const TomlTable& table, std::uint64_t pathLength, int level);

    TomlLimits limits;
    std::uint64_t size = 0;
    std::uint64_t items = 0;
    bool failed = false;
};

// Names a key under a prefix for messages: the prefix, "." when it is not empty, the key bare or quoted.
std::string tomlKeyPath (std::string prefix, std::string_view key);

// Not empty, and only ASCII letters, digits, "_" and "-".
bool isBareKey (std::string_view key) noexcept;

// A basic string in double quotes with every byte escaped as appendEscaped does, and its length.
void appendQuoted (std::string& out, std::string_view text);
std::uint64_t quotedLength (std::string_view text) noexcept;

// One byte of a basic string: a letter escape for 08, LF, 0C, CR, '"' and '\', "\u00XX" for the other
// control bytes (except the tab) and DEL, the byte itself otherwise.
void appendEscaped (std::string& out, unsigned char byte);
std::uint64_t escapedLength (unsigned char byte) noexcept;

void appendUnsigned (std::string& out, std::uint64_t number);
std::uint64_t unsignedLength (std::uint64_t number) noexcept;

} // namespace gstk

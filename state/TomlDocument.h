#pragma once

#include <cstdint>
#include <string_view>

namespace gstk
{

// A TOML text in pre-parsed, flat form, held as constant data (the built-in presets). Entry 0 is the
// root table; the children of every table, array or array of tables are consecutive entries.
struct TomlDocument
{
    // length bytes, offset bytes into pool number pool; strings in the pools are not terminated.
    struct StringRef
    {
        std::uint32_t pool;
        std::uint32_t offset;
        std::uint32_t length;
    };

    struct Entry
    {
        std::uint8_t type;               // TomlType number 0..6
        std::uint8_t isInline;           // tables: 1 when inline
        std::uint8_t multiLineLiteral;   // strings: 1 when written as '''...'''
        std::uint8_t scale;              // decimals: digits after the point
        std::uint8_t negativeZero;       // decimals
        std::int64_t value;              // integer, decimal mantissa, or boolean (non-zero = true)
        StringRef key;                   // empty for the root and for array elements
        StringRef string;
        std::uint32_t firstChild;
        std::uint32_t childrenCount;
        std::int32_t line, column;       // of the value (of the header's "[" for a table; 1, 1 for the root)
        std::int32_t keyLine, keyColumn; // 0, 0 for the root
    };

    const Entry* entries;
    const std::uint32_t* keyOrder;   // per table, its children sorted by key; kept for the data's sake only
    std::uint64_t entryCount;
    const char* const* pools;
    std::uint64_t poolCount;

    // The referenced text; empty for a zero length or a pool number beyond the pools.
    std::string_view text (StringRef ref) const noexcept;
};

// A view of one document entry; an invalid view points nowhere.
struct TomlNodeRef
{
    const TomlDocument* document = nullptr;
    std::uint32_t index = 0;
    bool valid = false;

    // The entry, or nullptr for an invalid view.
    const TomlDocument::Entry* entry() const noexcept;

    // For a table, array or array of tables its number of children, else 0.
    std::uint32_t childrenCount() const noexcept;

    // The view of child i, invalid when i is not below childrenCount or lies beyond the entries.
    TomlNodeRef child (std::uint32_t i) const noexcept;
};

} // namespace gstk

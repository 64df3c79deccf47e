/*
 * Reads the flat entry array of a built-in document as a tree: child computes an entry index,
 * entry resolves it, text looks up its strings, and an index or pool number out of range gives an
 * empty result.
 */
#include "state/TomlDocument.h"

#include "state/TomlValue.h"

namespace gstk
{

std::string_view TomlDocument::text (StringRef ref) const noexcept
{
    if (ref.length == 0 || ref.pool >= poolCount)
        return {};

    return std::string_view (pools[ref.pool] + ref.offset, ref.length);
}

const TomlDocument::Entry* TomlNodeRef::entry() const noexcept
{
    if (! valid || document == nullptr || index >= document->entryCount)
        return nullptr;

    return &document->entries[index];
}

std::uint32_t TomlNodeRef::childrenCount() const noexcept
{
    const auto* e = entry();

    if (e == nullptr)
        return 0;

    const auto type = static_cast<TomlType> (e->type);

    if (type != TomlType::Array && type != TomlType::Table && type != TomlType::TableArray)
        return 0;

    return e->childrenCount;
}

TomlNodeRef TomlNodeRef::child (std::uint32_t i) const noexcept
{
    if (i >= childrenCount())
        return {};

    // Added in 64 bits, so a large firstChild cannot wrap round to a valid low index.
    const auto childIndex = std::uint64_t { entry()->firstChild } + i;

    if (childIndex >= document->entryCount)
        return {};

    return { document, static_cast<std::uint32_t> (childIndex), true };
}

} // namespace gstk

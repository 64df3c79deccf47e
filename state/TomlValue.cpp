/*
 * Keeps each table as a list of entries in insertion order beside a balanced binary search tree
 * that finds them by key. Entry n and tree node n belong together, counted from 1 so that 0 can
 * mean no child or not found. An insert looks the key up, appends to both lists, then links the
 * new node and rebalances on the way back to the root. Comparison of values and the exact
 * conversion of numbers to decimals build on the same types.
 */
#include "state/TomlValue.h"

#include <algorithm>
#include <type_traits>

namespace gstk
{

// Growing vectors of entries and tables must move their elements, never copy whole subtrees.
static_assert (std::is_nothrow_move_constructible_v<TomlValue>);
static_assert (std::is_nothrow_move_constructible_v<TomlTable::Entry>);

bool TomlDecimal::isValid() const noexcept
{
    return scale >= 1 && scale <= 9
        && mantissa >= -maxMantissa && mantissa <= maxMantissa
        && (! negativeZero || mantissa == 0);
}

bool TomlDecimal::operator== (const TomlDecimal& other) const noexcept
{
    // The scale counts too, so 1.0 (mantissa 10) and 1.00 (mantissa 100) differ.
    return mantissa == other.mantissa && scale == other.scale && negativeZero == other.negativeZero;
}

//==============================================================================
bool TomlTable::insert (std::string key, TomlValue value, TomlKeyPosition position)
{
    // Refusing duplicates first keeps the keys in the tree distinct, which insertNode and
    // operator== rely on.
    if (findEntry (key) != 0)
        return false;

    // Doubling from 1 keeps the growth of both vectors explicit and equal.
    if (entryList.size() == entryList.capacity())
        entryList.reserve (entryList.empty() ? 1 : entryList.capacity() * 2);
    if (nodes.size() == nodes.capacity())
        nodes.reserve (nodes.empty() ? 1 : nodes.capacity() * 2);

    entryList.push_back (Entry { std::move (key), std::move (value), position.line, position.column, position.origin });
    nodes.push_back (Node {});
    root = insertNode (root, entryList.size());
    return true;
}

std::uint64_t TomlTable::findEntry (std::string_view key) const
{
    auto node = root;

    while (node != 0)
    {
        const auto order = key.compare (entryList[node - 1].key);

        if (order == 0)
            return node;

        node = order < 0 ? nodes[node - 1].left : nodes[node - 1].right;
    }

    return 0;
}

const TomlValue* TomlTable::find (std::string_view key) const
{
    const auto number = findEntry (key);
    return number == 0 ? nullptr : &entryList[number - 1].value;
}

// Takes a number from 1 to size(), as findEntry returns for a key it finds. The reference is lost
// when a later insert makes the entries move.
TomlValue& TomlTable::mutableValue (std::uint64_t entryNumber)
{
    return entryList[entryNumber - 1].value;
}

int TomlTable::heightOf (std::uint64_t node) const noexcept
{
    return node == 0 ? 0 : nodes[node - 1].height;
}

void TomlTable::updateHeight (std::uint64_t node) noexcept
{
    auto& n = nodes[node - 1];
    n.height = 1 + std::max (heightOf (n.left), heightOf (n.right));
}

// Needs a right child, which becomes the new top of the subtree. The old top is now below it, so
// its height must be updated first.
std::uint64_t TomlTable::rotateLeft (std::uint64_t node) noexcept
{
    const auto child = nodes[node - 1].right;
    nodes[node - 1].right = nodes[child - 1].left;
    nodes[child - 1].left = node;
    updateHeight (node);
    updateHeight (child);
    return child;
}

std::uint64_t TomlTable::rotateRight (std::uint64_t node) noexcept
{
    const auto child = nodes[node - 1].left;
    nodes[node - 1].left = nodes[child - 1].right;
    nodes[child - 1].right = node;
    updateHeight (node);
    updateHeight (child);
    return child;
}

std::uint64_t TomlTable::rebalance (std::uint64_t node) noexcept
{
    const auto left = nodes[node - 1].left;
    const auto right = nodes[node - 1].right;

    if (heightOf (left) - heightOf (right) > 1)
    {
        // An inner grandchild needs two rotations. Inserting c, a, b leaves b to the right of a;
        // turning a left and then c right puts b on top.
        if (heightOf (nodes[left - 1].left) < heightOf (nodes[left - 1].right))
            nodes[node - 1].left = rotateLeft (left);

        return rotateRight (node);
    }

    if (heightOf (right) - heightOf (left) >= 2)
    {
        if (heightOf (nodes[right - 1].right) < heightOf (nodes[right - 1].left))
            nodes[node - 1].right = rotateRight (right);

        return rotateLeft (node);
    }

    return node;
}

// Returns the subtree's top after balancing, which may be a different node, so the caller must
// store the result as its child or root. Keys are ordered as in findEntry; otherwise lookups would
// take the wrong branch.
std::uint64_t TomlTable::insertNode (std::uint64_t subtree, std::uint64_t entryNumber)
{
    if (subtree == 0)
        return entryNumber;

    if (entryList[entryNumber - 1].key < entryList[subtree - 1].key)
        nodes[subtree - 1].left = insertNode (nodes[subtree - 1].left, entryNumber);
    else
        nodes[subtree - 1].right = insertNode (nodes[subtree - 1].right, entryNumber);

    updateHeight (subtree);
    return rebalance (subtree);
}

bool TomlTable::operator== (const TomlTable& other) const
{
    if (entryList.size() != other.entryList.size())
        return false;

    for (const auto& entry : entryList)
    {
        const auto* match = other.find (entry.key);

        // With equal sizes and distinct keys, finding each entry in the other table is enough; no
        // check the other way is needed.
        if (match == nullptr || ! (entry.value == *match))
            return false;
    }

    return true;
}

//==============================================================================
bool TomlValue::operator== (const TomlValue& other) const
{
    // std::variant compares the index first, then the alternatives with their own operators,
    // which are exactly the rules here (tables by key, arrays by place).
    return content == other.content;
}

std::variant<TomlDecimal, int> numberAsDecimal (const TomlValue& value)
{
    constexpr std::int64_t largestScaledInteger = 900719925474099;   // 10 × n stays within 2^53

    if (const auto* decimal = value.asDecimal())
    {
        if (decimal->isValid())
            return *decimal;

        return tomlNumberOutOfRange;
    }

    if (const auto* integer = value.asInteger())
    {
        // The largest integer allowed gives the mantissa 9007199254740990, just within
        // maxMantissa; one more would give 9007199254741000. Checking first also keeps the
        // multiplication from overflowing.
        if (*integer < -largestScaledInteger || *integer > largestScaledInteger)
            return tomlNumberOutOfRange;

        // 42 becomes mantissa 420 with scale 1, since a valid scale is at least 1.
        return TomlDecimal { *integer * 10, 1, false };
    }

    return tomlNotANumber;
}

} // namespace gstk

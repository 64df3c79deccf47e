#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace gstk
{

// An exact decimal number: mantissa / 10^scale. Numbers in preset files never pass through floating
// point, so a value read from a file is written back with exactly the digits it had.
struct TomlDecimal
{
    std::int64_t mantissa = 0;   // every digit of the number, without the point, with its sign
    std::uint8_t scale = 1;      // digits after the point
    bool negativeZero = false;   // written with a minus sign while all its digits are zero

    static constexpr std::int64_t maxMantissa = 9007199254740992;   // 2^53

    // Scale 1..9, mantissa within ±2^53, negative zero only with a zero mantissa.
    bool isValid() const noexcept;

    bool operator== (const TomlDecimal& other) const noexcept;
    bool operator!= (const TomlDecimal& other) const noexcept { return ! (*this == other); }
};

// The type numbers of the value alternatives. The built-in documents and the array checks of the
// reader and the writers use these numbers, so their order is fixed.
enum class TomlType : int
{
    String = 0,
    Integer = 1,
    Decimal = 2,
    Boolean = 3,
    Array = 4,
    Table = 5,
    TableArray = 6
};

struct TomlKeyPosition
{
    int line = 0;
    int column = 0;
    int origin = 0;
};

class TomlValue;

// One table: entries in insertion order, indexed by a height-balanced search tree over the keys.
// Keys compare as unsigned bytes, with no normalisation of any kind.
class TomlTable
{
public:
    enum class Kind : int
    {
        Implicit = 0,   // the root, or an intermediate part of a header path
        Dotted = 1,     // created or extended by a dotted key
        Header = 2,     // defined by its own header, or an element of an array of tables
        Inline = 3      // read from an inline table; never extended
    };

    struct Entry;

    struct Node
    {
        std::uint64_t left = 0;    // 1-based entry numbers, 0 = no child
        std::uint64_t right = 0;
        int height = 1;
    };

    bool isInline = false;
    int line = 0;
    int column = 0;
    int origin = 0;
    Kind kind = Kind::Implicit;

    // Appends the pair; when the key is already present nothing changes and the result is false.
    bool insert (std::string key, TomlValue value, TomlKeyPosition position);

    const TomlValue* find (std::string_view key) const;

    // The 1-based number of the entry holding the key, 0 when absent.
    std::uint64_t findEntry (std::string_view key) const;

    // The value of an entry by its 1-based number, for building a document in place.
    TomlValue& mutableValue (std::uint64_t entryNumber);

    const std::vector<Entry>& entries() const noexcept { return entryList; }
    std::size_t size() const noexcept { return entryList.size(); }
    bool empty() const noexcept { return entryList.empty(); }

    // The search tree, for checking its balance.
    const std::vector<Node>& indexNodes() const noexcept { return nodes; }
    std::uint64_t indexRoot() const noexcept { return root; }

    // Same entries with equal values, in any order; kind, form and positions never count.
    bool operator== (const TomlTable& other) const;
    bool operator!= (const TomlTable& other) const { return ! (*this == other); }

private:
    std::vector<Entry> entryList;
    std::vector<Node> nodes;
    std::uint64_t root = 0;

    int heightOf (std::uint64_t node) const noexcept;
    void updateHeight (std::uint64_t node) noexcept;
    std::uint64_t rotateLeft (std::uint64_t node) noexcept;
    std::uint64_t rotateRight (std::uint64_t node) noexcept;
    std::uint64_t rebalance (std::uint64_t node) noexcept;
    std::uint64_t insertNode (std::uint64_t subtree, std::uint64_t entryNumber);
};

// One value with where it came from. Positions are 1-based (columns in code points), 0 for values
// made by code; origin is the tag of whoever built it.
class TomlValue
{
public:
    using Content = std::variant<std::string,
                                 std::int64_t,
                                 TomlDecimal,
                                 bool,
                                 std::vector<TomlValue>,
                                 TomlTable,
                                 std::vector<TomlTable>>;

    Content content;
    int line = 0;
    int column = 0;
    int origin = 0;
    bool multiLineLiteral = false;   // strings: written as '''...''' in the text

    TomlValue() = default;
    TomlValue (std::string text) : content (std::move (text)) {}
    TomlValue (const char* text) : content (std::string (text)) {}
    TomlValue (std::int64_t number) : content (number) {}
    TomlValue (int number) : content (std::int64_t { number }) {}
    TomlValue (TomlDecimal number) : content (number) {}
    TomlValue (bool flag) : content (flag) {}
    TomlValue (std::vector<TomlValue> elements) : content (std::move (elements)) {}
    TomlValue (std::vector<TomlTable> tables) : content (std::move (tables)) {}

    // A table value carries the table's own position.
    TomlValue (TomlTable table)
        : line (table.line), column (table.column), origin (table.origin)
    {
        content = std::move (table);
    }

    TomlType type() const noexcept { return static_cast<TomlType> (content.index()); }

    const std::string* asString() const noexcept { return std::get_if<std::string> (&content); }
    const std::int64_t* asInteger() const noexcept { return std::get_if<std::int64_t> (&content); }
    const TomlDecimal* asDecimal() const noexcept { return std::get_if<TomlDecimal> (&content); }
    const bool* asBoolean() const noexcept { return std::get_if<bool> (&content); }
    const std::vector<TomlValue>* asArray() const noexcept { return std::get_if<std::vector<TomlValue>> (&content); }
    const TomlTable* asTable() const noexcept { return std::get_if<TomlTable> (&content); }
    TomlTable* asTable() noexcept { return std::get_if<TomlTable> (&content); }
    const std::vector<TomlTable>* asTableArray() const noexcept { return std::get_if<std::vector<TomlTable>> (&content); }
    std::vector<TomlTable>* asTableArray() noexcept { return std::get_if<std::vector<TomlTable>> (&content); }

    // Same type and equal content; positions, origin and string form never count.
    bool operator== (const TomlValue& other) const;
    bool operator!= (const TomlValue& other) const { return ! (*this == other); }
};

struct TomlTable::Entry
{
    std::string key;
    TomlValue value;
    int keyLine = 0;     // first character of the key as written (for a dotted key or a header path,
    int keyColumn = 0;   // the part that names this entry)
    int keyOrigin = 0;
};

// The two limits of the reader and the writers that callers choose; the values are the presets' own.
struct TomlLimits
{
    std::uint64_t maxBytes = 1048576;        // longest text read or written (reading clamps it to 4294967294)
    std::uint64_t maxStringBytes = 65536;    // longest string value read or written
};

// The limits that never change.
constexpr std::uint64_t tomlMaxKeyBytes = 256;
constexpr int tomlMaxKeyDepth = 16;
constexpr std::uint64_t tomlMaxItems = 65536;
constexpr std::uint64_t tomlMaxArrayElements = 65536;

enum class TomlErrorKind : int
{
    DocumentLimit,
    CanonicalLimit,
    Bom,
    InvalidUtf8,
    InvalidControl,
    BareCarriageReturn,
    ExpectedKey,
    KeyLimit,
    DepthLimit,
    ExpectedEquals,
    ExpectedValue,
    UnsupportedValue,
    UnterminatedString,
    StringLimit,
    InvalidEscape,
    InvalidUnicodeEscape,
    InvalidNumber,
    IntegerRange,
    DecimalScale,
    DecimalRange,
    ExpectedArraySeparator,
    UnterminatedArray,
    MixedArray,
    ArrayLimit,
    ExpectedHeaderEnd,
    TrailingCharacters,
    DuplicateKey,
    RedefinedTable,
    TableValueConflict,
    EntryLimit,
    UnterminatedInlineTable,
    ExpectedInlineTableSeparator
};

// The first problem of a text, at a 1-based line and a column counted in code points.
struct TomlError
{
    TomlErrorKind kind = TomlErrorKind::DocumentLimit;
    int line = 0;
    int column = 0;
};

// Failure codes of numberAsDecimal; the preset schema stores them as its own error values.
constexpr int tomlNotANumber = 1;
constexpr int tomlNumberOutOfRange = 2;

// A number as an exact decimal: a valid decimal as it is, an integer within ±900719925474099 as
// n × 10 with one digit after the point; else tomlNumberOutOfRange, or tomlNotANumber for other types.
std::variant<TomlDecimal, int> numberAsDecimal (const TomlValue& value);

} // namespace gstk

#pragma once

#include "state/TomlValue.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace gstk
{

// One part of a key path, with where it was written.
struct TomlKeyToken
{
    std::string text;          // the key after decoding
    std::uint64_t offset = 0;  // of its first character as written (the quote of a quoted key)
    int line = 0;
    int column = 0;
    int origin = 0;
};

// The state of one parse of the restricted dialect. Used only by parseToml; one object per call.
// Every step checks the first recorded error and returns at once, so the first problem wins.
class TomlParser
{
public:
    TomlParser (std::string_view text, int origin, TomlLimits limits);

    std::variant<TomlTable, TomlError> run();

    // Strings and numbers (TomlScalars.cpp). The cursor stands at the value's first byte; a failure
    // returns an empty string value and records the error.
    TomlValue parseScalar();

    // The cursor stands at the opening quote; on return it stands behind the closing delimiter.
    std::string parseBasicString (bool keyMode);

private:
    struct Problem
    {
        TomlErrorKind kind = TomlErrorKind::DocumentLimit;
        std::uint64_t offset = 0;
        bool set = false;
    };

    struct Position
    {
        int line = 1;
        int column = 1;
    };

    using KeyPath = std::vector<TomlKeyToken>;

    std::string_view text;
    int origin;
    TomlLimits limits;
    std::uint64_t cursor = 0;
    std::uint64_t scanEnd = 0;
    Problem error;
    Problem preScanProblem;
    std::uint64_t cacheOffset = 0;
    std::uint64_t cacheLine = 1;
    std::uint64_t cacheColumn = 1;
    std::uint64_t entryCount = 0;

    // Reader (TomlReader.cpp: the top level, lines and keys; TomlTables.cpp: tables and arrays)
    void fail (TomlErrorKind kind, std::uint64_t offset);
    bool failed() const noexcept { return error.set; }
    bool atEnd() const noexcept { return cursor >= scanEnd; }
    bool at (char c) const noexcept { return cursor < scanEnd && text[cursor] == c; }
    bool atLineEnd() const noexcept;   // the scan end, LF or CR LF
    TomlError errorAt (TomlErrorKind kind, std::uint64_t offset) const;
    Position positionOf (std::uint64_t offset);

    void prescan();
    void skipSpaces();
    void skipComment();
    void skipBlankLines();
    void skipArrayFiller();
    bool expectLineEnd();

    void parseDocument (TomlTable& root);
    TomlTable* parseHeader (TomlTable& root, int& depth);
    void parseKeyValueLine (TomlTable& table, int depth);
    KeyPath parseKeyPath (int depth, bool inlineMode);
    TomlTable* openTable (TomlTable& root, const KeyPath& path, bool tableArray, Position header);
    void assignPath (const KeyPath& path, TomlValue value, TomlTable& table);
    TomlValue* insertEntry (TomlTable& table, const TomlKeyToken& key, TomlValue value);
    // The value under a key inside a path, made as an empty table of this kind when the key is new;
    // null when it cannot be inserted.
    TomlValue* findOrInsertTable (TomlTable& table, const TomlKeyToken& key, TomlTable::Kind kind);
    TomlValue parseValue (int depth);
    TomlTable parseInlineTable (int depth, Position position);
    TomlValue parseArray (int depth, Position position);

    // Strings and numbers (TomlScalars.cpp)
    std::string parseMultiLineLiteral();
    TomlValue parseNumber (std::uint64_t start, std::uint64_t end);
    bool integerDigits (std::uint64_t& p, std::uint64_t end, std::string& digits);
    bool fractionDigits (std::uint64_t& p, std::uint64_t end, std::string& digits, int& scale);
    bool appendUnicodeEscape (std::string& content, std::uint64_t backslash, int digitCount);
    // How many quotes stand in a row at p inside a multi-line string, counting no more than five:
    // the closing three and up to two that still belong to the content.
    std::uint64_t quoteRun (std::uint64_t p, char quote) const noexcept;
};

} // namespace gstk

#include "state/TomlReader.h"

#include "state/TomlParser.h"
#include "state/TomlUtf8.h"
#include "state/TomlWriter.h"

#include <algorithm>
#include <climits>

namespace gstk
{

namespace
{
    // Longer limits would not fit the 32-bit offsets of the built-in documents.
    constexpr std::uint64_t largestTextLimit = 4294967294;

    bool isBareKeyByte (char c) noexcept
    {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    }

    bool isContinuationByte (char c) noexcept
    {
        return (static_cast<unsigned char> (c) & 0xC0u) == 0x80u;
    }

    // Positions are ints; a line count beyond that (a text of gigabytes) stays at the largest one.
    int clampedInt (std::uint64_t n) noexcept
    {
        return static_cast<int> (std::min<std::uint64_t> (n, INT_MAX));
    }
}

std::variant<TomlTable, TomlError> parseToml (std::string_view text, int origin, TomlLimits limits)
{
    TomlParser parser (text, origin, limits);
    return parser.run();
}

TomlParser::TomlParser (std::string_view textToRead, int originTag, TomlLimits textLimits)
    : text (textToRead), origin (originTag), limits (textLimits)
{
}

std::variant<TomlTable, TomlError> TomlParser::run()
{
    const auto maxBytes = std::min (limits.maxBytes, largestTextLimit);

    if (text.size() > maxBytes)
        return errorAt (TomlErrorKind::DocumentLimit, maxBytes);

    prescan();
    scanEnd = preScanProblem.set ? preScanProblem.offset : text.size();

    cacheOffset = 0;
    cacheLine = 1;
    cacheColumn = 1;

    TomlTable root;
    root.line = 1;
    root.column = 1;
    root.origin = origin;
    parseDocument (root);

    // A problem the pre-scan found wins unless the parse met its own problem earlier in the text.
    if (preScanProblem.set && (! error.set || error.offset >= preScanProblem.offset))
        return errorAt (preScanProblem.kind, preScanProblem.offset);

    if (error.set)
        return errorAt (error.kind, error.offset);

    TomlMeasure measure (limits);

    if (! measure.measureTable (root, 0, 0))
        return errorAt (TomlErrorKind::CanonicalLimit, text.size());

    return root;
}

void TomlParser::fail (TomlErrorKind kind, std::uint64_t offset)
{
    if (error.set)
        return;

    error = { kind, offset, true };
}

bool TomlParser::atLineEnd() const noexcept
{
    if (atEnd() || text[cursor] == '\n')
        return true;

    // The pre-scan guarantees the LF after a CR before the scan end, but look anyway.
    return text[cursor] == '\r' && cursor + 1 < text.size() && text[cursor + 1] == '\n';
}

TomlError TomlParser::errorAt (TomlErrorKind kind, std::uint64_t offset) const
{
    std::uint64_t line = 1;
    std::uint64_t column = 1;

    for (std::uint64_t p = 0; p < offset && p < text.size(); ++p)
    {
        if (text[p] == '\n')
        {
            ++line;
            column = 1;
        }
        else if (! isContinuationByte (text[p]))
        {
            ++column;
        }
    }

    return { kind, clampedInt (line), clampedInt (column) };
}

TomlParser::Position TomlParser::positionOf (std::uint64_t offset)
{
    // The parse asks for positions in text order, so counting on from the last one stays linear.
    if (offset < cacheOffset)
    {
        cacheOffset = 0;
        cacheLine = 1;
        cacheColumn = 1;
    }

    for (; cacheOffset < offset && cacheOffset < text.size(); ++cacheOffset)
    {
        if (text[cacheOffset] == '\n')
        {
            ++cacheLine;
            cacheColumn = 1;
        }
        else if (! isContinuationByte (text[cacheOffset]))
        {
            ++cacheColumn;
        }
    }

    return { clampedInt (cacheLine), clampedInt (cacheColumn) };
}

void TomlParser::prescan()
{
    if (text.size() >= 3 && text.substr (0, 3) == "\xEF\xBB\xBF")
    {
        preScanProblem = { TomlErrorKind::Bom, 0, true };
        return;
    }

    for (std::uint64_t p = 0; p < text.size();)
    {
        const auto byte = static_cast<unsigned char> (text[p]);

        if (byte == '\r')
        {
            if (p + 1 >= text.size() || text[p + 1] != '\n')
            {
                preScanProblem = { TomlErrorKind::BareCarriageReturn, p, true };
                return;
            }

            p += 2;
            continue;
        }

        if ((byte < 0x20 && byte != '\t' && byte != '\n') || byte == 0x7F)
        {
            preScanProblem = { TomlErrorKind::InvalidControl, p, true };
            return;
        }

        const auto length = utf8SequenceLength (text, p);

        if (length == 0)
        {
            preScanProblem = { TomlErrorKind::InvalidUtf8, p, true };
            return;
        }

        p += static_cast<std::uint64_t> (length);
    }
}

//==============================================================================
void TomlParser::skipSpaces()
{
    while (cursor < scanEnd && (text[cursor] == ' ' || text[cursor] == '\t'))
        ++cursor;
}

void TomlParser::skipComment()
{
    if (! at ('#'))
        return;

    while (cursor < scanEnd && text[cursor] != '\n' && text[cursor] != '\r')
        ++cursor;
}

void TomlParser::skipBlankLines()
{
    for (;;)
    {
        skipSpaces();
        skipComment();

        if (at ('\n'))
            ++cursor;
        else if (at ('\r') && atLineEnd())
            cursor += 2;
        else
            return;
    }
}

void TomlParser::skipArrayFiller()
{
    skipBlankLines();
}

bool TomlParser::expectLineEnd()
{
    skipSpaces();
    skipComment();

    if (! atLineEnd())
    {
        fail (TomlErrorKind::TrailingCharacters, cursor);
        return false;
    }

    return true;
}

//==============================================================================
void TomlParser::parseDocument (TomlTable& root)
{
    TomlTable* current = &root;
    int depth = 0;

    while (! failed())
    {
        skipBlankLines();

        if (atEnd())
            return;

        if (at ('['))
        {
            if (auto* opened = parseHeader (root, depth))
                current = opened;
        }
        else
        {
            parseKeyValueLine (*current, depth);
        }
    }
}

TomlTable* TomlParser::parseHeader (TomlTable& root, int& depth)
{
    const auto header = positionOf (cursor);
    ++cursor;

    // No space may stand between the two brackets of an array-of-tables header.
    const bool tableArray = at ('[');

    if (tableArray)
        ++cursor;

    const auto path = parseKeyPath (0, false);

    if (failed())
        return nullptr;

    if (! at (']'))
    {
        fail (TomlErrorKind::ExpectedHeaderEnd, cursor);
        return nullptr;
    }

    ++cursor;

    if (tableArray)
    {
        if (! at (']'))
        {
            fail (TomlErrorKind::ExpectedHeaderEnd, cursor);
            return nullptr;
        }

        ++cursor;
    }

    if (! expectLineEnd())
        return nullptr;

    auto* table = openTable (root, path, tableArray, header);

    if (table != nullptr)
        depth = static_cast<int> (path.size());

    return table;
}

void TomlParser::parseKeyValueLine (TomlTable& table, int depth)
{
    const auto path = parseKeyPath (depth, false);

    if (failed())
        return;

    if (! at ('='))
    {
        fail (TomlErrorKind::ExpectedEquals, cursor);
        return;
    }

    ++cursor;
    skipSpaces();

    auto value = parseValue (depth + static_cast<int> (path.size()));

    // The value is stored only once its line has ended properly.
    if (failed() || ! expectLineEnd())
        return;

    assignPath (path, std::move (value), table);
}

TomlParser::KeyPath TomlParser::parseKeyPath (int depth, bool inlineMode)
{
    KeyPath path;

    for (;;)
    {
        skipSpaces();

        if (inlineMode && (atEnd() || text[cursor] == '\n' || text[cursor] == '\r' || text[cursor] == '#'))
        {
            fail (TomlErrorKind::UnterminatedInlineTable, cursor);
            return path;
        }

        if (depth + static_cast<int> (path.size()) == tomlMaxKeyDepth)
        {
            fail (TomlErrorKind::DepthLimit, cursor);
            return path;
        }

        TomlKeyToken token;
        token.offset = cursor;
        const auto position = positionOf (cursor);
        token.line = position.line;
        token.column = position.column;
        token.origin = origin;

        if (at ('"'))
        {
            token.text = parseBasicString (true);
        }
        else
        {
            const auto start = cursor;

            while (cursor < scanEnd && isBareKeyByte (text[cursor]))
            {
                if (cursor - start == tomlMaxKeyBytes)
                {
                    fail (TomlErrorKind::KeyLimit, cursor);
                    return path;
                }

                ++cursor;
            }

            if (cursor == start)
            {
                fail (TomlErrorKind::ExpectedKey, cursor);
                return path;
            }

            token.text = std::string (text.substr (start, cursor - start));
        }

        if (failed())
            return path;

        path.push_back (std::move (token));
        skipSpaces();

        if (! at ('.'))
            return path;

        ++cursor;
    }
}

TomlValue* TomlParser::insertEntry (TomlTable& table, const TomlKeyToken& key, TomlValue value)
{
    if (entryCount == tomlMaxItems)
    {
        fail (TomlErrorKind::EntryLimit, key.offset);
        return nullptr;
    }

    ++entryCount;

    if (! table.insert (key.text, std::move (value), { key.line, key.column, key.origin }))
    {
        fail (TomlErrorKind::DuplicateKey, key.offset);
        return nullptr;
    }

    return &table.mutableValue (table.size());
}

TomlTable* TomlParser::openTable (TomlTable& root, const KeyPath& path, bool tableArray, Position header)
{
    // Headers always start from the root. Only the table reached last is changed, so the pointers
    // into the tree stay valid while the walk inserts.
    TomlTable* table = &root;

    for (std::size_t i = 0; i + 1 < path.size(); ++i)
    {
        const auto& part = path[i];
        const auto number = table->findEntry (part.text);
        TomlValue* value = nullptr;

        if (number == 0)
        {
            TomlTable made;
            made.line = part.line;
            made.column = part.column;
            made.origin = part.origin;
            value = insertEntry (*table, part, TomlValue (std::move (made)));

            if (value == nullptr)
                return nullptr;
        }
        else
        {
            value = &table->mutableValue (number);
        }

        if (auto* sub = value->asTable(); sub != nullptr && sub->kind != TomlTable::Kind::Inline)
        {
            table = sub;
        }
        else if (auto* tables = value->asTableArray();
                 tables != nullptr && ! tables->empty() && tables->back().kind != TomlTable::Kind::Inline)
        {
            table = &tables->back();
        }
        else
        {
            fail (TomlErrorKind::TableValueConflict, part.offset);
            return nullptr;
        }
    }

    const auto& last = path.back();
    const auto number = table->findEntry (last.text);

    if (! tableArray)
    {
        TomlValue* value = number == 0 ? insertEntry (*table, last, TomlValue (TomlTable {}))
                                       : &table->mutableValue (number);

        if (value == nullptr)
            return nullptr;

        auto* sub = value->asTable();

        if (sub == nullptr || sub->kind == TomlTable::Kind::Inline)
        {
            fail (TomlErrorKind::TableValueConflict, last.offset);
            return nullptr;
        }

        if (sub->kind != TomlTable::Kind::Implicit)
        {
            fail (TomlErrorKind::RedefinedTable, last.offset);
            return nullptr;
        }

        sub->kind = TomlTable::Kind::Header;
        sub->line = value->line = header.line;
        sub->column = value->column = header.column;
        sub->origin = value->origin = origin;
        return sub;
    }

    TomlValue* value = nullptr;

    if (number == 0)
    {
        TomlValue made (std::vector<TomlTable> {});
        made.line = header.line;
        made.column = header.column;
        made.origin = origin;
        value = insertEntry (*table, last, std::move (made));

        if (value == nullptr)
            return nullptr;
    }
    else
    {
        value = &table->mutableValue (number);
    }

    auto* tables = value->asTableArray();

    if (tables == nullptr || (! tables->empty() && tables->back().kind == TomlTable::Kind::Inline))
    {
        fail (TomlErrorKind::TableValueConflict, last.offset);
        return nullptr;
    }

    if (tables->size() == tomlMaxArrayElements)
    {
        fail (TomlErrorKind::ArrayLimit, last.offset);
        return nullptr;
    }

    if (entryCount == tomlMaxItems)
    {
        fail (TomlErrorKind::EntryLimit, last.offset);
        return nullptr;
    }

    ++entryCount;
    TomlTable element;
    element.kind = TomlTable::Kind::Header;
    element.line = header.line;
    element.column = header.column;
    element.origin = origin;
    tables->push_back (std::move (element));
    return &tables->back();
}

void TomlParser::assignPath (const KeyPath& path, TomlValue value, TomlTable& table)
{
    TomlTable* target = &table;

    for (std::size_t i = 0; i + 1 < path.size(); ++i)
    {
        const auto& part = path[i];
        const auto number = target->findEntry (part.text);
        TomlValue* found = nullptr;

        if (number == 0)
        {
            TomlTable made;
            made.kind = TomlTable::Kind::Dotted;
            made.line = part.line;
            made.column = part.column;
            made.origin = part.origin;
            found = insertEntry (*target, part, TomlValue (std::move (made)));

            if (found == nullptr)
                return;
        }
        else
        {
            found = &target->mutableValue (number);
        }

        // Dotted keys never walk into arrays of tables.
        auto* sub = found->asTable();

        if (sub == nullptr || sub->kind == TomlTable::Kind::Inline)
        {
            fail (TomlErrorKind::TableValueConflict, part.offset);
            return;
        }

        if (sub->kind == TomlTable::Kind::Header)
        {
            fail (TomlErrorKind::RedefinedTable, part.offset);
            return;
        }

        sub->kind = TomlTable::Kind::Dotted;
        target = sub;
    }

    const auto& last = path.back();

    if (const auto* existing = target->find (last.text))
    {
        const auto* sub = existing->asTable();
        const auto* tables = existing->asTableArray();
        const bool tableStands = (sub != nullptr && sub->kind != TomlTable::Kind::Inline)
                              || (tables != nullptr && ! tables->empty() && tables->back().kind != TomlTable::Kind::Inline);

        fail (tableStands ? TomlErrorKind::TableValueConflict : TomlErrorKind::DuplicateKey, last.offset);
        return;
    }

    insertEntry (*target, last, std::move (value));
}

//==============================================================================
TomlValue TomlParser::parseValue (int depth)
{
    const auto position = positionOf (cursor);

    if (at ('{'))
        return TomlValue (parseInlineTable (depth, position));

    if (at ('['))
        return parseArray (depth, position);

    auto value = parseScalar();
    value.line = position.line;
    value.column = position.column;
    value.origin = origin;
    return value;
}

TomlTable TomlParser::parseInlineTable (int depth, Position position)
{
    TomlTable table;
    table.isInline = true;
    table.kind = TomlTable::Kind::Inline;
    table.line = position.line;
    table.column = position.column;
    table.origin = origin;

    const auto atInlineBreak = [this] {
        return atEnd() || text[cursor] == '\n' || text[cursor] == '\r' || text[cursor] == '#';
    };

    ++cursor;
    skipSpaces();

    if (at ('}'))
    {
        ++cursor;
        return table;
    }

    for (;;)
    {
        const auto path = parseKeyPath (depth, true);

        if (failed())
            return table;

        if (atInlineBreak())
        {
            fail (TomlErrorKind::UnterminatedInlineTable, cursor);
            return table;
        }

        if (! at ('='))
        {
            fail (TomlErrorKind::ExpectedEquals, cursor);
            return table;
        }

        ++cursor;
        skipSpaces();

        if (atInlineBreak())
        {
            fail (TomlErrorKind::UnterminatedInlineTable, cursor);
            return table;
        }

        auto value = parseValue (depth + static_cast<int> (path.size()));

        if (failed())
            return table;

        assignPath (path, std::move (value), table);

        if (failed())
            return table;

        skipSpaces();

        if (at ('}'))
        {
            ++cursor;
            return table;
        }

        if (! at (','))
        {
            fail (atInlineBreak() ? TomlErrorKind::UnterminatedInlineTable
                                  : TomlErrorKind::ExpectedInlineTableSeparator, cursor);
            return table;
        }

        ++cursor;
        skipSpaces();
    }
}

TomlValue TomlParser::parseArray (int depth, Position position)
{
    std::vector<TomlValue> scalars;
    std::vector<TomlTable> tables;

    const auto finish = [&]() -> TomlValue {
        TomlValue value = tables.empty() ? TomlValue (std::move (scalars)) : TomlValue (std::move (tables));
        value.line = position.line;
        value.column = position.column;
        value.origin = origin;
        return value;
    };

    ++cursor;
    skipArrayFiller();

    if (atEnd())
    {
        fail (TomlErrorKind::UnterminatedArray, cursor);
        return {};
    }

    if (at (']'))
    {
        ++cursor;
        return finish();
    }

    for (;;)
    {
        const auto elementOffset = cursor;
        const auto elementPosition = positionOf (cursor);

        if (at ('{'))
        {
            auto table = parseInlineTable (depth, elementPosition);

            if (failed())
                return {};

            if (! scalars.empty())
            {
                fail (TomlErrorKind::MixedArray, elementOffset);
                return {};
            }

            if (entryCount == tomlMaxItems)
            {
                fail (TomlErrorKind::EntryLimit, elementOffset);
                return {};
            }

            ++entryCount;
            tables.push_back (std::move (table));
        }
        else
        {
            auto element = parseScalar();

            if (failed())
                return {};

            if (! tables.empty() || (! scalars.empty() && element.type() != scalars.front().type()))
            {
                fail (TomlErrorKind::MixedArray, elementOffset);
                return {};
            }

            element.line = elementPosition.line;
            element.column = elementPosition.column;
            element.origin = origin;
            scalars.push_back (std::move (element));
        }

        skipArrayFiller();

        if (atEnd())
        {
            fail (TomlErrorKind::UnterminatedArray, cursor);
            return {};
        }

        if (at (']'))
            break;

        if (! at (','))
        {
            fail (TomlErrorKind::ExpectedArraySeparator, cursor);
            return {};
        }

        ++cursor;
        skipArrayFiller();

        if (atEnd())
        {
            fail (TomlErrorKind::UnterminatedArray, cursor);
            return {};
        }

        if (at (']'))
            break;

        if (scalars.size() + tables.size() == tomlMaxArrayElements)
        {
            fail (TomlErrorKind::ArrayLimit, cursor);
            return {};
        }
    }

    ++cursor;
    return finish();
}

} // namespace gstk

// Where the reader puts what it reads: tables opened by headers, values stored under key paths
// (with the rules that refuse redefinitions and conflicts), inline tables and arrays.

#include "state/TomlParser.h"

namespace gstk
{

// Counts the new entry in entryCount, then stores it and returns its value, or records a failure
// and returns null. The pointer holds only until the next insert into the same table, which may
// move the entries.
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

// An existing entry comes back whatever type it holds, so callers must check for a table
// themselves; kind applies only to a table made here.
TomlValue* TomlParser::findOrInsertTable (TomlTable& table, const TomlKeyToken& key, TomlTable::Kind kind)
{
    if (const auto number = table.findEntry (key.text); number != 0)
        return &table.mutableValue (number);

    TomlTable made;
    made.kind = kind;
    made.line = key.line;
    made.column = key.column;
    made.origin = key.origin;
    return insertEntry (table, key, TomlValue (std::move (made)));
}

// Finds or makes the table a header names and returns it, or null after a failure. The path must
// have at least one part, since the last one is taken unconditionally. For [a.b.c] the walk makes
// a and b Implicit when they are new, and c becomes the Header table.
TomlTable* TomlParser::openTable (TomlTable& root, const KeyPath& path, bool tableArray, Position header)
{
    // Headers always start from the root. Only the table reached last is changed, so the pointers
    // into the tree stay valid while the walk inserts.
    TomlTable* table = &root;

    for (std::size_t i = 0; i + 1 < path.size(); ++i)
    {
        const auto& part = path[i];
        auto* value = findOrInsertTable (*table, part, TomlTable::Kind::Implicit);

        if (value == nullptr)
            return nullptr;

        if (auto* sub = value->asTable(); sub != nullptr && sub->kind != TomlTable::Kind::Inline)
        {
            table = sub;
        }
        else if (auto* tables = value->asTableArray();
                 tables != nullptr && ! tables->empty() && tables->back().kind != TomlTable::Kind::Inline)
        {
            // A path through an array of tables continues in its newest element: after two [[a]]
            // headers, [a.b] puts b into the second.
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

        // After [a.b], a is still Implicit and one [a] may define it; a second [a] finds Header
        // and is refused, as is a header for a table built by dotted keys.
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

    // Tables written as a value, as in a = [{ x = 1 }], are Inline and cannot be extended by
    // [[a]].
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

    // Each element counts as well as the key, so the first [[a]] adds two to entryCount and later
    // ones add one.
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

// Stores the value under the path, starting from the given table, and reports trouble only through
// fail(). Missing tables on the way are made as Dotted.
void TomlParser::assignPath (const KeyPath& path, TomlValue value, TomlTable& table)
{
    TomlTable* target = &table;

    for (std::size_t i = 0; i + 1 < path.size(); ++i)
    {
        const auto& part = path[i];
        auto* found = findOrInsertTable (*target, part, TomlTable::Kind::Dotted);

        if (found == nullptr)
            return;

        // Dotted keys never walk into arrays of tables.
        auto* sub = found->asTable();

        if (sub == nullptr || sub->kind == TomlTable::Kind::Inline)
        {
            fail (TomlErrorKind::TableValueConflict, part.offset);
            return;
        }

        // A dotted key may not add to a table that has its own header: [a.b], then [a] with b.c =
        // 1, is refused.
        if (sub->kind == TomlTable::Kind::Header)
        {
            fail (TomlErrorKind::RedefinedTable, part.offset);
            return;
        }

        // Reaching an Implicit table this way marks it Dotted, which makes a later header for it
        // fail in openTable.
        sub->kind = TomlTable::Kind::Dotted;
        target = sub;
    }

    const auto& last = path.back();

    if (const auto* existing = target->find (last.text))
    {
        const auto* sub = existing->asTable();
        const auto* tables = existing->asTableArray();
        // Picks the error: b = 1 over a table made by [a.b] is a conflict, while b = 1 over a
        // plain value or an inline table is a duplicate.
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

// Expects the cursor on the opening brace and leaves it after the closing one. After a failure the
// table may be half filled, so callers look at failed() before using it.
TomlTable TomlParser::parseInlineTable (int depth, Position position)
{
    TomlTable table;
    table.isInline = true;
    // Inline stops later keys and headers from extending the table. assignPath does not check the
    // kind of the table it starts from, so the loop below can still fill this one.
    table.kind = TomlTable::Kind::Inline;
    table.line = position.line;
    table.column = position.column;
    table.origin = origin;

    // Between the parts of an inline table, a line end or a comment counts as a missing closing
    // brace.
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

        // Each part of the key counts as a level: with depth 1, the value of a.b is read at depth
        // 3.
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

// Reads from the opening bracket past the closing one, gathering plain values and inline tables in
// separate vectors, of which at most one is ever filled.
TomlValue TomlParser::parseArray (int depth, Position position)
{
    std::vector<TomlValue> scalars;
    std::vector<TomlTable> tables;

    const auto finish = [&]() -> TomlValue {
        // An empty array becomes a value array, so [[a]] after a = [] is a conflict. The vectors
        // are moved out, so this may run only once.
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

            // Tables in an array count towards the limit on top of their own keys: [{ a = 1 }, { a
            // = 2 }] adds four, while plain elements add nothing.
            ++entryCount;
            tables.push_back (std::move (table));
        }
        else
        {
            auto element = parseScalar();

            if (failed())
                return {};

            // Elements must share the type of the first, so an Integer followed by a Decimal is
            // refused.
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

        // Checked only when another element is due, so exactly tomlMaxArrayElements pass, even
        // with a comma after the last.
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

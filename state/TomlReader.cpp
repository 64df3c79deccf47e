/*
 * Turns a text of the restricted TOML dialect into a root table, or into the first problem met
 * with its line and column. run checks the size, lets prescan find the first byte that may not
 * appear at all, then has parseDocument read headers and key lines up to that point. The parse
 * functions share one cursor and one error record: they move the cursor past what they accept, and
 * callers test failed() before going on. Errors stay byte offsets until run turns the winning one
 * into a position with errorAt.
 */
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
        // True for the second and later bytes of a UTF-8 sequence, which have the form 10xxxxxx.
        // The position counts skip them, so a two-byte character moves the column by one.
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
    // The parse sees the text as ending at the problem, so the bytes before it are already
    // checked. An error caused only by that early end, such as an unterminated string, has an
    // offset no smaller than the problem's and gives way to it below.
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

    // The measuring comes last, since it needs the finished tree; no single byte is to blame, so
    // the error points at the end of the text.
    if (! measure.measureTable (root, 0, 0))
        return errorAt (TomlErrorKind::CanonicalLimit, text.size());

    return root;
}

void TomlParser::fail (TomlErrorKind kind, std::uint64_t offset)
{
    // Later calls change nothing, so a caller may add its own general error after a callee has
    // recorded a more exact one.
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

            // CR LF passes as one unit, which lets the later code step over a CR inside the
            // scanned range by adding 2.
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

// Leaves the cursor at the first byte that is neither blank, comment nor line break, or at the
// scan end. Spaces before that byte are consumed too, so indented keys and headers are accepted.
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

    // The line break itself stays unread; skipBlankLines takes it on the next round of
    // parseDocument. The end of the text counts as a line end, so the last line needs no break.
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

    // The table is opened only after the whole line is accepted, so a malformed header adds
    // nothing to the root.
    if (! expectLineEnd())
        return nullptr;

    auto* table = openTable (root, path, tableArray, header);

    // Keys below the header count their depth from here: after [a.b] they start at 2.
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

    // Under [t] the line a.b = 1 is read with depth 1 + 2 = 3, so nesting in the value counts from
    // its full path.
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

        // An inline table must stay on one line, so a line break, comment or text end where a key
        // should start means its closing brace is lacking; the check comes before ExpectedKey
        // could be reported.
        if (inlineMode && (atEnd() || text[cursor] == '\n' || text[cursor] == '\r' || text[cursor] == '#'))
        {
            fail (TomlErrorKind::UnterminatedInlineTable, cursor);
            return path;
        }

        // Tested before the key is read, so the error points at the first key that is too deep.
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
                // Reached only when another valid byte follows a key of full length, so a key of
                // exactly tomlMaxKeyBytes is accepted.
                if (cursor - start == tomlMaxKeyBytes)
                {
                    fail (TomlErrorKind::KeyLimit, cursor);
                    return path;
                }

                ++cursor;
            }

            // Met for an empty part, as in a..b or a line that starts with =, and for a byte no
            // bare key may hold.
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

} // namespace gstk

/*
 * Turns a TomlTable into text, or counts how long that text would be, by one recursive walk that
 * serves both. Layout decides order, limits and failures and hands every piece to a sink, which
 * appends it or adds its length. Output, item count and failure flag belong to the TomlWriter or
 * TomlMeasure and reach Layout by reference, so a second call on the same object goes on from
 * where the first stopped. Each append helper has a length twin, and the two must change together
 * or the count no longer matches the text.
 */
#include "state/TomlWriter.h"

#include "state/TomlUtf8.h"

namespace gstk
{

namespace
{
    // Output that builds the text.
    struct TextSink
    {
        using Path = std::string;

        // A reference, so the copy of the sink that Layout keeps still appends to the caller's
        // string.
        std::string& out;

        std::uint64_t size() const noexcept { return out.size(); }
        void raw (std::string_view s) { out.append (s); }
        void byte (char c) { out += c; }
        void escaped (unsigned char c) { appendEscaped (out, c); }
        void quoted (std::string_view s) { appendQuoted (out, s); }
        void number (std::uint64_t n) { appendUnsigned (out, n); }
        void path (const Path& p) { out.append (p); }

        // The parent stays unchanged because sibling sections extend the same path. Parent a with
        // key "b c" gives a."b c", 7 bytes; LengthSink gets the same 7 as 1 + 1 + 5.
        static Path extend (const Path& parent, bool withPoint, std::string_view key)
        {
            auto p = parent;

            if (withPoint)
                p += '.';

            if (isBareKey (key))
                p.append (key);
            else
                appendQuoted (p, key);

            return p;
        }
    };

    // Output that only counts, for the measure.
    struct LengthSink
    {
        using Path = std::uint64_t;

        std::uint64_t& length;

        std::uint64_t size() const noexcept { return length; }
        void raw (std::string_view s) noexcept { length += s.size(); }
        void byte (char) noexcept { length += 1; }
        void escaped (unsigned char c) noexcept { length += escapedLength (c); }
        void quoted (std::string_view s) noexcept { length += quotedLength (s); }
        void number (std::uint64_t n) noexcept { length += unsignedLength (n); }
        void path (Path p) noexcept { length += p; }

        static Path extend (Path parent, bool withPoint, std::string_view key) noexcept
        {
            return parent + (withPoint ? 1 : 0) + (isBareKey (key) ? key.size() : quotedLength (key));
        }
    };

    // An entry at level n has n + 1 keys in its path, so the last level that may hold entries is
    // one below the key limit. An empty table may still sit at level tomlMaxKeyDepth, as it adds
    // no key.
    constexpr int deepestEntryLevel = tomlMaxKeyDepth - 1;

    // Tab (0x09) and line feed (0x0A) are left out, since a multi-line literal may hold them as
    // they are. The unsigned parameter keeps UTF-8 bytes from 0x80 up out of the first test.
    bool isControlByte (unsigned char c) noexcept
    {
        return c <= 0x08 || (c >= 0x0B && c <= 0x1F) || c == 0x7F;
    }

    bool isSection (const TomlValue& value)
    {
        if (const auto* table = value.asTable())
            return ! table->isInline;

        return false;
    }

    // Decides for the array as a whole: one element that is not inline sends all of them to
    // [[...]] sections, even those marked inline.
    bool isTableArraySection (const TomlValue& value)
    {
        const auto* tables = value.asTableArray();

        if (tables == nullptr)
            return false;

        // An empty array has no section to write, but claiming it here sends it to the third pass
        // of document(), which fails on it.
        if (tables->empty())
            return true;

        for (const auto& table : *tables)
            if (! table.isInline)
                return true;

        return false;
    }

    // One walk over the table for both outputs, so that the measure and the text always agree.
    template <class Sink>
    class Layout
    {
    public:
        Layout (Sink output, TomlLimits textLimits, std::uint64_t& itemCount, bool& failedFlag)
            : sink (output), limits (textLimits), items (itemCount), failed (failedFlag)
        {
        }

        // Makes three passes over the entries: key lines, sections, arrays of tables. The key
        // lines must come first, because TOML gives a line after a header to that header's table.
        bool document (const TomlTable& table, const typename Sink::Path& path, int level)
        {
            // The flag is sticky: after one failure, later calls on the same writer or measure are
            // refused as well.
            if (failed || level > tomlMaxKeyDepth)
                return fail();

            for (const auto& entry : table.entries())
            {
                // Counts and checks every entry before the skip below, so the two later passes can
                // use the section keys without checking or counting them again.
                if (! countItem() || level > deepestEntryLevel || ! checkKey (entry.key))
                    return fail();

                if (isSection (entry.value) || isTableArraySection (entry.value))
                    continue;

                key (entry.key);
                sink.raw (" = ");

                if (! value (entry.value, level + 1, true))
                    return false;

                sink.byte ('\n');

                if (! checkSize())
                    return false;
            }

            for (const auto& entry : table.entries())
            {
                if (! isSection (entry.value))
                    continue;

                // At level 0 the path is empty, so no point goes before the first key.
                const auto sectionPath = Sink::extend (path, level != 0, entry.key);

                // Tests the whole output and not this table, so a nested header that directly
                // follows its parent's header also gets the empty line.
                if (sink.size() != 0)
                    sink.byte ('\n');

                sink.byte ('[');
                sink.path (sectionPath);
                sink.raw ("]\n");

                if (! checkSize() || ! document (*entry.value.asTable(), sectionPath, level + 1))
                    return false;
            }

            for (const auto& entry : table.entries())
            {
                if (! isTableArraySection (entry.value))
                    continue;

                const auto sectionPath = Sink::extend (path, level != 0, entry.key);
                const auto& tables = *entry.value.asTableArray();

                if (tables.empty() || tables.size() > tomlMaxArrayElements)
                    return fail();

                for (const auto& element : tables)
                {
                    // Elements count one by one, on top of the entry that holds the array, which
                    // the first pass has counted.
                    if (! countItem())
                        return false;

                    if (sink.size() != 0)
                        sink.byte ('\n');

                    sink.raw ("[[");
                    sink.path (sectionPath);
                    sink.raw ("]]\n");

                    if (! checkSize() || ! document (element, sectionPath, level + 1))
                        return false;
                }
            }

            return ! failed;
        }

    private:
        Sink sink;
        TomlLimits limits;
        std::uint64_t& items;
        bool& failed;

        bool fail() noexcept
        {
            failed = true;
            return false;
        }

        // Tests before adding, so exactly tomlMaxItems items pass and the counter cannot run past
        // the limit.
        bool countItem() noexcept
        {
            if (items == tomlMaxItems)
                return fail();

            ++items;
            return true;
        }

        // Runs after a piece is written, so the output may pass maxBytes by that piece before the
        // walk stops. A size equal to maxBytes is accepted.
        bool checkSize() noexcept
        {
            return sink.size() <= limits.maxBytes || fail();
        }

        bool checkKey (std::string_view k) const noexcept
        {
            return isValidUtf8 (k, tomlMaxKeyBytes);
        }

        void key (std::string_view k)
        {
            if (isBareKey (k))
                sink.raw (k);
            else
                sink.quoted (k);
        }

        // multiLineAllowed is true only for the value of a key line. Inside an inline table or a
        // scalar array it is false, which keeps the whole value on one line.
        bool value (const TomlValue& v, int level, bool multiLineAllowed)
        {
            if (const auto* elements = v.asArray())
            {
                if (elements->size() > tomlMaxArrayElements)
                    return fail();

                sink.byte ('[');

                for (std::size_t i = 0; i < elements->size(); ++i)
                {
                    const auto& element = (*elements)[i];
                    const auto type = element.type();

                    // Elements must share the first one's type and may not be arrays or tables. An
                    // empty array never gets here, so front() is valid, and it comes out as [].
                    if (type != elements->front().type() || type == TomlType::Array
                        || type == TomlType::Table || type == TomlType::TableArray)
                        return fail();

                    if (i != 0)
                        sink.raw (", ");

                    if (! scalar (element, false))
                        return false;
                }

                sink.byte (']');
                return true;
            }

            if (const auto* table = v.asTable())
                return inlineTable (*table, level);

            if (const auto* tables = v.asTableArray())
            {
                if (tables->empty() || tables->size() > tomlMaxArrayElements)
                    return fail();

                // In the multi-line form each element takes its own line and ends with a comma,
                // the last one too, which TOML allows in arrays. In the one-line form commas only
                // separate.
                sink.raw (multiLineAllowed ? "[\n" : "[");

                for (std::size_t i = 0; i < tables->size(); ++i)
                {
                    if (! countItem())
                        return false;

                    if (multiLineAllowed)
                        sink.raw ("    ");
                    else if (i != 0)
                        sink.raw (", ");

                    // The level stays the same for all elements, since a place in an array adds no
                    // key to the path.
                    if (! inlineTable ((*tables)[i], level))
                        return false;

                    if (multiLineAllowed)
                        sink.raw (",\n");

                    if (! checkSize())
                        return false;
                }

                sink.byte (']');
                return true;
            }

            return scalar (v, multiLineAllowed);
        }

        // Tables and arrays of tables nested in here are written inline too, whatever their
        // isInline says, because a header cannot stand inside a value.
        bool inlineTable (const TomlTable& table, int level)
        {
            if (level > tomlMaxKeyDepth)
                return fail();

            if (table.empty())
            {
                sink.raw ("{}");
                return true;
            }

            sink.raw ("{ ");
            bool first = true;

            for (const auto& entry : table.entries())
            {
                if (! countItem() || level > deepestEntryLevel || ! checkKey (entry.key))
                    return fail();

                if (! first)
                    sink.raw (", ");

                first = false;
                key (entry.key);
                sink.raw (" = ");

                // The size is checked here as well because value() can return without checking, as
                // it does after an empty array or table.
                if (! value (entry.value, level + 1, false) || ! checkSize())
                    return false;
            }

            sink.raw (" }");
            return true;
        }

        bool scalar (const TomlValue& v, bool multiLineAllowed)
        {
            if (const auto* integer = v.asInteger())
            {
                if (*integer < 0)
                    sink.byte ('-');

                // The magnitude through unsigned arithmetic, so the smallest integer works too.
                const auto magnitude = *integer < 0 ? 0 - static_cast<std::uint64_t> (*integer)
                                                    : static_cast<std::uint64_t> (*integer);
                sink.number (magnitude);
            }
            else if (const auto* decimal = v.asDecimal())
            {
                // Must come before the arithmetic below, which takes mantissa and scale as they
                // are.
                if (! decimal->isValid())
                    return fail();

                // A mantissa of 0 has no sign of its own, so the flag carries it: mantissa 0 and
                // scale 1 with the flag set give -0.0.
                if (decimal->mantissa < 0 || decimal->negativeZero)
                    sink.byte ('-');

                // Ten to the scale splits the digits into whole part and fraction. It fits 64 bits
                // up to a scale of 19.
                std::uint64_t power = 1;

                for (int i = 0; i < decimal->scale; ++i)
                    power *= 10;

                const auto magnitude = static_cast<std::uint64_t> (decimal->mantissa < 0 ? -decimal->mantissa : decimal->mantissa);
                sink.number (magnitude / power);
                sink.byte ('.');

                const auto fraction = magnitude % power;

                // Puts back the zeros that the remainder loses. Mantissa 1205 with scale 3 leaves
                // 205, which needs none: 1.205. Mantissa 5 with scale 2 leaves 5, one digit short:
                // 0.05. Scale 0 leaves 0 and still writes one digit, so 7 becomes 7.0 and stays a
                // decimal.
                for (auto digits = unsignedLength (fraction); digits < decimal->scale; ++digits)
                    sink.byte ('0');

                sink.number (fraction);
            }
            else if (const auto* flag = v.asBoolean())
            {
                sink.raw (*flag ? "true" : "false");
            }
            else if (const auto* s = v.asString())
            {
                if (! isValidUtf8 (*s, limits.maxStringBytes))
                    return fail();

                string (*s, multiLineAllowed && v.multiLineLiteral, multiLineAllowed);
            }
            else
            {
                return fail();
            }

            return checkSize();
        }

        // Tries three forms in turn: literal, multi-line basic, one-line basic. The last can hold
        // any text, so a wish for a literal that cannot be met changes the form and is no failure.
        void string (std::string_view s, bool literalWanted, bool multiLineAllowed)
        {
            // A literal string has no escapes, so text with three apostrophes in a row or a
            // control byte, a carriage return included, must take a form that can escape.
            if (literalWanted && s.find ("'''") == std::string_view::npos)
            {
                bool plain = true;

                for (const auto c : s)
                    plain = plain && ! isControlByte (static_cast<unsigned char> (c));

                if (plain)
                {
                    // TOML drops a line break right after the opening quotes, so this one does not
                    // become part of the value. The same holds for the double-quoted form below.
                    sink.raw ("'''\n");
                    sink.raw (s);
                    sink.raw ("'''");
                    return;
                }
            }

            if (multiLineAllowed && s.find ('\n') != std::string_view::npos)
            {
                sink.raw ("\"\"\"\n");

                for (std::size_t i = 0; i < s.size(); ++i)
                {
                    const auto c = s[i];

                    // A quote is kept raw only where it cannot join a closing run.
                    if (c == '\n' || (c == '"' && i + 1 < s.size() && s[i + 1] != '"'))
                        sink.byte (c);
                    else
                        sink.escaped (static_cast<unsigned char> (c));
                }

                sink.raw ("\"\"\"");
                return;
            }

            sink.quoted (s);
        }
    };
}

//==============================================================================
TomlWriter::TomlWriter (TomlLimits textLimits) : limits (textLimits)
{
}

bool TomlWriter::writeTable (const TomlTable& table, const std::string& path, int level)
{
    // The layout lives for this call only; what must last is in the members it refers to. After a
    // failure, out keeps the part already written.
    Layout<TextSink> layout (TextSink { out }, limits, items, failed);
    return layout.document (table, path, level);
}

TomlMeasure::TomlMeasure (TomlLimits textLimits) : limits (textLimits)
{
}

// Takes the length of the path where the writer takes its text: a.b is passed as 3. It is added
// once for each header below it.
bool TomlMeasure::measureTable (const TomlTable& table, std::uint64_t pathLength, int level)
{
    Layout<LengthSink> layout (LengthSink { size }, limits, items, failed);
    return layout.document (table, pathLength, level);
}

std::string writeToml (const TomlTable& root, TomlLimits limits)
{
    TomlWriter writer (limits);

    if (! writer.writeTable (root, {}, 0))
        return {};

    // Without the move the text would be copied, since a member of a local object is not moved on
    // return by itself.
    return std::move (writer.out);
}

//==============================================================================
std::string tomlKeyPath (std::string prefix, std::string_view key)
{
    // The prefix goes in as it is, so its own keys must already be bare or quoted.
    if (! prefix.empty())
        prefix += '.';

    if (isBareKey (key))
        prefix.append (key);
    else
        appendQuoted (prefix, key);

    return prefix;
}

bool isBareKey (std::string_view key) noexcept
{
    // An empty key is therefore written as "", which also keeps any path that contains it from
    // being empty.
    if (key.empty())
        return false;

    for (const auto c : key)
        if (! ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
            return false;

    return true;
}

void appendEscaped (std::string& out, unsigned char byte)
{
    switch (byte)
    {
        case 0x08: out += "\\b"; return;
        case 0x0A: out += "\\n"; return;
        case 0x0C: out += "\\f"; return;
        case 0x0D: out += "\\r"; return;
        case 0x22: out += "\\\""; return;
        case 0x5C: out += "\\\\"; return;
        default: break;
    }

    if ((byte < 0x20 && byte != 0x09) || byte == 0x7F)
    {
        constexpr char hex[] = "0123456789ABCDEF";
        out += "\\u00";
        out += hex[byte >> 4];
        out += hex[byte & 0x0F];
        return;
    }

    out += static_cast<char> (byte);
}

std::uint64_t escapedLength (unsigned char byte) noexcept
{
    switch (byte)
    {
        case 0x08: case 0x0A: case 0x0C: case 0x0D: case 0x22: case 0x5C:
            return 2;
        default:
            return (byte < 0x20 && byte != 0x09) || byte == 0x7F ? 6 : 1;
    }
}

void appendQuoted (std::string& out, std::string_view text)
{
    out += '"';

    for (const auto c : text)
        appendEscaped (out, static_cast<unsigned char> (c));

    out += '"';
}

std::uint64_t quotedLength (std::string_view text) noexcept
{
    // Starts with the two enclosing quotes. The text a"b gives 2 + 1 + 2 + 1 = 6.
    std::uint64_t length = 2;

    for (const auto c : text)
        length += escapedLength (static_cast<unsigned char> (c));

    return length;
}

void appendUnsigned (std::string& out, std::uint64_t number)
{
    // The largest 64-bit value, 18446744073709551615, has 20 digits, so the buffer just holds it.
    char digits[20];
    int count = 0;

    // Digits come out lowest first, 205 as 5, 0, 2, and the second loop reverses them. The test at
    // the end lets 0 produce one digit.
    do
    {
        digits[count++] = static_cast<char> ('0' + number % 10);
        number /= 10;
    } while (number != 0);

    while (count > 0)
        out += digits[--count];
}

// Counts 0 as one digit, as appendUnsigned writes it. The zero padding of decimals relies on this
// too, so a change here alters the text and not only the measure.
std::uint64_t unsignedLength (std::uint64_t number) noexcept
{
    std::uint64_t length = 1;

    while (number >= 10)
    {
        number /= 10;
        ++length;
    }

    return length;
}

} // namespace gstk

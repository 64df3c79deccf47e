#include "TomlDocumentGenerator.h"

#include <algorithm>
#include <vector>

namespace gstk::testing
{

TomlDocumentGenerator::TomlDocumentGenerator (std::uint64_t seed) : state (seed)
{
}

std::uint64_t TomlDocumentGenerator::next()
{
    // splitmix64
    auto z = (state += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
}

std::uint64_t TomlDocumentGenerator::below (std::uint64_t n)
{
    return n == 0 ? 0 : next() % n;
}

bool TomlDocumentGenerator::chance (int percent)
{
    return below (100) < static_cast<std::uint64_t> (percent);
}

//==============================================================================
std::string TomlDocumentGenerator::blanks()
{
    static const char* const choices[] { "", "", "", " ", "  ", "\t", " \t" };
    return pick (choices);
}

std::string TomlDocumentGenerator::lineEnd()
{
    std::string s = blanks();

    if (chance (15))
        s += "# note \xC3\xA9 \"'[]=";

    return s + (chance (20) ? "\r\n" : "\n");
}

std::string TomlDocumentGenerator::keyPart()
{
    static const char* const keys[] {
        "a", "b", "c", "d", "k-1", "_x", "0", "true", "A",
        "\"a\"", "\"b\"", "\"\"", "\"\xC3\xA9\"", "\"a.b\"", "\"sp ace\"", "\"\\u0062\"", "\"\\t\"", "\"q\\\"\""
    };
    return pick (keys);
}

std::string TomlDocumentGenerator::keyPath (int parts)
{
    std::string s = keyPart();

    for (int i = 1; i < parts; ++i)
        s += blanks() + "." + blanks() + keyPart();

    return s;
}

std::string TomlDocumentGenerator::digits (int count, bool leadingZeroAllowed)
{
    std::string s;

    for (int i = 0; i < count; ++i)
    {
        if (i > 0 && chance (10))
            s += '_';

        const auto low = (i == 0 && ! leadingZeroAllowed) ? 1u : 0u;
        s += static_cast<char> ('0' + low + below (10 - low));
    }

    return s;
}

std::string TomlDocumentGenerator::integerText()
{
    static const char* const edges[] { "0", "-0", "+0", "9223372036854775807", "-9223372036854775808", "+1_000" };

    if (chance (15))
        return pick (edges);

    static const char* const signs[] { "", "", "-", "+" };
    return pick (signs) + digits (1 + static_cast<int> (below (19)), false);
}

std::string TomlDocumentGenerator::decimalText()
{
    static const char* const edges[] { "-0.0", "0.0", "+0.0", "9007199.254740992", "-9007199254740.992", "0.000000001", "2.50" };

    if (chance (15))
        return pick (edges);

    static const char* const signs[] { "", "", "-", "+" };
    const auto whole = chance (30) ? std::string ("0") : digits (1 + static_cast<int> (below (7)), false);
    return pick (signs) + whole + "." + digits (1 + static_cast<int> (below (9)), true);
}

std::string TomlDocumentGenerator::basicString()
{
    static const char* const pieces[] {
        "abc", " ", "\t", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "'", "#", "=", "[",
        "\\\"", "\\\\", "\\b", "\\t", "\\n", "\\f", "\\r", "\\u00e9", "\\U0001F600", "\\u0000", "\\u007F", "\\u001f"
    };
    std::string s = "\"";

    for (auto n = below (5); n > 0; --n)
        s += pick (pieces);

    return s + "\"";
}

std::string TomlDocumentGenerator::multiLineBasicString()
{
    static const char* const pieces[] {
        "abc", " ", "\t", "\xC3\xA9", "\n", "\r\n", "\"", "\"\"", "'''", "\\\"", "\\\\", "\\n", "\\u0041",
        "\\\n   ", "\\  \n\n\t", "\\\r\n"
    };
    std::string s = "\"\"\"";

    if (chance (50))
        s += chance (20) ? "\r\n" : "\n";

    for (auto n = below (6); n > 0; --n)
        s += pick (pieces);

    // A plain byte before the closing run keeps the grammar's quotes from running into it.
    s += "z";

    static const char* const endings[] { "\"\"\"", "\"\"\"", "\"\"\"\"", "\"\"\"\"\"" };
    return s + pick (endings);
}

std::string TomlDocumentGenerator::multiLineLiteralString()
{
    static const char* const pieces[] { "abc", " ", "\t", "\xC3\xA9", "\n", "\r\n", "'", "''", "\"\"\"", "\\", "\\n", "#" };
    std::string s = chance (20) ? "'''\r\n" : "'''\n";

    for (auto n = below (6); n > 0; --n)
        s += pick (pieces);

    s += "z";
    static const char* const endings[] { "'''", "'''", "''''", "'''''" };
    return s + pick (endings);
}

std::string TomlDocumentGenerator::scalarText (int kind)
{
    switch (kind)
    {
        case 0: return integerText();
        case 1: return decimalText();
        case 2: return chance (50) ? "true" : "false";
        case 3: return basicString();
        case 4: return multiLineBasicString();
        default: return multiLineLiteralString();
    }
}

std::string TomlDocumentGenerator::arrayText (int depth)
{
    const bool tables = depth < 3 && chance (25);
    const int kind = static_cast<int> (below (6));
    const auto filler = [this] {
        static const char* const choices[] { "", "", " ", "\n  ", " # c\n", "\r\n" };
        return std::string (pick (choices));
    };

    std::string s = "[" + filler();
    const auto count = below (4);

    for (std::uint64_t i = 0; i < count; ++i)
    {
        if (i > 0)
            s += filler() + "," + filler();

        s += tables ? inlineTableText (depth + 1) : scalarText (chance (90) ? kind : static_cast<int> (below (6)));
    }

    if (count > 0 && chance (30))
        s += ",";

    return s + filler() + "]";
}

std::string TomlDocumentGenerator::inlineTableText (int depth)
{
    std::string s = "{" + blanks();
    const auto count = below (4);

    for (std::uint64_t i = 0; i < count; ++i)
    {
        if (i > 0)
            s += blanks() + "," + blanks();

        s += keyPath (1 + static_cast<int> (below (2))) + blanks() + "=" + blanks() + valueText (depth + 1);
    }

    return s + blanks() + "}";
}

std::string TomlDocumentGenerator::valueText (int depth)
{
    const auto choice = below (10);

    if (choice == 8)
        return arrayText (depth);

    if (choice == 9 && depth < 3)
        return inlineTableText (depth);

    return scalarText (static_cast<int> (below (6)));
}

std::string TomlDocumentGenerator::text()
{
    std::string s;
    const auto pairs = [this, &s] (std::uint64_t count) {
        for (; count > 0; --count)
        {
            if (chance (10))
                s += lineEnd();

            s += blanks() + keyPath (1 + static_cast<int> (below (3))) + blanks() + "=" + blanks() + valueText (0) + lineEnd();
        }
    };

    pairs (below (5));

    for (auto sections = below (6); sections > 0; --sections)
    {
        const bool tableArray = chance (35);
        s += blanks() + (tableArray ? "[[" : "[") + blanks() + keyPath (1 + static_cast<int> (below (3)))
           + blanks() + (tableArray ? "]]" : "]") + lineEnd();
        pairs (below (4));
    }

    return s;
}

std::string TomlDocumentGenerator::mutatedText()
{
    auto s = text();
    static const char* const tokens[] { "[", "]", "=", ".", "\"", "'", ",", "{", "}", "\n", "#", "_", "0", "a", "\\", "[[", "]]", " ", "\r\n", "\"\"\"" };

    for (auto edits = 1 + below (3); edits > 0; --edits)
    {
        const auto at = below (s.size() + 1);

        switch (below (4))
        {
            case 0:  s.erase (at, 1 + below (4)); break;
            case 1:  s.insert (at, pick (tokens)); break;
            case 2:
            {
                // Repeat the line that holds the offset.
                const auto start = s.rfind ('\n', at == 0 ? 0 : at - 1);
                const auto from = start == std::string::npos ? 0 : start + 1;
                const auto end = s.find ('\n', at);
                const auto line = s.substr (from, end == std::string::npos ? std::string::npos : end - from + 1);
                if (! line.empty())
                    s.insert (from, line.back() == '\n' ? line : line + "\n");
                break;
            }
            default: s.insert (at, text()); break;
        }
    }

    return s;
}

//==============================================================================
std::string TomlDocumentGenerator::anyBytes (int maxPieces)
{
    static const char* const pieces[] {
        "a", "Z", "0", " ", "\t", "\n", "\r", "\"", "\"\"", "'", "'''", "\\", "\x01", "\x1F", "\x7F", ".",
        "#", "=", "\xC3\xA9", "\xF0\x9F\x98\x80", "\xEF\xBF\xBF", "\b", "\f", "\n\"", "\"\n"
    };
    std::string s;

    for (auto n = below (static_cast<std::uint64_t> (maxPieces) + 1); n > 0; --n)
        s += pick (pieces);

    if (chance (5))
        s += '\0';

    return s;
}

TomlValue TomlDocumentGenerator::scalarValue (int kind)
{
    switch (kind)
    {
        case 0:
            return static_cast<std::int64_t> (chance (50) ? next() : below (1000) - 500);
        case 1:
        {
            const auto mantissa = static_cast<std::int64_t> (below (2 * 9007199254740992u + 1)) - 9007199254740992;
            const auto small = static_cast<std::int64_t> (below (2001)) - 1000;
            TomlDecimal d { chance (50) ? mantissa : small, static_cast<std::uint8_t> (1 + below (9)), false };
            d.negativeZero = d.mantissa == 0 && chance (50);
            return d;
        }
        case 2:
            return chance (50);
        default:
        {
            TomlValue value (anyBytes (6));
            value.multiLineLiteral = chance (50);
            return value;
        }
    }
}

TomlValue TomlDocumentGenerator::valueOf (int depth)
{
    const auto choice = below (12);

    if (choice == 9 && depth < 3)
    {
        std::vector<TomlValue> elements;
        const int kind = static_cast<int> (below (4));

        for (auto n = below (4); n > 0; --n)
            elements.push_back (scalarValue (kind));

        return elements;
    }

    if (choice == 10 && depth < 3)
        return tableOf (depth + 1, chance (50));

    if (choice == 11 && depth < 3)
    {
        std::vector<TomlTable> tables;
        const bool isInline = chance (50);

        for (auto n = 1 + below (3); n > 0; --n)
            tables.push_back (tableOf (depth + 1, isInline));

        return tables;
    }

    return scalarValue (static_cast<int> (below (4)));
}

TomlTable TomlDocumentGenerator::tableOf (int depth, bool isInline)
{
    static const char* const keys[] { "a", "b", "k_1", "-", "", "a b", "a.b", "\xC3\xA9", "q\"", "\\", "\t", "x\ny", "\x01" };
    TomlTable t;
    t.isInline = isInline;

    for (auto n = (depth == 0 ? 1 : 0) + below (4); n > 0; --n)
        t.insert (chance (80) ? pick (keys) : anyBytes (3), valueOf (depth), {});

    return t;
}

TomlTable TomlDocumentGenerator::table()
{
    return tableOf (0, false);
}

//==============================================================================
namespace
{
    std::string hexOf (std::string_view bytes)
    {
        static const char hex[] = "0123456789abcdef";
        std::string s;

        for (const auto c : bytes)
        {
            const auto b = static_cast<unsigned char> (c);
            s += hex[b >> 4];
            s += hex[b & 15];
        }

        return s;
    }
}

std::string describe (const TomlTable& table)
{
    std::vector<const TomlTable::Entry*> sorted;

    for (const auto& entry : table.entries())
        sorted.push_back (&entry);

    std::sort (sorted.begin(), sorted.end(), [] (auto* a, auto* b) { return a->key < b->key; });

    std::string s = "{";

    for (std::size_t i = 0; i < sorted.size(); ++i)
        s += (i == 0 ? "s" : ",s") + hexOf (sorted[i]->key) + ":" + describe (sorted[i]->value);

    return s + "}";
}

std::string describe (const TomlValue& value)
{
    if (const auto* s = value.asString())
        return "s" + hexOf (*s);

    if (const auto* n = value.asInteger())
        return "i" + std::to_string (*n);

    if (const auto* d = value.asDecimal())
    {
        const auto magnitude = d->mantissa < 0 ? -d->mantissa : d->mantissa;
        const bool negative = d->mantissa < 0 || d->negativeZero;
        return std::string ("d") + (negative ? "1" : "0") + ":" + std::to_string (magnitude) + ":-" + std::to_string (d->scale);
    }

    if (const auto* b = value.asBoolean())
        return *b ? "b1" : "b0";

    std::string s = "[";

    if (const auto* elements = value.asArray())
        for (std::size_t i = 0; i < elements->size(); ++i)
            s += (i == 0 ? "" : ",") + describe ((*elements)[i]);

    if (const auto* tables = value.asTableArray())
        for (std::size_t i = 0; i < tables->size(); ++i)
            s += (i == 0 ? "" : ",") + describe ((*tables)[i]);

    if (const auto* table = value.asTable())
        return describe (*table);

    return s + "]";
}

} // namespace gstk::testing

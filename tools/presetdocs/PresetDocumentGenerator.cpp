// Turns preset texts into built-in TomlDocument constants, so that the factory presets ship as
// exactly what reading their texts gives, positions included.
//
// presetdocs OUTPUT.cpp SYMBOL TEXT [SYMBOL TEXT ...]
// defines `const gstk::TomlDocument SYMBOL` for each text.
#include "state/TomlReader.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <fstream>
#include <iostream>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// A slice of the string pool. The length is needed because a slice may lie in the middle of other
// text with no terminator after it; an empty string is all zeros.
struct StringRef
{
    std::uint32_t pool = 0, offset = 0, length = 0;
};

// One node of the flattened document. Containers describe their children as the range of
// childrenCount entries from firstChild; scalars leave both at 0. The key fields are filled only
// for members of a table, not for array elements.
struct Entry
{
    int type = 0;
    int isInline = 0;
    int multiLineLiteral = 0;
    int scale = 0;
    int negativeZero = 0;
    // Holds an integer, a boolean as 0 or 1, or a decimal's mantissa, depending on type.
    std::int64_t value = 0;
    StringRef key, string;
    std::uint32_t firstChild = 0, childrenCount = 0;
    int line = 0, column = 0, keyLine = 0, keyColumn = 0;
    std::string keyText;   // for the key order only
};

// Turns a parsed table tree into flat arrays that refer to each other by index. The queue holds
// containers whose entry exists but whose children are not yet added. Use one object per document:
// run assumes the root gets index 0 and clears nothing. The parsed tree must stay alive during
// run, since the jobs point into it.
class Flattener
{
public:
    void run (const gstk::TomlTable& root)
    {
        Entry rootEntry;
        rootEntry.type = static_cast<int> (gstk::TomlType::Table);
        rootEntry.line = root.line;
        rootEntry.column = root.column;
        entries.push_back (rootEntry);
        pending.push_back ({ 0, nullptr, &root });

        // Breadth first, so that the children of every container are consecutive entries.
        while (! pending.empty())
        {
            // A copy, because pop_front destroys the queued job and expand adds new ones.
            const auto job = pending.front();
            pending.pop_front();
            expand (job);
        }

        // Each child range in entries has a matching range in keyOrder that lists the same
        // children sorted by key, which allows a search by key while entries keep document order.
        // If a table's children at 1 and 2 have the keys "b" and "a", keyOrder holds 2, 1 there.
        // The root is nobody's child, so its slot stays 0.
        keyOrder.assign (entries.size(), 0);
        for (std::size_t i = 0; i < entries.size(); ++i)
        {
            const auto& parent = entries[i];
            if (parent.childrenCount == 0)
                continue;
            std::vector<std::uint32_t> children (parent.childrenCount);
            std::iota (children.begin(), children.end(), parent.firstChild);
            // Array elements have no keys and keep their order.
            if (parent.type == static_cast<int> (gstk::TomlType::Table))
                std::sort (children.begin(), children.end(),
                           [this] (auto a, auto b) { return entries[a].keyText < entries[b].keyText; });
            std::copy (children.begin(), children.end(), keyOrder.begin() + parent.firstChild);
        }
    }

    std::vector<Entry> entries;
    std::vector<std::uint32_t> keyOrder;
    std::string pool;

private:
    struct Job
    {
        std::size_t index;
        const gstk::TomlValue* value;   // an array or an array of tables, or
        const gstk::TomlTable* table;   // a table
    };

    StringRef addString (const std::string& text)
    {
        if (text.empty())
            return {};
        // Text already found anywhere in the pool is shared, even inside a longer string: with
        // "gain" in the pool, "in" becomes offset 2, length 2.
        auto offset = pool.find (text);
        if (offset == std::string::npos)
        {
            offset = pool.size();
            pool += text;
        }
        return { 0, static_cast<std::uint32_t> (offset), static_cast<std::uint32_t> (text.size()) };
    }

    void addTableEntry (const gstk::TomlTable& table, Entry entry)
    {
        entry.type = static_cast<int> (gstk::TomlType::Table);
        entry.isInline = table.isInline ? 1 : 0;
        entry.line = table.line;
        entry.column = table.column;
        entries.push_back (entry);
        // The job keeps an index and not a pointer, as entries may reallocate while it waits.
        pending.push_back ({ entries.size() - 1, nullptr, &table });
    }

    void addValueEntry (const gstk::TomlValue& value, Entry entry)
    {
        // Tables take the other route because they carry their own position and inline flag; the
        // key fields already set in entry go along with it.
        if (const auto* table = value.asTable())
            return addTableEntry (*table, entry);

        entry.type = static_cast<int> (value.type());
        entry.line = value.line;
        entry.column = value.column;
        if (const auto* text = value.asString())
        {
            entry.string = addString (*text);
            entry.multiLineLiteral = value.multiLineLiteral ? 1 : 0;
        }
        else if (const auto* integer = value.asInteger())
            entry.value = *integer;
        else if (const auto* decimal = value.asDecimal())
        {
            entry.value = decimal->mantissa;
            entry.scale = decimal->scale;
            // Kept as a flag because an integer value of 0 cannot carry a minus sign.
            entry.negativeZero = decimal->negativeZero ? 1 : 0;
        }
        else if (const auto* flag = value.asBoolean())
            entry.value = *flag ? 1 : 0;

        entries.push_back (entry);
        if (value.asArray() != nullptr || value.asTableArray() != nullptr)
            pending.push_back ({ entries.size() - 1, &value, nullptr });
    }

    void expand (const Job& job)
    {
        // Adding a child appends just that child and queues its contents for later, so everything
        // appended from here on is a direct child of this container.
        const auto first = static_cast<std::uint32_t> (entries.size());
        if (job.table != nullptr)
        {
            for (const auto& child : job.table->entries())
            {
                Entry entry;
                entry.key = addString (child.key);
                entry.keyText = child.key;
                entry.keyLine = child.keyLine;
                entry.keyColumn = child.keyColumn;
                addValueEntry (child.value, entry);
            }
        }
        else if (const auto* elements = job.value->asArray())
        {
            for (const auto& element : *elements)
                addValueEntry (element, {});
        }
        else if (const auto* tables = job.value->asTableArray())
        {
            for (const auto& table : *tables)
                addTableEntry (table, {});
        }
        // Written by index after the loop, since appending may have moved the parent. An empty
        // container gets a count of 0, and its firstChild then refers to no child of its own.
        entries[job.index].firstChild = first;
        entries[job.index].childrenCount = static_cast<std::uint32_t> (entries.size()) - first;
    }

    std::deque<Job> pending;
};

// Quotes bytes as a C++ string literal in plain ASCII. Octal escapes have three digits at most, so
// a digit that follows is not absorbed: a newline and then "1" becomes \0121. The loop variable is
// unsigned so that bytes from 0x80 up don't turn negative.
std::string literal (const std::string& bytes)
{
    std::string out = "\"";
    for (unsigned char c : bytes)
    {
        if (c == '"' || c == '\\')
            out += { '\\', static_cast<char> (c) };
        else if (c >= 0x20 && c < 0x7f)
            out += static_cast<char> (c);
        else
        {
            char octal[8];
            std::snprintf (octal, sizeof (octal), "\\%03o", c);
            out += octal;
        }
    }
    return out + "\"";
}

std::string ref (const StringRef& r)
{
    return "{ " + std::to_string (r.pool) + ", " + std::to_string (r.offset) + ", " + std::to_string (r.length) + " }";
}

// The values are written by position, so their order here must match the members of
// TomlDocument::Entry. The helper arrays are named after the symbol, so each symbol in one output
// file must be different.
void writeDocument (std::ostream& out, const std::string& symbol, const Flattener& flat)
{
    out << "namespace\n{\n\nconst TomlDocument::Entry " << symbol << "Entries[] {\n";
    for (const auto& e : flat.entries)
        out << "    { " << e.type << ", " << e.isInline << ", " << e.multiLineLiteral << ", " << e.scale << ", "
            << e.negativeZero << ", " << e.value << ", " << ref (e.key) << ", " << ref (e.string) << ", "
            << e.firstChild << ", " << e.childrenCount << ", " << e.line << ", " << e.column << ", " << e.keyLine
            << ", " << e.keyColumn << " },\n";
    out << "};\n\nconst std::uint32_t " << symbol << "KeyOrder[] {";
    for (std::size_t i = 0; i < flat.keyOrder.size(); ++i)
        out << (i == 0 ? " " : ", ") << flat.keyOrder[i];
    out << " };\n\nconst char* const " << symbol << "Pools[] { " << literal (flat.pool) << " };\n\n} // namespace\n\n";
    // A const object at namespace scope is local to its source file by default; this declaration
    // gives it external linkage.
    out << "extern const TomlDocument " << symbol << ";\n";
    out << "const TomlDocument " << symbol << " { " << symbol << "Entries, " << symbol << "KeyOrder, "
        << flat.entries.size() << ", " << symbol << "Pools, 1 };\n\n";
}

} // namespace

int main (int argc, char** argv)
{
    // The program name, the output and complete pairs make an even count: 4 for one text, 6 for
    // two.
    if (argc < 4 || argc % 2 != 0)
    {
        std::cerr << "usage: presetdocs OUTPUT.cpp SYMBOL TEXT [SYMBOL TEXT ...]\n";
        return 2;
    }

    // Everything is collected in memory first, so an unreadable or invalid text ends the run
    // before the output file is touched.
    std::ostringstream out;
    out << "// Generated from the factory preset texts by tools/presetdocs; edit the texts instead.\n"
           "#include \"state/TomlDocument.h\"\n\n#include <cstdint>\n\nnamespace gstk\n{\n\n";

    for (int i = 2; i + 1 < argc; i += 2)
    {
        // Binary mode hands the parser the exact bytes, without line-ending translation.
        std::ifstream file (argv[i + 1], std::ios::binary);
        const std::string text ((std::istreambuf_iterator<char> (file)), std::istreambuf_iterator<char>());
        if (! file.is_open() || file.bad())
        {
            std::cerr << argv[i + 1] << ": cannot read\n";
            return 1;
        }

        auto parsed = gstk::parseToml (text, 0, gstk::TomlLimits { 0x100000, 0x10000 });
        if (const auto* error = std::get_if<gstk::TomlError> (&parsed))
        {
            std::cerr << argv[i + 1] << ":" << error->line << ":" << error->column << ": error "
                      << static_cast<int> (error->kind) << "\n";
            return 1;
        }

        Flattener flat;
        flat.run (std::get<gstk::TomlTable> (parsed));
        writeDocument (out, argv[i], flat);
    }

    out << "} // namespace gstk\n";

    std::ofstream result (argv[1], std::ios::binary | std::ios::trunc);
    result << out.str();
    // Flushing pushes buffered data out, so that a write error shows in the check below and not
    // unnoticed at destruction.
    result.flush();
    if (! result)
    {
        std::cerr << argv[1] << ": cannot write\n";
        return 1;
    }
    return 0;
}

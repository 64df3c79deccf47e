// Prints generated TOML texts that our reader accepts, one a line: the text in hexadecimal, a tab,
// and describe() of the table read. toml_differential.py reads the same texts with Python's tomllib
// and compares. Arguments: seed and number of documents of each sort, or --files and the texts to
// read (such as a fuzzer's corpus).

#include "state/TomlReader.h"
#include "state/TomlWriter.h"

#include "TomlDocumentGenerator.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace
{
    void printIfAccepted (const std::string& text, long& accepted)
    {
        const auto result = gstk::parseToml (text, 0, {});
        const auto* table = std::get_if<gstk::TomlTable> (&result);

        if (table == nullptr)
            return;

        static const char hex[] = "0123456789abcdef";
        std::string line;

        for (const auto c : text)
        {
            line += hex[static_cast<unsigned char> (c) >> 4];
            line += hex[static_cast<unsigned char> (c) & 15];
        }

        line += '\t' + gstk::testing::describe (*table) + '\n';
        std::fputs (line.c_str(), stdout);
        ++accepted;
    }
}

int main (int argc, char** argv)
{
    if (argc >= 2 && std::string (argv[1]) == "--files")
    {
        long accepted = 0;

        for (int i = 2; i < argc; ++i)
        {
            std::ifstream in (argv[i], std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            printIfAccepted (text.str(), accepted);
        }

        std::fprintf (stderr, "accepted %ld of %d files\n", accepted, argc - 2);
        return 0;
    }

    if (argc != 3)
    {
        std::fprintf (stderr, "usage: %s <seed> <documents of each sort> | --files <file>...\n", argv[0]);
        return 2;
    }

    gstk::testing::TomlDocumentGenerator generator (std::strtoull (argv[1], nullptr, 10));
    const auto count = std::strtol (argv[2], nullptr, 10);
    long accepted[3] {};

    for (long i = 0; i < count; ++i)
    {
        printIfAccepted (generator.text(), accepted[0]);
        printIfAccepted (generator.mutatedText(), accepted[1]);
        printIfAccepted (gstk::writeToml (generator.table(), {}), accepted[2]);
    }

    std::fprintf (stderr, "accepted of %ld each: %ld grammar texts, %ld edited texts, %ld written tables\n",
                  count, accepted[0], accepted[1], accepted[2]);
    return 0;
}

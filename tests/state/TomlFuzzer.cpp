// libFuzzer target for the TOML reader and the write-read round trip: whatever the reader accepts
// must be written within the same limits, read back into an equal table and written again into the
// same bytes, and the measure must give the written length. Built by scripts/fuzz-toml.sh.

#include "state/TomlReader.h"
#include "state/TomlWriter.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
    void require (bool condition, const char* what)
    {
        if (condition)
            return;

        std::fprintf (stderr, "TOML round trip broken: %s\n", what);
        std::abort();
    }

    void check (std::string_view text, gstk::TomlLimits limits)
    {
        const auto result = gstk::parseToml (text, 3, limits);

        if (const auto* error = std::get_if<gstk::TomlError> (&result))
        {
            const auto lines = 1 + std::count (text.begin(), text.end(), '\n');
            require (error->line >= 1 && error->column >= 1, "error position below 1:1");
            require (error->line <= lines, "error position beyond the last line");
            require (static_cast<int> (error->kind) >= 0 && static_cast<int> (error->kind) < 32, "unknown error kind");
            return;
        }

        const auto& table = std::get<gstk::TomlTable> (result);
        const auto written = gstk::writeToml (table, limits);
        gstk::TomlMeasure measure (limits);

        require (measure.measureTable (table, 0, 0), "measure fails on an accepted table");
        require (measure.size == written.size(), "measure differs from the written length");
        require (written.empty() == table.empty(), "accepted table not written");

        const auto reread = gstk::parseToml (written, 0, limits);
        const auto* again = std::get_if<gstk::TomlTable> (&reread);

        require (again != nullptr, "written text refused");
        require (*again == table, "written text reads back into another table");
        require (gstk::writeToml (*again, limits) == written, "second write differs");
    }
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const std::string_view text (reinterpret_cast<const char*> (data), size);

    // The small limits let short inputs reach the length, string and canonical-size paths.
    check (text, { 1048576, 65536 });
    check (text, { 96, 8 });
    return 0;
}

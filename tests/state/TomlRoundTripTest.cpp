/*
 * Checks that writing TOML and reading it back gives an equal table, on corpus files, on generated
 * texts and on tables built in memory. Texts pass through roundTripIfAccepted, which parses them
 * and gives the table to expectRoundTrip; tables made by code go there directly once they are
 * known to yield text. The tests also count what got through, so a run that checks hardly anything
 * fails.
 */
#include "state/TomlReader.h"
#include "state/TomlWriter.h"

#include "TomlDocumentGenerator.h"
#include "TomlTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{

using gstk::TomlTable;

const gstk::TomlLimits presetLimits { 1048576, 65536 };

// Writing, reading the text back and writing again must give an equal table and the same bytes,
// and the measure must give the written length.
void expectRoundTrip (const TomlTable& table, const std::string& source)
{
    const auto written = gstk::writeToml (table, presetLimits);
    gstk::TomlMeasure measure (presetLimits);

    ASSERT_TRUE (measure.measureTable (table, 0, 0)) << source;
    ASSERT_EQ (measure.size, written.size()) << source;
    // An empty text is right only for an empty table; for a table with entries it is a failure
    // here.
    ASSERT_EQ (written.empty(), table.empty()) << source;

    const auto reread = gstk::parseToml (written, 0, presetLimits);
    const auto* again = std::get_if<TomlTable> (&reread);

    ASSERT_NE (again, nullptr) << gstk::testing::outcome (reread) << "\n" << written;
    EXPECT_TRUE (*again == table) << "source:\n" << source << "\nwritten:\n" << written;
    EXPECT_EQ (gstk::writeToml (*again, presetLimits), written) << source;
}

// A rejected text counts 0 and is no failure by itself. An accepted one counts 1 even if its round
// trip fails.
int roundTripIfAccepted (const std::string& text)
{
    const auto result = gstk::parseToml (text, 0, presetLimits);

    if (const auto* table = std::get_if<TomlTable> (&result))
    {
        expectRoundTrip (*table, text);
        return 1;
    }

    return 0;
}

TEST (TomlRoundTrip, SeedCorpus)
{
    int files = 0;

    for (const auto& file : std::filesystem::directory_iterator (GLOWSTACK_TOML_CORPUS))
    {
        std::ifstream in (file.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();

        EXPECT_EQ (roundTripIfAccepted (text.str()), 1) << file.path();
        ++files;
    }

    EXPECT_GE (files, 5);
}

TEST (TomlRoundTrip, GeneratedTexts)
{
    gstk::testing::TomlDocumentGenerator generator (20261221);
    int accepted = 0;

    // An ASSERT inside the helper only leaves the helper, so the loop itself has to stop after a
    // fatal failure.
    for (int i = 0; i < 3000 && ! HasFatalFailure(); ++i)
    {
        accepted += roundTripIfAccepted (generator.text());
        accepted += roundTripIfAccepted (generator.mutatedText());
    }

    // The grammar must keep producing accepted documents, or this test proves little.
    EXPECT_GT (accepted, 1500);
}

TEST (TomlRoundTrip, TablesMadeByCode)
{
    gstk::testing::TomlDocumentGenerator generator (7);
    int written = 0;

    for (int i = 0; i < 3000 && ! HasFatalFailure(); ++i)
    {
        const auto table = generator.table();

        if (! gstk::writeToml (table, presetLimits).empty())
        {
            expectRoundTrip (table, gstk::testing::describe (table));
            ++written;
        }
    }

    EXPECT_GT (written, 2500);
}

} // namespace

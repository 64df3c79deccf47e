/*
 * Feeds release notes to sanitizeNotes and compares the cleaned UTF-8 text byte for byte, covering
 * dropped characters, malformed input, the limit of 1000 characters and trimming.
 */
#include "appkit/ReleaseNotes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using quorvane::appkit::sanitizeNotes;

TEST (ReleaseNotes, CleaningDropsInvisibleAndControlCharacters)
{
    struct Case
    {
        const char* name;
        // Literals are split after a hex escape because a following hex digit would join it: \x01b
        // is one byte. The zero byte is added as a char, because a literal would end there.
        std::string notes;
        std::string cleaned;
    };

    // Rows at the edge of a range pair dropped characters with a kept neighbour: U+009F goes,
    // U+00A0 stays. The limit counts kept characters, not bytes: 600 control characters and 1200
    // letters give 1000 letters. Trimming comes last: 999 letters and one space fill the limit,
    // then the space goes.
    const std::vector<Case> cases {
        { "blanks become one space each, then trimmed", "  \tword\r\nsecond  ", "word \nsecond" },
        { "only spaces and newlines", " \n \n  ", "" },
        { "control characters", std::string ("a\x01" "b\x1f" "c\x7f" "d") + '\0' + "e", "abcde" },
        { "C1 controls", "a\xc2\x80" "b\xc2\x9f" "c\xc2\xa0" "d", "abc\xc2\xa0" "d" },
        { "right-to-left override and zero-width space", "a\xe2\x80\xae" "b\xe2\x80\x8b" "c", "abc" },
        { "zero-width joiner and non-joiner stay", "a\xe2\x80\x8c" "b\xe2\x80\x8d" "c", "a\xe2\x80\x8c" "b\xe2\x80\x8d" "c" },
        { "Arabic letter mark, LRM, RLM", "a\xd8\x9c" "b\xe2\x80\x8e" "c\xe2\x80\x8f" "d", "abcd" },
        { "line and paragraph separators, embeddings", "a\xe2\x80\xa8" "b\xe2\x80\xa9" "c\xe2\x80\xaa" "d", "abcd" },
        { "isolates", "a\xe2\x81\xa6" "b\xe2\x81\xa9" "c\xe2\x81\xaa" "d", "abc\xe2\x81\xaa" "d" },
        { "byte-order mark", "\xef\xbb\xbf" "a", "a" },
        { "tag characters", "a\xf3\xa0\x80\x81" "b\xf3\xa0\x81\xbf" "c\xf3\xa0\x82\x80", "abc\xf3\xa0\x82\x80" },
        { "emoji and accents stay", "\xf0\x9f\x8e\xb8 caf\xc3\xa9", "\xf0\x9f\x8e\xb8 caf\xc3\xa9" },
        { "malformed byte ends the walk", "good\xff" "bad", "good" },
        { "cut sequence ends the walk", "good \xe2\x82", "good" },
        { "1500 letters keep 1000", std::string (1500, 'x'), std::string (1000, 'x') },
        { "dropped characters do not count", std::string (600, '\x01') + std::string (1200, 'y'), std::string (1000, 'y') },
        { "multi-byte characters count once", [] { std::string s; for (int i = 0; i < 1200; ++i) s += "\xc3\xa9"; return s; }(),
                                              [] { std::string s; for (int i = 0; i < 1000; ++i) s += "\xc3\xa9"; return s; }() },
        { "trimmed after the cut", std::string (999, 'z') + "  tail", std::string (999, 'z') },
    };

    for (const auto& c : cases)
        EXPECT_EQ (sanitizeNotes (c.notes), c.cleaned) << c.name;
}

} // namespace

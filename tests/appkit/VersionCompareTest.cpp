/*
 * Runs tables of version strings through isNewerVersion and formatVersion, which differ in
 * strictness: the first turns down a candidate that is not three plain numeric parts, the second
 * keeps what it can read and fills up with zeros.
 */
#include "appkit/VersionCompare.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using quorvane::appkit::formatVersion;
using quorvane::appkit::isNewerVersion;

// An unreadable current version acts like 0.0.0: 0.0.1 beats "junk"-like text, but 0.0.0 does not.
TEST (VersionCompare, NewerOnlyForAValidGreaterCandidate)
{
    struct Case
    {
        const char* current;
        const char* candidate;
        bool newer;
    };

    // A part may have up to six digits, so 999999 is valid and 1234567 makes the candidate
    // invalid, however large it looks.
    const std::vector<Case> cases {
        { "v0.5.5", "0.5.6", true },
        { "v0.5.5", "0.5.5", false },
        { "v0.5.5", "v0.5.5", false },
        { "v0.5.5", "0.5.4", false },
        { "v0.5.5", "0.10.0", true },        // numbers, not text order
        { "v0.5.5", "0.6.0", true },
        { "v0.5.5", "1.0.0", true },
        { "v0.5.5", "0.4.99", false },
        { "v0.5.5", "V0.5.6", true },
        { "v0.5.5", "00.005.0006", true },   // leading zeros are fine here
        { "v0.5.5", "0.5.6.1", false },      // longer
        { "v0.5.5", "0.6", false },          // shorter
        { "v0.5.5", "0.0.0", false },
        { "v0.5.5", "0.5.x", false },        // not numeric
        { "v0.5.5", "0.5.6-beta", false },
        { "v0.5.5", " 0.5.6", false },
        { "v0.5.5", "0..6", false },
        { "v0.5.5", "1234567.0.0", false },
        { "v0.5.5", "vv0.5.6", false },
        { "v0.5.5", "", false },
        { "v0.5.5-3-gabc", "0.0.1", true },  // a current version that is not valid
        { "", "0.0.1", true },
        { "junk", "0.0.0", false },
        { "v999999.999999.999999", "999999.999999.999999", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (isNewerVersion (c.current, c.candidate), c.newer) << c.current << " -> " << c.candidate;
}

// Missing parts become zero, as 1.2 gives 1.2.0, but a part with too many digits discards the
// whole version: 1.1234567.3 gives 0.0.0, not 1.0.0.
TEST (VersionCompare, FormatVersionReadsLeniently)
{
    struct Case
    {
        const char* text;
        const char* formatted;
    };

    const std::vector<Case> cases {
        { "v0.5.5", "0.5.5" },
        { "V1.2.3", "1.2.3" },
        { "", "0.0.0" },
        { "1.2", "1.2.0" },
        { "1.2.3.4", "1.2.3" },          // a fourth part is never read
        { "1.2.3-beta", "1.2.3" },
        { "0.5.5-3-gabc1234", "0.5.5" },
        { "1.1234567.3", "0.0.0" },      // a part of 7 digits
        { "007.08.9", "7.8.9" },
        { "x1.2.3", "0.0.0" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (formatVersion (c.text), c.formatted) << c.text;
}

} // namespace

#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace quorvane::appkit
{

// What one line of the about panel's version table shows besides its name.
struct BuildStampInfo
{
    juce::String version;
    juce::String state;   // "local", "dirty", "local+dirty" or a label of its own
    juce::String commit;  // with its leading "g"
    juce::String time;
};

// The version as "v" + digits: "V1.2" and "1.2" give "v1.2"; a text not starting with a digit or
// "v" comes back trimmed.
juce::String versionTag (const juce::String& text);

// The release part of a version description ("v0.5.5-3-gabc1234" gives "v0.5.5") when it is three
// groups of 1 to 6 digits; otherwise the whole versionTag.
juce::String releaseVersion (const juce::String& text);

// Version, build state and commit of a description such as "v0.5.5-3-gabc1234-dirty (local)".
BuildStampInfo parseBuildStamp (const juce::String& text);

// A UTC build time written as YYYYMMDDhhmmss, shown in local time with its zone
// ("2026-12-18 07:56 (UTC+1)"); an invalid stamp is shown as its digits.
juce::String formatBuildTime (std::int64_t stamp);

// The same for a given offset of local time from UTC, in minutes.
juce::String formatBuildTime (std::int64_t stamp, int offsetMinutes);

} // namespace quorvane::appkit

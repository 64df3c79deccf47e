/*
 * Turns version texts and build stamps into what the user reads. The version functions tidy a text
 * and cut it down to its release part or split it into version, commit and state; input that does
 * not fit is kept rather than refused. The time functions unpack a decimal UTC stamp into fields,
 * go through seconds since 1970 to shift it into a time zone, and print the result with its
 * offset. Both directions of the calendar arithmetic are done here, without the C library, which
 * is asked only for the local time.
 */
#include "appkit/VersionTexts.h"

#include <ctime>

namespace quorvane::appkit
{

namespace
{

bool isDigit (juce::juce_wchar c) noexcept { return c >= '0' && c <= '9'; }

// After one optional "v", exactly three groups of 1 to 6 digits separated by single dots.
bool isStrictRelease (const juce::String& text)
{
    auto rest = text;
    if (rest.startsWithChar ('v') || rest.startsWithChar ('V'))
        rest = rest.substring (1);

    int groups = 0, digits = 0;
    for (const auto c : rest)
    {
        if (isDigit (c))
        {
            if (++digits > 6)
                return false;
        }
        else if (c == '.')
        {
            if (digits == 0)
                return false;
            ++groups;
            digits = 0;
        }
        else
        {
            return false;
        }
    }
    // groups counts dots, so two dots and a last group with digits make three groups.
    return digits > 0 && groups == 2;
}

juce::String upTo (const juce::String& text, const char* separator)
{
    return text.contains (separator) ? text.upToFirstOccurrenceOf (separator, false, false) : text;
}

bool isLeapYear (int year) noexcept
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth (int year, int month) noexcept
{
    static constexpr int days[] { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    // The month must be 1 to 12, as it indexes the table; readStamp tests it before calling.
    return month == 2 && isLeapYear (year) ? 29 : days[month - 1];
}

// Days from 1970-01-01 to the date, proleptic Gregorian calendar.
std::int64_t daysFromCivil (std::int64_t y, int m, int d) noexcept
{
    // Years are counted from March, which puts the leap day at the end and makes January and
    // February part of the year before.
    y -= m <= 2 ? 1 : 0;
    // Rounds down for negative years too, so that the year within the 400-year era stays 0 to 399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = y - era * 400;
    const auto doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const auto doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era has 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01. For
    // 1970-01-01 itself: era 4, year 369 of the era, day 306, so 584388 + 135080 - 719468 = 0.
    return era * 146097 + doe - 719468;
}

struct Fields
{
    int year, month, day, hour, minute, second;
};

bool readStamp (std::int64_t stamp, Fields& f) noexcept
{
    // Exactly 14 digits, which limits the year to 1000..9999 and keeps the remainders below from
    // being negative.
    if (stamp < 10000000000000LL || stamp > 99999999999999LL)
        return false;
    f.second = static_cast<int> (stamp % 100);
    f.minute = static_cast<int> (stamp / 100 % 100);
    f.hour = static_cast<int> (stamp / 10000 % 100);
    f.day = static_cast<int> (stamp / 1000000 % 100);
    f.month = static_cast<int> (stamp / 100000000 % 100);
    f.year = static_cast<int> (stamp / 10000000000LL);
    // The month is tested before daysInMonth uses it. The fields are already written when this
    // gives false.
    return f.month >= 1 && f.month <= 12 && f.day >= 1 && f.day <= daysInMonth (f.year, f.month)
        && f.hour <= 23 && f.minute <= 59 && f.second <= 59;
}

std::int64_t secondsSinceEpoch (const Fields& f) noexcept
{
    return daysFromCivil (f.year, f.month, f.day) * 86400 + f.hour * 3600 + f.minute * 60 + f.second;
}

juce::String twoDigits (int value) { return juce::String (value).paddedLeft ('0', 2); }

juce::String zoneText (int offsetMinutes)
{
    juce::String zone ("UTC");
    if (offsetMinutes == 0)
        return zone;
    // The sign is written apart from the magnitude, so that hours and minutes both come from a
    // positive number: -90 gives "UTC-1:30", 330 gives "UTC+5:30" and 120 gives "UTC+2".
    const int magnitude = std::abs (offsetMinutes);
    zone << (offsetMinutes > 0 ? "+" : "-") << (magnitude / 60);
    if (magnitude % 60 != 0)
        zone << ":" << twoDigits (magnitude % 60);
    return zone;
}

juce::String showLocal (const Fields& local, int offsetMinutes)
{
    return juce::String (local.year) + "-" + twoDigits (local.month) + "-" + twoDigits (local.day) + " "
         + twoDigits (local.hour) + ":" + twoDigits (local.minute) + " (" + zoneText (offsetMinutes) + ")";
}

Fields civilFromSeconds (std::int64_t seconds) noexcept
{
    auto days = seconds / 86400;
    auto rest = seconds % 86400;
    // Division truncates towards zero, so times before 1970 need a step back: -1 becomes day -1
    // with 86399 seconds left, 1969-12-31 23:59:59.
    if (rest < 0)
    {
        rest += 86400;
        --days;
    }
    // Inverse of daysFromCivil.
    const auto z = days + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = z - era * 146097;
    // Takes out the leap days before dividing by 365, with corrections for the century years and
    // the era's last day. For day 135080 of an era: (135080 - 92 + 3 - 0) / 365 = 369.
    const auto yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const auto doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const auto mp = (5 * doy + 2) / 153;
    const int day = static_cast<int> (doy - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int> (mp < 10 ? mp + 3 : mp - 9);
    const int year = static_cast<int> (yoe + era * 400 + (month <= 2 ? 1 : 0));
    return { year, month, day, static_cast<int> (rest / 3600), static_cast<int> (rest / 60 % 60), static_cast<int> (rest % 60) };
}

} // namespace

juce::String versionTag (const juce::String& text)
{
    const auto t = text.trim();
    if (t.isEmpty())
        return {};
    if (t.startsWithChar ('v') || t.startsWithChar ('V'))
        return "v" + t.substring (1);
    // Only a text that starts with a digit gains the "v"; a word such as "nightly" stays as it is.
    if (isDigit (t[0]))
        return "v" + t;
    return t;
}

juce::String releaseVersion (const juce::String& text)
{
    const auto t = versionTag (text);
    const auto c = upTo (upTo (t, "-"), "+");
    // The cut text is used only if it is a full release: "0.5.5-3-gab12" gives "v0.5.5", but
    // "1.2-beta" stays "v1.2-beta".
    return isStrictRelease (c) ? c : t;
}

BuildStampInfo parseBuildStamp (const juce::String& text)
{
    BuildStampInfo info;
    const auto t = text.trim();
    // Cutting at the first space lets the "-dirty" test below work when "(local)" follows.
    // "v0.5.5-3-gab12-dirty (local)" gives version "v0.5.5", commit "gab12" and state
    // "local+dirty".
    const auto head = upTo (t, " ");
    info.version = upTo (head, "-");

    if (t.containsIgnoreCase ("(local)"))
        info.state = "local";
    // Must follow the "(local)" test, whose result it extends.
    if (head.endsWithIgnoreCase ("-dirty"))
        info.state = info.state == "local" ? "local+dirty" : "dirty";

    const int g = head.lastIndexOf ("-g");
    if (g > 0)
        info.commit = upTo (head.substring (g + 1), "-");
    return info;
}

juce::String formatBuildTime (std::int64_t stamp, int offsetMinutes)
{
    Fields utc {};
    if (! readStamp (stamp, utc))
        return juce::String (stamp);
    // Shifting the seconds rather than the hour carries into the date: 20231231233000 with 60
    // minutes gives "2024-01-01 00:30 (UTC+1)".
    return showLocal (civilFromSeconds (secondsSinceEpoch (utc) + offsetMinutes * 60), offsetMinutes);
}

juce::String formatBuildTime (std::int64_t stamp)
{
    Fields utc {};
    if (! readStamp (stamp, utc))
        return juce::String (stamp);

    const auto instant = secondsSinceEpoch (utc);
    const auto asTimeT = static_cast<std::time_t> (instant);
    std::tm local {};
    Fields shown {};
    if (localtime_r (&asTimeT, &local) != nullptr)
        shown = { local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec };

    // Reading the local fields as if they were UTC makes the difference to the true instant the
    // zone's offset at that moment, daylight saving included: 7200 seconds give 120 minutes.
    const auto offsetMinutes = static_cast<int> ((secondsSinceEpoch (shown) - instant) / 60);
    return showLocal (shown, offsetMinutes);
}

} // namespace quorvane::appkit

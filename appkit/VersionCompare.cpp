/*
 * Reads version texts and decides which of two is newer. There are two levels of strictness: the
 * parser takes what it can and gives zeros for the rest, while the validity check accepts or
 * refuses the whole text. The comparison validates first and then parses, so numbers salvaged from
 * a malformed text never decide it.
 */
#include "appkit/VersionCompare.h"

#include <array>

namespace quorvane::appkit
{
namespace
{

// Keeps each part at 999999 or less, so the multiplication by ten cannot overflow an int.
constexpr int maximumDigitsPerPart = 6;

bool isDigit (char ch) { return ch >= '0' && ch <= '9'; }

std::string_view withoutLeadingV (std::string_view text)
{
    if (! text.empty() && (text.front() == 'v' || text.front() == 'V'))
        text.remove_prefix (1);
    return text;
}

// Exactly three groups of 1 to 6 digits separated by single dots after an optional "v".
bool isValidVersionText (std::string_view text)
{
    text = withoutLeadingV (text);
    int groups = 1, digits = 0;

    for (const auto ch : text)
    {
        if (isDigit (ch))
        {
            if (++digits > maximumDigitsPerPart)
                return false;
        }
        else if (ch == '.' && digits > 0 && groups < 3)
        {
            ++groups;
            digits = 0;
        }
        else
        {
            return false;
        }
    }
    // Catches texts that end too early: "1.2" has two groups, and "1.2." has a third group without
    // digits.
    return groups == 3 && digits > 0;
}

std::array<int, 3> versionParts (std::string_view text)
{
    std::array<int, 3> parts {};
    parseVersion (text, parts[0], parts[1], parts[2]);
    return parts;
}

} // namespace

void parseVersion (std::string_view text, int& major, int& minor, int& patch)
{
    std::array<int, 3> parts {};
    std::size_t part = 0;
    int digits = 0;

    for (const auto ch : withoutLeadingV (text))
    {
        if (isDigit (ch))
        {
            if (++digits > maximumDigitsPerPart)
            {
                // Clears the parts already read too, so "1.1234567" gives 0.0.0 and not 1.123456.
                parts = {};
                break;
            }
            parts[part] = parts[part] * 10 + (ch - '0');
        }
        else if (ch == '.' && part < 2)
        {
            // An empty part is allowed here and stays 0: "1..3" gives 1.0.3, which the strict
            // check refuses.
            ++part;
            digits = 0;
        }
        else
        {
            break;
        }
    }

    major = parts[0];
    minor = parts[1];
    patch = parts[2];
}

bool isNewerVersion (std::string_view current, std::string_view candidate)
{
    if (! isValidVersionText (candidate))
        return false;

    const auto next = versionParts (candidate);
    if (next == std::array<int, 3> {})
        return false;
    // Comes after the candidate's checks, so an unreadable current version cannot make a bad
    // candidate count as newer. With "1.2.3-dev" running, even "1.0.0" is newer.
    if (! isValidVersionText (current))
        return true;

    const auto running = versionParts (current);
    // Compares numbers, not text, so 0.10.0 is newer than 0.9.9.
    return next > running; // major, then minor, then patch
}

std::string formatVersion (std::string_view text)
{
    const auto parts = versionParts (text);
    return std::to_string (parts[0]) + "." + std::to_string (parts[1]) + "." + std::to_string (parts[2]);
}

} // namespace quorvane::appkit

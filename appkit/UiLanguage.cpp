/*
 * Turns the process environment into one of the table's language codes. The locale variables and
 * LANGUAGE yield a display language, which is reduced to its lower-case language part and looked
 * up in the translation table; a miss gives English. The result is kept for the life of the
 * process, so later lookups see the same language.
 */
#include "appkit/UiTexts.h"

#include <cstdlib>

namespace quorvane::appkit
{

namespace
{

bool isSet (const char* value) noexcept { return value != nullptr && *value != 0; }

// gettext ignores LANGUAGE in the C locale, whatever codeset it names ("C.UTF-8").
bool isPlainCLocale (std::string_view locale) noexcept
{
    const auto name = locale.substr (0, locale.find ('.'));
    return name == "C" || name == "POSIX";
}

} // namespace

const LanguageTexts* findLanguage (std::string_view code)
{
    for (const auto& row : translationTable)
        if (std::string_view (row.code, row.codeLength) == code)
            return &row;
    return nullptr;
}

juce::String displayLanguageFromEnvironment (const char* lcAll, const char* lcMessages,
                                             const char* lang, const char* language)
{
    // A view into the caller's strings; nothing is copied until the return, so they must stay
    // valid until then.
    std::string_view chosen;
    for (const char* value : { lcAll, lcMessages, lang })
    {
        if (isSet (value))
        {
            chosen = value;
            break;
        }
    }

    // No locale at all is the C locale.
    if (! chosen.empty() && ! isPlainCLocale (chosen) && isSet (language))
    {
        std::string_view list (language);
        while (! list.empty())
        {
            const auto end = list.find (':');
            const auto entry = list.substr (0, end);
            // Empty entries are skipped: ":fr:en" gives "fr", and a list of colons alone keeps the
            // locale.
            if (! entry.empty())
            {
                chosen = entry;
                break;
            }
            list = end == std::string_view::npos ? std::string_view() : list.substr (end + 1);
        }
    }

    // "C.UTF-8" becomes "C", which matches no language of the table, so detection ends at "en".
    chosen = chosen.substr (0, chosen.find_first_of (".@"));
    return juce::String::fromUTF8 (chosen.data(), static_cast<int> (chosen.size()));
}

juce::String systemDisplayLanguage()
{
    return displayLanguageFromEnvironment (std::getenv ("LC_ALL"), std::getenv ("LC_MESSAGES"),
                                           std::getenv ("LANG"), std::getenv ("LANGUAGE"));
}

juce::String detectUiLanguage (const juce::String& displayLanguage)
{
    auto code = displayLanguage.trim();
    if (code.containsChar ('-'))
        code = code.upToFirstOccurrenceOf ("-", false, false);
    if (code.containsChar ('_'))
        code = code.upToFirstOccurrenceOf ("_", false, false);
    code = code.toLowerCase();

    const auto utf8 = code.toStdString();
    if (const auto* row = findLanguage (utf8))
        return juce::String::fromUTF8 (row->code, static_cast<int> (row->codeLength));
    return "en";
}

juce::String uiLanguage()
{
    // Initialised by the first call, even when several threads call at once; later changes to the
    // environment have no effect.
    static const juce::String language = detectUiLanguage (systemDisplayLanguage());
    return language;
}

} // namespace quorvane::appkit

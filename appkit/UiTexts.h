#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

namespace quorvane::appkit
{

// One translated text: the English key and its translation, both NUL-terminated UTF-8.
struct TextPair
{
    const char* english;
    const char* translation;
};

// The texts of one UI language; English has no pairs.
struct LanguageTexts
{
    const char* code;      // two lower-case letters
    std::size_t codeLength;
    const TextPair* pairs;
    std::size_t pairCount;
};

constexpr std::size_t languageCount = 12;

// en, de, uk, ru, cs, es, fr, it, pl, pt, ro, tr, in this order.
extern const LanguageTexts translationTable[languageCount];

// The row of a language code (same bytes), or null.
const LanguageTexts* findLanguage (std::string_view code);

// The display language as gettext would choose it from the environment (the four values may be
// null): the locale is the first non-empty of LC_ALL, LC_MESSAGES and LANG; unless it is C or
// POSIX, the first entry of a non-empty LANGUAGE wins. The result is cut before "." and "@".
juce::String displayLanguageFromEnvironment (const char* lcAll, const char* lcMessages,
                                             const char* lang, const char* language);

// The display language of this process's environment. Reads it rather than asking JUCE, which
// would change the host's locale.
juce::String systemDisplayLanguage();

// The code of one of the table's languages for a display language such as "de_DE" or "pt-BR";
// "en" for anything else.
juce::String detectUiLanguage (const juce::String& displayLanguage);

// The UI language, detected once per process.
juce::String uiLanguage();

// The translation of an English text into the UI language; the text itself when there is none.
// Null counts as the empty text.
juce::String lookupTranslation (const char* english);

// A named placeholder and its value (NUL-terminated UTF-8; null counts as empty).
struct Placeholder
{
    std::string_view key;
    const char* value;
};

// Replaces every "{key}" whose key is in the list by its value (the last of equal keys wins);
// unknown keys and a "{" without a "}" after it stay as written.
juce::String fillPlaceholders (const juce::String& text, std::initializer_list<Placeholder> values);

// Every ASCII apostrophe becomes U+2019; nothing else changes.
std::string typographicApostrophes (std::string_view text);

// The width of the text set in one line in that font, white space included.
float measureTextWidth (const juce::Font& font, const juce::String& text);

} // namespace quorvane::appkit

/*
 * Checks how the interface language is chosen and how texts are translated and filled in. Locale
 * variables are reduced to a display language, that to a two-letter code, and the code stands for
 * one row of the translation table; texts without a translation come back as they are. The pure
 * functions are tested with direct arguments. Lookups in other languages run in a child process,
 * because there the language has to come from the process environment.
 */
#include "appkit/UiTexts.h"
#include "tests/support/SelfHelper.h"

#include <gtest/gtest.h>

#include <iostream>
#include <set>
#include <string>
#include <vector>

namespace
{

using namespace quorvane::appkit;

TEST (UiLanguage, DetectionFromDisplayLanguages)
{
    struct Case { const char* display; const char* code; };
    // Only the part before the first '-' or '_' counts, trimmed and regardless of case: "  TR_tr
    // " gives "tr". It must match a code in full, so "ukr" does not become "uk", and a language
    // without a translation falls back to "en".
    const Case cases[] {
        { "de-DE", "de" },        { "de_DE", "de" },       { "pt_BR", "pt" },     { "sr-Latn-RS", "en" },
        { "zh-Hans-CN", "en" },   { "", "en" },            { "EN-US", "en" },     { "uk", "uk" },
        { "  TR_tr  ", "tr" },    { "C", "en" },           { "POSIX", "en" },     { "ukr", "en" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (detectUiLanguage (c.display), c.code) << '"' << c.display << '"';
}

TEST (UiLanguage, EnvironmentIsReadAsGettextDoes)
{
    struct Case { const char* lcAll; const char* lcMessages; const char* lang; const char* language; const char* expected; };
    // The locale is the first non-empty one of LC_ALL, LC_MESSAGES and LANG. Codeset and modifier
    // are cut off, so "it_IT.UTF-8@euro" becomes "it_IT". Only when that locale is neither
    // missing, "C" nor "POSIX" does the first non-empty entry of LANGUAGE replace it.
    const Case cases[] {
        { nullptr, nullptr, "de_DE.UTF-8", "uk:de", "uk" },       // LANGUAGE wins over the locale
        { "C", nullptr, "de_DE.UTF-8", "de", "C" },                // ...but not in the C locale
        { "C.UTF-8", nullptr, nullptr, "de", "C" },                // whatever its codeset
        { "POSIX", nullptr, nullptr, "fr", "POSIX" },
        { "", "fr_FR.UTF-8", "de_DE.UTF-8", nullptr, "fr_FR" },    // an empty LC_ALL counts as unset
        { "", "", "es_ES.ISO-8859-1", "", "es_ES" },               // an empty LANGUAGE too
        { nullptr, nullptr, nullptr, "de", "" },                   // no locale is the C locale
        { "it_IT.UTF-8@euro", nullptr, nullptr, nullptr, "it_IT" },
        { "sr_RS@latin", nullptr, nullptr, nullptr, "sr_RS" },
        { nullptr, nullptr, "en_GB.UTF-8", ":pl:de", "pl" },       // the first non-empty entry
        { "ro_RO.UTF-8", "de_DE", "fr_FR", nullptr, "ro_RO" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (displayLanguageFromEnvironment (c.lcAll, c.lcMessages, c.lang, c.language), c.expected)
            << (c.lcAll ? c.lcAll : "null") << " / " << (c.lang ? c.lang : "null") << " / " << (c.language ? c.language : "null");

    // Both steps chained: "uk:de" yields "uk", while the C locale ignores LANGUAGE and ends at the
    // English fallback.
    EXPECT_EQ (detectUiLanguage (displayLanguageFromEnvironment (nullptr, nullptr, "de_DE.UTF-8", "uk:de")), "uk");
    EXPECT_EQ (detectUiLanguage (displayLanguageFromEnvironment ("C", nullptr, nullptr, "de")), "en");
}

TEST (UiTexts, TableHasTheSameNonEmptyKeysInEveryLanguage)
{
    // The row order is part of what is checked: English comes first, and German at index 1 is the
    // reference for the others.
    const char* const order[] { "en", "de", "uk", "ru", "cs", "es", "fr", "it", "pl", "pt", "ro", "tr" };
    // Must stop the test on a mismatch, since the loop below indexes this array up to
    // languageCount.
    ASSERT_EQ (std::size (order), languageCount);

    const auto& german = translationTable[1];
    ASSERT_EQ (german.pairCount, 15u);

    for (std::size_t i = 0; i < languageCount; ++i)
    {
        const auto& row = translationTable[i];
        EXPECT_STREQ (row.code, order[i]);
        EXPECT_EQ (row.codeLength, 2u);
        // English has no pairs because the keys are themselves the English texts.
        if (i == 0)
        {
            EXPECT_EQ (row.pairs, nullptr);
            EXPECT_EQ (row.pairCount, 0u);
            continue;
        }

        // Stops before the inner loop, which uses this row's count to index the German pairs as
        // well.
        ASSERT_EQ (row.pairCount, german.pairCount) << row.code;
        std::set<std::string> keys;
        for (std::size_t k = 0; k < row.pairCount; ++k)
        {
            const std::string english = row.pairs[k].english;
            const std::string translation = row.pairs[k].translation;
            // Compared at the same index, so the keys must agree in order as well as in content.
            EXPECT_EQ (english, german.pairs[k].english) << row.code << " key " << k;
            EXPECT_FALSE (translation.empty()) << row.code << ": " << english;
            // The insertion reports false for a key already seen in this row.
            EXPECT_TRUE (keys.insert (english).second) << row.code << " repeats " << english;
            EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (translation.c_str(), static_cast<int> (translation.size())));

            // The placeholders of the key stay in every translation.
            for (const char* placeholder : { "{product}", "{version}", "{format}", "{site}" })
                EXPECT_EQ (english.find (placeholder) != std::string::npos, translation.find (placeholder) != std::string::npos)
                    << row.code << ": " << english << " / " << placeholder;
        }
    }
}

TEST (UiTexts, LookupWithoutATranslationGivesTheTextItself)
{
    // This process runs in English (the helper below checks other languages).
    if (uiLanguage() != "en")
        GTEST_SKIP() << "the test environment asks for " << uiLanguage();
    EXPECT_EQ (lookupTranslation ("Close"), "Close");
    // A null text gives an empty string rather than being dereferenced.
    EXPECT_EQ (lookupTranslation (nullptr), "");
    // The two bytes c3 a9 must come back as the single character é, so an untranslated text is
    // still decoded as UTF-8.
    EXPECT_EQ (lookupTranslation ("not a key \xc3\xa9"), juce::String::fromUTF8 ("not a key \xc3\xa9"));
}

// As a helper: prints the lookups of a few texts in the language of its environment.
TEST (UiTexts, LookupHelper)
{
    // In an ordinary run this test skips; LanguageComesFromTheEnvironmentOfTheProcess starts it
    // again in a child process and reads what it prints.
    if (! gstk::test::runningAsHelper())
        GTEST_SKIP() << "runs only as a helper process";
    std::cout << "language=" << uiLanguage() << "\n";
    // "close" and "Close " differ from a real key only in case or a trailing space and show that
    // lookup is exact. The brackets keep that space visible in the output.
    for (const char* text : { "Up to date", "Close", "close", "Close ", "Not a key", "Copy build stamp" })
        std::cout << "[" << text << "]=[" << lookupTranslation (text) << "]\n";
}

TEST (UiTexts, LanguageComesFromTheEnvironmentOfTheProcess)
{
    struct Case
    {
        std::vector<const char*> environment;
        const char* language;
        std::vector<std::string> lines;
    };
    // Variables set to nothing count as unset, so an earlier one cannot hide LANG. Some literals
    // are split after a hex escape because the escape would otherwise swallow a following hex
    // digit, as the "e" after \x9f.
    const Case cases[] {
        { { "LC_ALL=tr_TR.UTF-8", "LANGUAGE=" }, "tr", { "[Up to date]=[G\xc3\xbc" "ncel]", "[Close]=[Kapat]" } },
        { { "LC_ALL=", "LC_MESSAGES=", "LANG=de_DE.UTF-8", "LANGUAGE=" }, "de",
          { "[Up to date]=[Aktuell]", "[Close]=[Schlie\xc3\x9f" "en]", "[close]=[close]", "[Close ]=[Close ]", "[Not a key]=[Not a key]" } },
        { { "LC_ALL=", "LC_MESSAGES=", "LANG=de_DE.UTF-8", "LANGUAGE=uk:de" }, "uk", { "[Close]=[\xd0\x97\xd0\xb0\xd0\xba\xd1\x80\xd0\xb8\xd1\x82\xd0\xb8]" } },
        { { "LC_ALL=C", "LANGUAGE=de" }, "en", { "[Up to date]=[Up to date]", "[Copy build stamp]=[Copy build stamp]" } },
    };

    for (const auto& c : cases)
    {
        // The string has to match the suite and name of the helper test above; renaming one means
        // changing the other.
        const auto run = gstk::test::runSelfAsHelper ("UiTexts.LookupHelper", c.environment);
        ASSERT_TRUE (run.started);
        EXPECT_EQ (run.exitCode, 0u) << run.output;
        EXPECT_TRUE (run.output.contains (juce::String ("language=") + c.language)) << run.output;
        // Each expected line may stand anywhere in the output, so the test runner's own messages
        // around it do no harm.
        for (const auto& line : c.lines)
            EXPECT_TRUE (run.output.contains (juce::String::fromUTF8 (line.c_str()))) << line << "\n" << run.output;
    }
}

TEST (UiTexts, FillPlaceholders)
{
    struct Case { const char* text; const char* expected; };
    // Unknown or unclosed placeholders stay as written. In "{{product}}" the outer braces are kept
    // and only the inner placeholder is replaced. An empty name is a name like any other, so "{}"
    // is filled here, and of two values for "site" the last one counts.
    const Case cases[] {
        { "{product} {version} ({format}). Click", "Glowstack v0.5.5 (VST3). Click" },
        { "open { and never closed", "open { and never closed" },
        { "{unknown} stays", "{unknown} stays" },
        { "{{product}}", "{Glowstack}" },
        { "{{unknown}", "{{unknown}" },
        { "{} is empty", "<empty> is empty" },
        { "a {site} twice", "a later twice" },
        { "{product", "{product" },
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (fillPlaceholders (c.text, { { "product", "Glowstack" }, { "version", "v0.5.5" }, { "format", "VST3" },
                                               { "", "<empty>" }, { "site", "earlier" }, { "site", "later" } }),
                   c.expected) << c.text;

    // Values and texts are UTF-8 throughout.
    EXPECT_EQ (fillPlaceholders (juce::String::fromUTF8 ("\xc3\x9c{n}\xc3\x9c"), { { "n", "\xe2\x80\x99" } }),
               juce::String::fromUTF8 ("\xc3\x9c\xe2\x80\x99\xc3\x9c"));
    // A null value fills in as empty text.
    EXPECT_EQ (fillPlaceholders ("{n}", { { "n", nullptr } }), "");
}

TEST (UiTexts, ApostrophesAndWidths)
{
    // Each straight apostrophe becomes U+2019, even one that opens a quotation, as before "amp".
    EXPECT_EQ (typographicApostrophes ("Kestrune's 'amp'"), "Kestrune\xe2\x80\x99s \xe2\x80\x99" "amp\xe2\x80\x99");
    // Double quotes and multi-byte characters must pass through unchanged.
    const std::string plainText ("Glowstack \xc3\xa9 \"quoted\"");
    EXPECT_EQ (typographicApostrophes (plainText), plainText);

    const juce::Font font (20.0f);
    EXPECT_EQ (measureTextWidth (font, {}), 0.0f);
    const float word = measureTextWidth (font, "Amp");
    EXPECT_GT (word, 0.0f);
    // Trailing spaces count towards the width.
    EXPECT_GT (measureTextWidth (font, "Amp  "), word);
}

} // namespace

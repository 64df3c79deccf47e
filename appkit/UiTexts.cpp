/*
 * Finds translations by their exact English text, fills named values into texts, and helps with
 * apostrophes and line width. A lookup goes from the process's UI language to its table row and
 * then through that row's pairs. Placeholders and apostrophes are handled on UTF-8 bytes.
 */
#include "appkit/UiTexts.h"

#include <cstring>

namespace quorvane::appkit
{

juce::String lookupTranslation (const char* english)
{
    const std::string_view key (english != nullptr ? english : "");
    const auto language = uiLanguage().toStdString();

    // The first of equal keys wins. English has no pairs, so it falls through to the text itself.
    if (const auto* row = findLanguage (language))
        for (std::size_t i = 0; i < row->pairCount; ++i)
            if (std::string_view (row->pairs[i].english) == key)
                return juce::String::fromUTF8 (row->pairs[i].translation);

    return juce::String::fromUTF8 (key.data(), static_cast<int> (key.size()));
}

juce::String fillPlaceholders (const juce::String& text, std::initializer_list<Placeholder> values)
{
    const std::string bytes = text.toStdString();
    std::string out;
    out.reserve (bytes.size());

    std::size_t i = 0;
    while (i < bytes.size())
    {
        if (bytes[i] == '{')
        {
            // In "{a{name}" the key "a{name" is unknown, so only the first brace is copied and
            // "{name}" is still filled.
            const auto close = bytes.find ('}', i + 1);
            if (close != std::string::npos)
            {
                const std::string_view key (bytes.data() + i + 1, close - i - 1);
                const Placeholder* match = nullptr;
                for (const auto& value : values)
                    if (value.key == key)
                        match = &value;

                if (match != nullptr)
                {
                    // The value goes straight to the output and is not scanned again, so braces in
                    // it stay as they are.
                    out += match->value != nullptr ? match->value : "";
                    i = close + 1;
                    continue;
                }
            }
        }
        // An unknown or unclosed placeholder: copy its brace and read on from the next byte, where
        // another "{" may still open a known one.
        out += bytes[i++];
    }

    return juce::String::fromUTF8 (out.data(), static_cast<int> (out.size()));
}

std::string typographicApostrophes (std::string_view text)
{
    std::string out;
    out.reserve (text.size());
    for (const char c : text)
    {
        // Comparing single bytes works because UTF-8 never uses this byte inside a longer
        // sequence; each replacement adds two bytes.
        if (c == '\'')
            out += "\xe2\x80\x99";
        else
            out += c;
    }
    return out;
}

float measureTextWidth (const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    return glyphs.getBoundingBox (0, -1, true).getWidth();
}

} // namespace quorvane::appkit

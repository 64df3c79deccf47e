/*
 * Lays the line out at the origin, spreads its glyphs, then measures the result and moves it into
 * the area as a whole; drawing uses the same layout.
 */
#include "appkit/TrackedText.h"

#include <algorithm>

namespace quorvane::appkit
{

juce::GlyphArrangement layoutTrackedText (const juce::String& text, juce::Rectangle<float> area,
                                          const juce::Font& font, float tracking, int justification)
{
    juce::GlyphArrangement glyphs;
    if (text.isEmpty())
        return glyphs;

    glyphs.addLineOfText (font, text, 0.0f, 0.0f);

    const auto step = std::max (tracking, 0.0f) * font.getHeight();
    // Glyph i moves i steps: at height 20 and tracking 0.1, glyph 3 moves 6.
    if (step > 0.0f)
        for (int i = 1; i < glyphs.getNumGlyphs(); ++i)
            glyphs.moveRangeOfGlyphs (i, 1, (float) i * step, 0.0f);

    // Measured after the spreading, or right-justified and centred text would sit too far right.
    const auto box = glyphs.getBoundingBox (0, -1, true);

    float x;
    if ((justification & juce::Justification::right) != 0)
        x = area.getRight() - box.getWidth();
    else if ((justification & juce::Justification::left) != 0)
        x = area.getX();
    else
        x = area.getX() + area.getWidth() / 2.0f - box.getWidth() / 2.0f;

    // With height 40, ascent 15 and descent 5 the baseline is 25 below the top, so the font spans
    // 10 to 30.
    const auto baseline = area.getY() + area.getHeight() / 2.0f + (font.getAscent() - font.getDescent()) / 2.0f;
    glyphs.moveRangeOfGlyphs (0, -1, x - box.getX(), baseline);
    return glyphs;
}

void drawTrackedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                      const juce::Font& font, float tracking, int justification)
{
    if (text.isEmpty())
        return;

    g.setFont (font);
    layoutTrackedText (text, area, font, tracking, justification).draw (g);
}

} // namespace quorvane::appkit

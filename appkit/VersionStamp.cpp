/*
 * Draws a clickable version text that shrinks to its short form when room is tight and shows a dot
 * while an update is known. Both texts are fixed at construction; which one appears depends on the
 * current width and the update flag. The timer copies the checker's answer into that flag, and
 * painting, measuring and the tooltip use the copy, so they agree between two polls. Measuring and
 * drawing share one font and tracking.
 */
#include "appkit/VersionStamp.h"

#include "appkit/TrackedText.h"

#include <algorithm>

namespace quorvane::appkit
{

namespace
{
juce::String withoutLeadingV (const juce::String& text)
{
    return text.startsWithChar ('v') || text.startsWithChar ('V') ? text.substring (1) : text;
}

bool isDigitGroup (const juce::String& group)
{
    // The length test also refuses the empty groups that a doubled or trailing dot leaves, which
    // containsOnly alone would accept.
    return group.length() >= 1 && group.length() <= 6 && group.containsOnly ("0123456789");
}

bool isCleanRelease (const juce::String& trimmed)
{
    juce::StringArray groups;
    groups.addTokens (withoutLeadingV (trimmed), ".", {});
    return groups.size() == 3 && std::all_of (groups.begin(), groups.end(), isDigitGroup);
}
} // namespace

juce::String VersionStamp::shortVersionText (const juce::String& version)
{
    const auto trimmed = version.trim();
    auto core = withoutLeadingV (trimmed).upToFirstOccurrenceOf ("-", false, false);
    if (core.isEmpty())
        core = "0.0.0";
    // The whole trimmed text is tested, not the core, or the cut suffix would go unnoticed:
    // "0.5.5-3-gab12" gives "v0.5.5+", "0.5.5" gives "v0.5.5", and an empty version gives
    // "v0.0.0+".
    return "v" + core + (isCleanRelease (trimmed) ? "" : "+");
}

// longText is built from shortText, so shortText must stay declared before it in the class.
VersionStamp::VersionStamp (UpdateChecker& updateChecker, const juce::String& formatName)
    : checker (updateChecker),
      shortText (shortVersionText (updateChecker.config.currentVersion)),
      longText (shortText + juce::String::fromUTF8 (" \xc2\xb7 ") + formatName)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // Asked once here so that the first tooltip and paint are right without waiting for the first
    // poll.
    updateAvailable = checker.isUpdateAvailable();
    updateTooltip();
    startTimer (500);
}

VersionStamp::~VersionStamp()
{
    stopTimer();
}

void VersionStamp::updateTooltip()
{
    setTooltip (updateAvailable ? "A newer release is available. Click for version and updates"
                                : "Version, build stamp and updates");
}

juce::Font VersionStamp::stampFont() const
{
    if (typeface != nullptr)
        return juce::Font (typeface).withHeight (11.0f);
    return juce::Font (11.0f);
}

float VersionStamp::textWidth (const juce::String& text) const
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (stampFont(), text, 0.0f, 0.0f);
    auto width = glyphs.getBoundingBox (0, -1, true).getWidth();
    // Tracking is a fraction of the font height and falls only between glyphs: 6 glyphs at 0.1 add
    // 5 * 0.1 * 11 = 5.5 pixels. The 11 must match the height in stampFont.
    if (glyphs.getNumGlyphs() >= 2)
        width += (float) (glyphs.getNumGlyphs() - 1) * tracking * 11.0f;
    return width;
}

const juce::String& VersionStamp::visibleText() const
{
    // The dot and its gap take 13 pixels of the room while an update is known.
    const auto room = (float) (updateAvailable ? getWidth() - 13 : getWidth());
    return room >= textWidth (longText) ? longText : shortText;
}

void VersionStamp::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto& text = visibleText();

    auto e = 0;
    if (updateAvailable)
    {
        const auto tw = juce::roundToInt (textWidth (text));
        // The text's left edge when right-aligned, kept within 0 and the width. With a width of
        // 100 and a text of 60 it is 40, so the dot covers 31 to 37 and leaves 3 pixels before the
        // text.
        e = std::min (w, std::max (0, w - tw));
        g.setColour (dotColour);
        g.fillEllipse ((float) (e - 9), (float) (h / 2 - 3), 6.0f, 6.0f);
    }

    g.setColour (isMouseOver() ? hoverColour : normalColour);
    drawTrackedText (g, text, { (float) e, 0.0f, (float) (w - e), (float) h }, stampFont(), tracking,
                     juce::Justification::right);
}

void VersionStamp::mouseUp (const juce::MouseEvent& e)
{
    const auto p = e.position;
    // A press that is dragged off the stamp before release does not count as a click.
    if (onClick && p.x >= 0.0f && p.y >= 0.0f && p.x < (float) getWidth() && p.y < (float) getHeight())
        onClick();
}

void VersionStamp::timerCallback()
{
    const auto available = checker.isUpdateAvailable();
    if (available == updateAvailable)
        return;

    updateAvailable = available;
    updateTooltip();
    // The dot changes the room left for the text, so the parent gets to lay out again, but only
    // when the state has changed.
    if (auto* parent = getParentComponent())
        parent->resized();
    repaint();
}

} // namespace quorvane::appkit

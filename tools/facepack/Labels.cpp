/*
 * Turns a fixed list of texts into outlines once, then fills them at a given place, size and
 * angle. The constructor is the only writer of paths and draw only reads them, so a text absent
 * from texts() draws nothing.
 */
#include "Labels.h"

namespace facepack
{

const std::vector<std::string>& Labels::texts()
{
    static const std::vector<std::string> all {
        "TIGHT", "DEPTH", "PRESENCE", "VOLUME", "TUBE", "6L6", "EL34", "EL84", "KT88", "S", "M", "L", "XL",
        "POWER", "ON", "OFF", "PENTODE", "TRIODE", "SUPPLY", "OUTPUT", "GLOWSTACK", "KESTRUNE", "CLASS", "MODE",
        "PUSH-PULL", "SINGLE", "0", "5", "10",
    };
    return all;
}

Labels::Labels (const juce::File& fontFile)
{
    juce::MemoryBlock data;
    // Each early return leaves paths empty, which is how ok() reports a failure.
    if (! fontFile.loadFileAsData (data) || data.getSize() == 0)
        return;
    auto typeface = juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
    if (typeface == nullptr)
        return;

    juce::Font font (typeface);
    font.setHeight (100.0f);
    // Measure the cap height on "H" so every text sizes alike whatever the font's metrics.
    juce::GlyphArrangement capRun;
    capRun.addLineOfText (font, "H", 0, 0);
    juce::Path capPath;
    capRun.createPath (capPath);
    const auto capHeight = capPath.getBounds().getHeight();
    if (capHeight <= 0)
        return;

    for (const auto& text : texts())
    {
        juce::GlyphArrangement run;
        run.addLineOfText (font, juce::String (text), 0, 0);
        juce::Path path;
        run.createPath (path);
        // Centre on the cap line's middle and scale to a cap height of 1.
        const auto bounds = path.getBounds();
        // The sideways centre is the text's own, but the height comes from "H", so round letters
        // that overshoot the cap line do not shift a text up or down.
        path.applyTransform (juce::AffineTransform::translation (-bounds.getCentreX(), -(capPath.getBounds().getCentreY()))
                                 .scaled (1.0f / capHeight));
        paths[text] = path;
    }
}

void Labels::draw (juce::Graphics& g, const std::string& text, float cx, float cy, float height, float angle,
                   float maxWidth) const
{
    const auto found = paths.find (text);
    if (found == paths.end())
        return;
    const float width = found->second.getBounds().getWidth() * height;
    // Only the width shrinks, before the rotation: width 120 with maxWidth 90 gives 0.75. A
    // maxWidth of 0 means no limit.
    const float narrow = maxWidth > 0 && width > maxWidth ? maxWidth / width : 1.0f;
    g.fillPath (found->second, juce::AffineTransform::scale (height * narrow, height).rotated (angle).translated (cx, cy));
}

} // namespace facepack

/*
 * Supplies the logo as a shared drawable and paints it in a chosen colour. Drawing asks for the
 * tinted copy, which in turn asks for the parsed original, so a logo that failed to parse passes
 * down as null and nothing is drawn. The returned pointers belong to function-local statics, and
 * callers must not delete them.
 */
#include "appkit/MakerLogo.h"

#include "appkit/KitResources.h"

#include <cstdint>
#include <map>
#include <memory>

namespace quorvane::appkit
{

const juce::Drawable* makerLogo()
{
    static const std::unique_ptr<juce::Drawable> logo = [] {
        const auto svg = resources::makerLogoSvg();
        return juce::Drawable::createFromImageData (svg.data, static_cast<std::size_t> (svg.size));
    }();
    return logo.get();
}

const juce::Drawable* tintedMakerLogo (juce::Colour tint)
{
    const auto* logo = makerLogo();
    if (logo == nullptr || tint == juce::Colours::white)
        return logo;

    static std::map<std::uint32_t, std::unique_ptr<juce::Drawable>> cache;
    // The first lookup of a colour inserts a null entry, which is filled below; later calls find
    // the finished copy. The key includes alpha, so the same colour at another opacity gets its
    // own copy.
    auto& copy = cache[tint.getARGB()];
    if (copy == nullptr)
    {
        const auto scaled = [tint] (float factor) {
            return juce::Colour::fromFloatRGBA (tint.getFloatRed() * factor, tint.getFloatGreen() * factor,
                                                tint.getFloatBlue() * factor, tint.getFloatAlpha());
        };

        // One after another over the whole copy, in this order: a tint that equals one of the
        // greys is recoloured again by the next step, as the artwork's own parts are.
        copy = logo->createCopy();
        copy->replaceColour (juce::Colour (0xffffffff), scaled (1.0f));
        // A tint channel of 1.0 becomes 0.8 here and 0.45 in the next step.
        copy->replaceColour (juce::Colour (0xff999999), scaled (0.8f));
        copy->replaceColour (juce::Colour (0xff444444), scaled (0.45f));
    }
    return copy.get();
}

void drawMakerLogo (juce::Graphics& g, juce::Rectangle<float> area, float scale, juce::Colour tint)
{
    const auto* logo = tintedMakerLogo (tint);
    if (logo == nullptr)
        return;
    logo->drawWithin (g, area.withSizeKeepingCentre (area.getWidth() * scale, area.getHeight() * scale),
                      juce::RectanglePlacement::centred, 1.0f);
}

} // namespace quorvane::appkit

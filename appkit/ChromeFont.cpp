#include "appkit/ChromeFont.h"

#include "appkit/KitResources.h"

namespace quorvane::appkit
{

juce::Typeface::Ptr typefaceFromFontFile (const void* data, std::size_t size)
{
    if (data == nullptr || size == 0)
        return nullptr;
    auto typeface = juce::Typeface::createSystemTypefaceFor (data, size);
    if (typeface == nullptr || typeface->getName().isEmpty())
        return nullptr;
    return typeface;
}

juce::Typeface::Ptr chromeBoldTypeface()
{
    static const juce::Typeface::Ptr typeface = [] {
        const auto font = resources::chromeFontTtf();
        return typefaceFromFontFile (font.data, static_cast<std::size_t> (font.size));
    }();
    return typeface;
}

juce::Font chromeFont (float height)
{
    if (auto typeface = chromeBoldTypeface())
        return juce::Font (typeface).withHeight (height);
    return juce::Font (height, juce::Font::bold);
}

} // namespace quorvane::appkit

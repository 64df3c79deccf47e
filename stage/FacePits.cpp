// Pits: while a transformer is swapped its pit shows, and the glow layers are drawn from copies
// darkened wherever the pit image is opaque. Swap-frame images are dropped once a swap is over.
#include "stage/FaceLayerRows.h"
#include "stage/FacePack.h"
#include "stage/FaceRenderer.h"

namespace gstk::face
{

namespace
{

// Darkens the copy (placed at copyOrigin) under the pit (placed at pitOrigin) by the pit's alpha.
void darkenUnderPit (juce::Image& copy, juce::Point<int> copyOrigin, const juce::Image& pit, juce::Point<int> pitOrigin)
{
    // Both origins lie in one coordinate space; subtracting each image's own origin turns a shared
    // position back into its pixel index.
    const auto overlap = copy.getBounds().withPosition (copyOrigin).getIntersection (pit.getBounds().withPosition (pitOrigin));
    if (overlap.isEmpty())
        return;

    // The loop takes alpha from byte 3 of a four-byte pixel, so other formats are converted first.
    const auto argbPit = pit.getFormat() == juce::Image::ARGB ? pit : pit.convertedToFormat (juce::Image::ARGB);
    const juce::Image::BitmapData in (argbPit, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData out (copy, juce::Image::BitmapData::readWrite);
    for (int y = overlap.getY(); y < overlap.getBottom(); ++y)
        for (int x = overlap.getX(); x < overlap.getRight(); ++x)
        {
            const uint32_t a = in.getPixelPointer (x - pitOrigin.x, y - pitOrigin.y)[3];
            if (a == 0)
                continue;
            uint8_t* p = out.getPixelPointer (x - copyOrigin.x, y - copyOrigin.y);
            // Adding 127 rounds to nearest: 200 under alpha 128 becomes (200 * 127 + 127) / 255 =
            // 100, and under alpha 255 it becomes 0.
            for (int c = 0; c < 3; ++c)  // B, G, R; alpha stays
                p[c] = static_cast<uint8_t> ((p[c] * (255 - a) + 127) / 255);
        }
}

} // namespace

// Bit 0 of flags stands for the supply pit and bit 1 for the iron pit, as render sets them in
// pitFlags. Without flags, or with an invalid image, the undarkened image is returned.
juce::Image& FaceRenderer::pittedImage (int32_t faceKey, std::string_view name, int32_t flags)
{
    juce::Image& image = currentImage (faceKey, name);
    if (flags == 0 || ! image.isValid())
        return image;

    // Flags are 1 to 3 here, so each face and combination has its own key: face 2 with both pits
    // gives 11. Copies are held for one key at a time.
    if (pittedKey != flags + 4 * faceKey)
    {
        pittedImages.clear();
        pittedKey = flags + 4 * faceKey;
    }
    if (auto found = pittedImages.find (name); found != pittedImages.end())
        return found->second;

    // juce::Image handles share their pixels, so without this deep copy the darkening would also
    // change the cached original.
    auto copy = image.createCopy();
    if (copy.getFormat() != juce::Image::ARGB)
        copy = copy.convertedToFormat (juce::Image::ARGB);
    const auto* layout = tubeFaceLayout (faceKey);
    const auto* row = layout != nullptr ? findLayoutItem (*layout, name) : nullptr;
    if (row != nullptr)
    {
        const int s = scaleDivisor();
        for (int part = 0; part < 2; ++part)
        {
            if ((flags & (1 << part)) == 0)
                continue;
            const std::string_view pitName = part == 0 ? "pit_supply.webp" : "pit_iron.webp";
            const auto* pitRow = findLayoutItem (*layout, pitName);
            const juce::Image pit = currentImage (faceKey, pitName);
            // Positions are divided as in drawLayer, so the dark area lands where the pit is
            // drawn.
            if (pitRow != nullptr && pit.isValid())
                darkenUnderPit (copy, { row->x / s, row->y / s }, pit, { pitRow->x / s, pitRow->y / s });
        }
    }
    return pittedImages.insert_or_assign (std::string (name), std::move (copy)).first->second;
}

void FaceRenderer::evictSwapFrames()
{
    pittedImages.clear();
    pittedKey = -1;
    for (auto it = silhouettes.begin(); it != silhouettes.end();)
    {
        // The view points into the map key, so the test must come before the erase.
        const std::string_view name = it->first;
        const bool swapFrame = name.substr (0, 5) == "xsil_" || name.substr (0, 8) == "sil_pit_";
        it = swapFrame ? silhouettes.erase (it) : std::next (it);
    }
    evictCurrent ({ "xlift_", "pit_", "lever_" });
    swapFramesUsed = false;
}

} // namespace gstk::face

#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <string_view>
#include <vector>

namespace gstk::face
{

class FaceRenderer;

// Where one silhouette drawing writes: the mask (2560 bytes a row), the face whose layout places
// the images, the clip in canvas pixels, and the renderer whose caches hold the images.
struct SilhouetteCanvas
{
    std::vector<uint8_t>& mask;
    int32_t faceKey;
    juce::Rectangle<int> clip;
    FaceRenderer& renderer;

    // Draws the image `fileName` at the layout row `rowName`; an image with several frames side by
    // side, each as wide as the row, gives frame `column`. Copy writes the red channel; over lays
    // it onto the mask by the image's alpha. False when the row has no area or the image is null.
    bool draw (std::string_view fileName, std::string_view rowName, int32_t column, bool over);
};

// The area a tube lift changes in the mask: the rows "sil_lift.webp" and "lift_own" together.
juce::Rectangle<int> liftSilhouetteRect (int32_t faceKey);

// The union of the rows of the face whose names begin with one of the prefixes and that have an
// area; empty when none (or for a key outside 0..7).
juce::Rectangle<int> layoutBoundsByPrefix (int32_t faceKey, const std::vector<std::string_view>& prefixes);

// Everything one transformer (0 supply, 1 iron) can draw into the mask.
juce::Rectangle<int> silhouetteBounds (int32_t faceKey, int32_t part);

} // namespace gstk::face

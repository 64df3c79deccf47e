#pragma once

#include "stage/FacePackRows.h"

#include <juce_graphics/juce_graphics.h>

#include <string_view>

namespace gstk::test
{

// A shared face row on the 1280x720 stage, as the editor lays its controls over it: half the
// canvas rectangle, the far edges rounded out. Empty when the layout has no such row. Tests that
// use it compile the generated face-pack tables (GLOWSTACK_FACEPACK_TABLES) in.
inline juce::Rectangle<int> stageRectOf (std::string_view row)
{
    const auto& layout = face::faceLayouts[face::sharedFaceId];
    for (std::size_t i = 0; i < layout.itemCount; ++i)
        if (const auto& r = layout.items[i]; r.name == row)
            return { r.x / 2, r.y / 2, (r.w + 1) / 2, (r.h + 1) / 2 };
    return {};
}

} // namespace gstk::test

#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace gstk
{

// The compact strip of the amp's controls that the spectrum view shows along the bottom of the
// stage. The strip is composed once; a control is redrawn only when its shown frame changes, and
// only the changed controls are copied into the face-sized output. Message thread only.
class StripFace
{
public:
    // The parameter values the strip shows, without the stage animation.
    struct Values
    {
        int32_t tube = 1;
        uint8_t singleEnded = 0;
        uint8_t triode = 0;
        float tight = 0.0f, depth = 5.0f, presence = 5.0f, volume = 5.0f;
        int32_t supply = 1, iron = 3;
    };

    static constexpr int controlCount = 9;
    static constexpr int stripWidth = 2104;
    static constexpr int stripHeight = 252;
    static constexpr int imageHeight = stripHeight + 2;  // a transparent row above and below
    static constexpr int canvasX = 228, canvasY = 1157;  // where strip (0, 0) lies on the canvas

    juce::Image background;           // "strip_cold.webp"
    juce::Image stripImage;           // ARGB 2104x254; strip row y is image row y + 1
    juce::Image output;               // software ARGB, canvas size at the output scale, black outside the strip
    juce::Image halfStrip;            // half-size copy of stripImage, kept by the editor
    std::vector<juce::Image> controls;  // in control order; null when the file failed
    std::vector<uint8_t> mask;        // per canvas pixel, the largest alpha the strip places there
    std::vector<uint8_t> dirtyCells = std::vector<uint8_t> (3600, 0);
    bool controlsDrawn = false;
    bool snapshotCurrent = false;     // halfStrip matches stripImage
    Values drawnValues;               // what the controls in stripImage show
    Values blittedValues;             // what was last copied into output
    int32_t outputScale = 0;          // 1 half, 2 full, 0 no output yet

    // Scale 1 = half, 2 = full resolution. Returns output and fills dirtyCells.
    juce::Image& render (const Values& values, int scale);

    // Loads or composes one piece; true once stripImage exists.
    bool loadStep();

    void redrawControls (const Values& values);
    void redrawControl (int index, const Values& values);
    void blitStrip (juce::Rectangle<int> rect);
    static int32_t controlValue (int index, const Values& values) noexcept;
    static std::optional<juce::Rectangle<int>> findItem (std::string_view name) noexcept;
    void releaseOutput();

    // The control's image file, which is also its layout row.
    static std::string_view controlName (int index) noexcept;

private:
    bool backgroundTried = false;

    static juce::Image loadStripImage (std::string_view name);
    void composeStrip();
};

} // namespace gstk

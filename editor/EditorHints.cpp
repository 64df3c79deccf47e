// The hover hints over the transformer levers and the Presence knob.
#include "editor/GlowstackEditor.h"
#include "editor/HintTexts.h"

#include "stage/FaceLayerRows.h"

#include <cmath>

namespace gstk
{

void GlowstackEditor::setHoverRegion (int region)
{
    // An unchanged region returns at once, so moving the mouse within one region does not rebuild
    // the hint.
    if (region == hoverRegion)
        return;
    hoverRegion = region;
    updateHint();
}

void GlowstackEditor::noteChanged (int region)
{
    // The hint of a changed control lasts 1.5 s on clock(). tick calls updateHint again and so
    // takes it down afterwards; a hovered region has precedence over it.
    changedRegion = region;
    changeHintUntil = clock() + 1.5;
    updateHint();
}

int GlowstackEditor::hintRegionAt (juce::Point<float> p)
{
    if (view != 0)
        return hintNone;
    // The mask has two pixels per layout unit: p = (100, 50) becomes pixel (200, 100), index 100 *
    // 2560 + 200 = 256200.
    const int cx = juce::roundToInt (2.0f * p.x), cy = juce::roundToInt (2.0f * p.y);
    if (cx < 0 || cx > 2559 || cy < 0 || cy > 1439)
        return hintNone;
    const auto& mask = currentSilhouetteMask();
    const auto at = static_cast<size_t> (cy) * 2560 + static_cast<size_t> (cx);
    // The size test comes first, so an empty or short mask is not read past its end.
    if (at >= mask.size() || mask[at] < 128)
        return hintNone;
    const int key = face::faceKeyOf (faceState);
    const juce::Point<int> c { cx, cy };
    if (face::rowRect (face::layerRect (face::kindValue (face::LayerKind::sizeSupply), key)).contains (c))
        return hintSupply;
    if (face::rowRect (face::layerRect (face::kindValue (face::LayerKind::sizeIron), key)).contains (c))
        return hintIron;
    return hintNone;
}

void GlowstackEditor::updateHint()
{
    int r = hoverRegion;
    if (r < 0)
    {
        if (changeHintUntil > clock() && changedRegion >= 0)
        {
            r = changedRegion;
        }
        else
        {
            if (hint->isVisible())
                hint->setVisible (false);
            shownHint = hintNone;
            return;
        }
    }

    const auto text = hintText (r, processorRef.currentSettings());
    // A region other than Presence and supply is anchored at the iron lever.
    const juce::Component& anchor = r == hintPresence ? static_cast<juce::Component&> (presenceKnob)
                                    : r == hintSupply ? static_cast<juce::Component&> (*supplyLever)
                                                      : static_cast<juce::Component&> (*ironLever);
    // tick comes here on each frame, so a visible hint with the same text and region is left
    // alone.
    if (hint->isVisible() && hint->text == text && shownHint == r)
        return;
    shownHint = r;
    hint->show (text, anchor.getBounds(), { 8, 8, 1264, 672 });
}

} // namespace gstk

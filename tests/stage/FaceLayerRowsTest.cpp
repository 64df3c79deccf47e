/*
 * Checks which layout row a layer reads, and which part of the canvas has to be redrawn between
 * two face states. The first test maps layer kinds, frames, sizes and face keys to rows. The
 * second relies on that mapping: it changes fields of one state and compares the dirty rectangle
 * with the union of the rows expected to change.
 */
#include "stage/DirtyCells.h"
#include "stage/FaceLayerRows.h"
#include "stage/FacePack.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace
{

using namespace gstk::face;

// A missing row turns into text, so a failed lookup shows up as a name mismatch and not as a
// crash.
std::string rowName (const LayoutItem* row) { return row != nullptr ? std::string (row->name) : std::string ("(none)"); }

TEST (FaceLayerRows, KindsFindTheirRowsInTheSharedOrTheFacesLayout)
{
    // faceLayouts[0] is the shared layout, and face key k uses faceLayouts[k + 1]. Frames and
    // sizes past the end use the last row there is: frame 12 at size 7 reads the XL row of f09.
    struct Case { LayerKind kind; int32_t frame; int32_t size; int32_t faceKey; const char* row; const FaceLayout* layout; };
    const Case cases[] {
        { LayerKind::cold, 0, 0, 2, "cold.webp", &faceLayouts[3] },
        { LayerKind::sizeIron, 0, 3, 2, "size_iron_S.webp", &faceLayouts[3] },           // every size reads the S row
        { LayerKind::sizeheatSupply, 0, 2, 5, "sizeheat_supply_S.webp", &faceLayouts[6] },
        { LayerKind::liftsizeIron, 4, 3, 0, "liftsize_iron_S.webp", &faceLayouts[1] },
        { LayerKind::leverSupply, 0, 1, 7, "lever_supply_S.webp", &faceLayouts[8] },
        { LayerKind::xliftSupply, 4, 2, 2, "xlift_supply_L_f04.webp", &faceLayouts[3] },  // a row per frame
        { LayerKind::xliftIron, 12, 7, 1, "xlift_iron_XL_f09.webp", &faceLayouts[2] },
        { LayerKind::lift, 3, 0, 2, "lift_f00..f09.webp", &faceLayouts[3] },
        { LayerKind::knobVolume, 64, 0, 2, "knob_volume.webp", &faceLayouts[0] },
        { LayerKind::liftEmpty, 0, 0, 6, "lift_empty.webp", &faceLayouts[0] },
        { LayerKind::pitIronTop, 0, 0, 3, "pit_iron.webp", &faceLayouts[4] },
    };
    for (const auto& c : cases)
    {
        const Layer layer { kindValue (c.kind), 0, c.frame, 1.0f, c.size };
        const auto* row = layerItem (layer, c.faceKey);
        EXPECT_EQ (rowName (row), c.row) << "kind " << int (layer.kind);
        // Names repeat from one layout to another, so the address is compared too; it shows that
        // the row came from the right face.
        EXPECT_EQ (row, findLayoutItem (*c.layout, c.row)) << "kind " << int (layer.kind);
    }

    // No row for an unknown kind, or for a face's own kind without a face.
    EXPECT_EQ (layerRect (40, 2), nullptr);
    // Face keys run from 0 to 7, so -1 and 8 are the nearest values without a face. The pilot is
    // in the shared layout and is found even at -1.
    EXPECT_EQ (layerRect (kindValue (LayerKind::cold), -1), nullptr);
    EXPECT_EQ (layerRect (kindValue (LayerKind::cold), 8), nullptr);
    EXPECT_NE (layerRect (kindValue (LayerKind::pilot), -1), nullptr);
    EXPECT_FALSE (liftOwnRect (2).isEmpty());
    EXPECT_TRUE (liftOwnRect (-1).isEmpty());
}

TEST (FaceLayerRows, DirtyRectCoversTheRowsOfChangedLayers)
{
    FaceState a, b;
    EXPECT_TRUE (dirtyRectBetween (a, b).isEmpty());

    // A different tube changes the whole face, so the dirty area is the full canvas and not a
    // union of rows.
    b.tube = 0;
    EXPECT_EQ (dirtyRectBetween (a, b), canvasBounds());

    // A knob and the power switch: their two rows.
    b = a;
    b.volume = 2.0f;
    EXPECT_EQ (dirtyRectBetween (a, b), rowRect (findLayoutItem (faceLayouts[0], "knob_volume.webp")));
    b.powerOn = 0;
    // Turning the power off changes the pilot as well as the switch, so its row joins the union,
    // along with the knob from the step before.
    const auto both = rowRect (findLayoutItem (faceLayouts[0], "knob_volume.webp"))
                          .getUnion (rowRect (findLayoutItem (faceLayouts[0], "toggle_power.webp")))
                          .getUnion (rowRect (findLayoutItem (faceLayouts[0], "pilot.webp")));
    EXPECT_EQ (dirtyRectBetween (a, b), both);

    // A lift frame stays inside the lifted tube's area.
    b = a;
    b.liftFrame = 2;
    b.blueLeft = a.blueLeft;
    const auto lifted = dirtyRectBetween (a, b);
    // The exact rectangle is left open; it must just not spill out of the lift area of face key 2.
    EXPECT_TRUE (liftOwnRect (2).contains (lifted)) << lifted.toString();

    // A NaN level of a drawn layer always counts as a change.
    a.flickerLeft = std::numeric_limits<float>::quiet_NaN();
    // Both states now hold the same NaN. NaN is unequal to itself, so the layers that take their
    // level from the left flicker still count as changed.
    b = a;
    EXPECT_EQ (dirtyRectBetween (a, b), rowRect (layerRect (kindValue (LayerKind::heatFullLeft), 2))
                                            .getUnion (rowRect (layerRect (kindValue (LayerKind::sizeheatSupply), 2))));
}

} // namespace

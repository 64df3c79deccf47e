/*
 * Checks that a FaceState turns into the right ordered stack of picture layers, and that a single
 * layer turns into the right file name. The first six tests change a few fields of a default
 * state, run buildLayers through layersOf and compare the layers that are kept with a table
 * written through rows. Order counts in those comparisons, because a layer is drawn over the ones
 * before it. The other tests take the pieces one at a time: the capacity of the stack, knob
 * frames, the glow sum, file names and equality. No state passes from one test to another.
 */
#include "stage/FaceLayers.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <string>
#include <vector>

namespace
{

using namespace gstk::face;

// Used as input to show what non-finite levels and knob values do. A NaN is unequal to itself, so
// it can stand in an input but not in an expected row.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

// (kind, blend, frame, level, size), the way the tables below read.
struct Row
{
    // Kind and blend stay enums here so that a table row is typed and readable; rows narrows them
    // to the uint8_t values a Layer stores.
    LayerKind kind;
    Blend blend;
    int32_t frame;
    float level;
    int32_t size;
};

std::vector<Layer> rows (std::initializer_list<Row> list)
{
    std::vector<Layer> layers;
    for (const auto& r : list)
        layers.push_back ({ static_cast<uint8_t> (r.kind), static_cast<uint8_t> (r.blend), r.frame, r.level, r.size });
    return layers;
}

// The layers of a stack, or only those of the given kinds.
std::vector<Layer> layersOf (const FaceState& state, std::set<LayerKind> kinds = {})
{
    // Filtering keeps the order of the stack. A layer whose kind is not listed goes unnoticed, so
    // a test that wants to prove a layer absent has to list its kind.
    std::vector<Layer> layers;
    for (const auto& layer : buildLayers (state))
        if (kinds.empty() || kinds.count (static_cast<LayerKind> (layer.kind)) != 0)
            layers.push_back (layer);
    return layers;
}

// Text for failure messages. std::to_string writes a float with six decimals, so two levels that
// differ further down look the same here although the comparison tells them apart.
std::string describe (const std::vector<Layer>& layers)
{
    std::string s;
    for (const auto& l : layers)
        s += "(" + std::to_string (l.kind) + ", " + std::to_string (l.blend) + ", " + std::to_string (l.frame) + ", "
           + std::to_string (l.level) + ", " + std::to_string (l.size) + ") ";
    return s;
}

// The message is evaluated only when the comparison fails, and actual is then evaluated a second
// time, so pass an expression without side effects. Commas inside a braced table are fine as long
// as the table sits within the parentheses of rows.
#define EXPECT_LAYERS(actual, expected) EXPECT_EQ (actual, expected) << describe (actual)

TEST (FaceLayers, DefaultStateBuildsElevenLayers)
{
    // An untouched state has a supply of size 1 (M) and an output transformer of size 3 (XL). M is
    // already part of the cold picture, so just the iron gets a size layer, while both get a heat
    // layer. Glimmer, half heat and blue add nothing by default. Frame 64 is what knobFrame gives
    // for a knob at 5.
    const auto expected = rows ({
        { LayerKind::cold, Blend::copy, 0, 1.0f, 0 },
        { LayerKind::sizeIron, Blend::over, 0, 1.0f, 3 },
        { LayerKind::heatFullLeft, Blend::add, 0, 1.0f, 0 },
        { LayerKind::heatFullRight, Blend::add, 0, 1.0f, 0 },
        { LayerKind::sizeheatSupply, Blend::add, 0, 1.0f, 1 },
        { LayerKind::sizeheatIron, Blend::add, 0, 1.0f, 3 },
        { LayerKind::pilot, Blend::add, 0, 1.0f, 0 },
        { LayerKind::knobTight, Blend::over, 0, 1.0f, 0 },
        { LayerKind::knobDepth, Blend::over, 64, 1.0f, 0 },
        { LayerKind::knobPresence, Blend::over, 64, 1.0f, 0 },
        { LayerKind::knobVolume, Blend::over, 64, 1.0f, 0 },
    });
    EXPECT_LAYERS (layersOf (FaceState {}), expected);
    // Read from the stack itself, so that its count is checked as well as what iterating over it
    // yields.
    EXPECT_EQ (buildLayers (FaceState {}).count, 11);
}

TEST (FaceLayers, SupplyLiftDrawsPitFrameAndLever)
{
    // Lists sizeSupply next to the lift kinds, so the table also proves that the standing
    // transformer disappears while its pit is drawn.
    const std::set<LayerKind> supplyKinds { LayerKind::sizeSupply, LayerKind::pitSupply, LayerKind::xliftSupply,
                                            LayerKind::leverSupply, LayerKind::sizeheatSupply };
    struct Case { int32_t size; int32_t liftFrame; std::vector<Layer> layers; };
    // Frame -1 means no lift: size 0 draws its size layer, size 1 needs none. Frame 5 draws pit,
    // moving transformer and lever. At frame 10 the transformer is gone but pit and lever stay,
    // and frame 11 is out of range and reads like -1. The heat layer is there in each case.
    const Case cases[] {
        { 1, -1, rows ({ { LayerKind::sizeheatSupply, Blend::add, 0, 1.0f, 1 } }) },
        { 1, 5, rows ({ { LayerKind::pitSupply, Blend::over, 0, 1.0f, 0 },
                        { LayerKind::xliftSupply, Blend::over, 5, 1.0f, 1 },
                        { LayerKind::leverSupply, Blend::over, 0, 1.0f, 2 },
                        { LayerKind::sizeheatSupply, Blend::add, 0, 1.0f, 1 } }) },
        { 1, 10, rows ({ { LayerKind::pitSupply, Blend::over, 0, 1.0f, 0 },
                         { LayerKind::leverSupply, Blend::over, 0, 1.0f, 2 },
                         { LayerKind::sizeheatSupply, Blend::add, 0, 1.0f, 1 } }) },
        { 0, -1, rows ({ { LayerKind::sizeSupply, Blend::over, 0, 1.0f, 0 },
                         { LayerKind::sizeheatSupply, Blend::add, 0, 1.0f, 0 } }) },
        { 0, 5, rows ({ { LayerKind::pitSupply, Blend::over, 0, 1.0f, 0 },
                        { LayerKind::xliftSupply, Blend::over, 5, 1.0f, 0 },
                        { LayerKind::leverSupply, Blend::over, 0, 1.0f, 2 },
                        { LayerKind::sizeheatSupply, Blend::add, 0, 1.0f, 0 } }) },
        { 0, 10, rows ({ { LayerKind::pitSupply, Blend::over, 0, 1.0f, 0 },
                         { LayerKind::leverSupply, Blend::over, 0, 1.0f, 2 },
                         { LayerKind::sizeheatSupply, Blend::add, 0, 1.0f, 0 } }) },
        { 0, 11, rows ({ { LayerKind::sizeSupply, Blend::over, 0, 1.0f, 0 },
                         { LayerKind::sizeheatSupply, Blend::add, 0, 1.0f, 0 } }) },
    };
    for (const auto& c : cases)
    {
        FaceState state;
        state.supplySize = c.size;
        state.supplyLiftFrame = c.liftFrame;
        // Differs from both sizes in the table, so a lever that wrongly took the size of the
        // transformer would fail.
        state.supplyLever = 2;
        SCOPED_TRACE ("size " + std::to_string (c.size) + " frame " + std::to_string (c.liftFrame));
        EXPECT_LAYERS (layersOf (state, supplyKinds), c.layers);
    }

    // The lever takes its own size, clamped; the output transformer follows the same rules.
    FaceState iron;
    // The lever size 9 is clamped to 3. The moving transformer keeps the default iron size, which
    // is also 3, and no sizeIron layer may appear beside it.
    iron.ironLiftFrame = 3;
    iron.ironLever = 9;
    EXPECT_LAYERS (layersOf (iron, { LayerKind::sizeIron, LayerKind::pitIron, LayerKind::xliftIron, LayerKind::leverIron }),
                   rows ({ { LayerKind::pitIron, Blend::over, 0, 1.0f, 0 },
                           { LayerKind::xliftIron, Blend::over, 3, 1.0f, 3 },
                           { LayerKind::leverIron, Blend::over, 0, 1.0f, 3 } }));
}

TEST (FaceLayers, TubeLiftDrawsOverEverythingWithoutBlue)
{
    // Holds the blue kinds as well as the lift kinds, so a blue layer that stayed on during a lift
    // would show up as an extra row.
    const std::set<LayerKind> liftKinds { LayerKind::blueLeft, LayerKind::blueRight, LayerKind::lift, LayerKind::liftEmpty,
                                          LayerKind::liftsizeSupply, LayerKind::liftsizeIron,
                                          LayerKind::pitSupplyTop, LayerKind::pitIronTop };
    struct Case { int32_t liftFrame; int32_t supplyLiftFrame; int32_t ironLiftFrame; std::vector<Layer> layers; };
    // Frames 0 to 9 select a lift picture. At 10 the kind changes to liftEmpty with frame 0, while
    // the lift sizes go on to their own frame 10. In the last case the iron is at lift frame 10,
    // and its pit still replaces its lift size.
    const Case cases[] {
        { -1, -1, -1, rows ({ { LayerKind::blueLeft, Blend::add, 0, 0.5f, 0 },
                              { LayerKind::blueRight, Blend::add, 0, 0.25f, 0 } }) },
        { 0, -1, -1, rows ({ { LayerKind::lift, Blend::copy, 0, 1.0f, 0 },
                             { LayerKind::liftsizeSupply, Blend::over, 0, 1.0f, 0 },
                             { LayerKind::liftsizeIron, Blend::over, 0, 1.0f, 3 } }) },
        { 9, -1, -1, rows ({ { LayerKind::lift, Blend::copy, 9, 1.0f, 0 },
                             { LayerKind::liftsizeSupply, Blend::over, 9, 1.0f, 0 },
                             { LayerKind::liftsizeIron, Blend::over, 9, 1.0f, 3 } }) },
        { 10, -1, -1, rows ({ { LayerKind::liftEmpty, Blend::copy, 0, 1.0f, 0 },
                              { LayerKind::liftsizeSupply, Blend::over, 10, 1.0f, 0 },
                              { LayerKind::liftsizeIron, Blend::over, 10, 1.0f, 3 } }) },
        // Beside a lifting transformer its pit is drawn again instead of its lift size.
        { 4, 2, -1, rows ({ { LayerKind::lift, Blend::copy, 4, 1.0f, 0 },
                            { LayerKind::liftsizeIron, Blend::over, 4, 1.0f, 3 },
                            { LayerKind::pitSupplyTop, Blend::over, 0, 1.0f, 0 } }) },
        { 4, -1, 10, rows ({ { LayerKind::lift, Blend::copy, 4, 1.0f, 0 },
                             { LayerKind::liftsizeSupply, Blend::over, 4, 1.0f, 0 },
                             { LayerKind::pitIronTop, Blend::over, 0, 1.0f, 0 } }) },
    };
    for (const auto& c : cases)
    {
        FaceState state;
        // Size M has no lift size layer, so the supply is set to S here; the iron is XL by
        // default.
        state.supplySize = 0;
        state.blueLeft = 0.5f;
        state.blueRight = 0.25f;
        state.liftFrame = c.liftFrame;
        state.supplyLiftFrame = c.supplyLiftFrame;
        state.ironLiftFrame = c.ironLiftFrame;
        SCOPED_TRACE ("lift frame " + std::to_string (c.liftFrame));
        const auto layers = layersOf (state, liftKinds);
        EXPECT_LAYERS (layers, c.layers);
        // The filter hides what other kinds do, so the unfiltered stack is checked too: its last
        // layer must be the last lift layer, which means nothing is drawn on top of it. Without a
        // tube lift other layers, such as the knobs, may follow.
        if (c.liftFrame >= 0)
        {
            const auto stack = buildLayers (state);
            EXPECT_EQ (stack.layers[static_cast<size_t> (stack.count - 1)], c.layers.back());
        }
    }

    // A transformer of size M stands in the cold image and has no lift size.
    FaceState medium;
    // The supply is M by default, so with the iron at M too the lift picture stands alone.
    medium.ironSize = 1;
    medium.liftFrame = 2;
    EXPECT_LAYERS (layersOf (medium, liftKinds), rows ({ { LayerKind::lift, Blend::copy, 2, 1.0f, 0 } }));
}

TEST (FaceLayers, GlowLayersFollowTheClassAndTheFlicker)
{
    FaceState state;
    state.heatGlimmer = 0.2f;
    state.heatHalf = 0.5f;
    state.heatFull = 0.3f;
    state.flickerLeft = 1.1f;
    state.flickerRight = 0.9f;
    state.blueLeft = 0.5f;
    state.blueRight = 0.7f;
    state.ironGlow = 0.5f;
    // With the weights 0.02, 0.25 and 1 this is 0.004 + 0.125 + 0.3 = 0.429. The transformers are
    // lit by this one sum instead of by a layer for each heat stage.
    const float g = glowSum (0.2f, 0.5f, 0.3f);
    const std::set<LayerKind> glowKinds { LayerKind::heatGlimmer, LayerKind::heatGlimmerLeft, LayerKind::heatGlimmerRight,
                                          LayerKind::heatHalf, LayerKind::heatHalfLeft, LayerKind::heatHalfRight,
                                          LayerKind::heatFull, LayerKind::heatFullLeft, LayerKind::heatFullRight,
                                          LayerKind::sizeheatSupply, LayerKind::sizeheatIron,
                                          LayerKind::blue, LayerKind::blueLeft, LayerKind::blueRight };

    // Each level is its heat times the flicker of its side. The supply follows the left side and
    // the iron the right, each also times its own glow: 0.429 * 1.1 * 1.0 = 0.4719 and 0.429 * 0.9
    // * 0.5 = 0.19305. Levels are compared exactly, so changing the order of the factors in the
    // code or here can change the last bit and fail the test.
    EXPECT_LAYERS (layersOf (state, glowKinds), rows ({
        { LayerKind::heatGlimmerLeft, Blend::add, 0, 0.2f * 1.1f, 0 },
        { LayerKind::heatGlimmerRight, Blend::add, 0, 0.2f * 0.9f, 0 },
        { LayerKind::heatHalfLeft, Blend::add, 0, 0.5f * 1.1f, 0 },
        { LayerKind::heatHalfRight, Blend::add, 0, 0.5f * 0.9f, 0 },
        { LayerKind::heatFullLeft, Blend::add, 0, 0.3f * 1.1f, 0 },
        { LayerKind::heatFullRight, Blend::add, 0, 0.3f * 0.9f, 0 },
        { LayerKind::sizeheatSupply, Blend::add, 0, g * 1.1f * 1.0f, 1 },
        { LayerKind::sizeheatIron, Blend::add, 0, g * 0.9f * 0.5f, 3 },
        { LayerKind::blueLeft, Blend::add, 0, 0.5f * 1.1f, 0 },
        { LayerKind::blueRight, Blend::add, 0, 0.7f * 0.9f, 0 },
    }));

    // Single-ended: one layer of each, all on the left flicker; the right blue is ignored.
    state.singleEnded = 1;
    // The iron has no right side to follow now, so its level rises to 0.429 * 1.1 * 0.5 = 0.23595.
    EXPECT_LAYERS (layersOf (state, glowKinds), rows ({
        { LayerKind::heatGlimmer, Blend::add, 0, 0.2f * 1.1f, 0 },
        { LayerKind::heatHalf, Blend::add, 0, 0.5f * 1.1f, 0 },
        { LayerKind::heatFull, Blend::add, 0, 0.3f * 1.1f, 0 },
        { LayerKind::sizeheatSupply, Blend::add, 0, g * 1.1f * 1.0f, 1 },
        { LayerKind::sizeheatIron, Blend::add, 0, g * 1.1f * 0.5f, 3 },
        { LayerKind::blue, Blend::add, 0, 0.5f * 1.1f, 0 },
    }));
}

TEST (FaceLayers, LevelsThatAreNotPositiveAddNothing)
{
    const std::set<LayerKind> glowKinds { LayerKind::heatGlimmerLeft, LayerKind::heatHalfLeft, LayerKind::heatFullLeft,
                                          LayerKind::sizeheatSupply, LayerKind::sizeheatIron, LayerKind::blueLeft };
    FaceState dark;
    // Full heat has to be switched off by hand because it is on by default. With no positive term
    // the glow sum is 0, so the transformer heat layers go as well.
    dark.heatFull = 0.0f;
    dark.heatHalf = nan;
    dark.heatGlimmer = -1.0f;
    dark.blueLeft = nan;
    EXPECT_TRUE (layersOf (dark, glowKinds).empty());

    // The transformer glow factor: 0 removes the layer, a non-finite one counts 1, above 1 is 1.
    struct Case { float glow; bool present; float level; };
    // Heat sum and flicker are both 1 in a default state, so the level of the layer equals the
    // glow factor after clamping: 2 gives 1, and 0.25 stays 0.25.
    for (const Case c : { Case { 0.0f, false, 0.0f }, { -0.5f, false, 0.0f }, { nan, true, 1.0f },
                          { inf, true, 1.0f }, { 2.0f, true, 1.0f }, { 0.25f, true, 0.25f } })
    {
        FaceState state;
        state.supplyGlow = c.glow;
        const auto layers = layersOf (state, { LayerKind::sizeheatSupply });
        // Must be an ASSERT: it leaves the test before layers[0] is read from an empty vector.
        ASSERT_EQ (layers.size(), c.present ? 1u : 0u) << "glow " << c.glow;
        if (c.present)
        {
            EXPECT_EQ (layers[0].level, c.level) << "glow " << c.glow;
        }
    }
}

TEST (FaceLayers, SwitchesAddTheirToggles)
{
    FaceState off;
    // Toggle pictures are drawn for the positions that differ from the cold picture, which are
    // power off and triode on. Power off also removes the pilot light.
    off.powerOn = 0;
    off.triode = 1;
    const auto layers = layersOf (off, { LayerKind::pilot, LayerKind::toggleMode, LayerKind::togglePower });
    EXPECT_LAYERS (layers, rows ({ { LayerKind::toggleMode, Blend::over, 0, 1.0f, 0 },
                                   { LayerKind::togglePower, Blend::over, 0, 1.0f, 0 } }));
}

TEST (FaceLayers, StackHoldsThirtyTwo)
{
    LayerStack stack;
    // The frame serves as a serial number. Slot 31 still holding frame 31 shows that the 33rd add
    // was dropped and did not overwrite the last entry.
    for (int i = 0; i < 33; ++i)
        stack.add (LayerKind::pilot, Blend::add, i, 1.0f, 0);
    EXPECT_EQ (stack.count, 32);
    EXPECT_EQ (stack.layers[31].frame, 31);
}

TEST (FaceLayers, KnobFrameRoundsHalvesAwayFromZero)
{
    struct Case { float value; int32_t frame; };
    // The range 0 to 10 maps onto frames 0 to 127. A value of 5 gives 63.5 and rounds up to 64;
    // 0.04 gives 0.508 and so 1; 0.03 gives 0.381 and so 0. Finite values outside the range are
    // clamped, but infinity gives 0 and not 127.
    for (const Case c : { Case { 5.0f, 64 }, { -1.0f, 0 }, { 12.0f, 127 }, { nan, 0 }, { inf, 0 },
                          { 0.0f, 0 }, { 10.0f, 127 }, { 0.04f, 1 }, { 0.03f, 0 } })
        EXPECT_EQ (knobFrame (c.value), c.frame) << "value " << c.value;
}

TEST (FaceLayers, GlowSumCountsOnlyPositiveFiniteTerms)
{
    struct Case { float glimmer, half, full, sum; };
    // A term that is NaN, infinite or negative is left out without spoiling the others: NaN, 1, 1
    // gives 0.25 + 1 = 1.25.
    for (const Case c : { Case { 0.0f, 0.0f, 0.0f, 0.0f }, { 1.0f, 0.0f, 0.0f, 0.02f }, { 0.0f, 1.0f, 0.0f, 0.25f },
                          { 0.0f, 0.0f, 1.0f, 1.0f }, { nan, 1.0f, 1.0f, 1.25f }, { -1.0f, -1.0f, 1.0f, 1.0f },
                          { inf, 0.0f, nan, 0.0f } })
        EXPECT_FLOAT_EQ (glowSum (c.glimmer, c.half, c.full), c.sum) << c.glimmer << " " << c.half << " " << c.full;
}

TEST (FaceLayers, FileNamesClampSizeAndFrame)
{
    struct Case { LayerKind kind; int32_t frame; int32_t size; const char* name; };
    // Frames are clamped to 0..9 and sizes to 0..3 (S, M, L, XL), so a bad layer still names an
    // existing kind of picture. Kinds without a frame or size in their name ignore those fields,
    // and the two Top pits reuse the pictures of the ordinary pits.
    const Case cases[] {
        { LayerKind::lift, 12, 0, "lift_f09.webp" },
        { LayerKind::lift, -3, 0, "lift_f00.webp" },
        { LayerKind::lift, 4, 0, "lift_f04.webp" },
        { LayerKind::sizeSupply, 0, 7, "size_supply_XL.webp" },
        { LayerKind::sizeIron, 0, -1, "size_iron_S.webp" },
        { LayerKind::sizeheatSupply, 0, 1, "sizeheat_supply_M.webp" },
        { LayerKind::sizeheatIron, 0, 2, "sizeheat_iron_L.webp" },
        { LayerKind::liftsizeSupply, 7, 2, "liftsize_supply_L.webp" },
        { LayerKind::liftsizeIron, 7, 3, "liftsize_iron_XL.webp" },
        { LayerKind::leverSupply, 0, 1, "lever_supply_M.webp" },
        { LayerKind::leverIron, 0, 0, "lever_iron_S.webp" },
        { LayerKind::xliftSupply, 12, 7, "xlift_supply_XL_f09.webp" },
        { LayerKind::xliftIron, 5, 2, "xlift_iron_L_f05.webp" },
        { LayerKind::cold, 3, 2, "cold.webp" },
        { LayerKind::knobPresence, 64, 0, "knob_presence.webp" },
        { LayerKind::pitSupplyTop, 0, 0, "pit_supply.webp" },
        { LayerKind::pitIronTop, 0, 0, "pit_iron.webp" },
        { LayerKind::blue, 0, 0, "blue.webp" },
    };
    for (const auto& c : cases)
    {
        const Layer layer { static_cast<uint8_t> (c.kind), 0, c.frame, 1.0f, c.size };
        EXPECT_EQ (layerFileName (layer).view(), c.name);
    }

    // 40 lies beyond the known kinds. Both lookups have to answer with an empty name instead of
    // reading past their tables.
    const Layer unknown { 40, 0, 0, 1.0f, 0 };
    EXPECT_EQ (layerFileName (unknown).view(), "");
    EXPECT_EQ (layerDefault (40).name, "");
    EXPECT_TRUE (layerDefault (40).shared);
    // For a kind with several pictures this name describes the whole range; layerFileName gives
    // the name of a single picture.
    EXPECT_EQ (layerDefault (static_cast<uint8_t> (LayerKind::lift)).name, "lift_f00..f09.webp");
    EXPECT_FALSE (layerDefault (static_cast<uint8_t> (LayerKind::lift)).shared);
    EXPECT_TRUE (layerDefault (static_cast<uint8_t> (LayerKind::liftEmpty)).shared);

    // Which kinds come from the shared folder.
    for (uint8_t kind = 0; kind < layerKindCount; ++kind)
    {
        // Written with the numeric values of LayerKind, so inserting or reordering kinds means
        // changing these ranges too.
        const bool shared = (kind >= 17 && kind <= 23) || kind == 25;
        EXPECT_EQ (layerDefault (kind).shared, shared) << "kind " << int (kind);
    }
}

TEST (FaceLayers, EqualityUsesFloatComparison)
{
    FaceState a, b;
    EXPECT_EQ (a, b);

    // The two zeros have different bits, so a bytewise comparison would fail here.
    a.tight = 0.0f;
    b.tight = -0.0f;
    EXPECT_EQ (a, b);

    // A state holding a NaN is unequal even to itself, so code that compares states to detect a
    // change sees one each time.
    a.heatHalf = nan;
    b.heatHalf = nan;
    EXPECT_NE (a, b);
    EXPECT_NE (a, a);

    // Every field takes part.
    FaceState c;
    // The state is reset between the checks, so each inequality comes from a single field.
    c.ironLever = 2;
    EXPECT_NE (c, FaceState {});
    c = {};
    c.supplyGlow = 0.5f;
    EXPECT_NE (c, FaceState {});
    c = {};
    c.singleEnded = 1;
    EXPECT_NE (c, FaceState {});

    const Layer l { 3, 1, 0, nan, 0 };
    EXPECT_NE (l, l);
    Layer zero { 3, 1, 0, 0.0f, 0 }, minusZero { 3, 1, 0, -0.0f, 0 };
    EXPECT_EQ (zero, minusZero);
}

} // namespace

#pragma once

#include "stage/FaceState.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace gstk::face
{

// How a layer is laid onto what lies below it.
enum class Blend : uint8_t
{
    copy = 0,  // replace the pixels
    add = 1,   // additive glow, scaled by the layer level
    over = 2   // premultiplied source-over
};

// The layer kinds of the face. The value is stored in Layer::kind.
enum class LayerKind : uint8_t
{
    cold = 0,
    sizeSupply, sizeIron,
    heatGlimmer, heatGlimmerLeft, heatGlimmerRight,
    heatHalf, heatHalfLeft, heatHalfRight,
    heatFull, heatFullLeft, heatFullRight,
    sizeheatSupply, sizeheatIron,
    blue, blueLeft, blueRight,
    pilot,
    knobTight, knobDepth, knobPresence, knobVolume,
    toggleMode, togglePower,
    lift, liftEmpty,
    liftsizeSupply, liftsizeIron,
    pitSupply, pitIron,
    xliftSupply, xliftIron,
    leverSupply, leverIron,
    pitSupplyTop, pitIronTop
};

inline constexpr int layerKindCount = 36;

constexpr uint8_t kindValue (LayerKind kind) noexcept { return static_cast<uint8_t> (kind); }

// One image of the face stack.
struct Layer
{
    uint8_t kind = 0;   // a LayerKind
    uint8_t blend = 0;  // a Blend
    int32_t frame = 0;
    float level = 0.0f;
    int32_t size = 0;   // 0..3

    bool operator== (const Layer& o) const noexcept
    {
        return kind == o.kind && blend == o.blend && frame == o.frame && level == o.level && size == o.size;
    }
    bool operator!= (const Layer& o) const noexcept { return ! (*this == o); }
};

// The ordered layers of one face state, bottom first. At most 32; more are dropped.
struct LayerStack
{
    static constexpr int capacity = 32;

    std::array<Layer, capacity> layers {};
    int32_t count = 0;

    void add (LayerKind kind, Blend blend, int32_t frame, float level, int32_t size) noexcept
    {
        if (count < capacity)
            layers[static_cast<size_t> (count++)] = { static_cast<uint8_t> (kind), static_cast<uint8_t> (blend), frame, level, size };
    }

    const Layer* begin() const noexcept { return layers.data(); }
    const Layer* end() const noexcept { return layers.data() + count; }
};

// The name of a kind's image and layout row, and whether it comes from the shared folder.
struct LayerDefault
{
    std::string_view name;
    bool shared = true;
};

// A layer's image file name, held without allocation (names are at most 39 characters).
struct LayerFileName
{
    std::array<char, 40> text {};
    uint32_t length = 0;

    std::string_view view() const noexcept { return { text.data(), length }; }
};

// Knob value 0..10 to sheet frame 0..127 (halves away from zero; non-finite gives 0).
int32_t knobFrame (float value) noexcept;

// The combined heater glow that lights the transformers; terms that are not positive and
// finite count 0.
float glowSum (float glimmer, float half, float full) noexcept;

LayerStack buildLayers (const FaceState& state) noexcept;

LayerDefault layerDefault (uint8_t kind) noexcept;

LayerFileName layerFileName (const Layer& layer) noexcept;

inline bool isKind (const Layer& layer, LayerKind kind) noexcept { return layer.kind == static_cast<uint8_t> (kind); }

// The tube-lift kinds, whose drawing stays inside the face's "lift_own" row.
inline bool isLiftKind (uint8_t kind) noexcept
{
    return (kind >= static_cast<uint8_t> (LayerKind::lift) && kind <= static_cast<uint8_t> (LayerKind::liftsizeIron))
        || kind == static_cast<uint8_t> (LayerKind::pitSupplyTop) || kind == static_cast<uint8_t> (LayerKind::pitIronTop);
}

// The heater, transformer and blue glow kinds.
inline bool isGlowKind (uint8_t kind) noexcept
{
    return kind >= static_cast<uint8_t> (LayerKind::heatGlimmer) && kind <= static_cast<uint8_t> (LayerKind::blueRight);
}

} // namespace gstk::face

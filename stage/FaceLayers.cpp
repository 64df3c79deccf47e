#include "stage/FaceLayers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace gstk::face
{

namespace
{

constexpr LayerDefault defaults[layerKindCount] {
    { "cold.webp", false },
    { "size_supply_S.webp", false },
    { "size_iron_S.webp", false },
    { "heat_glimmer.webp", false },
    { "heat_glimmer_l.webp", false },
    { "heat_glimmer_r.webp", false },
    { "heat_half.webp", false },
    { "heat_half_l.webp", false },
    { "heat_half_r.webp", false },
    { "heat_full.webp", false },
    { "heat_full_l.webp", false },
    { "heat_full_r.webp", false },
    { "sizeheat_supply_S.webp", false },
    { "sizeheat_iron_S.webp", false },
    { "blue.webp", false },
    { "blue_l.webp", false },
    { "blue_r.webp", false },
    { "pilot.webp", true },
    { "knob_tight.webp", true },
    { "knob_depth.webp", true },
    { "knob_presence.webp", true },
    { "knob_volume.webp", true },
    { "toggle_mode.webp", true },
    { "toggle_power.webp", true },
    { "lift_f00..f09.webp", false },
    { "lift_empty.webp", true },
    { "liftsize_supply_S.webp", false },
    { "liftsize_iron_S.webp", false },
    { "pit_supply.webp", false },
    { "pit_iron.webp", false },
    { "xlift_supply_S_f00.webp", false },
    { "xlift_iron_S_f00.webp", false },
    { "lever_supply_S.webp", false },
    { "lever_iron_S.webp", false },
    { "pit_supply.webp", false },
    { "pit_iron.webp", false },
};

constexpr const char* sizeNames[4] { "S", "M", "L", "XL" };

bool positiveFinite (float x) noexcept { return std::isfinite (x) && x > 0.0f; }

// A transformer's glow factor: clamped to 0..1, a non-finite glow counts 1.
float transformerGlow (float glow) noexcept { return std::isfinite (glow) ? std::clamp (glow, 0.0f, 1.0f) : 1.0f; }

bool lifting (int32_t frame) noexcept { return frame >= 0 && frame <= 10; }

template <typename... Args>
LayerFileName formatted (const char* pattern, Args... args) noexcept
{
    LayerFileName name;
    const int n = std::snprintf (name.text.data(), name.text.size(), pattern, args...);
    name.length = static_cast<uint32_t> (std::clamp (n, 0, static_cast<int> (name.text.size()) - 1));
    return name;
}

} // namespace

int32_t knobFrame (float value) noexcept
{
    if (! std::isfinite (value))
        return 0;
    const long frame = std::lround (std::clamp (value, 0.0f, 10.0f) / 10.0f * 127.0f);
    return static_cast<int32_t> (std::clamp (frame, 0L, 127L));
}

float glowSum (float glimmer, float half, float full) noexcept
{
    float sum = 0.0f;
    if (positiveFinite (glimmer))
        sum += 0.02f * glimmer;
    if (positiveFinite (half))
        sum += 0.25f * half;
    if (positiveFinite (full))
        sum += full;
    return sum;
}

LayerDefault layerDefault (uint8_t kind) noexcept
{
    if (kind >= layerKindCount)
        return { "", true };
    return defaults[kind];
}

LayerFileName layerFileName (const Layer& layer) noexcept
{
    const char* size = sizeNames[std::clamp (layer.size, 0, 3)];
    const int frame = std::clamp (layer.frame, 0, 9);

    switch (layer.kind)
    {
        case kindValue (LayerKind::sizeSupply):     return formatted ("size_supply_%s.webp", size);
        case kindValue (LayerKind::sizeIron):       return formatted ("size_iron_%s.webp", size);
        case kindValue (LayerKind::sizeheatSupply): return formatted ("sizeheat_supply_%s.webp", size);
        case kindValue (LayerKind::sizeheatIron):   return formatted ("sizeheat_iron_%s.webp", size);
        case kindValue (LayerKind::liftsizeSupply): return formatted ("liftsize_supply_%s.webp", size);
        case kindValue (LayerKind::liftsizeIron):   return formatted ("liftsize_iron_%s.webp", size);
        case kindValue (LayerKind::leverSupply):    return formatted ("lever_supply_%s.webp", size);
        case kindValue (LayerKind::leverIron):      return formatted ("lever_iron_%s.webp", size);
        case kindValue (LayerKind::lift):           return formatted ("lift_f%02d.webp", frame);
        case kindValue (LayerKind::xliftSupply):    return formatted ("xlift_supply_%s_f%02d.webp", size, frame);
        case kindValue (LayerKind::xliftIron):      return formatted ("xlift_iron_%s_f%02d.webp", size, frame);
        default:
        {
            const auto name = layerDefault (layer.kind).name;
            LayerFileName result;
            result.length = static_cast<uint32_t> (name.size());
            std::copy (name.begin(), name.end(), result.text.begin());
            return result;
        }
    }
}

LayerStack buildLayers (const FaceState& state) noexcept
{
    LayerStack stack;
    const int32_t s = std::clamp (state.supplySize, 0, 3);
    const int32_t i = std::clamp (state.ironSize, 0, 3);
    const bool single = state.singleEnded != 0;

    stack.add (LayerKind::cold, Blend::copy, 0, 1.0f, 0);

    // The transformers: at rest a size image unless M (part of the cold image); during a swap
    // the pit, the lift frame (none at the top) and the lever.
    auto transformer = [&stack] (int32_t liftFrame, int32_t size, int32_t lever,
                                 LayerKind sizeKind, LayerKind pitKind, LayerKind xliftKind, LayerKind leverKind)
    {
        if (! lifting (liftFrame))
        {
            if (size != 1)
                stack.add (sizeKind, Blend::over, 0, 1.0f, size);
            return;
        }
        stack.add (pitKind, Blend::over, 0, 1.0f, 0);
        if (liftFrame < 10)
            stack.add (xliftKind, Blend::over, liftFrame, 1.0f, size);
        stack.add (leverKind, Blend::over, 0, 1.0f, std::clamp (lever, 0, 3));
    };
    transformer (state.supplyLiftFrame, s, state.supplyLever,
                 LayerKind::sizeSupply, LayerKind::pitSupply, LayerKind::xliftSupply, LayerKind::leverSupply);
    transformer (state.ironLiftFrame, i, state.ironLever,
                 LayerKind::sizeIron, LayerKind::pitIron, LayerKind::xliftIron, LayerKind::leverIron);

    // Heater glow.
    const struct { float level; LayerKind single, left, right; } heats[] {
        { state.heatGlimmer, LayerKind::heatGlimmer, LayerKind::heatGlimmerLeft, LayerKind::heatGlimmerRight },
        { state.heatHalf, LayerKind::heatHalf, LayerKind::heatHalfLeft, LayerKind::heatHalfRight },
        { state.heatFull, LayerKind::heatFull, LayerKind::heatFullLeft, LayerKind::heatFullRight },
    };
    for (const auto& h : heats)
    {
        if (! (h.level > 0.0f))
            continue;
        if (single)
            stack.add (h.single, Blend::add, 0, h.level * state.flickerLeft, 0);
        else
        {
            stack.add (h.left, Blend::add, 0, h.level * state.flickerLeft, 0);
            stack.add (h.right, Blend::add, 0, h.level * state.flickerRight, 0);
        }
    }

    // Transformer glow.
    const float g = glowSum (state.heatGlimmer, state.heatHalf, state.heatFull);
    if (g > 0.0f)
    {
        const float supplyGlow = transformerGlow (state.supplyGlow);
        if (supplyGlow > 0.0f)
            stack.add (LayerKind::sizeheatSupply, Blend::add, 0, g * state.flickerLeft * supplyGlow, s);
        const float ironGlow = transformerGlow (state.ironGlow);
        const float ironFlicker = single ? state.flickerLeft : state.flickerRight;
        if (ironGlow > 0.0f)
            stack.add (LayerKind::sizeheatIron, Blend::add, 0, g * ironFlicker * ironGlow, i);
    }

    // Blue glow, only with the tube in its socket.
    if (state.liftFrame < 0)
    {
        if (single)
        {
            if (state.blueLeft > 0.0f)
                stack.add (LayerKind::blue, Blend::add, 0, state.blueLeft * state.flickerLeft, 0);
        }
        else
        {
            if (state.blueLeft > 0.0f)
                stack.add (LayerKind::blueLeft, Blend::add, 0, state.blueLeft * state.flickerLeft, 0);
            if (state.blueRight > 0.0f)
                stack.add (LayerKind::blueRight, Blend::add, 0, state.blueRight * state.flickerRight, 0);
        }
    }

    if (state.powerOn != 0)
        stack.add (LayerKind::pilot, Blend::add, 0, 1.0f, 0);

    stack.add (LayerKind::knobTight, Blend::over, knobFrame (state.tight), 1.0f, 0);
    stack.add (LayerKind::knobDepth, Blend::over, knobFrame (state.depth), 1.0f, 0);
    stack.add (LayerKind::knobPresence, Blend::over, knobFrame (state.presence), 1.0f, 0);
    stack.add (LayerKind::knobVolume, Blend::over, knobFrame (state.volume), 1.0f, 0);

    if (state.triode != 0)
        stack.add (LayerKind::toggleMode, Blend::over, 0, 1.0f, 0);
    if (state.powerOn == 0)
        stack.add (LayerKind::togglePower, Blend::over, 0, 1.0f, 0);

    // The tube lift over everything, with what stands beside the lifted tube.
    if (lifting (state.liftFrame))
    {
        if (state.liftFrame == 10)
            stack.add (LayerKind::liftEmpty, Blend::copy, 0, 1.0f, 0);
        else
            stack.add (LayerKind::lift, Blend::copy, state.liftFrame, 1.0f, 0);
        if (s != 1 && ! lifting (state.supplyLiftFrame))
            stack.add (LayerKind::liftsizeSupply, Blend::over, state.liftFrame, 1.0f, s);
        if (i != 1 && ! lifting (state.ironLiftFrame))
            stack.add (LayerKind::liftsizeIron, Blend::over, state.liftFrame, 1.0f, i);
        if (lifting (state.supplyLiftFrame))
            stack.add (LayerKind::pitSupplyTop, Blend::over, 0, 1.0f, 0);
        if (lifting (state.ironLiftFrame))
            stack.add (LayerKind::pitIronTop, Blend::over, 0, 1.0f, 0);
    }

    return stack;
}

} // namespace gstk::face

#pragma once

// The amp face drawn as one picture for a state: chassis, transformers, tubes and the printed front
// panel. Every layer image of a tube face is cut from such pictures (or is the difference of two),
// so the layers always fit together and the silhouettes follow the pictures' alpha.

#include "FaceGeometry.h"
#include "Labels.h"

#include <juce_graphics/juce_graphics.h>

namespace facepack
{

struct SceneState
{
    FaceKey face;
    int supplySize = 1, ironSize = 1;
    int tubeLift = -1;                 // -1 at rest, 0..9 rising, 10 out of its socket
    int supplySwap = -1, ironSwap = -1; // -1 at rest, 0..9 rising, 10 out (the pit shows)
    int supplyLever = -1, ironLever = -1; // lever position, -1: the transformer's size
    bool triode = false;
    bool powerOn = true;
    bool tubeReflection = false;       // the rising tube lights the inner end bells
    bool pitShadow = true;

    int size (Part p) const { return p == Part::supply ? supplySize : ironSize; }
    int swap (Part p) const { return p == Part::supply ? supplySwap : ironSwap; }
    int lever (Part p) const
    {
        const int l = p == Part::supply ? supplyLever : ironLever;
        return l >= 0 ? l : size (p);
    }
};

// The region of the canvas picture for a state, as a premultiplied ARGB image of the region's size.
juce::Image renderScene (const SceneState& state, const Box& region, const Labels& labels);

// One transformer alone (what a lifted frame shows), at its rise for `frame`, in a region.
juce::Image renderLiftedTransformer (Part part, int size, int frame, bool singleEnded, const Box& region);

// The lever plate with its handle at a size.
juce::Image renderLever (Part part, int size, const Labels& labels, const Box& region);

// The dark rim a removed transformer leaves around its pit (drawn over the picture).
void drawPitShadow (juce::Graphics& g, Part part);

// The chassis outline (towers, bay wall, deck, panel, feet) of a face.
juce::Path chassisOutline (const FaceKey& face);

// Knob caps and toggle bats, shared by the face and the strip.
void drawKnobCap (juce::Graphics& g, juce::Point<float> centre, float radius, float angleDegrees);
void drawToggle (juce::Graphics& g, juce::Point<float> centre, float scale, bool up);

} // namespace facepack

/*
 * Maps a face number and a file name to a key and a function that makes the picture. drawingFor
 * picks a branch by face; apart from the ships, that branch looks up the file's row in the layout
 * and compares the name with known names and prefixes, where the first match wins. Nothing is
 * rendered at this point: the lambdas carry copies of the row and parsed name and work when draw
 * is called. Many pictures compare a changed scene with the rest scene. Labels are held by plain
 * pointer, so they must outlive the Drawing.
 */
#include "Drawings.h"

#include "AmpScene.h"
#include "Analytic.h"
#include "Controls.h"
#include "Ships.h"

#include <stdexcept>

namespace facepack
{

namespace
{

// Searching backwards from position 0 can match only at the very start, so the rest of the string
// is not scanned.
bool startsWith (const std::string& s, const char* prefix) { return s.rfind (prefix, 0) == 0; }

int sizeIndex (const std::string& text)
{
    for (int i = 0; i < 4; ++i)
        if (text == sizeNames[(size_t) i])
            return i;
    throw std::runtime_error ("no size in " + text);
}

// "xlift_supply_XL_f03.webp" -> part, size, frame.
struct NameParts
{
    Part part = Part::supply;
    int size = -1;
    int frame = -1;
};

// Splits the name at underscores and recognises pieces by their form, not their position. Whatever
// is absent keeps its default: "pit_iron.webp" gives iron with size -1 and frame -1, and a name
// without a part counts as supply.
NameParts parse (const std::string& name)
{
    NameParts parts;
    // Cuts the five characters of ".webp", which would otherwise cling to the last piece and keep
    // it from matching.
    auto stem = name.substr (0, name.size() - 5);
    std::vector<std::string> pieces;
    size_t start = 0;
    // Runs one step past the last character so that the final piece, which has no underscore after
    // it, is stored too.
    for (size_t i = 0; i <= stem.size(); ++i)
        if (i == stem.size() || stem[i] == '_')
        {
            pieces.push_back (stem.substr (start, i - start));
            start = i + 1;
        }
    // Starts at 1 because the first piece is the kind of picture, which the callers test
    // themselves.
    for (size_t i = 1; i < pieces.size(); ++i)
    {
        const auto& p = pieces[i];
        if (p == "supply" || p == "iron")
            parts.part = p == "supply" ? Part::supply : Part::iron;
        else if (p == "S" || p == "M" || p == "L" || p == "XL")
            parts.size = sizeIndex (p);
        else if (p.size() == 3 && p[0] == 'f')
            parts.frame = std::stoi (p.substr (1));
    }
    return parts;
}

// The baseline state: everything but the face keeps SceneState's defaults. Changed scenes start as
// a copy of it, so a comparison shows just the fields that were set.
SceneState restOf (const FaceKey& face)
{
    SceneState s;
    s.face = face;
    return s;
}

// The conditional yields the field itself, not a copy, so the assignment lands in the chosen
// part's field.
void setSize (SceneState& s, Part p, int size) { (p == Part::supply ? s.supplySize : s.ironSize) = size; }
void setSwap (SceneState& s, Part p, int frame) { (p == Part::supply ? s.supplySwap : s.ironSwap) = frame; }

Drawing tubeFaceDrawing (const FaceKey& face, const std::string& name, const Layout& layout, const Labels& labels)
{
    // Capturing this pointer with [=] copies only the pointer, not the Labels.
    const Labels* l = &labels;
    const auto* rowPtr = layout.find (name);
    // All the single lift frames share one layout row, stored under a range name, so
    // "lift_f07.webp" takes its box from there.
    if (startsWith (name, "lift_f"))
        rowPtr = layout.find ("lift_f00..f09.webp");
    if (rowPtr == nullptr)
        throw std::runtime_error ("no row for " + name);
    const Box row = rowPtr->box;
    const auto parts = parse (name);
    // The key prefix states what a picture depends on: the whole face, the class, or neither. Too
    // broad a prefix would give files with different pictures the same key; too narrow a one only
    // repeats work.
    const std::string faceTag = face.folder() + ":";
    // Pictures of the supply side never reach the tube bay; the output side differs by class.
    const std::string sideTag = parts.part == Part::supply ? "any:" : (face.singleEnded ? "se:" : "pp:");

    if (name == "cold.webp")
        return { faceTag + name, [=] { return fromImage (renderScene (restOf (face), row, *l)); } };
    // Holds just the pixels that the other transformer size changes, to be laid over the rest
    // picture. The underscore in the prefix keeps "sizeheat_" names out of this branch.
    if (startsWith (name, "size_"))
        return { sideTag + name, [=] {
                    auto with = restOf (face);
                    setSize (with, parts.part, parts.size);
                    return fromImage (difference (renderScene (with, row, *l), renderScene (restOf (face), row, *l)));
                } };
    if (startsWith (name, "sizeheat_"))
        return { "any:" + name, [=] { return transformerGlow (parts.part, parts.size, row); } };
    // This test and the one for "sil_lift.webp" must come before the plain "sil_" prefix, which
    // would match those names as well.
    if (startsWith (name, "sil_pit_"))
        return { sideTag + name, [=] {
                    auto pit = restOf (face);
                    setSwap (pit, parts.part, 10);
                    auto hole = pitHole (parts.part);
                    // pitHole answers in scene coordinates, while overMask wants image pixels, so
                    // the row's origin is subtracted: a hole at x 500 in a row starting at 480
                    // begins at 20.
                    hole.x -= row.x;
                    hole.y -= row.y;
                    return overMask (renderScene (pit, row, *l), renderScene (restOf (face), row, *l), hole);
                } };
    if (name == "silhouette.webp")
        return { faceTag + name, [=] { return copyMask (renderScene (restOf (face), row, *l)); } };
    if (name == "silhouette_empty.webp")
    {
        // With the tubes gone, the outline depends only on the class and the shape of the feet, so
        // tubes 1 and 2 share a picture. A single-ended face with tube 1 gets the key
        // "sesquare:silhouette_empty.webp".
        const bool squareFeet = face.tube == 1 || face.tube == 2;
        return { std::string (face.singleEnded ? "se" : "pp") + (squareFeet ? "square:" : "round:") + name, [=] {
                    auto empty = restOf (face);
                    empty.tubeLift = 10;
                    return copyMask (renderScene (empty, row, *l));
                } };
    }
    if (name == "sil_lift.webp")
        return { faceTag + name, [=] {
                    std::vector<Pixels> frames;
                    // Stops at 9, since step 10 is the state that silhouette_empty.webp draws.
                    for (int f = 0; f < 10; ++f)
                    {
                        auto lifted = restOf (face);
                        lifted.tubeLift = f;
                        frames.push_back (copyMask (renderScene (lifted, row, *l)));
                    }
                    return sheet (frames, 10);
                } };
    if (startsWith (name, "sil_"))
        return { sideTag + name, [=] {
                    auto with = restOf (face);
                    setSize (with, parts.part, parts.size);
                    // Moved from scene to image coordinates, as for the pit hole above.
                    auto body = transformerBody (parts.part, parts.size);
                    body.x -= row.x;
                    body.y -= row.y;
                    return overMask (renderScene (with, row, *l), renderScene (restOf (face), row, *l), body);
                } };
    if (startsWith (name, "heat_") || startsWith (name, "blue"))
    {
        // Only a name ending in "_r.webp" selects side 1; any other falls to side 0.
        const int side = name.find ("_r.webp") != std::string::npos ? 1 : 0;
        // Anything that is neither glimmer nor half becomes level 2. The blue haze has no levels
        // and ignores this value.
        const int level = startsWith (name, "heat_glimmer") ? 0 : startsWith (name, "heat_half") ? 1 : 2;
        if (startsWith (name, "blue"))
            return { faceTag + name, [=] { return blueGlow (face, side, row); } };
        return { faceTag + name, [=] { return heatGlow (face, level, side, row); } };
    }
    if (startsWith (name, "liftsize_"))
        return { faceTag + name, [=] {
                    std::vector<Pixels> frames;
                    // Eleven frames, because step 10, with the tubes fully away, is needed here as
                    // well. Each frame compares two scenes at the same lift step, so the tubes'
                    // own movement cancels out and the effect of the transformer size remains.
                    for (int f = 0; f <= 10; ++f)
                    {
                        auto base = restOf (face);
                        base.tubeLift = f;
                        auto with = base;
                        setSize (with, parts.part, parts.size);
                        // Set on one side only, so the reflection is part of the difference.
                        with.tubeReflection = true;
                        frames.push_back (fromImage (difference (renderScene (with, row, *l), renderScene (base, row, *l))));
                    }
                    return sheet (frames, 11);
                } };
    if (startsWith (name, "pit_"))
        return { sideTag + name, [=] {
                    auto pit = restOf (face);
                    setSwap (pit, parts.part, 10);
                    // The shadow is left out of the comparison and painted on afterwards.
                    // Otherwise the shaded pixels would count as changed and be copied together
                    // with the scene under them.
                    pit.pitShadow = false;
                    auto image = difference (renderScene (pit, row, *l), renderScene (restOf (face), row, *l));
                    juce::Graphics g (image);
                    // drawPitShadow works in scene coordinates; the shifted origin makes them land
                    // correctly in the row's image.
                    g.setOrigin (-row.x, -row.y);
                    drawPitShadow (g, parts.part);
                    return fromImage (image);
                } };
    if (startsWith (name, "xlift_"))
        return { sideTag + name, [=] {
                    return fromImage (renderLiftedTransformer (parts.part, parts.size, parts.frame, face.singleEnded, row));
                } };
    // A mask of the whole row at one swap step, not a difference, so size and frame are both set
    // on the same scene.
    if (startsWith (name, "xsil_"))
        return { sideTag + name, [=] {
                    auto swap = restOf (face);
                    setSize (swap, parts.part, parts.size);
                    setSwap (swap, parts.part, parts.frame);
                    return copyMask (renderScene (swap, row, *l));
                } };
    if (startsWith (name, "lever_"))
        return { "any:" + name, [=] { return fromImage (renderLever (parts.part, parts.size, *l, row)); } };
    // A complete picture of the row at one lift step: "lift_f07.webp" renders with tubeLift 7.
    if (startsWith (name, "lift_f"))
        return { faceTag + name, [=] {
                    auto lifted = restOf (face);
                    lifted.tubeLift = parts.frame;
                    return fromImage (renderScene (lifted, row, *l));
                } };
    throw std::runtime_error ("no drawing for " + face.folder() + "/" + name);
}

Drawing sharedDrawing (const std::string& name, const Layout& layout, const Labels& labels)
{
    const Labels* l = &labels;
    const Box row = layout.find (name)->box;
    // Shared pictures do not vary by face, so one fixed face, tube 0 and not single-ended, stands
    // in for all of them.
    const FaceKey reference { 0, false };
    auto rest = restOf (reference);
    if (startsWith (name, "knob_"))
        return { "shared:" + name, [=] { return knobSheet (row.w, row.h); } };
    if (name == "toggle_mode.webp")
        return { "shared:" + name, [=] {
                    // Just the pixels that change when this one switch moves, so the result can be
                    // laid over the rest picture. The power toggle below works the same way.
                    auto triode = rest;
                    triode.triode = true;
                    return fromImage (difference (renderScene (triode, row, *l), renderScene (rest, row, *l)));
                } };
    if (name == "toggle_power.webp")
        return { "shared:" + name, [=] {
                    auto off = rest;
                    off.powerOn = false;
                    return fromImage (difference (renderScene (off, row, *l), renderScene (rest, row, *l)));
                } };
    if (name == "pilot.webp")
        return { "shared:" + name, [=] { return pilotGlow (row); } };
    if (name == "lift_empty.webp")
        return { "shared:" + name, [=] {
                    auto empty = rest;
                    // The same end step as in silhouette_empty.webp, but kept as a full picture.
                    empty.tubeLift = 10;
                    return fromImage (renderScene (empty, row, *l));
                } };
    if (name == "sky_a.webp")
        return { "shared:" + name, [] { return skyImage(); } };
    if (name == "planet_cover.webp")
        return { "shared:" + name, [=] { return planetCover (row); } };
    if (name == "planet_skybg.webp")
        return { "shared:" + name, [=] { return planetSurface (row); } };
    if (name == "planet_light.webp")
        return { "shared:" + name, [=] { return planetLight (row); } };
    throw std::runtime_error ("no drawing for shared/" + name);
}

Drawing stripDrawing (const std::string& name, const Layout& layout, const Labels& labels)
{
    const Labels* l = &labels;
    const Box row = layout.find (name)->box;
    if (name == "strip_cold.webp")
        return { "strip:" + name, [=] { return stripBackground (*l); } };
    // Has to precede the "knob_" prefix, which would match this name too and return the 128-frame
    // sheet.
    if (name == "knob_tube.webp")
        return { "strip:" + name, [] { return stripTubeKnob(); } };
    if (startsWith (name, "knob_"))
        return { "strip:" + name, [=] { return knobSheet (row.w, row.h); } };
    if (startsWith (name, "toggle_"))
        return { "strip:" + name, [=] { return stripToggle (row.w, row.h); } };
    if (startsWith (name, "slider_"))
        return { "strip:" + name, [=] { return stripSlider (row.w, row.h, *l); } };
    throw std::runtime_error ("no drawing for strip/" + name);
}

} // namespace

// Face 0 is the shared set, 1 to 8 are the tube faces, 9 the ships and 10 the strip. The number is
// also the index into layouts, so the vector must keep that order. An unknown name throws at once,
// before anything is drawn.
Drawing drawingFor (int faceId, const std::string& name, const std::vector<Layout>& layouts, const Labels& labels)
{
    if (faceId == 0)
        return sharedDrawing (name, layouts[0], labels);
    if (faceId == 10)
        return stripDrawing (name, layouts[10], labels);
    if (faceId == 9)
    {
        for (const auto& stem : shipStems())
        {
            // The stem is captured by value, so the drawing does not depend on the loop's
            // reference after the return.
            if (stem.spriteName() == name)
                return { "ships:" + name, [stem] { return shipSprite (stem); } };
            if (stem.glowName() == name)
                return { "ships:" + name, [stem] { return shipGlow (stem); } };
        }
        throw std::runtime_error ("no drawing for ships/" + name);
    }
    // Faces come in pairs per tube, with the single-ended one second: 5 gives tube 2 with false, 6
    // gives tube 2 with true.
    const FaceKey face { (faceId - 1) / 2, ((faceId - 1) & 1) != 0 };
    return tubeFaceDrawing (face, name, layouts[(size_t) faceId], labels);
}

} // namespace facepack

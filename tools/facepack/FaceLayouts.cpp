/*
 * Works out a table of named rectangles for each face, plus nozzle points for the ships, and then
 * names the picture files a row stands for. buildLayouts runs the per-face builders, which use
 * literal numbers or the row functions that derive a box from tube, transformer and lever
 * geometry. A layout's position in the returned list is its face id: 0 shared, 1 to 8 the tube
 * faces, 9 the ships, 10 the strip. filesOfRow needs that same id along with the row. Nothing is
 * kept between calls, so equal input gives equal tables.
 */
#include "FaceLayouts.h"

#include <cmath>
#include <cstdio>

namespace facepack
{

namespace
{

// The arguments given choose the branch, so the pattern must match: a frame needs two %s and then
// an integer, b alone needs two %s, and neither needs one. Text beyond 63 characters is cut off.
std::string format (const char* pattern, const char* a, const char* b = nullptr, int frame = -1)
{
    char text[64];
    if (frame >= 0)
        std::snprintf (text, sizeof (text), pattern, a, b, frame);
    else if (b != nullptr)
        std::snprintf (text, sizeof (text), pattern, a, b);
    else
        std::snprintf (text, sizeof (text), pattern, a);
    return text;
}

std::string frameName (const char* pattern, int frame)
{
    char text[64];
    std::snprintf (text, sizeof (text), pattern, frame);
    return text;
}

bool endsWith (const std::string& text, const std::string& suffix)
{
    // The length test comes first because the sizes are unsigned: with a shorter text the
    // subtraction would wrap to a huge offset.
    return text.size() >= suffix.size() && text.compare (text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Names without .webp are anchors and yield no file. The four numbers of hit_dial_tube are centre
// x, centre y, inner and outer radius, and those of a hit_label row are centre, start, end and
// radius. They repeat tubeDial and tubeLabels, so a change must be made in both places.
Layout sharedLayout()
{
    return { "shared",
             {
                 { "knob_tight.webp", { 1278, 1060, 158, 158 } },
                 { "knob_depth.webp", { 1490, 1060, 160, 158 } },
                 { "knob_presence.webp", { 1704, 1060, 162, 158 } },
                 { "knob_volume.webp", { 1940, 1046, 194, 188 } },
                 { "toggle_mode.webp", { 1096, 1032, 166, 254 } },
                 { "toggle_power.webp", { 1838, 1202, 160, 220 } },
                 { "pilot.webp", { 284, 1030, 2020, 410 } },
                 { "lift_empty.webp", { 824, 292, 908, 652 } },
                 { "toggle_class", { 958, 1080, 84, 152 } },
                 { "knob_tube", { 640, 1030, 216, 208 } },
                 { "lever_supply", { 598, 764, 214, 200 } },
                 { "lever_iron", { 1748, 764, 214, 200 } },
                 { "hit_icon_pp", { 958, 990, 86, 92 } },
                 { "hit_icon_se", { 980, 1232, 46, 92 } },
                 { "hit_icon_pentode", { 1100, 984, 106, 106 } },
                 { "hit_icon_triode", { 1102, 1226, 96, 104 } },
                 { "hit_dial_tube", { 753, 1138, 89, 182 } },
                 { "hit_label_6L6", { -53, -70, -36, 142 } },
                 { "hit_label_EL34", { -19, -36, -1, 140 } },
                 { "hit_label_EL84", { 18, -1, 35, 139 } },
                 { "hit_label_KT88", { 53, 35, 70, 141 } },
                 { "sky_a.webp", { 0, 0, 2560, 1440 } },
                 { "planet_cover.webp", { 0, 104, 1052, 542 } },
                 { "planet_skybg.webp", { 0, 104, 1052, 542 } },
                 { "planet_light.webp", { 0, 104, 1052, 542 } },
             },
             {} };
}

// Positions here are on the 2104x252 strip, and names shared with other layouts are told apart by
// the folder. The dial and label rows repeat stripTubeDial and stripTubeLabels. Box::empty() means
// nothing for label rows: hit_label_EL34 has 0 as its third number and counts as empty, yet it is
// a valid row.
Layout stripLayout()
{
    return { "strip",
             {
                 { "strip_cold.webp", { 0, 0, 2104, 252 } },
                 { "knob_tight.webp", { 970, 92, 94, 94 } },
                 { "knob_depth.webp", { 1124, 92, 94, 94 } },
                 { "knob_presence.webp", { 1280, 92, 94, 94 } },
                 { "knob_volume.webp", { 1436, 92, 94, 94 } },
                 { "knob_tube.webp", { 516, 70, 176, 152 } },
                 { "toggle_class.webp", { 746, 64, 88, 156 } },
                 { "toggle_mode.webp", { 848, 66, 90, 152 } },
                 { "slider_supply.webp", { 1608, 114, 160, 70 } },
                 { "slider_iron.webp", { 1784, 114, 160, 70 } },
                 { "hit_knob_tight", { 970, 92, 94, 94 } },
                 { "hit_knob_depth", { 1124, 92, 94, 94 } },
                 { "hit_knob_presence", { 1280, 92, 94, 94 } },
                 { "hit_knob_volume", { 1436, 92, 94, 94 } },
                 { "hit_knob_tube", { 522, 72, 158, 148 } },
                 { "hit_toggle_class", { 740, 82, 62, 108 } },
                 { "hit_toggle_mode", { 842, 82, 62, 108 } },
                 { "hit_slider_supply", { 1596, 114, 156, 50 } },
                 { "hit_slider_iron", { 1772, 114, 154, 50 } },
                 { "hit_icon_pp", { 744, 40, 52, 54 } },
                 { "hit_icon_se", { 754, 158, 32, 56 } },
                 { "hit_icon_pentode", { 838, 32, 70, 70 } },
                 { "hit_icon_triode", { 838, 152, 64, 68 } },
                 { "hit_dial_tube", { 600, 150, 62, 127 } },
                 { "hit_label_6L6", { -61, -81, -40, 104 } },
                 { "hit_label_EL34", { -20, -40, 0, 103 } },
                 { "hit_label_EL84", { 20, 0, 41, 103 } },
                 { "hit_label_KT88", { 61, 41, 81, 104 } },
             },
             {} };
}

// A push-pull face gets 216 rows and a single-ended one 212; the difference is the second heat and
// blue row for each level and glow.
Layout tubeLayout (const FaceKey& face)
{
    Layout layout;
    layout.folder = face.folder();
    auto& rows = layout.rows;
    rows.push_back ({ "cold.webp", { 0, 0, canvasWidth, canvasHeight } });

    for (auto part : { Part::supply, Part::iron })
        for (const auto* size : sizeNames)
        {
            // The drawing reads only the S row of these, so every size shares it.
            const auto box = sizeRow (part);
            rows.push_back ({ format ("size_%s_%s.webp", partName (part), size), box });
            rows.push_back ({ format ("sizeheat_%s_%s.webp", partName (part), size), box });
            // The M rows of size and sil stay in the table for their rectangle, although
            // filesOfRow gives no file for them. The sizeheat M row does have a file.
            rows.push_back ({ format ("sil_%s_%s.webp", partName (part), size), box });
        }

    rows.push_back ({ "silhouette.webp", silhouetteRow });
    rows.push_back ({ "silhouette_empty.webp", silhouetteRow });
    rows.push_back ({ "sil_lift.webp", silLiftRow (face) });

    static const char* levels[] { "glimmer", "half", "full" };
    // A single-ended face has one tube, so its names carry no _l or _r and side 0 resolves to the
    // middle socket.
    if (face.singleEnded)
    {
        for (int level = 0; level < 3; ++level)
            rows.push_back ({ format ("heat_%s.webp", levels[level]), heatRow (face, level, 0) });
        rows.push_back ({ "blue.webp", blueRow (face, 0) });
    }
    else
    {
        for (int level = 0; level < 3; ++level)
        {
            rows.push_back ({ format ("heat_%s_l.webp", levels[level]), heatRow (face, level, 0) });
            rows.push_back ({ format ("heat_%s_r.webp", levels[level]), heatRow (face, level, 1) });
        }
        rows.push_back ({ "blue_l.webp", blueRow (face, 0) });
        rows.push_back ({ "blue_r.webp", blueRow (face, 1) });
    }

    for (auto part : { Part::supply, Part::iron })
        for (const auto* size : { "S", "L", "XL" })
            rows.push_back ({ format ("liftsize_%s_%s.webp", partName (part), size), liftsizeRow (part) });

    for (auto part : { Part::supply, Part::iron })
    {
        rows.push_back ({ format ("pit_%s.webp", partName (part)), pitRow (part) });
        for (int size = 0; size < 4; ++size)
            for (int frame = 0; frame < 10; ++frame)
            {
                // Size 1 is M. Its last lift frame keeps its row but gets an empty box, which
                // makes filesOfRow skip it; the xsil frames 7 to 9 below are skipped in the same
                // way for every size.
                const bool missing = size == 1 && frame == 9;
                rows.push_back ({ format ("xlift_%s_%s_f%02d.webp", partName (part), sizeNames[(size_t) size], frame),
                                  missing ? Box {} : xliftRow (part, size, frame) });
            }
        rows.push_back ({ format ("sil_pit_%s.webp", partName (part)), pitRow (part) });
        for (int size = 0; size < 4; ++size)
            for (int frame = 0; frame < 10; ++frame)
                rows.push_back ({ format ("xsil_%s_%s_f%02d.webp", partName (part), sizeNames[(size_t) size], frame),
                                  frame > lastSilhouetteFrame ? Box {} : xliftRow (part, size, frame) });
        for (const auto* size : sizeNames)
            rows.push_back ({ format ("lever_%s_%s.webp", partName (part), size), leverRow (part) });
    }

    // One row stands for ten files. filesOfRow compares this exact name, so a change here alone
    // would list it as a single file of that name.
    rows.push_back ({ "lift_f00..f09.webp", liftFramesRow });
    rows.push_back ({ "lift_own", liftOwnRow });
    return layout;
}

} // namespace

// Returns the first row with exactly this name, or null. The pointer aims into rows, so it lasts
// only until that vector grows or the layout goes away.
const Row* Layout::find (const std::string& name) const
{
    for (const auto& row : rows)
        if (row.name == name)
            return &row;
    return nullptr;
}

// A single-ended face ignores the index. Otherwise any index but 0 means the right tube, at 1420.
int tubeCentre (const FaceKey& face, int index)
{
    if (face.singleEnded)
        return socketX[1];
    return index == 0 ? socketX[0] : socketX[2];
}

int tubeTop (const FaceKey& face, int liftFrame)
{
    const auto& tube = tubeTypes[(size_t) face.tube];
    const int rest = socketY - tube.height;
    if (liftFrame < 0)
        return rest;
    const int frame = std::min (liftFrame, 9);
    // Ten equal steps lead from rest to the lift limit, whatever the tube's height. A 6L6 rests at
    // 862 - 300 = 562, so frame 0 gives 562 - 128 / 10 = 550 and frame 9 gives 434. Multiplying
    // before dividing makes the last frame land exactly on the limit.
    return rest - (rest - liftTopLimit) * (frame + 1) / 10;
}

Box silLiftRow (const FaceKey& face)
{
    // 6L6 push-pull keeps the row the program's documentation gives; the others follow their tubes.
    if (face.tube == 0 && ! face.singleEnded)
        return { 982, 428, 596, 538 };
    const auto& tube = tubeTypes[(size_t) face.tube];
    // Half the glass plus 44 px on each side. A push-pull EL34 gets half = 98, so the row runs
    // from 1140 - 98 = 1042 to 1420 + 98 = 1518, 476 wide. Single-ended, both edges are measured
    // from the one tube at 1280.
    const int half = tube.glassWidth / 2 + 44;
    const int left = tubeCentre (face, 0) - half;
    const int right = tubeCentre (face, face.singleEnded ? 0 : 1) + half;
    return { left, 428, right - left, 538 };
}

Box heatRow (const FaceKey& face, int level, int side)
{
    const auto& tube = tubeTypes[(size_t) face.tube];
    const int cx = tubeCentre (face, side);
    const int top = tubeTop (face, -1);
    const int w = tube.glassWidth;
    // The glow is measured on the glass alone, without the base. For the left push-pull 6L6 (top
    // 562, w 118, h 256) level 0 gives 1105, 638, 70, 128 and level 1 gives 1058, 594, 165, 204;
    // integer division drops the fractions.
    const int h = tube.height - tube.baseHeight;
    switch (level)
    {
        case 0: return { cx - w * 3 / 10, top + h * 3 / 10, w * 6 / 10, h * 5 / 10 };
        case 1: return { cx - w * 7 / 10, top + h / 8, w * 14 / 10, h * 8 / 10 };
        default:
        {
            // The full glow lights the neighbouring tube too, whatever the tube's size.
            const int half = std::max (w * 14 / 10, 150);
            // The bottom edge stays at 1104 for every tube, because the height is taken from the
            // raised top. Only the EL84 meets the 150 minimum, since 76 * 14 / 10 is 106.
            return { cx - half, top - 30, 2 * half, 1104 - (top - 30) };
        }
    }
}

Box blueRow (const FaceKey& face, int side)
{
    const auto& tube = tubeTypes[(size_t) face.tube];
    const int cx = tubeCentre (face, side);
    const int top = tubeTop (face, -1);
    const int h = tube.height - tube.baseHeight;
    // The box is 11 px wider than the glass on each side and starts a fifth of the way down it. A
    // single-ended EL34 gives 1215, 622, 130, 175.
    return { cx - tube.glassWidth / 2 - 11, top + h / 5, tube.glassWidth + 22, h * 7 / 10 };
}

Box xliftRow (Part part, int size, int frame)
{
    const auto body = transformerBody (part, size);
    const int margin = 3;
    // The body moves up by the frame's rise and grows by the margin all round. Supply M at frame 0
    // becomes 537, 437, 366, 360. The frame must be 0 to 9, as it indexes the rise table directly.
    Box box { body.x - margin, body.y - transformerRise[(size_t) frame] - margin, body.w + 2 * margin, body.h + 2 * margin };
    if (box.y < 0)
    {
        // Cuts off what lies above the canvas while the bottom edge stays put: y -10 and h 300
        // become 0 and 290. The height has to be changed before y is reset.
        box.h += box.y;
        box.y = 0;
    }
    return box;
}

Box leverRow (Part part)
{
    // Lever pictures cover just the plate, a smaller box than the lever_supply and lever_iron
    // anchors of the shared layout.
    return leverPlate (part);
}

// Lists 32 stems: four type and variant pairs, two directions, four sizes. The loop order sets the
// order of the ship rows and nozzles.
std::vector<ShipStem> shipStems()
{
    struct Type
    {
        const char* prefix;
        const char* finish;
        // Each pair holds the direction text for facing right, then for facing left.
        std::vector<std::pair<const char*, const char*>> variants;
        std::array<int, 4> heights;
    };
    const std::array<Type, 3> types {{
        { "ks31", "black", { { "r", "l" } }, { 27, 48, 53, 90 } },
        { "ks207", "black", { { "r", "l" } }, { 31, 56, 61, 110 } },
        { "ks100", "alu", { { "r", "l" }, { "pr", "pl" } }, { 35, 63, 69, 124 } },
    }};
    const std::array<int, 4> nominal { 110, 200, 220, 400 };
    // Real sprite widths, while the nominal ones only go into names. Both arrays and each type's
    // heights share the index s, so their order must agree.
    const std::array<int, 4> widths { 114, 206, 226, 408 };

    std::vector<ShipStem> stems;
    for (int t = 0; t < 3; ++t)
        for (int v = 0; v < (int) types[(size_t) t].variants.size(); ++v)
            for (int d = 0; d < 2; ++d)
                for (int s = 0; s < 4; ++s)
                {
                    const auto& type = types[(size_t) t];
                    const auto& variant = type.variants[(size_t) v];
                    stems.push_back ({ t, v, d == 0, nominal[(size_t) s], type.prefix, type.finish,
                                       d == 0 ? variant.first : variant.second, widths[(size_t) s],
                                       type.heights[(size_t) s] });
                }
    return stems;
}

std::vector<Nozzle> nozzlesOf (const ShipStem& stem)
{
    // Nozzles of the right-facing 408-px sprite as fractions of its size: x, y, radius, dirX, dirY.
    struct Point
    {
        // x and radius are pixels at a width of 408, while y is a fraction of the height. The
        // direction is in thousandths, pointing left because a right-facing ship has its engines
        // at the left.
        float x, y;
        int radius;
        int dirX, dirY;
    };
    const bool fourEngines = stem.type != 0 && stem.type != 1 && stem.variant == 0;
    // Unless the stem has four engines, the last row repeats the one before, 1 px lower (a second
    // bell of one engine).
    const bool twin = ! fourEngines;
    const std::vector<Point> points = [&]() -> std::vector<Point>
    {
        if (stem.type == 0)
            return { { 8, 0.50f, 11, -1000, 0 }, { 16, 0.74f, 7, -1000, 0 } };
        if (stem.type == 1)
            return { { 6, 0.52f, 11, -1000, 0 }, { 14, 0.27f, 7, -1000, 0 } };
        if (fourEngines)
            return { { 5, 0.38f, 11, -1000, 0 }, { 5, 0.62f, 11, -1000, 0 }, { 22, 0.80f, 7, -997, 72 }, { 34, 0.88f, 6, -997, 72 } };
        return { { 6, 0.50f, 11, -1000, 0 }, { 18, 0.74f, 7, -1000, 0 } };
    }();

    // Example: ks31 at width 114 and height 27 has a scale of about 0.28, so its first nozzle
    // lands at x 2, y 13 with radius 3.
    const float scale = (float) stem.width / 408.0f;
    std::vector<Nozzle> nozzles;
    auto add = [&] (int x, int y, int radius, int dirX, int dirY)
    {
        // Mirrors x and its direction for a left-facing sprite; the - 1 keeps it on a pixel, so x
        // 2 at width 114 becomes 111. y is the same both ways.
        if (! stem.facesRight)
        {
            x = stem.width - 1 - x;
            dirX = -dirX;
        }
        // The count before the push is the number in the name, so nozzles are numbered from 0
        // within their stem.
        nozzles.push_back ({ "nozzle_" + stem.stem() + "_" + std::to_string (nozzles.size()), x, y, radius, dirX, dirY });
    };
    for (const auto& p : points)
        add ((int) std::lround (p.x * scale), (int) std::lround (p.y * (float) (stem.height - 1)),
             std::max (1, (int) std::lround ((float) p.radius * scale)), p.dirX, p.dirY);
    if (twin)
    {
        const auto& last = points.back();
        // The extra pixel is added after rounding, so it stays one whole pixel at every sprite
        // size.
        add ((int) std::lround (last.x * scale), (int) std::lround (last.y * (float) (stem.height - 1)) + 1,
             std::max (1, (int) std::lround ((float) last.radius * scale)), last.dirX, last.dirY);
    }
    return nozzles;
}

std::vector<Layout> buildLayouts()
{
    std::vector<Layout> layouts;
    layouts.push_back (sharedLayout());
    // The low bit is single-ended and the rest is the tube: key 5 is the single-ended EL84, at
    // position 6, which equals FaceKey::faceId(). Pushing anything before these would shift the
    // ids.
    for (int key = 0; key < 8; ++key)
        layouts.push_back (tubeLayout ({ key / 2, (key & 1) != 0 }));

    Layout ships { "ships", {}, {} };
    for (const auto& stem : shipStems())
    {
        // Ship boxes start at 0, 0 since they give the sprite's size and no place on the canvas.
        // The glow shares that size.
        ships.rows.push_back ({ stem.spriteName(), { 0, 0, stem.width, stem.height } });
        ships.rows.push_back ({ stem.glowName(), { 0, 0, stem.width, stem.height } });
        for (auto& nozzle : nozzlesOf (stem))
            ships.nozzles.push_back (nozzle);
    }
    layouts.push_back (ships);
    layouts.push_back (stripLayout());
    return layouts;
}

std::vector<std::string> filesOfRow (int faceId, const Row& row)
{
    // Anchors and frames with an empty box drop out first, so the checks below see only rows with
    // pictures.
    if (! endsWith (row.name, ".webp") || row.box.empty())
        return {};
    if (row.name == "lift_f00..f09.webp")
    {
        std::vector<std::string> frames;
        for (int frame = 0; frame < 10; ++frame)
            frames.push_back (frameName ("lift_f%02d.webp", frame));
        return frames;
    }
    // The limit to ids 1 to 8 keeps this exception to the tube faces.
    if (faceId >= 1 && faceId <= 8
        && (row.name == "size_supply_M.webp" || row.name == "size_iron_M.webp" || row.name == "sil_supply_M.webp"
            || row.name == "sil_iron_M.webp"))
        return {};
    return { row.name };
}

} // namespace facepack

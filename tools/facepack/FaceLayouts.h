#pragma once

// The layout tables of the eleven faces, and the pack files they stand for.

#include "FaceGeometry.h"

#include <cstdint>
#include <string>
#include <vector>

namespace facepack
{

struct Row
{
    std::string name;
    Box box;
};

struct Nozzle
{
    std::string name;
    int x, y, radius, dirX, dirY;
};

struct Layout
{
    std::string folder;
    std::vector<Row> rows;
    std::vector<Nozzle> nozzles;

    const Row* find (const std::string& name) const;
};

// One ship sprite stem: prefix, finish, direction and nominal width.
struct ShipStem
{
    int type;       // 0 ks31, 1 ks207, 2 ks100
    int variant;    // 0 or 1 (ks100 only)
    bool facesRight;
    int nominalWidth;
    std::string prefix, finish, direction;
    int width, height; // sprite pixels

    std::string stem() const { return prefix + "_" + direction + "_" + std::to_string (nominalWidth); }
    std::string spriteName() const { return prefix + "_" + finish + "_" + direction + "_" + std::to_string (nominalWidth) + ".webp"; }
    std::string glowName() const { return stem() + "_glow.webp"; }
};

std::vector<ShipStem> shipStems();
std::vector<Nozzle> nozzlesOf (const ShipStem& stem);

// Per tube face: the rows that depend on its tube (sil_lift, heat and blue).
Box silLiftRow (const FaceKey& face);
int tubeCentre (const FaceKey& face, int index); // index 0 left, 1 right; single-ended: 0 only
int tubeTop (const FaceKey& face, int liftFrame); // -1 at rest
Box heatRow (const FaceKey& face, int level, int side); // level 0 glimmer, 1 half, 2 full
Box blueRow (const FaceKey& face, int side);

// The rise of a lifted transformer's rectangle, frame 0..9, with its margin.
Box xliftRow (Part part, int size, int frame);
Box leverRow (Part part);

std::vector<Layout> buildLayouts();

// The file names a row stands for in the manifest, in order (none for anchors, the M size and
// silhouette rows and the rows of frames the pack lacks).
std::vector<std::string> filesOfRow (int faceId, const Row& row);

} // namespace facepack

#pragma once

// Where everything stands on the face canvas (2560x1440) and on the strip (2104x252). The layout
// rows and the drawing both come from here, so a picture and its rectangle always agree.

#include <array>
#include <string>

namespace facepack
{

struct Box
{
    int x = 0, y = 0, w = 0, h = 0;
    int right() const { return x + w; }
    int bottom() const { return y + h; }
    bool empty() const { return w <= 0 || h <= 0; }
};

constexpr int canvasWidth = 2560;
constexpr int canvasHeight = 1440;
constexpr int stripWidth = 2104;
constexpr int stripHeight = 252;

enum class Part { supply = 0, iron = 1 };
inline const char* partName (Part p) { return p == Part::supply ? "supply" : "iron"; }
inline const std::array<const char*, 4> sizeNames { "S", "M", "L", "XL" };

struct TubeType
{
    const char* name;
    int glassWidth; // widest point of the bulb
    int height;     // socket to tip
    int baseHeight; // bakelite base; 0 for an all-glass tube
    int shape;      // 0 coke bottle, 1 straight, 2 miniature, 3 shouldered
};

inline const std::array<TubeType, 4> tubeTypes {{
    { "6L6", 118, 300, 44, 0 },
    { "EL34", 108, 290, 40, 1 },
    { "EL84", 76, 196, 0, 2 },
    { "KT88", 146, 330, 50, 3 },
}};

// Face key = tube x 2 + single-ended; its face id is key + 1.
struct FaceKey
{
    int tube = 0;
    bool singleEnded = false;
    int key() const { return tube * 2 + (singleEnded ? 1 : 0); }
    int faceId() const { return key() + 1; }
    std::string folder() const { return std::string (tubeTypes[(size_t) tube].name) + (singleEnded ? "_se" : "_pp"); }
};

// Chassis: two rear towers behind the transformers, a lower rear wall over the tube bay, the deck
// the tubes and transformers stand on, and the front panel with the controls.
constexpr int chassisLeft = 252, chassisRight = 2308;
constexpr int towerTop = 430, bayTop = 720;
constexpr int leftTowerRight = 1044, rightTowerLeft = 1516;
constexpr int deckTop = 780, panelTop = 990, chassisBottom = 1378;

constexpr int socketY = 862; // where a tube meets its socket
constexpr std::array<int, 3> socketX { 1140, 1280, 1420 };
constexpr int liftTopLimit = 434; // the highest a lifted tube reaches (inside the lift silhouette)

// Transformers stand on the deck; their size rows share one rectangle per part.
constexpr int transformerBase = 800;
inline Box sizeRow (Part p) { return p == Part::supply ? Box { 416, 330, 616, 612 } : Box { 1536, 330, 592, 612 }; }

// The body of a transformer of a size (0..3), at rest.
inline Box transformerBody (Part p, int size)
{
    static const std::array<Box, 4> supply {{ { 600, 540, 240, 260 }, { 540, 446, 360, 354 }, { 484, 388, 480, 412 }, { 440, 334, 572, 466 } }};
    static const std::array<Box, 4> iron {{ { 1790, 540, 250, 260 }, { 1740, 446, 350, 354 }, { 1610, 388, 490, 412 }, { 1558, 334, 554, 466 } }};
    return (p == Part::supply ? supply : iron)[(size_t) size];
}

// Rise and opacity of a transformer being lifted out, frames 0..9. From frame 7 on it dissolves
// and shows only against the chassis, so those frames need no silhouette of their own.
constexpr std::array<int, 10> transformerRise { 6, 16, 30, 48, 70, 96, 126, 160, 198, 240 };
constexpr std::array<float, 10> transformerOpacity { 1, 1, 1, 1, 1, 1, 1, 0.55f, 0.35f, 0.18f };
constexpr int lastSilhouetteFrame = 6;

// The lever plates on the deck and the canvas x of their four detents.
inline Box leverPlate (Part p) { return p == Part::supply ? Box { 598, 806, 214, 136 } : Box { 1748, 806, 214, 136 }; }
inline std::array<float, 4> leverDetents (Part p)
{
    return p == Part::supply ? std::array<float, 4> { 645.5f, 684.0f, 723.0f, 761.5f }
                             : std::array<float, 4> { 1797.5f, 1835.5f, 1875.0f, 1913.0f };
}
constexpr int leverSlotY = 884;

// The hole a removed transformer leaves, and its shadow.
inline Box pitRow (Part p) { return p == Part::supply ? Box { 478, 428, 622, 524 } : Box { 1460, 428, 660, 524 }; }
// The part of the pit row the removed transformer and its hole take (no tube reaches it).
inline Box pitHole (Part p) { return p == Part::supply ? Box { 530, 440, 380, 376 } : Box { 1730, 440, 370, 376 }; }

// Tube lift area (copy images) and the part of it that belongs to the lifted tube.
constexpr Box liftFramesRow { 824, 292, 908, 652 };
constexpr Box liftOwnRow { 950, 408, 768, 534 };

// Where the liftsize strips of a part cross into the lift area.
inline Box liftsizeRow (Part p) { return p == Part::supply ? Box { 940, 328, 104, 616 } : Box { 1520, 328, 210, 616 }; }

constexpr Box silhouetteRow { 252, 430, 2056, 948 };

// Front-panel controls (shared layout rows).
struct Dial
{
    float cx, cy, innerRadius, outerRadius;
};
constexpr Dial tubeDial { 753, 1138, 89, 182 };
constexpr std::array<int, 4> tubeDetentAngles { -52, -18, 18, 52 };
struct DialLabel
{
    int centre, start, end, radius;
};
constexpr std::array<DialLabel, 4> tubeLabels {{ { -53, -70, -36, 142 }, { -19, -36, -1, 140 }, { 18, -1, 35, 139 }, { 53, 35, 70, 141 } }};
constexpr std::array<DialLabel, 4> stripTubeLabels {{ { -61, -81, -40, 104 }, { -20, -40, 0, 103 }, { 20, 0, 41, 103 }, { 61, 41, 81, 104 } }};
constexpr Dial stripTubeDial { 600, 150, 62, 127 };

} // namespace facepack

#pragma once

// The silhouette rectangles and the panel's sky cells live with the face caches; the backdrop
// takes them from there.
#include "stage/CellMasks.h"
#include "stage/FaceSilhouettes.h"

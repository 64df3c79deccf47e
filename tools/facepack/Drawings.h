#pragma once

// Which drawing makes each file of the pack.

#include "FaceLayouts.h"
#include "Labels.h"
#include "Pixels.h"

#include <functional>
#include <string>

namespace facepack
{

struct Drawing
{
    // Files with equal keys have equal pictures, so one drawing serves them all.
    std::string key;
    std::function<Pixels()> draw;
};

Drawing drawingFor (int faceId, const std::string& name, const std::vector<Layout>& layouts, const Labels& labels);

} // namespace facepack

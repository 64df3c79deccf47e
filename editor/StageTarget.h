#pragma once

#include "plugin/ProcessorSettings.h"
#include "stage/TubeStageModel.h"

namespace gstk
{

// What the tube-stage model animates towards for a settings snapshot: the tube, its class and
// mode, power and the two transformer sizes.
inline TubeStageModel::Target stageTargetFor (const ProcessorSettings& s) noexcept
{
    TubeStageModel::Target t;
    t.tube = s.tube;
    t.singleEnded = s.singleEnded ? 1 : 0;
    t.powerOn = s.powerOn ? 1 : 0;
    t.triode = s.triode ? 1 : 0;
    t.supply = s.supply;
    t.iron = s.iron;
    return t;
}

} // namespace gstk

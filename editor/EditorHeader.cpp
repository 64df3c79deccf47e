// The editor's side of the header bar: what each frame puts into it.
#include "editor/GlowstackEditor.h"
#include "editor/Header.h"

#include "state/Workspace.h"

#include <cmath>

namespace gstk
{

void GlowstackEditor::syncFullScreenButton()
{
    if (header != nullptr)
        header->showFullScreen (fullScreen);
}

void GlowstackEditor::syncHeader()
{
    if (header == nullptr)
        return;

    // The load badge: only repainted when a shown number changes.
    const int latency = processorRef.preparedLatency.load();
    const double rate = processorRef.preparedSampleRate.load();
    const float load = processorRef.loadPercent.load();
    const int tenths = static_cast<int> (std::round (load * 10.0f));
    if (latency != header->shownLatency || tenths != header->shownLoadTenths || rate != header->shownSampleRate)
    {
        header->shownLatency = latency;
        header->shownLoadTenths = tenths;
        header->shownSampleRate = rate;
        auto& badge = header->perfBadge;
        badge.latencySamples = latency;
        badge.latencyMs = rate > 0.0 ? static_cast<float> (latency * 1000.0 / rate) : 0.0f;
        badge.loadPercent = load;
        badge.stageLoads.clear();
        badge.repaint();
    }

    // Presets loaded, registers switched or edits recorded elsewhere (keys, host state, timer).
    if (auto* workspace = processorRef.workspace.get())
    {
        const int count = workspace->changeCount.load();
        if (workspace->isModified() != header->shownModified || count != header->shownChangeCount)
        {
            header->shownChangeCount = count;
            header->refresh();
        }
    }
}

} // namespace gstk

// The editor's side of the spectrum panel: pulling the analysers and the response line forward,
// and redrawing the panel with only its changed sky cells handed to the backdrop.
#include "editor/GlowstackEditor.h"

#include "editor/PanelCells.h"
#include "editor/SpectrumPanel.h"
#include "stage/CellMasks.h"

#include <algorithm>

namespace gstk
{

double GlowstackEditor::spectrumSampleRate() const noexcept
{
    return panelSampleRate (processorRef.preparedSampleRate.load());
}

bool GlowstackEditor::pullSpectrumFrames()
{
    for (auto [fifo, analyser] : { std::pair { processorRef.inputFifo.get(), analyserIn.get() },
                                   std::pair { processorRef.outputFifo.get(), analyserOut.get() } })
    {
        if (fifo != nullptr)
            analyser->takeSnapshot (*fifo);
        else
            analyser->decay();
    }

    if (processorRef.responseAnalyser.fetch (responseCurve, referenceCurve, responseGeneration))
        return true;
    if (processorRef.currentSettings().powerOn != panelPowerOn)
        return true;

    // A NaN never compares equal, so a broken level keeps the panel redrawing rather than frozen.
    const auto signature = bandSignature();
    return ! (signature.size() == spectrumSignature.size()
              && std::equal (signature.begin(), signature.end(), spectrumSignature.begin()));
}

std::vector<float> GlowstackEditor::bandSignature() const
{
    return gstk::bandSignature (*analyserIn, *analyserOut, spectrumSampleRate());
}

void GlowstackEditor::drawPanel (juce::Image& image, int forView)
{
    PanelContent content;
    content.input = analyserIn.get();
    content.output = analyserOut.get();
    content.sampleRate = spectrumSampleRate();
    content.spectra = animationOn;
    content.responseLine = responseLine;
    content.responseCurve = &responseCurve;
    content.referenceCurve = &referenceCurve;
    content.powerOn = panelPowerOn;
    drawSpectrumPanel (image, forView, content);
}

void GlowstackEditor::renderSpectrum()
{
    const bool first = ! panelImage.isValid();
    if (first)
    {
        panelImage = makePanelImage();
        panelBackImage = makePanelImage();
    }
    else
    {
        std::swap (panelImage, panelBackImage);
        panelImage.clear (panelImage.getBounds());
    }

    panelPowerOn = processorRef.currentSettings().powerOn;
    drawPanel (panelImage, view);
    spectrumSignature = bandSignature();

    const auto changed = first ? face::opaqueCellsHalf (panelImage) : changedPanelCells (panelImage, panelBackImage);
    backdrop.invalidateCells (skyCellsToRedraw (changed, visibleCells));
}

const juce::Image& GlowstackEditor::gridImage (int forView)
{
    const double rate = spectrumSampleRate();
    if (gridSampleRate != rate || ! gridImages[0].isValid() || ! gridImages[1].isValid())
    {
        for (int v = 0; v < 2; ++v)
            gridImages[static_cast<size_t> (v)] = drawFrequencyGrid (v, rate);
        gridSampleRate = rate;
        // Every sky cell shows the grid, so the whole sky is redrawn over frames.
        backdrop.fullRedraw = true;
        backdrop.nextBandRow = -1;
    }
    return gridImages[forView == 1 ? 1u : 0u];
}

std::vector<GridLabel> GlowstackEditor::frequencyGridLabels (int forView) const
{
    return gstk::frequencyGridLabels (forView, spectrumSampleRate());
}

} // namespace gstk

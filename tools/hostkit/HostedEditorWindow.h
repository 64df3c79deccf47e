#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace gstk::host
{

// A hosted plug-in's editor in a top-level window of its own, as a host opens the plug-in window:
// the window is exactly the editor, with no title bar or border. For a VST3 module JUCE's hosting
// embeds the plug-in's own X window in it (XEmbedComponent) and gives the module the host's run
// loop, so the message loop of this program drives the plug-in's timers and events too.
//
// Resizing the window asks the plug-in for that size (the plug-in's constraints may adjust it);
// a size the plug-in takes itself resizes the window. Message thread only.
class HostedEditorWindow : public juce::Component
{
public:
    // Opens the plug-in's editor (createEditorIfNeeded) and shows the window with its top left at
    // `topLeft` on the screen. editor() is null when the plug-in gives none.
    HostedEditorWindow (juce::AudioPluginInstance& plugin, juce::Point<int> topLeft);

    // Closes the editor before the window, as a host does. Runs the message loop for a moment
    // first (see the source).
    ~HostedEditorWindow() override;

    juce::AudioProcessorEditor* editor() const noexcept { return hostedEditor.get(); }

    // The window's X window id (0 without a peer).
    unsigned long nativeWindow() const;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void childBoundsChanged (juce::Component* child) override;

private:
    juce::AudioPluginInstance& plugin;
    std::unique_ptr<juce::AudioProcessorEditor> hostedEditor;
    bool fitting = false;

    JUCE_DECLARE_NON_COPYABLE (HostedEditorWindow)
};

} // namespace gstk::host

#include "tools/hostkit/HostedEditorWindow.h"

namespace gstk::host
{

HostedEditorWindow::HostedEditorWindow (juce::AudioPluginInstance& p, juce::Point<int> topLeft)
    : plugin (p)
{
    setName ("Host");
    setOpaque (true);
    hostedEditor.reset (plugin.createEditorIfNeeded());
    if (hostedEditor != nullptr)
    {
        addAndMakeVisible (*hostedEditor);
        setSize (hostedEditor->getWidth(), hostedEditor->getHeight());
    }
    else
    {
        setSize (100, 100);
    }
    setTopLeftPosition (topLeft);
    addToDesktop (0);
    // Showing the window attaches the plug-in's view to it.
    setVisible (true);
}

HostedEditorWindow::~HostedEditorWindow()
{
    if (hostedEditor != nullptr)
    {
        // JUCE 7's XEmbedComponent answers each resize notice of the embedded window with a posted
        // call that holds it by a plain pointer; the loop runs those before the editor, and the
        // XEmbedComponent inside it, go.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
        removeChildComponent (hostedEditor.get());
        plugin.editorBeingDeleted (hostedEditor.get());
        hostedEditor.reset();
    }
    removeFromDesktop();
}

void HostedEditorWindow::paint (juce::Graphics& g) { g.fillAll (juce::Colours::black); }

unsigned long HostedEditorWindow::nativeWindow() const
{
    if (auto* peer = getPeer())
        return reinterpret_cast<unsigned long> (peer->getNativeHandle());
    return 0;
}

void HostedEditorWindow::resized()
{
    // The hosted view checks the size with the plug-in and may take another one; childBoundsChanged
    // then fits the window to what it took.
    if (hostedEditor != nullptr && ! fitting)
        hostedEditor->setBounds (getLocalBounds());
}

void HostedEditorWindow::childBoundsChanged (juce::Component* child)
{
    if (child != hostedEditor.get() || fitting)
        return;
    const juce::ScopedValueSetter<bool> guard (fitting, true);
    hostedEditor->setTopLeftPosition (0, 0);
    setSize (hostedEditor->getWidth(), hostedEditor->getHeight());
}

} // namespace gstk::host

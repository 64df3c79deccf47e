#pragma once

#include "formats/clap/ClapAbi.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace gstk::clap
{

// The processor's editor embedded in a host's X11 window, one per plug-in instance. Every call
// comes on the host's main thread, which is JUCE's message thread whenever an editor is created.
// Sizes at this interface are the host's physical pixels: physical = round(logical x scale). The
// size rules come from the editor's own bounds constrainer, so nothing here knows the editor.
class ClapGui final : private juce::ComponentListener
{
public:
    ClapGui (juce::AudioProcessor& processor, const clap_host_t* host);
    ~ClapGui() override;

    static bool isApiSupported (const char* api, bool isFloating) noexcept;

    bool create (const char* api, bool isFloating);
    void destroy();
    bool setScale (double scale);
    bool getSize (uint32_t* width, uint32_t* height) const;
    bool canResize() const;
    bool getResizeHints (clap_gui_resize_hints_t* hints) const;
    bool adjustSize (uint32_t* width, uint32_t* height) const;
    bool setSize (uint32_t width, uint32_t height);
    bool setParent (const clap_window_t* window);
    bool show();
    bool hide();

    bool exists() const noexcept { return editor != nullptr; }

private:
    struct LogicalSize
    {
        int width = 0, height = 0;
        bool operator== (const LogicalSize& o) const noexcept { return width == o.width && height == o.height; }
    };

    LogicalSize adjustLogical (LogicalSize size) const;
    LogicalSize toLogical (uint32_t width, uint32_t height) const noexcept;
    uint32_t toPhysical (int logical) const noexcept;
    void applyLogical (LogicalSize size);
    void resizeContent (int width, int height);
    void setShown (bool shown);

    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;

    juce::AudioProcessor& processor;
    const clap_host_t* const host;
    const clap_host_gui_t* hostGui = nullptr;

    std::unique_ptr<juce::Component> content;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    double scale = 1.0;
    bool parented = false;
    bool applyingSize = false;
    LogicalSize hostSize; // the last size the host set or accepted

    JUCE_DECLARE_NON_COPYABLE (ClapGui)
};

} // namespace gstk::clap

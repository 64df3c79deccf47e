// JUCE's X11 declarations, to hand the window changes to the server at once.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "formats/clap/ClapGui.h"

#include "editor/XEventHandOver.h"

#include <cmath>
#include <cstring>

namespace gstk::clap
{
namespace
{
constexpr double smallestScale = 0.25, largestScale = 4.0;
constexpr uint32_t largestPhysical = 1u << 15; // far beyond any screen; keeps the arithmetic in int

// The host sees its window change when the call returns, not when JUCE's loop next flushes.
void flushWindowChanges()
{
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = system != nullptr ? system->getDisplay() : nullptr;
    if (display == nullptr)
        return;
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        juce::X11Symbols::getInstance()->xFlush (display);
    }
    handOverQueuedXEvents(); // a flush reads what is on the socket
}

// Holds the editor on the desktop, inside the host's window. It is the size of the scaled editor.
class Content final : public juce::Component
{
public:
    Content() { setOpaque (true); }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
};
} // namespace

ClapGui::ClapGui (juce::AudioProcessor& processorIn, const clap_host_t* hostIn) : processor (processorIn), host (hostIn)
{
    if (host != nullptr && host->get_extension != nullptr)
        hostGui = static_cast<const clap_host_gui_t*> (host->get_extension (host, CLAP_EXT_GUI));
}

ClapGui::~ClapGui() { destroy(); }

bool ClapGui::isApiSupported (const char* api, bool isFloating) noexcept
{
    return api != nullptr && ! isFloating && std::strcmp (api, CLAP_WINDOW_API_X11) == 0;
}

bool ClapGui::create (const char* api, bool isFloating)
{
    if (editor != nullptr || ! isApiSupported (api, isFloating))
        return false;

    editor.reset (processor.createEditorIfNeeded());
    if (editor == nullptr)
        return false;

    content = std::make_unique<Content>();
    scale = 1.0;
    parented = false;
    hostSize = { editor->getWidth(), editor->getHeight() };
    content->setVisible (false);
    content->addAndMakeVisible (*editor);
    content->setSize (static_cast<int> (toPhysical (hostSize.width)), static_cast<int> (toPhysical (hostSize.height)));
    editor->addComponentListener (this);
    return true;
}

// The content leaves the host's window first, then the editor goes.
void ClapGui::destroy()
{
    if (editor != nullptr)
        editor->removeComponentListener (this);
    if (content != nullptr)
    {
        content->setVisible (false);
        if (content->isOnDesktop())
            content->removeFromDesktop();
        if (editor != nullptr)
            content->removeChildComponent (editor.get());
        content.reset();
    }
    if (editor != nullptr)
        processor.editorBeingDeleted (editor.get()); // the processor forgets it before it goes, as hosts do
    editor.reset();
    parented = false;
    flushWindowChanges();
}

bool ClapGui::setScale (double newScale)
{
    if (editor == nullptr || ! std::isfinite (newScale) || newScale < smallestScale || newScale > largestScale)
        return false;

    scale = newScale;
    editor->setScaleFactor (static_cast<float> (scale));
    resizeContent (static_cast<int> (toPhysical (editor->getWidth())), static_cast<int> (toPhysical (editor->getHeight())));
    return true;
}

bool ClapGui::getSize (uint32_t* width, uint32_t* height) const
{
    if (editor == nullptr || width == nullptr || height == nullptr)
        return false;
    *width = toPhysical (editor->getWidth());
    *height = toPhysical (editor->getHeight());
    return true;
}

bool ClapGui::canResize() const
{
    return editor != nullptr && editor->isResizable();
}

bool ClapGui::getResizeHints (clap_gui_resize_hints_t* hints) const
{
    if (editor == nullptr || hints == nullptr)
        return false;

    const bool resizable = editor->isResizable();
    const auto* limits = editor->getConstrainer();
    hints->can_resize_horizontally = resizable;
    hints->can_resize_vertically = resizable;
    hints->preserve_aspect_ratio = resizable && limits != nullptr && limits->getFixedAspectRatio() > 0.0;
    hints->aspect_ratio_width = hints->preserve_aspect_ratio ? static_cast<uint32_t> (limits->getMinimumWidth()) : 0u;
    hints->aspect_ratio_height = hints->preserve_aspect_ratio ? static_cast<uint32_t> (limits->getMinimumHeight()) : 0u;
    return true;
}

// In logical units: the height the width allows at the fixed aspect, within the limits, and the
// width that height needs. A fixed-size editor only ever has its own size.
ClapGui::LogicalSize ClapGui::adjustLogical (LogicalSize size) const
{
    const auto* limits = editor->getConstrainer();
    if (! editor->isResizable() || limits == nullptr)
        return { editor->getWidth(), editor->getHeight() };

    const double aspect = limits->getFixedAspectRatio();
    if (aspect > 0.0)
    {
        // The small margins keep exact quotients such as 640 / (16 / 9) = 360 from landing one off.
        int h = std::min (size.height, static_cast<int> (std::floor (size.width / aspect + 1.0e-9)));
        h = juce::jlimit (limits->getMinimumHeight(), limits->getMaximumHeight(), h);
        const int w = static_cast<int> (std::ceil (h * aspect - 1.0e-9));
        return { juce::jlimit (limits->getMinimumWidth(), limits->getMaximumWidth(), w), h };
    }
    return { juce::jlimit (limits->getMinimumWidth(), limits->getMaximumWidth(), size.width),
             juce::jlimit (limits->getMinimumHeight(), limits->getMaximumHeight(), size.height) };
}

ClapGui::LogicalSize ClapGui::toLogical (uint32_t width, uint32_t height) const noexcept
{
    const auto logical = [this] (uint32_t v) {
        return static_cast<int> (std::round (static_cast<double> (std::min (v, largestPhysical)) / scale));
    };
    return { logical (width), logical (height) };
}

uint32_t ClapGui::toPhysical (int logical) const noexcept
{
    return static_cast<uint32_t> (std::max (0L, std::lround (logical * scale)));
}

bool ClapGui::adjustSize (uint32_t* width, uint32_t* height) const
{
    if (editor == nullptr || width == nullptr || height == nullptr)
        return false;
    const auto adjusted = adjustLogical (toLogical (*width, *height));
    *width = toPhysical (adjusted.width);
    *height = toPhysical (adjusted.height);
    return true;
}

bool ClapGui::setSize (uint32_t width, uint32_t height)
{
    if (editor == nullptr)
        return false;
    uint32_t w = width, h = height;
    if (! adjustSize (&w, &h) || w != width || h != height)
        return false;

    const auto logical = toLogical (width, height);
    hostSize = logical;
    applyLogical (logical);
    return true;
}

void ClapGui::applyLogical (LogicalSize size)
{
    const juce::ScopedValueSetter<bool> applying (applyingSize, true);
    editor->setSize (size.width, size.height);
    resizeContent (static_cast<int> (toPhysical (size.width)), static_cast<int> (toPhysical (size.height)));
}

// JUCE clips a desktop component's repaint to its window's bounds before the window takes the new
// size, so a window that grows would keep its new area unpainted: it is painted whole once it has
// its size.
void ClapGui::resizeContent (int width, int height)
{
    const bool grows = width > content->getWidth() || height > content->getHeight();
    content->setSize (width, height);
    if (grows)
        content->repaint();
}

bool ClapGui::setParent (const clap_window_t* window)
{
    if (editor == nullptr || window == nullptr || ! isApiSupported (window->api, false) || window->x11 == 0)
        return false;

    if (content->isOnDesktop())
        content->removeFromDesktop();
    // JUCE 7 on X11 makes the content's window a child of the native window it is given.
    content->addToDesktop (0, reinterpret_cast<void*> (window->x11));
    parented = true;
    flushWindowChanges();
    return true;
}

bool ClapGui::show()
{
    if (editor == nullptr || ! parented)
        return false;
    setShown (true);
    return true;
}

bool ClapGui::hide()
{
    if (editor == nullptr || ! parented)
        return false;
    setShown (false);
    return true;
}

// A child learns nothing when its parent is shown or hidden, so the editor is told: it starts or
// stops its frame loop and analysis on what it then sees.
void ClapGui::setShown (bool shown)
{
    content->setVisible (shown);
    editor->visibilityChanged();
    flushWindowChanges();
}

// A size the editor made itself (zoom, its resize corner, a loaded state) goes to the host; when the
// host refuses it, or has no way to be asked, the editor returns to the size the host last gave.
void ClapGui::componentMovedOrResized (juce::Component& component, bool, bool wasResized)
{
    if (! wasResized || applyingSize || &component != editor.get())
        return;

    const LogicalSize made { editor->getWidth(), editor->getHeight() };
    if (made == hostSize)
        return;

    const uint32_t w = toPhysical (made.width), h = toPhysical (made.height);
    if (hostGui != nullptr && hostGui->request_resize != nullptr && hostGui->request_resize (host, w, h))
    {
        hostSize = made;
        const juce::ScopedValueSetter<bool> applying (applyingSize, true);
        resizeContent (static_cast<int> (w), static_cast<int> (h));
        return;
    }
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<juce::Component> (editor.get()), this] {
        if (safe != nullptr && ! (LogicalSize { safe->getWidth(), safe->getHeight() } == hostSize))
            applyLogical (hostSize);
    });
}

} // namespace gstk::clap

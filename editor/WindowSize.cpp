// The window's size: the 16:9 size rules, fitting into the display, the zoom steps, full screen with
// its letterboxed layout, and the remembered height.
#include "editor/GlowstackEditor.h"
#include "editor/Header.h"
#include "editor/XEventHandOver.h"

#include "stage/FaceImage.h"
#include "stage/FacePack.h"
#include "state/SettingsKeys.h"

#include <cmath>

namespace gstk
{

namespace
{

using Size = GlowstackEditor::SizeLimits::Size;

// Halves go away from zero, so 0.5 becomes 1 and -0.5 becomes -1.
int roundHalfAway (double v) noexcept { return static_cast<int> (std::round (v)); }

bool isStandalone (const juce::AudioProcessor& p) noexcept
{
    return p.wrapperType == juce::AudioProcessor::wrapperType_Standalone;
}

// Both bars in the stage's own 1280x720 coordinates, used while they are children of the stage.
const juce::Rectangle<int> footerDesignBounds { 0, 688, 1280, 32 };
const juce::Rectangle<int> headerDesignBounds { 0, 0, 1280, 50 };

} // namespace

// Shrinks a size until it fits the area. An area with a zero side means the display is unknown,
// and then only constrain applies.
Size GlowstackEditor::SizeLimits::fitWithin (Size size, Size area) noexcept
{
    auto r = constrain (size.width, size.height);
    if (area.width <= 0 || area.height <= 0 || (r.width <= area.width && r.height <= area.height))
        return r;

    // The width that belongs to 720 rows, so 1280 for a 16:9 size. Keeping the ratio in this form
    // lets widthFor turn a trial height into a width, capped at the area's.
    const double aspect = r.width * 720.0 / r.height;
    const auto widthFor = [&] (int h) { return std::min (roundHalfAway (h * aspect / 720.0), area.width); };

    int h = std::min (r.height, area.height);
    r = constrain (widthFor (h), h);
    // The height cap was not enough, so the height now follows from the available width: 1000
    // columns give floor (562.5) = 562 rows, for which widthFor returns 999.
    if (r.width > area.width)
        h = static_cast<int> (std::floor (720.0 * area.width / 1280.0));
    // 360 rows is the floor even when the area is smaller, so the result can be larger than a very
    // small area.
    h = std::max (h, 360);
    r = constrain (widthFor (h), h);
    // Takes off one row at a time while the width is still too large, and gives up at 360 rows.
    while (r.width > area.width && r.height > 360)
    {
        h = r.height - 1;
        r = constrain (widthFor (h), h);
    }
    return r;
}

Size GlowstackEditor::SizeLimits::largestFit (Size area) noexcept { return fitWithin (constrain (2560, 1440), area); }

void GlowstackEditor::SizeRules::checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>&,
                                              const juce::Rectangle<int>&, bool top, bool left, bool bottom, bool right)
{
    // A screen need not be 16:9, so the bounds pass unchanged in full screen.
    if (isFullScreen && isFullScreen())
        return;

    // x is the new height. A side edge alone derives it from the width; a top or bottom edge
    // alone, or no edge, keeps the height. For a corner the divisor 337 / 81 is (16/9)^2 + 1, so
    // 1600x720 gives x = 856.7 and a trial size of 1523x857.
    constexpr double aspect = 16.0 / 9.0;
    double x = bounds.getHeight();
    if ((left || right) && ! (top || bottom))
        x = bounds.getWidth() / aspect;
    else if (left || right)
        // The dragged size projected onto the 16:9 line.
        x = (bounds.getWidth() * aspect + bounds.getHeight()) / (337.0 / 81.0);

    const auto size = SizeLimits::constrain (juce::roundToInt (x * aspect), juce::roundToInt (x));
    // The edge opposite the dragged one stays where it is; otherwise the window would creep while
    // being resized from the left or the top.
    if (left)
        bounds.setLeft (bounds.getRight() - size.width);
    else
        bounds.setWidth (size.width);
    if (top)
        bounds.setTop (bounds.getBottom() - size.height);
    else
        bounds.setHeight (size.height);
}

// The room for the window on its display, or a zero size while it is unknown, which fitWithin and
// the zoom menu read as no limit.
Size GlowstackEditor::displayUserArea() const
{
    const bool showing = isShowing(); // a round trip on JUCE's X connection
    handOverQueuedXEvents();
    if (! showing)
        return {};
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (getScreenBounds());
    if (display == nullptr)
        return {};
    // Room for a title bar the window manager adds.
    return { display->userArea.getWidth(), std::max (0, display->userArea.getHeight() - 40) };
}

// Asks the window itself and not the fullScreen member, so a change that did not come through
// setFullScreen counts as well.
bool GlowstackEditor::isStandaloneFullScreen() const
{
    if (! isStandalone (processorRef))
        return false;
    const auto* window = findParentComponentOfClass<juce::ResizableWindow>();
    return window != nullptr && window->isFullScreen();
}

// True while a pointer that is dragging has the editor's resize corner under it.
bool GlowstackEditor::isCornerDragging() const
{
    for (auto* child : getChildren())
        if (auto* corner = dynamic_cast<juce::ResizableCornerComponent*> (child))
            for (const auto& source : juce::Desktop::getInstance().getMouseSources())
                if (source.isDragging() && source.getComponentUnderMouse() == corner)
                    return true;
    return false;
}

void GlowstackEditor::resized()
{
    // The layout is switched before anything is measured, because it decides which parent the
    // header and footer have.
    const bool standaloneFullScreen = isStandaloneFullScreen();
    if (standaloneFullScreen != letterboxed)
        setLetterboxed (standaloneFullScreen);

    // Read after setLetterboxed, since removing or restoring the title bar can change the editor's
    // size.
    const float w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());
    const float fitted = std::min (w / 1280.0f, h / 720.0f);
    // Centred on whole pixels: the backdrop's tiles meet on pixel edges only when the stage's
    // origin lies on one, and a fractional offset leaves a dark seam along every tile edge.
    const float ox = std::round ((w - 1280.0f * fitted) / 2.0f), oy = std::round ((h - 720.0f * fitted) / 2.0f);

    if (letterboxed)
    {
        // At 1920x1200 the scale is min (1.5, 1.667) = 1.5, the stage starts at y = 60, and the
        // footer below starts at 1200 - 48 = 1152.
        stage->setTransform (juce::AffineTransform::scale (fitted).translated (ox, oy));
        // The bars span the screen's top and bottom edges, outside the stage.
        header->setTransform (juce::AffineTransform::scale (fitted).translated (ox, 0.0f));
        header->setBounds (headerDesignBounds);
        footer->setTransform (juce::AffineTransform::scale (fitted).translated (ox, h - 32.0f * fitted));
        footer->setBounds (0, 0, 1280, 32);
        // Recorded as the last set size, so that full screen does not itself queue its height for
        // saving.
        lastSetSize = { getWidth(), getHeight() };
        syncFullScreenButton();
        return;
    }

    // An 888x500 window is 16:9 apart from rounding (the exact width is 888.9, so pureWidth is
    // 889). Within one pixel the height alone sets the scale and there is no offset, so no thin
    // margin appears.
    const int pureWidth = static_cast<int> (std::ceil (getHeight() * 1280.0 / 720.0));
    if (std::abs (getWidth() - pureWidth) <= 1)
        stage->setTransform (juce::AffineTransform::scale (h / 720.0f));
    else
        stage->setTransform (juce::AffineTransform::scale (fitted).translated (ox, oy));

    // While a save is pending, each further resize moves lastSizeChange on, so it marks the latest
    // change and not the first. saveWindowHeight clears the flags.
    if (Size { getWidth(), getHeight() } != lastSetSize || heightSavePending)
    {
        lastSizeChange = clock();
        heightSavePending = true;
        if (isCornerDragging())
            heightSaveAfterDrag = true;
    }
    syncFullScreenButton();
}

// Moves the header and footer between the editor and the stage, and takes the standalone's title
// bar away or puts it back.
void GlowstackEditor::setLetterboxed (bool on)
{
    // Set before the title bar changes below, which can bring resized back in here; that nested
    // call then finds the state already matching and does not switch again.
    letterboxed = on;
    if (on)
    {
        addAndMakeVisible (*footer);
        addAndMakeVisible (*header);
        // Cleared first, so a sky that cannot be loaded leaves an invalid image and paint keeps
        // the margins black.
        marginSky = {};
        juce::MemoryBlock bytes;
        if (face::loadFaceFile (face::sharedFaceId, "sky_a.webp", bytes))
            marginSky = face::decodeFaceImage (face::sharedFaceId, "sky_a.webp", bytes.getData(), bytes.getSize());
    }
    else
    {
        // Inside the stage the bars are scaled by the stage's transform; keeping their own would
        // scale them twice.
        footer->setTransform ({});
        header->setTransform ({});
        stage->addAndMakeVisible (*footer);
        stage->addAndMakeVisible (*header);
        footer->setBounds (footerDesignBounds);
        header->setBounds (headerDesignBounds);
        marginSky = {};
    }

    // The footer is 1280x32 in both layouts, so setBounds alone would not make it lay itself out
    // again.
    if (footer->letterboxed != on)
    {
        footer->letterboxed = on;
        footer->resized();
        footer->repaint();
    }
    repaint();

    if (! isStandalone (processorRef))
        return;
    if (auto* window = findParentComponentOfClass<juce::DocumentWindow>())
    {
        // A saved height above zero also records that the bar was removed here, so a window that
        // had none does not gain one.
        if (on && window->getTitleBarHeight() > 0)
        {
            savedTitleBarHeight = window->getTitleBarHeight();
            window->setTitleBarHeight (0);
        }
        else if (! on && savedTitleBarHeight > 0)
        {
            window->setTitleBarHeight (savedTitleBarHeight);
            savedTitleBarHeight = 0;
        }
    }
}

// Paints just the margins around the letterboxed stage.
void GlowstackEditor::paint (juce::Graphics& g)
{
    if (! letterboxed)
        return;
    // When the area to redraw lies wholly inside the stage, the costly sky copies are skipped.
    const auto stageArea = stage->getBounds().toFloat().transformedBy (stage->getTransform());
    if (stageArea.toNearestIntEdges().contains (g.getClipBounds()))
        return;

    g.fillAll (juce::Colours::black);
    if (! marginSky.isValid() || stageArea.getWidth() <= 0.0f || stageArea.getHeight() <= 0.0f)
        return;

    // Copies of the sky around the stage, every other one mirrored so that neighbours meet edge to edge.
    const float x = stageArea.getX(), y = stageArea.getY(), w = stageArea.getWidth(), h = stageArea.getHeight();
    const float scale = w / static_cast<float> (marginSky.getWidth());
    const float skyHeight = static_cast<float> (marginSky.getHeight()) * scale;
    // The range of copies that reach into the window, with (0, 0) being the stage itself. At
    // 1920x1200 the stage is 1920x1080 at y = 60: i runs from 0 to 0 and j from -1 to 1, so one
    // copy goes above and one below.
    const int firstI = static_cast<int> (std::floor (-x / w)), lastI = static_cast<int> (std::ceil ((getWidth() - x) / w)) - 1;
    const int firstJ = static_cast<int> (std::floor (-y / h)), lastJ = static_cast<int> (std::ceil ((getHeight() - y) / h)) - 1;

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.setOpacity (0.55f);
    for (int j = firstJ; j <= lastJ; ++j)
        for (int i = firstI; i <= lastI; ++i)
        {
            if (i == 0 && j == 0)
                continue;
            // Scaling comes first, so the mirror offsets w and skyHeight are in window pixels. The
            // test on the lowest bit also finds negative odd indices.
            auto t = juce::AffineTransform::scale (scale);
            if ((i & 1) != 0)
                t = t.followedBy (juce::AffineTransform (-1.0f, 0.0f, w, 0.0f, 1.0f, 0.0f));
            if ((j & 1) != 0)
                t = t.followedBy (juce::AffineTransform (1.0f, 0.0f, 0.0f, 0.0f, -1.0f, skyHeight));
            g.drawImageTransformed (marginSky, t.translated (x + static_cast<float> (i) * w, y + static_cast<float> (j) * h));
        }
}

// The layout is not touched here; resized compares it with the window's state when the size
// changes.
void GlowstackEditor::setFullScreen (bool on)
{
    if (on == fullScreen)
        return;
    // The editor may have no peer of its own when it is embedded, so the parent's is tried too. It
    // is used only if there is no enclosing ResizableWindow.
    auto* peer = getPeer();
    if (peer == nullptr && getParentComponent() != nullptr)
        peer = getParentComponent()->getPeer();
    if (auto* window = findParentComponentOfClass<juce::ResizableWindow>())
        window->setFullScreen (on);
    else if (peer != nullptr)
        peer->setFullScreen (on);

    fullScreen = on;
    writeSetting (prefs::keys::fullScreen, on);
    syncFullScreenButton();
}

juce::PopupMenu GlowstackEditor::buildZoomMenu()
{
    const auto area = displayUserArea();
    juce::PopupMenu menu;
    menu.addSectionHeader ("Zoom");
    for (size_t i = 0; i < zoomFactors.size(); ++i)
    {
        // A factor of 1.25 gives 900 rows and the label 125 %, ticked for heights from 898 to 902.
        // In full screen no entry is ticked.
        const double d = zoomFactors[i];
        const int height = roundHalfAway (d * 720.0);
        const auto size = SizeLimits::constrain (0, height);
        const bool enabled = area.width <= 0 || area.height <= 0 || (size.width <= area.width && size.height <= area.height);
        const bool ticked = ! fullScreen && std::abs (getHeight() - height) <= 2;
        menu.addItem (firstZoomId + static_cast<int> (i), juce::String (roundHalfAway (d * 100.0)) + " %", enabled, ticked);
    }
    return menu;
}

// Takes an item id from buildZoomMenu; an id outside its range does nothing.
void GlowstackEditor::applyZoom (int id)
{
    const int index = id - firstZoomId;
    if (index < 0 || index >= static_cast<int> (zoomFactors.size()))
        return;
    // Full screen ends before the new size is set, since resized would otherwise still choose the
    // letterboxed layout.
    if (fullScreen)
    {
        if (isStandalone (processorRef))
            if (auto* window = findParentComponentOfClass<juce::ResizableWindow>())
                window->setFullScreen (false);
        fullScreen = false;
        writeSetting (prefs::keys::fullScreen, false);
    }
    const double d = juce::jlimit (SizeLimits::minScale, SizeLimits::maxScale, zoomFactors[static_cast<size_t> (index)]);
    const auto size = SizeLimits::fitWithin (SizeLimits::constrain (roundHalfAway (1280.0 * d), roundHalfAway (720.0 * d)),
                                             displayUserArea());
    setSize (size.width, size.height);
    // setSize may have queued a delayed save through resized; saving now settles it.
    saveWindowHeight();
    syncFullScreenButton();
}

void GlowstackEditor::saveWindowHeight()
{
    const int h = getHeight();
    processorRef.editorHeight = h > 0 ? h : 0;
    writeSetting (prefs::keys::windowHeight, h);
    // With the current size recorded, a later resized at the same size queues nothing.
    lastSetSize = { getWidth(), getHeight() };
    heightSavePending = heightSaveAfterDrag = false;
}

} // namespace gstk

// The widgets that need a real window: register drags, the about overlay's keys and presses, and
// the clipboard of the load panel.
#include "appkit/AboutOverlay.h"
#include "appkit/LoadPanel.h"
#include "appkit/VersionBadge.h"
#include "appkit/about/BadgeConfig.h"
#include "appkit/chrome/CompareCell.h"
#include "tests/appkit/MemoryChecker.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace
{
using namespace quorvane::appkit;

void runLoop (int milliseconds = 20)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// A top-level window on the desktop, brought to the front, that records the keys it is passed.
struct Window : juce::Component
{
    juce::Array<juce::KeyPress> keys;

    explicit Window (int width = 640, int height = 400)
    {
        setBounds (40, 40, width, height);
        addToDesktop (0);
        setVisible (true);
        toFront (true);
        runLoop (50);
    }

    bool keyPressed (const juce::KeyPress& key) override
    {
        keys.add (key);
        return true;
    }

    // JUCE asks the X server where the pointer is to decide what is under the mouse, so the real
    // pointer goes there too.
    void send (juce::Point<float> at, juce::ModifierKeys buttons)
    {
        juce::Desktop::setMousePosition (localPointToGlobal (at).roundToInt());
        getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, buttons,
                                     juce::MouseInputSource::defaultPressure, 0.0f, juce::Time::currentTimeMillis());
    }

    // Press at from, move in steps to to, and release there unless told to hold.
    void drag (juce::Point<float> from, juce::Point<float> to, bool release = true)
    {
        const auto left = juce::ModifierKeys::leftButtonModifier;
        send (from, {});
        send (from, left);
        for (int i = 1; i <= 4; ++i)
            send (from + (to - from) * ((float) i / 4.0f), left);
        if (release)
            send (to, {});
    }
};

juce::Point<float> centreOf (juce::Component& component, juce::Component& window)
{
    return window.getLocalArea (&component, component.getLocalBounds()).getCentre().toFloat();
}

TEST (CompareCellWindow, ASixPixelMoveClicksASevenPixelMoveDragsAndADropCopies)
{
    Window window;
    chrome::CompareCell cell (4, chrome::ChromeTheme {});
    cell.setBounds (20, 20, 160, 34);
    window.addAndMakeVisible (cell);
    juce::StringArray calls;
    cell.callbacks.onSelect = [&calls] (int i) { calls.add ("select " + juce::String (i)); };
    cell.callbacks.onCopy = [&calls] (int from, int to) { calls.add ("copy " + juce::String (from) + " " + juce::String (to)); };

    const auto b = centreOf (*cell.registerButtons[1], window);
    window.drag (b, b + juce::Point<float> (6, 0), false);
    EXPECT_FALSE (cell.isDragAndDropActive());
    window.send (b + juce::Point<float> (6, 0), {});
    EXPECT_EQ (calls, juce::StringArray ("select 1"));

    calls.clear();
    window.drag (b, b + juce::Point<float> (7, 0), false);
    EXPECT_TRUE (cell.isDragAndDropActive());
    EXPECT_TRUE (cell.registerButtons[1]->dragging);
    window.send (b + juce::Point<float> (7, 0), {}); // released over its own register
    runLoop();
    EXPECT_TRUE (calls.isEmpty()) << calls.joinIntoString (", ");
    EXPECT_FALSE (cell.registerButtons[1]->dragging);

    window.drag (centreOf (*cell.registerButtons[2], window), centreOf (*cell.registerButtons[0], window));
    runLoop();
    EXPECT_EQ (calls, juce::StringArray ("copy 2 0"));
    EXPECT_FALSE (cell.registerButtons[0]->dragHover);
}

TEST (LoadPanelWindow, CopyPutsTheReportOnTheClipboard)
{
    Window window (400, 300);
    auto stats = std::make_unique<LoadStats>();
    stats->stageCount = 3;
    stats->sampleRate = 44100.0;
    stats->blockSize = 256;
    stats->mean[3] = 7.5f;
    LoadPanel::Config config;
    config.title = "Glowstack";
    config.stageNames = { "TUBES", "SPECTRUM", "OTHER" };
    LoadPanel panel (*stats, std::move (config));
    window.addAndMakeVisible (panel);

    juce::SystemClipboard::copyTextToClipboard ("something else");
    const auto copy = panel.geometry().copyButton.getCentre();
    window.send (copy, {});
    window.send (copy, juce::ModifierKeys::leftButtonModifier);
    window.send (copy, {});
    EXPECT_EQ (panel.copiedTicksLeft(), 24);

    // Read as another program would. Reading the pipe would block the loop that answers the
    // reader, so the output is read once the reader is done.
    juce::ChildProcess reader;
    ASSERT_TRUE (reader.start (GLOWSTACK_CLIPBOARD_READER));
    const auto end = juce::Time::getMillisecondCounter() + 10000;
    while (reader.isRunning() && juce::Time::getMillisecondCounter() < end)
        runLoop (10);
    const auto text = reader.readAllProcessOutput();
    EXPECT_EQ (reader.getExitCode(), 0u);
    EXPECT_EQ (text, panel.reportText());
}

// The editor's window with the header's hidden version badge.
struct Editor
{
    gstk::test::MemoryChecker checker;
    Window window { 1000, 700 };
    std::unique_ptr<VersionBadge> badge = std::make_unique<VersionBadge> (checker.checker, gstk::about::badgeConfig(), "VST3");

    Editor()
    {
        badge->setBounds (900, 4, 80, 26);
        window.addChildComponent (*badge);
    }

    int overlays()
    {
        int count = 0;
        for (auto* child : window.getChildren())
            count += dynamic_cast<VersionBadge::AboutOverlay*> (child) != nullptr ? 1 : 0;
        return count;
    }

    void press (juce::Point<float> at)
    {
        window.send (at, {});
        window.send (at, juce::ModifierKeys::leftButtonModifier);
        window.send (at, {});
    }
};

TEST (AboutOverlayWindow, EscapeClosesOnTheNextTurnAndShiftEscapePasses)
{
    Editor editor;
    editor.badge->showAbout (&editor.window);
    runLoop();
    auto* overlay = editor.badge->overlay.get();
    ASSERT_NE (overlay, nullptr);
    EXPECT_TRUE (overlay->hasKeyboardFocus (false));

    auto* peer = editor.window.getPeer();
    EXPECT_TRUE (peer->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    ASSERT_EQ (editor.window.keys.size(), 1); // passed on to the editor
    EXPECT_TRUE (editor.window.keys[0].getModifiers().isShiftDown());
    runLoop();
    EXPECT_EQ (editor.badge->overlay.get(), overlay);

    EXPECT_TRUE (peer->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (editor.window.keys.size(), 1); // consumed by the overlay
    EXPECT_EQ (editor.overlays(), 1);         // still there during the handler
    runLoop();
    EXPECT_EQ (editor.badge->overlay, nullptr);
    EXPECT_EQ (editor.overlays(), 0);
}

TEST (AboutOverlayWindow, APressOnTheDimAreaClosesOneOnThePanelDoesNot)
{
    Editor editor;
    editor.badge->showAbout (&editor.window);
    runLoop();
    auto& panel = *editor.badge->overlay->panel;
    const auto panelArea = editor.window.getLocalArea (&panel, panel.getLocalBounds()).toFloat();

    editor.press ({ panelArea.getX() + 6.0f, panelArea.getBottom() - 6.0f });
    runLoop();
    EXPECT_NE (editor.badge->overlay, nullptr);

    editor.press ({ 10.0f, 10.0f });
    EXPECT_EQ (editor.overlays(), 1);
    runLoop();
    EXPECT_EQ (editor.badge->overlay, nullptr);
}

TEST (AboutOverlayWindow, OneOverlayAtATimeCentredThroughResizes)
{
    Editor editor;
    editor.badge->showAbout (&editor.window);
    editor.badge->overlay->onClose(); // a close on its way
    editor.badge->showAbout (&editor.window);
    EXPECT_EQ (editor.overlays(), 1);
    runLoop();
    ASSERT_NE (editor.badge->overlay, nullptr); // the newer overlay was not the one that asked
    EXPECT_EQ (editor.overlays(), 1);

    auto& overlay = *editor.badge->overlay;
    for (const auto size : { juce::Point<int> (1200, 760), juce::Point<int> (700, 620) })
    {
        editor.window.setSize (size.x, size.y);
        runLoop();
        EXPECT_EQ (overlay.getBounds(), juce::Rectangle<int> (0, 0, size.x, size.y));
        EXPECT_EQ (overlay.panel->getX(), (size.x - overlay.panel->getWidth()) / 2);
        EXPECT_EQ (overlay.panel->getY(), (size.y - overlay.panel->getHeight()) / 2);
    }

    // The host may go first; the overlay then leaves it alone when it is deleted.
    auto host = std::make_unique<Window> (500, 400);
    editor.badge->showAbout (host.get());
    host.reset();
    editor.badge->overlay.reset();
}

} // namespace

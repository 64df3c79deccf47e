/*
 * Tests how a VersionBadge paints, reacts to a mouse release, and opens and closes its about
 * overlay or call-out box. Most tests place the badge in an editor-sized Window whose checker can
 * be told that a newer release exists. Closing an overlay is only posted to the message loop, so a
 * test has to call runLoop between asking for the close and looking for its effect. The last test
 * destroys host, overlay and badge in different orders to show that none of them reaches a deleted
 * one.
 */
#include "appkit/AboutOverlay.h"
#include "appkit/CallOut.h"
#include "appkit/UiTexts.h"
#include "appkit/VersionBadge.h"
#include "appkit/about/BadgeConfig.h"
#include "tests/appkit/MemoryChecker.h"
#include "tests/appkit/WidgetTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using quorvane::appkit::VersionBadge;
using gstk::test::snapshot;

// Delivers messages posted so far, such as a requested close; without it the overlay would still
// be there when the test looks.
void runLoop (int milliseconds = 20)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// Counts direct children only, and includes classes derived from Type because the match is a
// dynamic_cast.
template <typename Type>
int childrenOfType (juce::Component& parent)
{
    int count = 0;
    for (auto* child : parent.getChildren())
        count += dynamic_cast<Type*> (child) != nullptr ? 1 : 0;
    return count;
}

// The most opaque pixel of an area, where text is drawn at full strength.
juce::Colour strongest (const juce::Image& image, juce::Rectangle<int> area)
{
    // Starts fully transparent, so an area with nothing drawn returns alpha 0. The strict
    // comparison keeps the first of several equally opaque pixels.
    juce::Colour best;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > best.getAlpha())
                best = image.getPixelAt (x, y);
    return best;
}

// An editor-sized window holding a badge, as the header holds its hidden one.
struct Window
{
    // Declared first so that it is destroyed last: the badge goes first, while the editor and the
    // checker it was given still exist.
    gstk::test::MemoryChecker checker;
    juce::Component editor;
    std::unique_ptr<VersionBadge> badge = std::make_unique<VersionBadge> (checker.checker, gstk::about::badgeConfig(), "VST3");

    Window()
    {
        editor.setSize (1280, 720);
        badge->setBounds (1100, 5, 80, 30);
        editor.addAndMakeVisible (*badge);
    }

    ~Window()
    {
        for (auto* child : editor.getChildren())
            if (auto* box = dynamic_cast<juce::CallOutBox*> (child))
                quorvane::appkit::closeCallOut (box);
        // Lets work posted by closing the boxes run while the editor and the checker are still
        // alive.
        runLoop (5);
    }
};

TEST (VersionBadge, PaintsVersionFormatAndTheUpdateDot)
{
    struct Case { bool update; juce::uint32 versionColour; };
    const Case cases[] { { false, 0xff8a8a92 }, { true, 0xff9778ff } };
    for (const auto& c : cases)
    {
        Window w;
        w.checker.newerRelease (c.update);
        auto& badge = *w.badge;
        const auto image = snapshot (badge, c.update ? "version_badge_update" : "version_badge");
        // 0.56 * 30 is 16.8, and the cast cuts it to 16.
        const auto t = (int) (0.56f * 30.0f); // 16: the upper line
        EXPECT_EQ (strongest (image, { 0, 0, 60, t }).getARGB(), c.versionColour) << c.update;
        // Starts two rows below the upper line: rows 18 to 29 of the 30.
        const auto format = strongest (image, { 0, t + 2, 80, 30 - t - 2 });
        // The format text is translucent (alpha 0xe6), so its colour channels can be off by
        // rounding; the opaque version colour above is compared exactly.
        EXPECT_TRUE (gstk::test::nearColour (format, juce::Colour (0xe67c4dff))) << c.update;

        const auto v = quorvane::appkit::measureTextWidth (juce::Font (14.0f, juce::Font::bold), "v0.5.5");
        // The dot's place follows the measured text, 7 pixels past its end and halfway down the
        // upper line, at y = 8.
        const auto dot = image.getPixelAt ((int) (v + 7.0f), (int) (t * 0.5f));
        EXPECT_EQ (dot.getARGB(), c.update ? 0xffff8822u : 0u) << c.update;
    }
}

TEST (VersionBadge, AReleaseInsideOpensTheCallOut)
{
    Window w;
    auto& badge = *w.badge;
    // The badge is 80 wide, so x = 80 is the first column outside it. Both events were pressed
    // inside at (10, 10) and dragged out, which must not count as a click.
    badge.mouseUp (gstk::test::mouseEvent (badge, { 80, 10 }, {}, { 10, 10 }, true));
    badge.mouseUp (gstk::test::mouseEvent (badge, { 10, -1 }, {}, { 10, 10 }, true));
    EXPECT_EQ (childrenOfType<juce::CallOutBox> (w.editor), 0);
    // The last pixel inside the 80 x 30 badge.
    badge.mouseUp (gstk::test::mouseEvent (badge, { 79, 29 }));
    ASSERT_EQ (childrenOfType<juce::CallOutBox> (w.editor), 1);
    EXPECT_EQ (badge.overlay, nullptr); // a call-out panel is not the badge's to track
}

TEST (VersionBadge, OverlayCoversTheHostAndClosesOnTheNextTurn)
{
    Window w;
    auto& badge = *w.badge;
    badge.showAbout (nullptr); // the badge's top-level component
    ASSERT_NE (badge.overlay, nullptr);
    auto* overlay = badge.overlay.get();
    EXPECT_EQ (overlay->getParentComponent(), &w.editor);
    // JUCE keeps the front-most child last, so this shows the overlay lies above the badge and
    // everything else in the editor.
    EXPECT_EQ (w.editor.getChildComponent (w.editor.getNumChildComponents() - 1), overlay);
    EXPECT_EQ (overlay->getBounds(), juce::Rectangle<int> (0, 0, 1280, 720));
    EXPECT_TRUE (overlay->panel->inOverlay);
    EXPECT_TRUE (overlay->panel->closeButton.isVisible());
    EXPECT_TRUE (overlay->getWantsKeyboardFocus());
    // Kept for the check after the resize, where the panel must have moved but not changed its
    // size.
    const juce::Point<int> panelSize (overlay->panel->getWidth(), overlay->panel->getHeight());
    EXPECT_EQ (overlay->panel->getPosition(), juce::Point<int> ((1280 - panelSize.x) / 2, (720 - panelSize.y) / 2));
    // Black at alpha 0x38, 56 of 255, read near the corner where the centred panel doesn't reach.
    EXPECT_EQ (snapshot (*overlay, "about_overlay").getPixelAt (2, 2).getARGB(), 0x38000000u);

    // Resizing the host keeps the overlay covering it and the panel centred.
    w.editor.setSize (1000, 600);
    EXPECT_EQ (overlay->getBounds(), juce::Rectangle<int> (0, 0, 1000, 600));
    EXPECT_EQ (overlay->panel->getPosition(), juce::Point<int> ((1000 - panelSize.x) / 2, (600 - panelSize.y) / 2));

    // Keys: Shift+Escape passes, Escape closes, but only on the next turn of the loop.
    EXPECT_FALSE (overlay->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_FALSE (overlay->keyPressed (juce::KeyPress ('a')));
    // A wrongly accepted key would have posted a close; running the loop here would deliver it and
    // expose the mistake.
    runLoop();
    EXPECT_EQ (badge.overlay.get(), overlay);
    EXPECT_TRUE (overlay->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    // The overlay must outlive its own keyPressed call; deleting it there would destroy the object
    // whose method is still running.
    EXPECT_EQ (badge.overlay.get(), overlay);
    runLoop();
    EXPECT_EQ (badge.overlay, nullptr);
    EXPECT_EQ (childrenOfType<VersionBadge::AboutOverlay> (w.editor), 0);

    // A press on the dimmed area closes too; the panel's Close button runs the same close.
    badge.showAbout (&w.editor);
    badge.overlay->mouseDown (gstk::test::mouseEvent (*badge.overlay, { 3, 3 }));
    runLoop();
    EXPECT_EQ (badge.overlay, nullptr);
    badge.showAbout (&w.editor);
    // triggerClick is itself delivered through the message loop, so the click and the close it
    // requests both happen in the run below.
    badge.overlay->panel->closeButton.triggerClick();
    runLoop();
    EXPECT_EQ (badge.overlay, nullptr);
}

TEST (VersionBadge, ASecondOverlayReplacesTheFirstAndSurvivesItsPendingClose)
{
    Window w;
    auto& badge = *w.badge;
    badge.showAbout (&w.editor);
    // Only good until the second showAbout, which replaces the overlay it points to.
    auto* first = badge.overlay.get();
    first->onClose(); // posted, not yet delivered
    badge.showAbout (&w.editor);
    EXPECT_NE (badge.overlay.get(), nullptr);
    // The first overlay has left the editor at once, without waiting for the loop.
    EXPECT_EQ (childrenOfType<VersionBadge::AboutOverlay> (w.editor), 1);
    runLoop();
    EXPECT_NE (badge.overlay, nullptr); // the old close does not take the new overlay
    EXPECT_EQ (childrenOfType<VersionBadge::AboutOverlay> (w.editor), 1);
}

TEST (VersionBadge, OverlayOutlivesItsHostAndCloseOutlivesTheBadge)
{
    gstk::test::MemoryChecker checker;
    auto host = std::make_unique<juce::Component>();
    host->setSize (800, 500);
    VersionBadge badge (checker.checker, gstk::about::badgeConfig(), "CLAP");
    badge.showAbout (host.get());
    // The overlay is still owned by the badge here, and resetting it next runs its cleanup with
    // the host already gone.
    host.reset(); // the overlay must not reach a deleted host when it goes
    badge.overlay.reset();

    auto other = std::make_unique<juce::Component>();
    other->setSize (800, 500);
    auto owned = std::make_unique<VersionBadge> (checker.checker, gstk::about::badgeConfig(), "CLAP");
    owned->showAbout (other.get());
    owned->overlay->onClose();
    owned.reset(); // deletes its overlay; the posted close then finds no badge
    runLoop();
    // The overlay took itself out of the living host when its badge was deleted.
    EXPECT_EQ (other->getNumChildComponents(), 0);

    // A badge inside nothing falls back to the call-out box.
    VersionBadge alone (checker.checker, gstk::about::badgeConfig(), "CLAP");
    alone.setSize (80, 30);
    // With no parent, the badge is its own top-level component, so there is no host to cover and
    // the box becomes a child of the badge.
    alone.showAbout (nullptr);
    EXPECT_EQ (alone.overlay, nullptr);
    EXPECT_EQ (childrenOfType<juce::CallOutBox> (alone), 1);
    for (auto* child : alone.getChildren())
        if (auto* box = dynamic_cast<juce::CallOutBox*> (child))
            quorvane::appkit::closeCallOut (box);
    runLoop (5);
}

} // namespace

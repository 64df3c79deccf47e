// The header bar over a real processor: its slots, what refresh shows, texts and colours, the
// pointer over its buttons, and the about overlay and load panel it opens.
#include "HeaderFixture.h"

#include "appkit/LoadPanel.h"
#include "appkit/AboutOverlay.h"
#include "state/FactoryPresets.h"
#include "tests/support/TestImages.h"

#include <X11/Xlib.h>
#undef KeyPress   // X11's event number, not juce::KeyPress

namespace gstk::test
{
namespace
{

using juce::AudioProcessor;

// The least processor that carries a wrapper type.
class TypedProcessor : public juce::AudioProcessor
{
public:
    const juce::String getName() const override { return "typed"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};

// A processor made as the given wrapper would make it.
template <typename Made>
std::unique_ptr<Made> makeAs (AudioProcessor::WrapperType type)
{
    // JUCE's AudioProcessor constructor takes its wrapper type from this setting, so it has to be
    // set before the object is made. Putting it back to undefined keeps the type from leaking into
    // processors made later without this helper.
    AudioProcessor::setTypeOfNextNewPlugin (type);
    auto made = std::make_unique<Made>();
    AudioProcessor::setTypeOfNextNewPlugin (AudioProcessor::wrapperType_Undefined);
    return made;
}

class HeaderTest : public HeaderFixture
{
};

TEST_F (HeaderTest, WrapperNameTellsEveryKnownTypeAndNothingElse)
{
    struct Case
    {
        int type;
        const char* expected;
    };
    const Case cases[] {
        { AudioProcessor::wrapperType_Undefined, "Undefined" }, { AudioProcessor::wrapperType_VST, "VST" },
        { AudioProcessor::wrapperType_VST3, "VST3" },           { AudioProcessor::wrapperType_AudioUnit, "AU" },
        { AudioProcessor::wrapperType_AudioUnitv3, "AUv3" },    { AudioProcessor::wrapperType_AAX, "AAX" },
        { AudioProcessor::wrapperType_Standalone, "Standalone" }, { AudioProcessor::wrapperType_Unity, "Unity" },
        { AudioProcessor::wrapperType_LV2, "LV2" },
        // Types a newer wrapper could announce; beyond 15 the enum cannot hold a value at all.
        { 9, "" },                                              { 15, "" },
    };
    for (const auto& c : cases)
    {
        // The cast stays within the enum's range: its largest enumerator is 8, which takes four
        // bits, so values up to 15 can be held. For 9 and 15 the name must come back empty.
        const auto processor = makeAs<TypedProcessor> (static_cast<AudioProcessor::WrapperType> (c.type));
        EXPECT_EQ (ui::wrapperName (*processor), juce::String (c.expected)) << c.type;
    }

    // The stamp and the about panel show the same name.
    EXPECT_EQ (header->versionBadge.format, "Undefined");
    // Only the end is compared, whatever the long text puts before the wrapper name. The fixture's
    // processor is made without a wrapper, hence "Undefined".
    EXPECT_TRUE (header->versionStamp.longText.endsWith ("Undefined")) << header->versionStamp.longText;
}

TEST_F (HeaderTest, SlotTwoHoldsTheFullScreenButtonOnlyStandalone)
{
    struct Case
    {
        AudioProcessor::WrapperType type;
        bool standalone;
    };
    for (const auto& c : { Case { AudioProcessor::wrapperType_VST3, false }, Case { AudioProcessor::wrapperType_Undefined, false },
                           Case { AudioProcessor::wrapperType_Standalone, true } })
    {
        const auto processor = makeAs<GlowstackProcessor> (c.type);
        ui::Header bar (*processor);
        bar.setBounds (0, 0, 1280, 50);
        int fullScreenCalls = 0;
        bar.onFullScreen = [&fullScreenCalls] { ++fullScreenCalls; };
        auto& slots = bar.productHeader;
        const auto what = ui::wrapperName (*processor);

        EXPECT_EQ (bar.standalone, c.standalone) << what;
        // Slot numbers are fixed: 0 is the stamp, 1 the badge, 2 the full-screen button, 3 the
        // gear. A plug-in leaves slot 2 empty and the gear stays in slot 3, so code that addresses
        // a slot by number need not ask for the wrapper type.
        EXPECT_EQ (slots.slot (0).component, &bar.versionStamp) << what;
        EXPECT_EQ (slots.slot (1).component, &bar.perfBadge) << what;
        EXPECT_EQ (slots.slot (3).component, &bar.gearButton) << what;
        EXPECT_EQ (slots.slot (3).width, 30);
        // Stamp, badge, (full screen,) gear from left to right, inside the bar.
        EXPECT_LT (bar.versionStamp.getRight(), bar.perfBadge.getX()) << what;
        EXPECT_LE (bar.gearButton.getRight(), 1280);
        EXPECT_GT (bar.gearButton.getWidth(), 0);

        if (! c.standalone)
        {
            EXPECT_EQ (slots.slot (2).component, nullptr) << what;
            EXPECT_FALSE (bar.fullScreenButton.isShowing() || bar.fullScreenButton.getParentComponent() != nullptr);
            bar.showFullScreen (true);
            EXPECT_EQ (slots.slot (2).component, nullptr) << what << ": no full screen in a plug-in";
            EXPECT_FALSE (bar.fullScreenShown);
            continue;
        }

        EXPECT_EQ (slots.slot (2).component, &bar.fullScreenButton);
        EXPECT_EQ (slots.slot (2).width, 30);
        EXPECT_LT (bar.perfBadge.getRight(), bar.fullScreenButton.getX());
        EXPECT_LT (bar.fullScreenButton.getRight(), bar.gearButton.getX());

        // The editor's full-screen state swaps the button; both report to onFullScreen.
        bar.showFullScreen (true);
        EXPECT_TRUE (bar.fullScreenShown);
        EXPECT_EQ (slots.slot (2).component, &bar.leaveFullScreenButton);
        EXPECT_EQ (bar.fullScreenButton.getParentComponent(), nullptr);
        // Both buttons must sit at the same place with the same height; only the width may differ,
        // so the leave button's own width is put into the comparison. The button taken out keeps
        // its last bounds and can serve as the reference.
        EXPECT_EQ (bar.leaveFullScreenButton.getBounds(), bar.fullScreenButton.getBounds().withWidth (bar.leaveFullScreenButton.getWidth()));
        // triggerClick only posts a message, so the count changes once the loop has run.
        bar.leaveFullScreenButton.triggerClick();
        pump (50);
        EXPECT_EQ (fullScreenCalls, 1);

        bar.showFullScreen (false);
        EXPECT_FALSE (bar.fullScreenShown);
        EXPECT_EQ (slots.slot (2).component, &bar.fullScreenButton);
        EXPECT_EQ (bar.leaveFullScreenButton.getParentComponent(), nullptr);
        bar.fullScreenButton.triggerClick();
        pump (50);
        EXPECT_EQ (fullScreenCalls, 2);
    }
}

// B stores a state but has no undo step, C has one: holds follows the undo lists, not the states.
TEST_F (HeaderTest, RefreshShowsTheHistoryOfEachRegister)
{
    auto& history = workspace().history;
    // Loading preset 0 gives register A, the active one, its undo step. B's single store fills an
    // empty register, which leaves nothing to undo, so its label must not show up. C's second
    // store replaces the first, which makes one step named "Into C".
    workspace().loadFactoryPreset (0);
    const auto live = workspace().captureState();
    history.store (1, live, "unused");
    history.store (2, workspace().defaultState(), "first");
    history.store (2, live, "Into C");
    header->refresh();

    auto& cell = header->productHeader.compareCell;
    const auto undoTip = [] (const juce::String& label)
    {
        // Built with the toolkit's own function, so the test fixes the label and the key and
        // leaves the wording to the toolkit.
        return quorvane::appkit::chrome::historyTooltip ("Undo", true, label, juce::ModifierKeys::ctrlModifier);
    };

    struct Case
    {
        int select;
        bool holds[4];
        bool canUndo;
        juce::String undoText;
    };
    const juce::String loadName = "Load " + juce::String (factoryPresets()[0].preset.name);
    // B comes last, so the arrow has to turn off after having been on. The holds row is the same
    // in each case, because choosing a register changes no undo list.
    const Case cases[] {
        { 0, { true, false, true, false }, true, loadName },
        { 2, { true, false, true, false }, true, "Into C" },
        { 1, { true, false, true, false }, false, {} },
    };
    for (const auto& c : cases)
    {
        // Nothing calls refresh after this, so the callback itself has to bring the buttons, the
        // arrow and its tooltip up to date.
        cell.callbacks.onSelect (c.select);
        EXPECT_EQ (history.activeRegister(), c.select);
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ (cell.registerButtons[(size_t) i]->holdsState, c.holds[i]) << "register " << i << " after " << c.select;
            EXPECT_EQ (cell.registerButtons[(size_t) i]->getToggleState(), i == c.select);
        }
        EXPECT_EQ (cell.undoArrow.isEnabled(), c.canUndo) << c.select;
        if (c.canUndo)
        {
            EXPECT_EQ (cell.undoArrow.getTooltip(), undoTip (c.undoText)) << c.select;
        }
    }

    // The preset slot and the modified flag follow the Workspace too.
    cell.callbacks.onSelect (0);
    // The edit does not go through the header, so refresh has to pick it up. It leaves the
    // preset's name in place and only raises the modified flag, in the header and in the slot's
    // model.
    setPlain ("depth", 9.5f);
    header->refresh();
    EXPECT_TRUE (header->shownModified);
    EXPECT_EQ (header->productHeader.presetSlot.model().currentName, factoryPresets()[0].preset.name);
    EXPECT_TRUE (header->productHeader.presetSlot.model().modified);
}

TEST_F (HeaderTest, TextsTooltipsAndColours)
{
    auto& bar = *header;
    auto& slot = bar.productHeader.presetSlot;
    const auto& cell = bar.productHeader.compareCell;

    struct Text
    {
        juce::String shown;
        juce::String expected;
    };
    // The dash is given as its three UTF-8 bytes and read with fromUTF8, because a juce::String
    // built from a plain literal expects ASCII. Two registers stand for the row: index 0 must give
    // the letter A both as name and as key, index 3 the letter D.
    const Text texts[] {
        { bar.productHeader.brandMark.getTitle(), "Glowstack" },
        { slot.nameItem.getTooltip(), "The preset: click for Default, the factory's, yours, save and revert" },
        { slot.previousArrow.getTooltip(), "The previous preset" },
        { slot.nextArrow.getTooltip(), "The next preset" },
        { bar.perfBadge.getTooltip(), "DSP load: click for the stages, the worst block and the last 12 seconds" },
        { bar.perfBadge.config.name, "DSP load" },
        { bar.perfBadge.config.tooltip, juce::String::fromUTF8 ("DSP latency & load \xe2\x80\x94 click for the per-stage breakdown") },
        { bar.gearButton.getTitle(), "Settings" },
        { bar.gearButton.getTooltip(), "Settings: the window's zoom" },
        { bar.fullScreenButton.getTitle(), "Full screen" },
        { bar.fullScreenButton.getTooltip(), "Full screen" },
        { bar.leaveFullScreenButton.getTitle(), "Leave full screen" },
        { bar.leaveFullScreenButton.getTooltip(), "Leave full screen" },
        { cell.registerButtons[0]->getTooltip(),
          "Register A: a sound to compare (A on the keyboard). Drag onto another register, or right-click, to copy it there." },
        { cell.registerButtons[3]->getTooltip(),
          "Register D: a sound to compare (D on the keyboard). Drag onto another register, or right-click, to copy it there." },
    };
    for (const auto& t : texts)
        EXPECT_EQ (t.shown, t.expected);

    struct Colour
    {
        const char* what;
        juce::Colour shown;
        juce::uint32 expected;
    };
    const auto& look = bar.productHeader.menuLook;
    // Values are ARGB with alpha in the top byte, so the translucent ones are tints over what lies
    // behind: 0x8c is 140 of 255, about 55 percent, 0x1a is 26, about 10 percent, and 0x59 is 89,
    // about 35 percent. Comparing the whole word also catches a right colour with the wrong
    // opacity.
    const Colour colours[] {
        { "menu background", look.findColour (juce::PopupMenu::backgroundColourId), 0xff111119 },
        { "menu text", look.findColour (juce::PopupMenu::textColourId), 0xffd8d8d8 },
        { "menu header", look.findColour (juce::PopupMenu::headerTextColourId), 0x8cffffff },
        { "menu highlight", look.findColour (juce::PopupMenu::highlightedBackgroundColourId), 0x599778ff },
        { "menu highlighted text", look.findColour (juce::PopupMenu::highlightedTextColourId), 0xffffffff },
        { "bar", bar.productHeader.theme.background, 0xff0b0b11 },
        { "line", bar.productHeader.theme.line, 0x1affffff },
        { "stamp", bar.versionStamp.normalColour, 0x8cffffff },
        { "stamp hover", bar.versionStamp.hoverColour, 0xffd8d8d8 },
        { "stamp dot", bar.versionStamp.dotColour, 0xffff8a3d },
        { "badge", bar.perfBadge.normalColour, 0x8cffffff },
        { "badge warn", bar.perfBadge.warnColour, 0xffff8a3d },
        { "badge high", bar.perfBadge.highColour, 0xffe06060 },
        { "gear", bar.gearButton.colour, 0x8cffffff },
        { "full screen", bar.fullScreenButton.colour, 0x8cffffff },
    };
    for (const auto& c : colours)
        EXPECT_EQ (c.shown.getARGB(), c.expected) << c.what;

    EXPECT_EQ (bar.versionStamp.typeface, bar.productHeader.theme.typeface);
    EXPECT_NE (bar.perfBadge.typeface, nullptr);
    EXPECT_FLOAT_EQ (bar.perfBadge.tracking, 0.06f);
}

// Pointer events through the window's peer, as the X server delivers them.
void moveMouse (juce::Component& window, juce::Point<int> at, juce::ModifierKeys buttons = {})
{
    auto* peer = window.getPeer();
    // Only a component on the desktop has a peer of its own or above it. A failed ASSERT returns
    // from this helper alone, so the calling test goes on.
    ASSERT_NE (peer, nullptr);
    // One call serves for a move, a press and a release: JUCE tells them apart by how the buttons
    // differ from the event before.
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at.toFloat(), buttons,
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                            juce::Time::currentTimeMillis());
    pump (30);
}

void click (juce::Component& window, juce::Point<int> at)
{
    // Three events at one point make a click: the pointer arrives with no button, the left button
    // goes down, and it comes up again.
    moveMouse (window, at);
    moveMouse (window, at, juce::ModifierKeys::leftButtonModifier);
    moveMouse (window, at);
}

TEST_F (HeaderTest, HoveringAnIconButtonBrightensIt)
{
    pump (100);
    auto& gear = header->gearButton;
    const auto centre = owner.getLocalPoint (&gear, gear.getLocalBounds().getCentre());
    // Point (600, 100) lies in the owner, which is 120 high, but below the header, which ends at
    // 50. Starting there makes the pointer enter the gear from outside.
    moveMouse (owner, { 600, 100 });
    EXPECT_EQ (gear.colour.getARGB(), 0x8cffffffu);
    moveMouse (owner, centre);
    EXPECT_EQ (gear.colour.getARGB(), 0xffd8d8d8u) << "under the pointer";
    moveMouse (owner, { 600, 100 });
    EXPECT_EQ (gear.colour.getARGB(), 0x8cffffffu) << "left again";

    int settings = 0;
    header->onSettings = [&settings] { ++settings; };
    click (owner, centre);
    EXPECT_EQ (settings, 1);
}

TEST_F (HeaderTest, ClicksBelowTheBarPassThroughExceptOnTheBlister)
{
    const auto blister = header->productHeader.blister.getBounds();
    struct Case
    {
        juce::Point<int> at;
        bool taken;
    };
    // The header is 50 high but takes clicks only on its upper 34 rows, so y = 33 is taken and y =
    // 34 is not. The last two cases show that the band below is also free at the right end, and
    // that the blister is taken at y = 45 although it lies under that limit.
    const Case cases[] {
        { { 640, 10 }, true }, { { 640, 33 }, true }, { { 640, 34 }, false }, { { 640, 49 }, false },
        { { 1270, 40 }, false }, { blister.getCentre().withY (45), true },
    };
    ASSERT_GT (blister.getBottom(), 45);
    for (const auto& c : cases)
        EXPECT_EQ (header->hitTest (c.at.x, c.at.y), c.taken) << c.at.toString();
}

// Without an editor above it the stamp has nowhere to show the about panel.
TEST_F (HeaderTest, StampClickWithoutAnEditorShowsNothing)
{
    ASSERT_TRUE (header->versionStamp.onClick);
    header->versionStamp.onClick();
    // Gives an overlay that opens through a message the time to appear, so the null below is not a
    // matter of timing.
    pump (50);
    EXPECT_EQ (header->versionBadge.overlay, nullptr);
}

// The header inside the real editor window.
class HeaderInEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Xlib's default handler ends the process on an error. This one ignores it, so a request
        // for a window that is already closed cannot stop the whole test run.
        XSetErrorHandler ([] (::Display*, XErrorEvent*) { return 0; });
    }
};

TEST_F (HeaderInEditor, SitsOnTheStageAndLetsTheStageHaveTheBandBelowTheBar)
{
    // Home, processor and window are declared in order of dependence; going in reverse, the window
    // closes with its editor while the processor still exists.
    EditorHome home ({}, PackSetup::none);
    ProcessorHost host;
    EditorWindow window (*host.processor);
    auto* editor = window.editor();
    ASSERT_NE (editor, nullptr);
    ASSERT_NE (editor->header, nullptr);
    EXPECT_EQ (editor->header->getParentComponent(), editor->stage.get());
    EXPECT_EQ (editor->header->getBounds(), juce::Rectangle<int> (0, 0, 1280, 50));

    // Both points lie inside the header's bounds, which reach down to 50, so the stage is found
    // only because the header's hitTest refuses them.
    EXPECT_EQ (editor->getComponentAt (640, 40), editor->stage.get()) << "below the bar";
    EXPECT_EQ (editor->getComponentAt (1200, 45), editor->stage.get());
    auto* inBar = editor->getComponentAt (640, 20);
    ASSERT_NE (inBar, nullptr);
    EXPECT_TRUE (editor->header->isParentOf (inBar)) << "in the bar";
    const auto blister = editor->header->productHeader.blister.getBounds().getCentre().withY (45);
    auto* onBlister = editor->getComponentAt (blister.x, blister.y);
    EXPECT_TRUE (onBlister == editor->header.get() || editor->header->isParentOf (onBlister)) << "on the blister";
}

TEST_F (HeaderInEditor, StampClickShowsTheAboutOverlayOverTheEditor)
{
    EditorHome home ({}, PackSetup::none);
    ProcessorHost host;
    EditorWindow window (*host.processor);
    auto* editor = window.editor();
    ASSERT_NE (editor, nullptr);
    pump (100);

    auto& stamp = editor->header->versionStamp;
    // The click goes through the window rather than straight to onClick, so it also proves that
    // nothing covers the stamp.
    click (*window.window, window.window->getLocalPoint (&stamp, stamp.getLocalBounds().getCentre()));
    auto& overlay = editor->header->versionBadge.overlay;
    ASSERT_NE (overlay, nullptr);
    // As a child of the header the overlay would be clipped to a strip 50 high.
    EXPECT_EQ (overlay->getParentComponent(), editor);
    EXPECT_EQ (overlay->getBounds(), editor->getLocalBounds());
    EXPECT_TRUE (overlay->isVisible());
}

// The load panel's box lives in the window, which outlives the editor here as in a host; it must
// go with the editor, before the processor whose statistics it reads.
TEST_F (HeaderInEditor, LoadPanelGoesWithTheEditor)
{
    EditorHome home ({}, PackSetup::none);
    // Processor and window are held by pointer because the test ends them in an order of its own:
    // editor, processor, window.
    auto host = std::make_unique<ProcessorHost>();
    auto window = std::make_unique<juce::DocumentWindow> ("Host", juce::Colours::black, 0, false);
    window->setTitleBarHeight (0);
    auto* editor = dynamic_cast<GlowstackEditor*> (host->processor->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    // The window must not own the editor, since the test deletes it by hand below. The second
    // argument makes the window take the editor's size.
    window->setContentNonOwned (editor, true);
    window->setTopLeftPosition (0, 0);
    window->addToDesktop (0);
    window->setVisible (true);
    pump (100);

    auto& badge = editor->header->perfBadge;
    click (*window, window->getLocalPoint (&badge, badge.getLocalBounds().getCentre()));
    // A SafePointer turns null when the box is deleted, so the checks below can tell a box taken
    // off the window from one that is gone.
    juce::Component::SafePointer<juce::CallOutBox> box (ui::HeaderTestAccess::loadPanelBox (*editor->header));
    ASSERT_NE (box, nullptr) << "the badge's click opens the load panel";
    EXPECT_EQ (box->getParentComponent(), window.get());
    auto* panel = dynamic_cast<quorvane::appkit::LoadPanel*> (box->getChildComponent (0));
    ASSERT_NE (panel, nullptr);
    const auto report = panel->reportText();
    EXPECT_TRUE (report.startsWith ("Glowstack DSP report")) << report;
    for (const char* stage : { "TUBES", "SPECTRUM", "OTHER", "TOTAL" })
        EXPECT_TRUE (report.contains (stage)) << stage << "\n" << report;
    // Shows that the box does not close by itself, so its end below comes from the editor's.
    pump (200);
    ASSERT_NE (box, nullptr) << "still open";

    // The order counts: the editor leaves the window, the processor forgets it as its active
    // editor, and only then is it deleted. JUCE asserts in the editor's destructor if the
    // processor still names it as active.
    window->clearContentComponent();
    host->processor->editorBeingDeleted (editor);
    delete editor;
    // No message loop has run since the delete, so the box must have left the window during the
    // editor's destruction. Its own deletion may follow through a message, hence the poll after
    // this.
    EXPECT_TRUE (box == nullptr || box->getParentComponent() == nullptr) << "taken out at once";
    EXPECT_TRUE (pollUntil ([&] { return box == nullptr; })) << "deleted by its callback";

    // With the processor gone the window still paints and runs its loop for 200 ms; a panel left
    // in it would read statistics that no longer exist.
    host.reset();
    window->repaint();
    pump (200);
    window.reset();
}

// The editor's full-screen state decides which button slot 2 shows, in a standalone window only.
TEST_F (HeaderInEditor, SlotTwoFollowsTheEditorsFullScreenState)
{
    EditorHome home ({}, PackSetup::none);
    struct Case
    {
        AudioProcessor::WrapperType type;
        bool expectLeaveButton;
    };
    for (const auto& c : { Case { AudioProcessor::wrapperType_Standalone, true }, Case { AudioProcessor::wrapperType_VST3, false } })
    {
        const auto processor = makeAs<GlowstackProcessor> (c.type);
        EditorWindow window (*processor);
        auto* editor = window.editor();
        ASSERT_NE (editor, nullptr);
        auto& bar = *editor->header;
        juce::Component* const resting = c.type == AudioProcessor::wrapperType_Standalone ? &bar.fullScreenButton : nullptr;
        EXPECT_EQ (bar.productHeader.slot (2).component, resting);

        // The flag is set directly and the sync called by hand, so no real window changes its
        // state and the window manager plays no part.
        editor->fullScreen = true;
        editor->syncFullScreenButton();
        EXPECT_EQ (bar.fullScreenShown, c.expectLeaveButton);
        EXPECT_EQ (bar.productHeader.slot (2).component, c.expectLeaveButton ? &bar.leaveFullScreenButton : nullptr);

        editor->fullScreen = false;
        editor->syncFullScreenButton();
        EXPECT_FALSE (bar.fullScreenShown);
        EXPECT_EQ (bar.productHeader.slot (2).component, resting);
    }
}

// Each frame puts the load numbers into the badge and refreshes the bar after a change made
// elsewhere (a key, a host-state load, the Workspace's own timer).
TEST_F (HeaderInEditor, TheFrameKeepsTheHeaderInStep)
{
    EditorHome home ({}, PackSetup::none);
    ProcessorHost host;
    EditorWindow window (*host.processor);
    auto* editor = window.editor();
    ASSERT_NE (editor, nullptr);
    auto& bar = *editor->header;

    // Preset and load are set without telling the header, so only the tick can bring them to the
    // bar.
    host.processor->workspace->loadFactoryPreset (3);
    host.processor->loadPercent = 12.34f;
    editor->tick();
    EXPECT_EQ (bar.productHeader.presetSlot.model().currentName, factoryPresets()[3].preset.name);
    EXPECT_EQ (bar.shownChangeCount, host.processor->workspace->changeCount.load());
    EXPECT_EQ (bar.perfBadge.latencySamples, host.processor->preparedLatency.load());
    // At 48 kHz a latency of 31 samples is 31 * 1000 / 48000, about 0.646 ms.
    EXPECT_EQ (bar.perfBadge.latencySamples, 31);
    EXPECT_FLOAT_EQ (bar.perfBadge.latencyMs, 31.0f * 1000.0f / 48000.0f);
    EXPECT_FLOAT_EQ (bar.perfBadge.loadPercent, 12.34f);
    // 12.34 percent is 123.4 tenths, of which the header keeps the whole 123; the badge has the
    // full value.
    EXPECT_EQ (bar.shownLoadTenths, 123);

    // An edit that makes the preset modified shows its dot at the next frame.
    auto* depth = host.processor->parameters.getParameter ("depth");
    // Goes to the far side of the range, a step of at least 0.4 whatever value the preset holds,
    // so the edit cannot happen to equal it.
    depth->setValueNotifyingHost (depth->getValue() < 0.5f ? 0.9f : 0.1f);
    editor->tick();
    EXPECT_TRUE (bar.shownModified);
    EXPECT_TRUE (bar.productHeader.presetSlot.model().modified);
}

// Keys reach the registers through the compare cell, and the bar shows what each key did at once,
// not a frame later. The keys are handed to the editor directly, with no frame in between.
TEST_F (HeaderInEditor, TheDigitKeysPickTheRegistersAndTheBarFollowsEveryKey)
{
    EditorHome home ({}, PackSetup::none);
    ProcessorHost host;
    EditorWindow window (*host.processor);
    auto* editor = window.editor();
    ASSERT_NE (editor, nullptr);
    auto& workspace = *host.processor->workspace;
    auto& cell = editor->header->productHeader.compareCell;
    const auto ctrl = juce::ModifierKeys::ctrlModifier, shift = juce::ModifierKeys::shiftModifier;

    struct Case
    {
        const char* name;
        juce::KeyPress key;
        bool handled;
        int activeAfter;
    };
    // Key n picks index n - 1, and the order 3, 1, 4, 2 makes each of these presses a change. The
    // refused keys return false and leave index 1 active, where the 2 put it.
    const Case cases[] {
        { "3", juce::KeyPress ('3'), true, 2 },
        { "1", juce::KeyPress ('1'), true, 0 },
        { "4", juce::KeyPress ('4'), true, 3 },
        { "2", juce::KeyPress ('2'), true, 1 },
        { "5: no fifth register", juce::KeyPress ('5'), false, 1 },
        { "0", juce::KeyPress ('0'), false, 1 },
        { "Shift+3", juce::KeyPress ('3', juce::ModifierKeys (shift), 0), false, 1 },
        { "Ctrl+3", juce::KeyPress ('3', juce::ModifierKeys (ctrl), 0), false, 1 },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (editor->keyPressed (c.key), c.handled) << c.name;
        EXPECT_EQ (workspace.history.activeRegister(), c.activeAfter) << c.name;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (cell.registerButtons[(size_t) i]->getToggleState(), i == c.activeAfter) << c.name << ": button " << i;
    }

    // While a control is dragged the key is taken but the register stays.
    workspace.beginGesture ("Depth");
    // Returning true keeps the digit from being passed on during the drag, unlike the 5 above,
    // which the editor does not claim.
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress ('3')));
    EXPECT_EQ (workspace.history.activeRegister(), 1);
    workspace.endGesture();

    // Undo and redo by key: the arrows and the preset slot follow at once.
    workspace.loadFactoryPreset (2);
    editor->header->refresh();
    ASSERT_TRUE (cell.undoArrow.isEnabled());
    ASSERT_FALSE (cell.redoArrow.isEnabled());
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress ('z', juce::ModifierKeys (ctrl), 0)));
    EXPECT_FALSE (cell.undoArrow.isEnabled());
    EXPECT_TRUE (cell.redoArrow.isEnabled());
    EXPECT_NE (editor->header->productHeader.presetSlot.model().currentName, factoryPresets()[2].preset.name);
    // With Shift held the key arrives as a capital Z, and that form has to mean redo.
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress ('Z', juce::ModifierKeys (ctrl | shift), 0)));
    EXPECT_TRUE (cell.undoArrow.isEnabled());
    EXPECT_FALSE (cell.redoArrow.isEnabled());
    EXPECT_EQ (editor->header->productHeader.presetSlot.model().currentName, factoryPresets()[2].preset.name);
}

TEST_F (HeaderInEditor, PicturesAtHundredAndTwoHundredPercent)
{
    for (const int height : { 720, 1440 })
    {
        // The settings are in place before the processor and the editor are made, so the window
        // opens at the wanted height.
        EditorHome home (Settings { { "animation", "0" }, { "windowHeight", juce::String (height) } });
        ProcessorHost host;
        EditorWindow window (*host.processor);
        auto* editor = window.editor();
        ASSERT_NE (editor, nullptr);
        ASSERT_EQ (editor->getHeight(), height);
        // Waits for a first tick, so the picture is not taken of an editor that has yet to run a
        // frame.
        ASSERT_TRUE (pollUntil ([&] { return editor->lastTick > 0.0; }));
        pump (300);
        const auto scale = height / 720;
        // Keeps the top 60 stage units: the header's 50 and 10 of the stage under it. At height
        // 1440 the scale is 2, so the cut is 2560 by 120 pixels.
        auto shot = screenshot (*editor).getClippedImage ({ 0, 0, 1280 * scale, 60 * scale });
        saveTestImage (shot, "header-" + juce::String (100 * scale));

        // The bar's colour between the preset slot and the stamp, and the stage below it.
        const auto& slot = editor->header->productHeader.presetSlot;
        // The midpoint of the gap is in stage units and is scaled to pixels for the lookup. Row 17
        // is halfway down the 34 rows of the bar, and the mask drops alpha so that only the colour
        // counts.
        const auto gapX = (slot.getRight() + editor->header->versionStamp.getX()) / 2;
        EXPECT_EQ (shot.getPixelAt (gapX * scale, 17 * scale).getARGB() & 0xffffffu, 0x0b0b11u) << height;
    }
}

} // namespace
} // namespace gstk::test

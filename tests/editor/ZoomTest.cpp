// The header's zoom steps on the screen this program runs on (built once per screen size).
#include "editor/Header.h"
#include "state/SettingsStore.h"
#include "tests/support/EditorHost.h"

#include <gtest/gtest.h>

namespace gstk::test
{
namespace
{

// Reads the file afresh each time, so that a value counts only once it has been written out.
juce::String settingOnDisk (const char* key)
{
    juce::PropertiesFile file (prefs::settingsFile(), prefs::settingsOptions());
    return file.getValue (key);
}

// What a screen allows: which steps are enabled and where 200 % lands.
struct Screen { int width, height; std::array<bool, 5> enabled; int largestWidth, largestHeight; };
// The steps are 540, 720, 900, 1080 and 1440 high. The 1120 row leaves room for 1080, so 150 %
// just fits there; the 1080 row leaves 1040, so it does not. A step too large for the screen lands
// on the largest 16:9 size: 1040 * 16 / 9 is 1848.9, hence 1849.
const Screen screens[] {
    { 1920, 1080, { true, true, true, false, false }, 1849, 1040 },
    { 1920, 1120, { true, true, true, true, false }, 1920, 1080 },
    { 2560, 1600, { true, true, true, true, true }, 2560, 1440 },
};

// The size must match a row exactly. On other screens this gives null, which SetUp turns into a
// failure rather than testing against the wrong numbers.
const Screen* thisScreen()
{
    const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea;
    for (const auto& s : screens)
        if (s.width == area.getWidth() && s.height == area.getHeight())
            return &s;
    return nullptr;
}

struct Item { juce::String text; int id; bool enabled, ticked, header; };

// Copies the fields out, so the result outlives the temporary menu the tests pass in. Section
// headers are listed too, which is why five steps make six items.
std::vector<Item> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<Item> items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& i = it.getItem();
        items.push_back ({ i.text, i.itemID, i.isEnabled, i.isTicked, i.isSectionHeader });
    }
    return items;
}

// The item with that text in a menu on screen, pressed as a screen reader presses it.
bool pressMenuItem (const juce::String& text)
{
    // An open menu is a desktop window of its own, so the search goes through the direct children
    // of the visible windows. It gives false while no such item is there, which lets a caller poll
    // until the menu has opened.
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = desktop.getComponent (i); window != nullptr && window->isShowing())
            for (auto* child : window->getChildren())
                if (auto* handler = child->getAccessibilityHandler(); handler != nullptr && handler->getTitle() == text)
                    return handler->getActions().invoke (juce::AccessibilityActionType::press);
    return false;
}

class Zoom : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running, so the tests use editor and screen
    // without checking them.
    void SetUp() override
    {
        screen = thisScreen();
        ASSERT_NE (screen, nullptr) << "no zoom expectations for this screen";
        window = std::make_unique<EditorWindow> (*host.processor);
        editor = window->editor();
        ASSERT_NE (editor, nullptr);
        ASSERT_TRUE (pollUntil ([this] { return editor->fittedToDisplay; }));
    }

    // The order matters: members are destroyed in reverse, so the window and its editor go before
    // the processor they use, and the settings home goes last. The editor pointer is only borrowed
    // from the window.
    EditorHome home { Settings { { "animation", "0" } } };
    ProcessorHost host;
    std::unique_ptr<EditorWindow> window;
    GlowstackEditor* editor = nullptr;
    const Screen* screen = nullptr;
};

TEST_F (Zoom, TheMenuOffersTheStepsThatFitAndTicksTheCurrentOne)
{
    editor->setSize (1600, 900);
    const auto items = itemsOf (editor->buildZoomMenu());
    ASSERT_EQ (items.size(), 6u);
    EXPECT_TRUE (items[0].header);
    EXPECT_EQ (items[0].text, "Zoom");
    const char* texts[] { "75 %", "100 %", "125 %", "150 %", "200 %" };
    for (size_t i = 0; i < 5; ++i)
    {
        // Skips the header at index 0, so step i has id 40 + i. At height 900 only index 2, 125 %,
        // is ticked.
        const auto& item = items[i + 1];
        EXPECT_EQ (item.text, texts[i]);
        EXPECT_EQ (item.id, 40 + static_cast<int> (i)) << texts[i];
        EXPECT_EQ (item.enabled, screen->enabled[i]) << texts[i];
        EXPECT_EQ (item.ticked, i == 2) << texts[i] << " at height 900";
    }

    // Within two pixels of a step still ticks it; three off does not.
    for (const auto& [height, ticked] : { std::pair { 542, true }, std::pair { 543, false } })
    {
        // 75 % is 540 high, so 542 is two off and 543 three. The width stays what it was, so the
        // tick has to follow the height.
        editor->setSize (editor->getWidth(), height);
        EXPECT_EQ (itemsOf (editor->buildZoomMenu())[1].ticked, ticked) << height;
    }
}

// Nothing is pumped or ticked between the step and the checks, so the save cannot come from the
// settling time. 200 % is applied even where the menu disables it, and is then held to the
// screen's largest size. The 720 case comes last because the loop after it expects that height.
TEST_F (Zoom, AStepResizesAndSavesTheHeightAtOnce)
{
    struct Case { int id, width, height; };
    for (const auto& c : { Case { 40, 960, 540 }, Case { 44, screen->largestWidth, screen->largestHeight },
                           Case { 41, 1280, 720 } })
    {
        editor->applyZoom (c.id);
        EXPECT_EQ (editor->getWidth(), c.width) << c.id;
        EXPECT_EQ (editor->getHeight(), c.height) << c.id;
        EXPECT_EQ (host.processor->editorHeight.load(), c.height) << c.id;
        EXPECT_EQ (settingOnDisk ("windowHeight"), juce::String (c.height)) << c.id;
        EXPECT_FALSE (editor->heightSavePending) << c.id;
    }

    // Ids outside the steps, as a dismissed menu gives, change nothing.
    for (int id : { 0, 39, 45 })
    {
        editor->applyZoom (id);
        EXPECT_EQ (editor->getHeight(), 720) << id;
    }
}

TEST_F (Zoom, TheSettingsButtonOpensTheStepsAndAppliesTheOneChosen)
{
    // The click is delivered later and the menu opens after that, so the press is retried until
    // the item is found. The resize is polled too, as the choice comes back through the message
    // loop.
    editor->header->gearButton.triggerClick();
    ASSERT_TRUE (pollUntil ([] { return pressMenuItem ("125 %"); }));
    ASSERT_TRUE (pollUntil ([this] { return editor->getHeight() == 900; }));
    EXPECT_EQ (editor->getWidth(), 1600);
    EXPECT_EQ (host.processor->editorHeight.load(), 900);

    // Dismissed, the menu changes nothing.
    editor->header->gearButton.triggerClick();
    // Gives the menu time to open, so that there is something to dismiss; the pump after the
    // dismissal gives a wrong resize time to show.
    pump (200);
    juce::PopupMenu::dismissAllActiveMenus();
    pump (200);
    EXPECT_EQ (editor->getHeight(), 900);
}

} // namespace
} // namespace gstk::test

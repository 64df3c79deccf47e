// The editor window over a real processor on an X server of its own: its opening size, the picture
// that reaches the screen, the face pack's failures and the title of a standalone window.
#include "appkit/WindowTitle.h"
#include "editor/Header.h"
#include "stage/FacePack.h"
#include "tests/support/EditorHost.h"
#include "tests/support/TestImages.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

namespace gstk::test
{
namespace
{

int ignoreXError (::Display*, XErrorEvent*) { return 0; }

class EditorWindowTest : public ::testing::Test
{
protected:
    void SetUp() override { XSetErrorHandler (ignoreXError); }
};

// The backdrop's picture as the screen holds it: no alpha.
juce::Image opaque (const juce::Image& image)
{
    return image.convertedToFormat (juce::Image::RGB).convertedToFormat (juce::Image::ARGB);
}

// The rows of the window above the footer's controls.
int aboveFooter (const GlowstackEditor& editor) { return editor.getHeight() * 688 / 720; }

// Waits until the window shows the backdrop's picture, checking after each quiet spell.
juce::Point<int> waitForPicture (GlowstackEditor& editor, juce::Image& shot, juce::Rectangle<int> area)
{
    // The header paints over the top of the stage; the backdrop is compared without it.
    if (editor.header != nullptr)
        editor.header->setVisible (false);
    juce::Point<int> at { 0, 0 };
    for (int attempt = 0; attempt < 20; ++attempt)
    {
        pump (100);
        shot = screenshot (editor);
        at = firstRgbDifference (shot, opaque (editor.backdrop.toImage()), area);
        if (at.x < 0)
            break;
    }
    return at;
}

TEST_F (EditorWindowTest, SizeLimitsConstrainToHalfAndDoubleAt16To9)
{
    struct Case { int w, h, expectW, expectH; };
    for (const auto& c : { Case { 100, 100, 640, 360 }, Case { 5000, 5000, 2560, 1440 }, Case { 1000, 700, 1245, 700 },
                           Case { 1280, 720, 1280, 720 } })
    {
        const auto r = GlowstackEditor::SizeLimits::constrain (c.w, c.h);
        EXPECT_EQ (r.width, c.expectW) << c.w << "x" << c.h;
        EXPECT_EQ (r.height, c.expectH) << c.w << "x" << c.h;
    }
}

TEST_F (EditorWindowTest, OpeningSizeFollowsTheProcessorThenTheSetting)
{
    struct Case { const char* setting; int processorHeight; int expectW, expectH; };
    const Case cases[] {
        { nullptr, 0, 1280, 720 },  { "540", 0, 960, 540 },   { "540", 900, 1600, 900 },
        { "5000", 0, 2560, 1440 }, { "0", 0, 1280, 720 },    { "-3", 0, 1280, 720 },
    };
    for (const auto& c : cases)
    {
        std::map<std::string, juce::String> settings;
        if (c.setting != nullptr)
            settings["windowHeight"] = c.setting;
        EditorHome home (settings);
        ProcessorHost host;
        host.processor->editorHeight = c.processorHeight;
        EditorWindow window (*host.processor);
        auto* editor = window.editor();
        ASSERT_NE (editor, nullptr);
        const auto what = juce::String (c.setting != nullptr ? c.setting : "none") + " / " + juce::String (c.processorHeight);
        EXPECT_EQ (editor->getWidth(), c.expectW) << what;
        EXPECT_EQ (editor->getHeight(), c.expectH) << what;
        EXPECT_EQ (host.processor->editorHeight.load(), c.expectH) << what;
    }
}

TEST_F (EditorWindowTest, TheScreenShowsTheBackdropWithAnimationOff)
{
    struct Case { int height; const char* name; };
    for (const auto& c : { Case { 720, "editor-1280x720" }, Case { 1440, "editor-2560x1440" } })
    {
        EditorHome home (Settings { { "animation", "0" }, { "windowHeight", juce::String (c.height) } });
        ProcessorHost host;
        EditorWindow window (*host.processor);
        auto* editor = window.editor();
        ASSERT_NE (editor, nullptr);
        ASSERT_EQ (editor->getHeight(), c.height);

        ASSERT_TRUE (pollUntil ([&] { return editor->lastTick > 0.0; })) << "no frame ran";
        juce::Image shot;
        const auto at = waitForPicture (*editor, shot, { 0, 0, editor->getWidth(), aboveFooter (*editor) });
        ASSERT_TRUE (shot.isValid()) << c.name << " peer " << editor->getPeer()->getBounds().toString()
                                     << " window " << window.window->getBounds().toString();
        saveTestImage (shot, c.name);
        EXPECT_EQ (at, juce::Point<int> (-1, -1)) << c.name;
        EXPECT_EQ (editor->backdrop.halfResolution, c.height == 720) << c.name;
        EXPECT_EQ (editor->faceRenderer.halfResolution, c.height == 720) << c.name;
        EXPECT_FALSE (editor->faceFilesMissing);
    }
}

TEST_F (EditorWindowTest, TheSpectrumViewShowsTheStripFaceAtTheBottom)
{
    EditorHome home (Settings { { "animation", "0" }, { "view", "spectrum" } });
    ProcessorHost host;
    EditorWindow window (*host.processor);
    auto* editor = window.editor();
    ASSERT_NE (editor, nullptr);
    ASSERT_EQ (editor->view, 1);
    ASSERT_TRUE (pollUntil ([&] { return editor->lastTick > 0.0; }));
    juce::Image shot;
    const auto at = waitForPicture (*editor, shot, { 0, 0, 1280, aboveFooter (*editor) });
    saveTestImage (shot, "editor-spectrum-view");
    EXPECT_EQ (at, juce::Point<int> (-1, -1));

    // The strip's rows carry the strip face; above it the sky shows without the face.
    int lit = 0;
    for (int y = 578; y <= 704; y += 7)
        for (int x = 120; x < 1160; x += 13)
            lit += shot.getPixelAt (x, y).getBrightness() > 0.2f ? 1 : 0;
    EXPECT_GT (lit, 200);
}

// A FACE that is no small regular file must neither block the opening nor be read whole; an image
// that is a FIFO turns the pack damaged at its first read.
TEST_F (EditorWindowTest, AnUnusableFacePackShowsTheMessageAndComposesNothing)
{
    using face::FacePackStatus;
    // A bad stamp shows at the first frame. A bad image shows at the frame after the one that
    // first reads it, which decodes the rest of the face first: over a second in the sanitizer
    // build, so those cases get more time.
    struct Case { PackSetup pack; const char* name; FacePackStatus status; int withinMs; };
    const Case cases[] {
        { PackSetup::none, "no-pack", FacePackStatus::Missing, 1000 },
        { PackSetup::wrongStamp, "wrong-stamp", FacePackStatus::WrongVersion, 1000 },
        { PackSetup::fifoStamp, "fifo-stamp", FacePackStatus::WrongVersion, 1000 },
        { PackSetup::zeroStamp, "dev-zero-stamp", FacePackStatus::WrongVersion, 1000 },
        { PackSetup::hugeStamp, "huge-stamp", FacePackStatus::WrongVersion, 1000 },
        { PackSetup::truncated, "truncated", FacePackStatus::Damaged, 3000 },
        { PackSetup::fifoImage, "fifo-image", FacePackStatus::Damaged, 3000 },
    };
    for (const auto& c : cases)
    {
        EditorHome home (Settings { { "animation", "0" } }, c.pack);
        ProcessorHost host;
        EditorWindow window (*host.processor);
        auto* editor = window.editor();
        ASSERT_NE (editor, nullptr);
        ASSERT_TRUE (pollUntil ([&] { return editor->faceFilesMissing; }, c.withinMs)) << c.name;
        EXPECT_EQ (face::facePackStatus(), c.status) << c.name;
        pump (300);
        const auto shot = screenshot (*editor);
        saveTestImage (shot, juce::String ("editor-") + c.name);
        EXPECT_EQ (shot.getPixelAt (10, 60).getARGB(), 0xff0b0b10u) << c.name;
        EXPECT_EQ (shot.getPixelAt (1270, 680).getARGB(), 0xff0b0b10u) << c.name;

        // Text across the middle band.
        int light = 0;
        for (int y = 340; y < 380; ++y)
            for (int x = 120; x < 1160; ++x)
                light += shot.getPixelAt (x, y).getBrightness() > 0.5f ? 1 : 0;
        EXPECT_GT (light, 200) << c.name;

        EXPECT_TRUE (editor->composeFrame().empty()) << c.name;
        const auto ticks = editor->lastTick;
        editor->onVBlank (editor->clock());
        EXPECT_EQ (editor->lastTick, ticks) << c.name;
    }
}

TEST_F (EditorWindowTest, AStandaloneWindowTakesTheProductTitle)
{
    EXPECT_EQ (quorvane::appkit::windowTitle(), "Kestrune Glowstack");
    struct Case { juce::AudioProcessor::WrapperType type; bool renamed; };
    for (const auto& c : { Case { juce::AudioProcessor::wrapperType_Standalone, true },
                           Case { juce::AudioProcessor::wrapperType_VST3, false } })
    {
        EditorHome home (Settings { { "animation", "0" } });
        juce::AudioProcessor::setTypeOfNextNewPlugin (c.type);
        ProcessorHost host;
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        ASSERT_EQ (host.processor->wrapperType, c.type);
        EditorWindow window (*host.processor);
        EXPECT_EQ (window.window->getName(), c.renamed ? "Kestrune Glowstack" : "Editor");
    }
}

} // namespace
} // namespace gstk::test

// Where the invisible controls lie over the face in both views, and what they are called.
#include "tests/editor/StageControlsFixture.h"
#include "tests/support/TestImages.h"

#include <gtest/gtest.h>

namespace gstk::test
{
namespace
{

// A control with the bounds expected in the amp view, in stage units; the name is for failure
// messages.
struct Placed
{
    const char* name;
    juce::Component* control;
    juce::Rectangle<int> bounds;
};

// The four tube labels share one rectangle, so their bounds cannot tell them apart. The bounds
// hold for the amp view alone, while the tests without a pack use the list just for its controls.
std::vector<Placed> stageControls (GlowstackEditor& e)
{
    return { { "tight", &e.tightKnob, { 639, 530, 79, 79 } },
             { "depth", &e.depthKnob, { 745, 530, 80, 79 } },
             { "presence", &e.presenceKnob, { 852, 530, 81, 79 } },
             { "volume", &e.volumeKnob, { 970, 523, 97, 94 } },
             { "tube dial", e.tubeSelector.get(), { 320, 515, 108, 104 } },
             { "class", &e.classToggle, { 479, 540, 42, 76 } },
             { "mode", &e.modeToggle, { 556, 540, 40, 76 } },
             { "power", &e.powerToggle, { 954, 618, 44, 70 } },
             { "supply lever", e.supplyLever.get(), { 299, 382, 107, 100 } },
             { "iron lever", e.ironLever.get(), { 874, 382, 107, 100 } },
             { "6L6", e.tubeLabels[0].get(), { 285, 478, 183, 91 } },
             { "EL34", e.tubeLabels[1].get(), { 285, 478, 183, 91 } },
             { "EL84", e.tubeLabels[2].get(), { 285, 478, 183, 91 } },
             { "KT88", e.tubeLabels[3].get(), { 285, 478, 183, 91 } },
             { "push-pull", e.pushPullHit.get(), { 479, 495, 43, 45 } },
             { "single-ended", e.singleEndedHit.get(), { 479, 616, 43, 46 } },
             { "pentode", e.pentodeHit.get(), { 550, 492, 53, 48 } },
             { "triode", e.triodeHit.get(), { 550, 616, 53, 49 } } };
}

// The window as the screen shows it, every control's bounds outlined, for people to compare
// with the drawn controls.
void saveOutlined (GlowstackEditor& e, const juce::String& name)
{
    // Gives the window time to paint before the picture is taken. The outlines use stage
    // coordinates directly on the picture, which fits as long as the stage is shown at 100 % from
    // the window's corner.
    pump (300);
    auto shot = screenshot (e);
    juce::Graphics g (shot);
    g.setColour (juce::Colours::magenta);
    for (auto* c : e.stage->getChildren())
        if (c->isVisible() && c != e.hint.get())
            g.drawRect (c->getBounds(), 1);
    saveTestImage (shot, name);
}

void expectDetents (const std::array<float, 4>& got, std::array<float, 4> expected, const char* what)
{
    // Compares index by index, so the order of the detents counts as well as their positions.
    for (size_t i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ (got[i], expected[i]) << what << " detent " << i;
}

TEST (StageControlsPlacement, TheAmpViewLaysEveryControlOverItsDrawnPart)
{
    ControlsWindow w;
    auto& e = w.editor;
    for (const auto& p : stageControls (e))
    {
        EXPECT_EQ (p.control->getBounds(), p.bounds) << p.name;
        EXPECT_TRUE (p.control->isVisible()) << p.name;
        EXPECT_EQ (p.control->getParentComponent(), e.stage.get()) << p.name;
    }
    // Detents are measured from the lever's own left edge: the supply lever starts at x 299, so
    // its first detent is at 322.75 on the stage.
    expectDetents (e.supplyLever->detents, { 23.75f, 43.0f, 62.5f, 81.75f }, "supply");
    expectDetents (e.ironLever->detents, { 24.75f, 43.75f, 63.5f, 82.5f }, "iron");
    for (size_t i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ (e.tubeSelector->detentAngles[i], (std::array<float, 4> { -52, -18, 18, 52 })[i]);
    // Indices start at 0, so the supply lever's default is its second detent, at 43.0, and the
    // iron lever's its last, at 82.5.
    EXPECT_EQ (e.supplyLever->defaultIndex, 1);
    EXPECT_EQ (e.ironLever->defaultIndex, 3);
    saveOutlined (e, "controls-amp-view");
}

TEST (StageControlsPlacement, TheSpectrumViewMovesTheControlsOntoTheStrip)
{
    // The view is a setting of the home, so the editor opens in the spectrum view and its first
    // placement is already the one tested.
    ControlsWindow w ({ { "animation", "0" }, { "view", "spectrum" } });
    auto& e = w.editor;
    EXPECT_EQ (e.depthKnob.getBounds(), juce::Rectangle<int> (676, 624, 47, 48));
    EXPECT_EQ (e.supplyLever->getBounds(), juce::Rectangle<int> (912, 635, 78, 26));
    // The lever is 78 wide here, four equal parts of 19.5, and the detents are their middles:
    // 9.75, then 19.5 further each time.
    expectDetents (e.supplyLever->detents, { 9.75f, 29.25f, 48.75f, 68.25f }, "supply");
    for (size_t i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ (e.tubeSelector->detentAngles[i], (std::array<float, 4> { -60, -20, 20, 60 })[i]);
    EXPECT_FALSE (e.powerToggle.isVisible());
    EXPECT_TRUE (e.depthKnob.isVisible());

    // Back in the amp view everything returns, the power switch included.
    e.view = 0;
    // Writing view directly moves nothing by itself, so the placement has to be called after it.
    e.placeControls();
    EXPECT_EQ (e.depthKnob.getBounds(), juce::Rectangle<int> (745, 530, 80, 79));
    EXPECT_TRUE (e.powerToggle.isVisible());
    e.view = 1;
    e.placeControls();
    saveOutlined (e, "controls-spectrum-view");
}

TEST (StageControlsPlacement, ControlsCarryTheirParametersNamesAndTheLabelsTheirOwn)
{
    // Controls are checked by their title, the text JUCE gives to accessibility clients, and the
    // hit areas by their component name.
    ControlsWindow w;
    auto& e = w.editor;
    struct Titled { juce::Component* control; const char* title; };
    for (const auto& t : { Titled { &e.tightKnob, "Tight" }, Titled { &e.depthKnob, "Depth" },
                           Titled { &e.presenceKnob, "Presence" }, Titled { &e.volumeKnob, "Volume" },
                           Titled { e.tubeSelector.get(), "Tube" }, Titled { &e.classToggle, "Class" },
                           Titled { &e.modeToggle, "Mode" }, Titled { &e.powerToggle, "Power" },
                           Titled { e.supplyLever.get(), "Supply" }, Titled { e.ironLever.get(), "Iron" } })
        EXPECT_EQ (t.control->getTitle(), t.title);

    const char* names[] { "Tube label 6L6", "Tube label EL34", "Tube label EL84", "Tube label KT88",
                          "Push-pull (two tubes)", "Single-ended (one tube)", "Pentode", "Triode" };
    // The order is part of what is checked: the four tube labels first, then the class pair and
    // the mode pair.
    const auto hits = e.hitAreas();
    ASSERT_EQ (hits.size(), 8u);
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ (hits[i]->getName(), names[i]);
}

} // namespace
} // namespace gstk::test

namespace gstk::test
{
namespace
{

TEST (StageControlsPlacement, WithoutAUsablePackEveryControlIsHiddenAndTakesNothing)
{
    // An absent pack and one with the wrong stamp must end in the same state. The window is built
    // anew for each, so neither run sees the other's events.
    for (const auto pack : { PackSetup::none, PackSetup::wrongStamp })
    {
        ControlsWindow w ({ { "animation", "0" } }, pack);
        auto& e = w.editor;
        // Stops here if the pack was accepted after all, as the checks below would then say
        // nothing about a missing face.
        ASSERT_TRUE (e.faceFilesMissing);
        auto expectAllHidden = [&e] (const char* when) {
            for (const auto& p : stageControls (e))
                EXPECT_FALSE (p.control->isVisible()) << p.name << " " << when;
        };
        expectAllHidden ("at opening");

        // Compared with the count after the clicks, so entries made while opening do not matter.
        const int before = w.undoCount();
        // In the amp view's layout these points lie on the depth knob, the class and power
        // toggles, the supply lever, the tube labels and the push-pull area. The pause keeps two
        // clicks from joining into a double click, which is tried separately below.
        for (const auto at : { juce::Point<float> { 785, 569 }, { 500, 578 }, { 976, 653 }, { 380, 432 }, { 375, 494 }, { 500, 505 } })
        {
            w.input.click (at);
            w.input.pause();
        }
        w.input.doubleClick ({ 785, 569 });
        // An empty list means that not even a gesture was begun, which is stricter than an
        // unchanged value.
        for (const char* id : { "depth", "class", "power", "supply", "tube" })
            EXPECT_TRUE (w.hostView.of (id).empty()) << id;
        EXPECT_EQ (w.undoCount(), before);

        // A later placement, as a view change makes, shows nothing again.
        e.view = 1;
        // Placing sets visibility as well as bounds, so it must keep the controls hidden in both
        // views while the face is missing.
        e.placeControls();
        e.view = 0;
        e.placeControls();
        expectAllHidden ("after placing again");
    }
}

} // namespace
} // namespace gstk::test

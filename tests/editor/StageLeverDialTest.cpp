// The transformer levers, the tube dial and the printed labels and icons, clicked and dragged
// through the window.
#include "editor/Lever.h"
#include "tests/editor/StageControlsFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace gstk::test
{
namespace
{

// A point on the stage inside the supply lever at a lever x (its own units).
juce::Point<float> onSupplyLever (float leverX) { return { 299.0f + leverX, 432.0f }; }

// A point at a distance (canvas pixels) and angle (degrees clockwise from up) around the tube
// dial's centre (753, 1138), on the stage.
juce::Point<float> aroundDial (double canvasRadius, double degrees)
{
    const double a = degrees * juce::MathConstants<double>::pi / 180.0;
    // The angle runs clockwise from up and y grows downwards, so sine moves x and cosine is taken
    // off y. Halving turns canvas pixels into stage units: radius 150 at 0 degrees gives (376.5,
    // 494).
    return { static_cast<float> ((753.0 + canvasRadius * std::sin (a)) / 2.0),
             static_cast<float> ((1138.0 - canvasRadius * std::cos (a)) / 2.0) };
}

// A point around the tube dial component's own centre (374, 567), in stage units.
juce::Point<float> aroundKnob (double radius, double degrees)
{
    const double a = degrees * juce::MathConstants<double>::pi / 180.0;
    // These are stage units already, so nothing is halved: radius 30 at 90 degrees gives (404,
    // 567).
    return { static_cast<float> (374.0 + radius * std::sin (a)), static_cast<float> (567.0 - radius * std::cos (a)) };
}

TEST (StageLever, APressTakesTheNearestPositionTiesTheLowerOne)
{
    ControlsWindow w;
    struct Case { float leverX; float expected; };
    // The positions are 23.75, 43, 62.5 and 81.75 for S, M, L and XL. Halfway between M and L is
    // 52.75, which goes to M. These fractions are exact in a float, so the ties are real ones.
    // Points beyond either end, 0 and 106, take the end position.
    const Case cases[] {
        { (23.75f + 43.0f) / 2.0f, 0.0f }, { 23.75f, 0.0f },  { (43.0f + 62.5f) / 2.0f, 1.0f },
        { 62.5f, 2.0f },                   { (62.5f + 81.75f) / 2.0f, 2.0f }, { 81.75f, 3.0f },
        { 106.0f, 3.0f },                  { 0.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        w.input.click (onSupplyLever (c.leverX));
        // Separates the clicks, as two in quick succession could count as a double click, which
        // returns the lever to its default.
        w.input.pause();
        EXPECT_FLOAT_EQ (w.value ("supply"), c.expected) << "lever x " << c.leverX;
    }
}

TEST (StageLever, PressDragReleaseIsOnePairAndOneUndoStep)
{
    ControlsWindow w;
    const int before = w.undoCount();
    w.input.move (onSupplyLever (23.75f));
    w.input.press (onSupplyLever (23.75f));
    // Fourteen drags from 30 to 82, the last just past the XL position at 81.75, so the release
    // adds no movement.
    for (float x = 30.0f; x <= 82.0f; x += 4.0f)
        w.input.drag (onSupplyLever (x));
    w.input.release (onSupplyLever (82.0f));
    EXPECT_FLOAT_EQ (w.value ("supply"), 3.0f);
    EXPECT_EQ (w.hostView.count ("supply", HostView::begin), 1);
    EXPECT_TRUE (w.hostView.valuesBracketed ("supply"));
    EXPECT_GE (w.hostView.count ("supply", HostView::value), 2);   // S on the press, then on to XL
    EXPECT_EQ (w.undoCount() - before, 1);
    EXPECT_EQ (w.lastUndoLabel(), "Supply");
}

TEST (StageLever, WheelMovementAddsUpToOneStep)
{
    ControlsWindow w;
    ASSERT_FLOAT_EQ (w.value ("supply"), 1.0f);
    w.input.move (onSupplyLever (40.0f));
    // 0.06 alone is too little for a step, but with the 0.05 that follows it makes 0.11 and moves
    // the lever from M to L. The part below a step must therefore be kept between events.
    w.input.wheel (onSupplyLever (40.0f), 0.0f, 0.06f);
    EXPECT_FLOAT_EQ (w.value ("supply"), 1.0f);
    w.input.wheel (onSupplyLever (40.0f), 0.0f, 0.05f);
    EXPECT_FLOAT_EQ (w.value ("supply"), 2.0f);
    EXPECT_TRUE (w.hostView.valuesBracketed ("supply"));
    // A larger movement the other way still goes back by only one position.
    w.input.wheel (onSupplyLever (40.0f), 0.0f, -0.2f);
    EXPECT_FLOAT_EQ (w.value ("supply"), 1.0f);
}

TEST (StageLever, ADoubleClickReturnsEachLeverToItsDefault)
{
    ControlsWindow w;
    // Both levers are moved off their defaults first, or the double click would have nothing to
    // bring back.
    w.setFromHost ("supply", 3.0f);
    w.setFromHost ("iron", 0.0f);
    pump (200);
    // The lever already stands at XL, where this click lands, so the return to M can only come
    // from the double click.
    w.input.doubleClick (onSupplyLever (81.75f));
    w.input.pause();
    w.input.doubleClick ({ 874.0f + 24.75f, 432.0f });
    EXPECT_FLOAT_EQ (w.value ("supply"), 1.0f);   // M
    EXPECT_FLOAT_EQ (w.value ("iron"), 3.0f);     // XL
}

TEST (StageLever, ItsValueReadsAsTheSizeName)
{
    ui::Lever lever;
    struct Case { double value; const char* text; };
    // Halves round up, so 1.5 reads as L and 2.5 as XL, while 2.49 stays at L. Values outside 0 to
    // 3 are held at the ends.
    for (const auto& c : { Case { 0.0, "S" }, Case { 1.0, "M" }, Case { 1.5, "L" }, Case { 2.5, "XL" }, Case { -0.4, "S" },
                           Case { -7.0, "S" }, Case { 7.0, "XL" }, Case { 2.49, "L" } })
        EXPECT_EQ (lever.getTextFromValue (c.value), c.text) << c.value;
}

TEST (StageTubeDial, AClickPicksTheNearestTubeAngleExceptAtTheCentre)
{
    struct Case { const char* name; juce::Point<float> at; float expected; };
    // The dial starts at tube 1. The first point is about 0.64 units from the centre, too near for
    // a direction, so the value stays; the others are 30 units out and pick a tube by their angle.
    const Case cases[] {
        { "within a unit of the centre", { 374.5f, 567.4f }, 1.0f },
        { "at 30 degrees, on the dial's knob under the labels' bounds", aroundKnob (30.0, 30.0), 2.0f },
        { "at -40 degrees", aroundKnob (30.0, -40.0), 0.0f },
        { "at 170 degrees", aroundKnob (30.0, 170.0), 3.0f },
    };
    for (const auto& c : cases)
    {
        ControlsWindow w;
        w.input.click (c.at);
        EXPECT_FLOAT_EQ (w.value ("tube"), c.expected) << c.name;
    }
}

TEST (StageTubeDial, ADragTurnsItAsARotarySlider)
{
    ControlsWindow w;
    // From below the centre straight up: a click rule at the release point would give EL34.
    const juce::Point<float> from { 374.0f, 600.0f };
    w.input.move (from);
    w.input.press (from);
    // Fifteen drags take the pointer from y 600 to 540, past the dial's centre at 567, and the
    // value goes up by one from its default of 1.
    for (float d = 4.0f; d <= 60.0f; d += 4.0f)
        w.input.drag (from.translated (0.0f, -d));
    w.input.release (from.translated (0.0f, -60.0f));
    EXPECT_FLOAT_EQ (w.value ("tube"), 2.0f);
    EXPECT_EQ (w.hostView.count ("tube", HostView::begin), 1);
    EXPECT_TRUE (w.hostView.valuesBracketed ("tube"));
}

TEST (StagePrintedLabels, ALabelOrIconSetsItsValue)
{
    struct Case { const char* name; juce::Point<float> at; const char* id; float start, expected; };
    // Tubes count 0 to 3 as 6L6, EL34, EL84 and KT88. The last row uses the angle of the first but
    // a radius of 186 instead of 150, so it misses the ring and the value stays.
    const Case cases[] {
        { "-1 degree on the ring is EL84's", aroundDial (150.0, -1.0), "tube", 1.0f, 2.0f },
        { "6L6 at -55 degrees", aroundDial (150.0, -55.0), "tube", 1.0f, 0.0f },
        { "EL34 at -20 degrees", aroundDial (120.0, -20.0), "tube", 3.0f, 1.0f },
        { "KT88 at 60 degrees", aroundDial (170.0, 60.0), "tube", 1.0f, 3.0f },
        { "push-pull icon", { 500.0f, 505.0f }, "class", 1.0f, 0.0f },
        { "single-ended icon", { 500.0f, 650.0f }, "class", 0.0f, 1.0f },
        { "pentode icon", { 576.0f, 505.0f }, "mode", 0.0f, 1.0f },
        { "triode icon", { 576.0f, 650.0f }, "mode", 1.0f, 0.0f },
        { "outside the ring: no label", aroundDial (186.0, -1.0), "tube", 1.0f, 1.0f },
    };
    for (const auto& c : cases)
    {
        ControlsWindow w;
        w.setFromHost (c.id, c.start);
        pump (150);
        const int before = w.undoCount();
        // Drops the events of setting the start value, so the single begin expected below is the
        // click's.
        w.hostView.clear();
        w.input.click (c.at);
        EXPECT_FLOAT_EQ (w.value (c.id), c.expected) << c.name;
        // The click outside the ring changes nothing, so no gesture or undo entry is asked of it.
        if (c.expected != c.start)
        {
            EXPECT_EQ (w.hostView.count (c.id, HostView::begin), 1) << c.name;
            EXPECT_TRUE (w.hostView.valuesBracketed (c.id)) << c.name;
            // At least one and not exactly one, because this test does not wait for the history to
            // take the start value, whose entry may come after before was read.
            EXPECT_GE (w.undoCount() - before, 1) << c.name;
        }
    }
}

} // namespace
} // namespace gstk::test

namespace gstk::test
{
namespace
{

TEST (StagePrintedLabels, TheDialsKnobIsCutOutOfTheLabelsRing)
{
    ControlsWindow w;
    auto& el34 = *w.editor.tubeLabels[1];
    // Canvas points on EL34's part of the ring, a little off straight up: one on the dial's knob
    // face, one just above it.
    auto local = [&el34] (float canvasX, float canvasY) {
        // Halving gives stage units, and taking off the label's position gives its own
        // coordinates, which hitTest expects as whole numbers.
        const auto p = juce::Point<float> (canvasX, canvasY) / 2.0f - el34.getPosition().toFloat();
        return p.toInt();
    };
    // The knob's centre is at canvas (748, 1134), so these points are 94 and 114 pixels straight
    // above it, with the edge of the cut-out between them.
    const auto onKnob = local (748.0f, 1040.0f), aboveKnob = local (748.0f, 1020.0f);
    EXPECT_FALSE (el34.hitTest (onKnob.x, onKnob.y));
    EXPECT_TRUE (el34.hitTest (aboveKnob.x, aboveKnob.y));
}

} // namespace
} // namespace gstk::test

// The invisible controls over the face: how they are made, and where they lie in each view.
#include "editor/GlowstackEditor.h"
#include "editor/HintTexts.h"
#include "editor/LayoutBounds.h"

#include "stage/FacePack.h"

#include <cmath>

namespace gstk
{

namespace
{

// Canvas x of the four lever positions, as the face draws them.
constexpr float supplyDetentX[4] { 645.5f, 684.0f, 723.0f, 761.5f };
constexpr float ironDetentX[4] { 1797.5f, 1835.5f, 1875.0f, 1913.0f };

// Degrees clockwise from straight up, one per tube in the order of tubeNames. placeControls copies
// the set of the current view into the selector.
constexpr float ampDialAngles[4] { -52.0f, -18.0f, 18.0f, 52.0f };
constexpr float stripDialAngles[4] { -60.0f, -20.0f, 20.0f, 60.0f };

// The index is also the value a label click sends to the tube parameter, so names, label rows and
// dial angles must keep the same order.
constexpr const char* tubeNames[4] { "6L6", "EL34", "EL84", "KT88" };
constexpr const char* labelRows[4] { "hit_label_6L6", "hit_label_EL34", "hit_label_EL84", "hit_label_KT88" };

// Screen y grows downwards, hence -dy: straight up gives 0, right 90, left -90 and straight down
// 180.
double degreesClockwiseFromUp (double dx, double dy) { return std::atan2 (dx, -dy) * 180.0 / juce::MathConstants<double>::pi; }

// A canvas rectangle on the stage, the far edges rounded up.
juce::Rectangle<int> canvasToStage (int left, int top, int right, int bottom)
{
    // The canvas has two pixels per stage pixel. Left 3 and right 7 become x = 1 and a width of 4
    // - 1 = 3, so an odd far edge is still covered.
    return { left / 2, top / 2, (right + 1) / 2 - left / 2, (bottom + 1) / 2 - top / 2 };
}

} // namespace

void GlowstackEditor::HoverKnob::mouseEnter (const juce::MouseEvent& e)
{
    juce::Slider::mouseEnter (e);
    if (onHover)
        onHover (true);
}

void GlowstackEditor::HoverKnob::mouseExit (const juce::MouseEvent& e)
{
    juce::Slider::mouseExit (e);
    if (onHover)
        onHover (false);
}

GlowstackEditor::TubeSelector::TubeSelector() : juce::Slider (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox) {}

// A plain click on the dial jumps to the position nearest the pointer. The slider handles the
// event first, so its own drag has ended before the new value is set.
void GlowstackEditor::TubeSelector::mouseUp (const juce::MouseEvent& e)
{
    juce::Slider::mouseUp (e);
    if (e.mouseWasDraggedSinceMouseDown() || ! isEnabled() || isCurrentlyBlockedByAnotherModalComponent())
        return;
    const double dx = e.position.x - getWidth() / 2.0, dy = e.position.y - getHeight() / 2.0;
    // Within one pixel of the centre the angle says nothing about where the user aimed, so the
    // click is ignored.
    if (dx * dx + dy * dy < 1.0)
        return;
    const auto angle = static_cast<float> (degreesClockwiseFromUp (dx, dy));
    setValue (ui::nearestOfFour (detentAngles, angle), juce::sendNotificationSync);
}

std::unique_ptr<ui::Lever> GlowstackEditor::makeAmpLever (int which)
{
    const auto detents = which == 0 ? leverDetents (supplyDetentX, "lever_supply") : leverDetents (ironDetentX, "lever_iron");
    // The detents are a local, so the pointer is good only for the length of this call.
    return ui::makeLever (detents.data(), which == 0 ? 1 : 3);
}

void GlowstackEditor::addKnob (juce::Slider& knob, Link& link, const char* parameterId)
{
    knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // A drag of 200 pixels covers the knob's whole range.
    knob.setMouseDragSensitivity (200);
    knob.setAlpha (0.0f);   // nothing painted, the mouse still reaches it
    if (auto* p = processorRef.parameters.getParameter (parameterId))
        knob.setTitle (p->getName (64));
    stage->addAndMakeVisible (knob);
    bind (link, knob, parameterId);
    // Alt-click resets to 5 as a double-click does. Set after bind, so that this value has the
    // last word.
    knob.setDoubleClickReturnValue (true, 5.0, juce::ModifierKeys::altModifier);
}

void GlowstackEditor::addToggle (juce::ToggleButton& toggle, Link& link, const char* parameterId)
{
    toggle.setAlpha (0.0f);
    if (auto* p = processorRef.parameters.getParameter (parameterId))
        toggle.setTitle (p->getName (64));
    stage->addAndMakeVisible (toggle);
    bind (link, toggle, parameterId, false);
}

void GlowstackEditor::addPrintedLabels()
{
    for (int i = 0; i < 4; ++i)
    {
        auto& label = tubeLabels[static_cast<size_t> (i)];
        label = std::make_unique<PrintHit> (juce::String ("Tube label ") + tubeNames[i]);
        // Link 4 is the tube parameter, and i is captured by value because the loop variable is
        // gone when the click comes.
        label->onClick = [this, i] { setParameterFromControl (links[4], static_cast<float> (i)); };
    }
    // hit refers to the editor's own pointer, so filling it in the loop creates the member. link
    // and value are copied into the click handler, as the table ends with the loop.
    struct Printed { std::unique_ptr<PrintHit>& hit; const char* name; size_t link; float value; };
    for (const auto& p : { Printed { pushPullHit, "Push-pull (two tubes)", 5, 0.0f },
                           Printed { singleEndedHit, "Single-ended (one tube)", 5, 1.0f },
                           Printed { pentodeHit, "Pentode", 6, 1.0f }, Printed { triodeHit, "Triode", 6, 0.0f } })
    {
        p.hit = std::make_unique<PrintHit> (p.name);
        p.hit->onClick = [this, link = p.link, value = p.value] { setParameterFromControl (links[link], value); };
    }
    // No null test here: all eight hit areas have to be made by the two loops above.
    for (auto* hit : hitAreas())
        stage->addAndMakeVisible (*hit);
}

void GlowstackEditor::addLevers()
{
    struct Bound { ui::Lever& lever; size_t link; const char* id; int region; };
    for (const auto& b : { Bound { *supplyLever, 8, "supply", hintSupply }, Bound { *ironLever, 9, "iron", hintIron } })
    {
        b.lever.setAlpha (0.0f);
        if (auto* p = processorRef.parameters.getParameter (b.id))
            b.lever.setTitle (p->getName (64));
        stage->addAndMakeVisible (b.lever);
        bind (links[b.link], b.lever, b.id);
        auto* lever = &b.lever;
        // Set after bind, so this is the handler that stays on the lever. While syncing is set the
        // value comes from the editor itself and must not go back to the parameter as a user's
        // change.
        lever->onValueChange = [this, lever, link = b.link, region = b.region] {
            if (syncing)
                return;
            setParameterFromControl (links[link], static_cast<float> (lever->getValue()));
            noteChanged (region);
        };
        lever->onHover = [this, region = b.region] (bool over) { setHoverRegion (over ? region : hintNone); };
    }
}

// The pointers do not own anything and are null until addPrintedLabels has run, so callers that
// may come earlier or later have to test them.
std::vector<PrintHit*> GlowstackEditor::hitAreas() const
{
    return { tubeLabels[0].get(), tubeLabels[1].get(), tubeLabels[2].get(), tubeLabels[3].get(),
             pushPullHit.get(), singleEndedHit.get(), pentodeHit.get(), triodeHit.get() };
}

// Moves the one set of controls to where the current view draws them, so it has to run again after
// view changes. The selector, the levers and the hit areas must exist already.
void GlowstackEditor::placeControls()
{
    const bool amp = view == 0;
    // Canvas rows of the view: the shared face's, or the strip face's moved to where it sits.
    auto canvasRow = [amp] (const char* ampRow, const char* stripRow) {
        if (! amp)
            return stripCanvasRect (stripRow);
        // A row missing from the layout gives an empty rectangle at the origin instead of a
        // failure.
        const auto* r = face::findLayoutItem (face::faceLayouts[face::sharedFaceId], ampRow);
        return r != nullptr ? juce::Rectangle<int> (r->x, r->y, r->w, r->h) : juce::Rectangle<int>();
    };
    auto bounds = [amp] (const char* ampRow, const char* stripRow) {
        return amp ? halfLayoutBounds (ampRow) : halfStripBounds (stripRow);
    };
    // Nothing shows again once the face pack has failed.
    auto show = [this] (juce::Component& c, bool on) { c.setVisible (on && ! faceFilesMissing); };

    tightKnob.setBounds (bounds ("knob_tight.webp", "hit_knob_tight"));
    depthKnob.setBounds (bounds ("knob_depth.webp", "hit_knob_depth"));
    presenceKnob.setBounds (bounds ("knob_presence.webp", "hit_knob_presence"));
    volumeKnob.setBounds (bounds ("knob_volume.webp", "hit_knob_volume"));

    tubeSelector->setBounds (bounds ("knob_tube", "hit_knob_tube"));
    std::copy (std::begin (amp ? ampDialAngles : stripDialAngles), std::end (amp ? ampDialAngles : stripDialAngles),
               std::begin (tubeSelector->detentAngles));

    classToggle.setBounds (bounds ("toggle_class", "hit_toggle_class"));
    // The amp face's mode toggle has fixed stage bounds: rows 540 to 616, which are canvas rows
    // 1080 to 1232. modeRect below repeats them in canvas pixels, so change both together.
    modeToggle.setBounds (amp ? juce::Rectangle<int> (556, 540, 40, 76) : halfStripBounds ("hit_toggle_mode"));
    powerToggle.setBounds (954, 618, 44, 70);
    show (powerToggle, amp);

    // The tube labels: ring sectors of the dial, the dial's knob cut out so a click there turns it.
    const auto dial = canvasRow ("hit_dial_tube", "hit_dial_tube");
    // This row is not a rectangle: x and y hold the dial's centre, width its inner and height its
    // outer radius.
    const double cx = dial.getX(), cy = dial.getY(), rIn = dial.getWidth(), rOut = dial.getHeight();
    const auto knob = canvasRow ("knob_tube", "hit_knob_tube");
    // The box around the upper half of the ring, from cy - rOut down to cy. All four labels share
    // it, and hitShape alone tells them apart.
    const auto ringTop = canvasToStage (static_cast<int> (std::floor (cx - rOut)), static_cast<int> (std::floor (cy - rOut)),
                                        static_cast<int> (std::ceil (cx + rOut)), static_cast<int> (std::ceil (cy)));
    const auto& layout = face::faceLayouts[amp ? face::sharedFaceId : face::stripFaceId];
    for (size_t i = 0; i < 4; ++i)
    {
        auto* label = tubeLabels[i].get();
        const auto* row = face::findLayoutItem (layout, labelRows[i]);
        // The label rows keep their start angle in y and their end angle in w. A missing row gives
        // 0 to 0, an empty range that no click can hit.
        const double start = row != nullptr ? row->y : 0.0, end = row != nullptr ? row->w : 0.0;
        label->setBounds (ringTop);
        // The geometry is captured by value because these locals are gone when the mouse arrives.
        label->hitShape = [label, cx, cy, rIn, rOut, knob, start, end] (juce::Point<float> p) {
            // From the label's own coordinates to the stage, then doubled to canvas pixels, the
            // unit of the dial and the knob.
            const auto c = (label->getPosition().toFloat() + p) * 2.0f;
            if (knob.toFloat().contains (c))
                return false;
            const double dx = c.x - cx, dy = c.y - cy;
            const double d = std::sqrt (dx * dx + dy * dy);
            const double a = degreesClockwiseFromUp (dx, dy);
            // The end angle is left out, so a click on the border of two adjoining sectors belongs
            // to one of them.
            return rIn <= d && d <= rOut && start <= a && a < end;
        };
        show (*label, true);
    }

    // The class and mode icons reach from the printed icon to the toggle's edge.
    const auto pp = canvasRow ("hit_icon_pp", "hit_icon_pp"), se = canvasRow ("hit_icon_se", "hit_icon_se");
    const auto pent = canvasRow ("hit_icon_pentode", "hit_icon_pentode"), tri = canvasRow ("hit_icon_triode", "hit_icon_triode");
    const auto classRect = canvasRow ("toggle_class", "hit_toggle_class");
    // Only the top and bottom of this rectangle are used, so x and width can stay 0 for the amp.
    const auto modeRect = amp ? juce::Rectangle<int> (0, 1080, 0, 152) : stripCanvasRect ("hit_toggle_mode");
    auto place = [&show] (PrintHit& hit, int left, int right, int top, int bottom) {
        hit.setBounds (left / 2, top / 2, (right - left + 1) / 2, (bottom - top + 1) / 2);
        show (hit, true);
    };
    // Both icons of a pair get the width of the two together, so the clickable strip does not
    // narrow with the smaller icon.
    const int classLeft = std::min (pp.getX(), se.getX()), classRight = std::max (pp.getRight(), se.getRight());
    const int modeLeft = std::min (pent.getX(), tri.getX()), modeRight = std::max (pent.getRight(), tri.getRight());
    // The first hit area runs from its icon's top to the toggle's top, the second from the
    // toggle's bottom to its icon's bottom, leaving the toggle its own clicks.
    place (*pushPullHit, classLeft, classRight, pp.getY(), classRect.getY());
    place (*singleEndedHit, classLeft, classRight, classRect.getBottom(), se.getBottom());
    place (*pentodeHit, modeLeft, modeRight, pent.getY(), modeRect.getY());
    place (*triodeHit, modeLeft, modeRight, modeRect.getBottom(), tri.getBottom());

    supplyLever->setBounds (bounds ("lever_supply", "hit_slider_supply"));
    ironLever->setBounds (bounds ("lever_iron", "hit_slider_iron"));
    for (auto* lever : { supplyLever.get(), ironLever.get() })
    {
        if (amp)
        {
            const bool supply = lever == supplyLever.get();
            lever->detents = leverDetents (supply ? supplyDetentX : ironDetentX, supply ? "lever_supply" : "lever_iron");
        }
        else
        {
            const auto w = static_cast<float> (lever->getWidth());
            // The centres of four equal columns: a width of 80 gives 10, 30, 50 and 70. The width
            // is read here, so setBounds has to come first.
            lever->detents = { w / 8.0f, 3.0f * w / 8.0f, 5.0f * w / 8.0f, 7.0f * w / 8.0f };
        }
    }
}

// A control destroyed in mid-drag still holds its host and undo gestures: both close here, and
// every bound control forgets the editor, since a slider that is destroyed while dragged still
// tells its drag's end.
void GlowstackEditor::releaseControls()
{
    for (auto& link : links)
    {
        // The host gesture is closed for any parameter still being dragged, the undo gesture only
        // where the link records history and a workspace exists.
        if (link.dragging && link.parameter != nullptr)
        {
            link.parameter->endChangeGesture();
            if (link.recordsHistory && processorRef.workspace != nullptr)
                processorRef.workspace->endGesture();
        }
        // Cleared so that a second call does not close the same gesture twice.
        link.dragging = false;
        if (link.slider != nullptr)
            link.slider->onDragStart = link.slider->onDragEnd = link.slider->onValueChange = nullptr;
        if (link.button != nullptr)
            link.button->onClick = nullptr;
    }
    presenceKnob.onHover = nullptr;
    // Unlike the hit areas below, the levers are not tested for null and must still exist here.
    supplyLever->onHover = ironLever->onHover = nullptr;
    for (auto* hit : hitAreas())
        if (hit != nullptr)
            hit->onClick = nullptr;
}

} // namespace gstk

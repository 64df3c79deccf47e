#pragma once

#include "appkit/ProductIdentity.h"
#include "appkit/chrome/BlisterMark.h"

#include <functional>
#include <optional>

namespace quorvane::appkit::chrome
{

// The bounds of a text's outline laid out in one line from (0, 0) on its baseline; empty for an
// empty text. JUCE's glyph boxes would give advance boxes, not the ink.
juce::Rectangle<float> inkBounds (const juce::Font& font, const juce::String& text);

// The brand mark's text font: the chrome font at that height.
juce::Font brandFont (float height);

// Draws the text in the brand font so that its ink, not its advance box, starts at x.
void drawTextAtBaseline (juce::Graphics& g, const juce::String& text, float fontHeight,
                         float x, float baseline, juce::Colour colour);

// Sizes the two lines of the brand mark: the maker line fills the available height times the
// scale, the product line is sized so that both come out about equally wide, within 0.9 .. the
// largest ratio of the maker size. Widths and ink are measured at the reference height.
struct BrandLineInput
{
    float available = 0;       // A
    float scale = 0;           // S
    float reference = 100;     // R
    float makerWidth = 0;      // Wm
    float makerAscent = 0;     // Am
    float productWidth = 0;    // Wp
    float productAscent = 0;   // Ap
    float productDescent = 0;  // Dp
    float ascenderRatio = 0;   // a
    float descenderRatio = 0;  // d
    float gapRatio = 0.3f;     // g
    float maxRatio = 1.6f;     // M
};

struct BrandLineFit
{
    float makerSize = 0;
    float productSize = 0;
    float makerTextWidth = 0;
    float productTextWidth = 0;
    float makerBaseline = 0;   // from the top of the available height
    float productBaseline = 0;
};

// Empty when the inputs are out of range or the lines do not fit.
std::optional<BrandLineFit> fitBrandLines (const BrandLineInput& in);

// The maker's signature: the logo, the maker's name above the product's name, and in the full
// form the product's mark on the right. A click opens the product page. Message thread.
class BrandMark : public BlisterMark
{
public:
    struct InkExtent
    {
        float width = 0;
        float ascent = 0;   // above the baseline
        float descent = 0;  // below it, never negative
    };

    struct Layout
    {
        juce::Rectangle<float> logoArea;
        juce::Rectangle<float> markArea;  // the logo's square in the blister form
        float textX = 0;
        float textTop = 5;
        float makerSize = 0;
        float productSize = 0;
        float makerTextWidth = 0;
        float productTextWidth = 0;
        float makerBaseline = 0;          // from textTop
        float productBaseline = 0;
        bool valid = false;
    };

    using MarkDrawer = std::function<void (juce::Graphics&, juce::Rectangle<float>, bool hovered)>;

    BrandMark (const ProductIdentity& identity, MarkDrawer drawMark);
    ~BrandMark() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    int preferredWidth (int height) const override;

    void setTextColours (juce::Colour maker, juce::Colour product);
    void setHoverColours (std::optional<juce::Colour> maker, std::optional<juce::Colour> product);

    Layout layout (int height) const;

    // The colours the two lines are drawn in now.
    juce::Colour makerLineColour() const;
    juce::Colour productLineColour() const;

    juce::Colour makerColour { juce::Colours::white };
    juce::Colour productColour { juce::Colours::white };
    std::function<void (const juce::URL&)> openUrl;
    const juce::String makerName;
    const juce::String productName;
    const juce::String pageUrl;
    MarkDrawer drawMark;
    InkExtent makerInk;
    InkExtent productInk;
    juce::Colour logoTint { juce::Colours::white };
    bool blisterLayout = false;
    std::optional<juce::Colour> makerHoverColour;
    std::optional<juce::Colour> productHoverColour;
    float ascenderRatio = 0;
    float descenderRatio = 0;
    float maxSizeRatio = 1.6f;
    bool hovered = false;
};

} // namespace quorvane::appkit::chrome

/*
 * Draws the maker's name above the product's name beside the logo, and opens the product page on a
 * click. The constructor measures the ink of both names once at a height of 100; layout turns a
 * component height into areas, font sizes and baselines through fitBrandLines. Both paint and
 * preferredWidth go through layout, so the width asked for agrees with what is drawn. An invalid
 * layout draws nothing. The hover flag, kept by mouseEnter and mouseExit, picks the line colours.
 */
#include "appkit/chrome/BrandMark.h"

#include "appkit/ChromeFont.h"
#include "appkit/MakerLogo.h"
#include "appkit/UiTexts.h"

#include <cmath>

namespace quorvane::appkit::chrome
{

namespace
{

constexpr float referenceHeight = 100.0f;
constexpr float gapRatio = 0.3f;
constexpr float textTop = 5.0f;
constexpr float huge = 1e30f;
// Lets lines that fill the height exactly pass despite float rounding.
constexpr float slack = 1.00001f;

juce::String fromUtf8 (std::string_view text)
{
    return juce::String::fromUTF8 (text.data(), static_cast<int> (text.size()));
}

juce::String shownName (std::string_view name)
{
    const auto typographic = typographicApostrophes (name);
    return juce::String::fromUTF8 (typographic.data(), static_cast<int> (typographic.size()));
}

juce::GlyphArrangement oneLine (const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    return glyphs;
}

// y grows downwards from the baseline, so the ascent is the negated top: ink from -70 to 20 gives
// ascent 70 and descent 20.
BrandMark::InkExtent inkExtent (const juce::Font& font, const juce::String& text)
{
    const auto r = inkBounds (font, text);
    return { r.getWidth(), -r.getY(), std::max (0.0f, r.getBottom()) };
}

} // namespace

juce::Rectangle<float> inkBounds (const juce::Font& font, const juce::String& text)
{
    if (text.isEmpty())
        return {};
    juce::Path outline;
    oneLine (font, text).createPath (outline);
    return outline.getBounds();
}

juce::Font brandFont (float height)
{
    return chromeFont (height);
}

void drawTextAtBaseline (juce::Graphics& g, const juce::String& text, float fontHeight,
                         float x, float baseline, juce::Colour colour)
{
    const auto glyphs = oneLine (brandFont (fontHeight), text);
    juce::Path outline;
    glyphs.createPath (outline);
    g.setColour (colour);
    // Takes off the ink's own left offset: ink that begins at 1.5 with x 60 moves the glyphs by
    // 58.5.
    glyphs.draw (g, juce::AffineTransform::translation (x - outline.getBounds().getX(), baseline));
}

std::optional<BrandLineFit> fitBrandLines (const BrandLineInput& in)
{
    const float all[] { in.available, in.scale, in.reference, in.makerWidth, in.makerAscent, in.productWidth,
                        in.productAscent, in.productDescent, in.ascenderRatio, in.descenderRatio, in.gapRatio, in.maxRatio };
    for (const float value : all)
        if (! (value < huge)) // NaN refused too
            return std::nullopt;

    const float positive[] { in.available, in.scale, in.reference, in.makerWidth, in.productWidth,
                             in.makerAscent, in.productAscent, in.ascenderRatio };
    for (const float value : positive)
        if (! (value > 0.0f))
            return std::nullopt;

    // The largest ratio must not fall below 0.9, the lower limit jlimit gets further down.
    if (! (in.productDescent >= 0.0f && in.descenderRatio >= 0.0f && in.gapRatio >= 0.0f && in.maxRatio >= 0.9f))
        return std::nullopt;

    const float A = in.available, R = in.reference, g = in.gapRatio;
    BrandLineFit fit;
    const float b = A * in.scale;
    // With 39 available, scale 1 / 2.57, reference 100 and names 300 and 250 wide, the maker size
    // is 15.2 and the product size 1.2 times that, 18.2; both lines come out 45.5 wide.
    const float t = juce::jlimit (0.9f, in.maxRatio, in.makerWidth / in.productWidth);
    const float w = b * t;
    fit.makerSize = b;
    fit.productSize = w;
    fit.makerTextWidth = in.makerWidth * b / R;
    fit.productTextWidth = in.productWidth * w / R;

    // Tests the tallest case, a product line at the largest ratio, so the answer here does not
    // hinge on the two widths. The scale that layout passes makes the left side equal the
    // available height, which is why the slack is needed.
    if (((in.ascenderRatio + in.descenderRatio) * in.maxRatio + in.ascenderRatio + g) * b > A * slack)
        return std::nullopt;

    // From the top of the maker's ink to the bottom of the product's: with ascents of 75, a
    // descent of 20 and a gap of 0.3 the example takes 33.2 of the 39.
    const float blockHeight = (in.productDescent / R + in.productAscent / R) * w + (in.makerAscent / R + g) * b;
    if (blockHeight > A * slack)
        return std::nullopt;

    // Half the spare height goes above the block: 2.9 + 11.4 puts the maker's baseline at 14.3,
    // and gap and product ascent put the product's at 32.5.
    fit.makerBaseline = (A - blockHeight) * 0.5f + b * in.makerAscent / R;
    fit.productBaseline = fit.makerBaseline + g * b + w * in.productAscent / R;
    return fit;
}

BrandMark::BrandMark (const ProductIdentity& identity, MarkDrawer drawMarkToUse)
    : openUrl ([] (const juce::URL& url) { url.launchInDefaultBrowser(); }),
      makerName (shownName (identity.makerName)),
      productName (shownName (identity.productName)),
      pageUrl (fromUtf8 (identity.productPage)),
      drawMark (std::move (drawMarkToUse))
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);

    // layout scales these measurements in proportion, so they are taken once. An empty name
    // measures zero wide, which makes each layout invalid.
    const auto font = brandFont (referenceHeight);
    makerInk = inkExtent (font, makerName);
    productInk = inkExtent (font, productName);
    // Sample letters with tall stems and deep tails give line limits that do not depend on the two
    // names.
    ascenderRatio = -inkBounds (font, juce::String::fromUTF8 ("Hbdfhklt\xe2\x80\x99")).getY() / referenceHeight;
    descenderRatio = inkBounds (font, "gjpqy").getBottom() / referenceHeight;
}

BrandMark::~BrandMark() = default;

BrandMark::Layout BrandMark::layout (int height) const
{
    Layout result;
    const float lead = effectiveLeadWidth();
    // Takes off 5 above, 5 below and one more pixel: a height of 50 leaves 39, and 11 or less
    // leaves 0, which fitBrandLines refuses.
    const float L = std::max (0.0f, static_cast<float> (height) - 1.0f - 10.0f);

    if (! (ascenderRatio > 0.0f && descenderRatio >= 0.0f && maxSizeRatio >= 0.9f && maxSizeRatio <= huge))
        return result;
    // Height of the tallest pair of lines per unit of maker size: ratios of 0.75 and 0.2 with a
    // maximum of 1.6 give 2.57. Its inverse becomes the scale.
    const float f = (descenderRatio + ascenderRatio) * maxSizeRatio + (ascenderRatio + gapRatio);
    if (! (f < huge))
        return result;

    BrandLineInput in;
    in.available = L;
    in.scale = 1.0f / f;
    in.reference = referenceHeight;
    in.makerWidth = makerInk.width;
    in.makerAscent = makerInk.ascent;
    in.productWidth = productInk.width;
    in.productAscent = productInk.ascent;
    in.productDescent = productInk.descent;
    in.ascenderRatio = ascenderRatio;
    in.descenderRatio = descenderRatio;
    in.gapRatio = gapRatio;
    in.maxRatio = maxSizeRatio;
    const auto fit = fitBrandLines (in);
    if (! fit)
        return result;

    result.makerSize = fit->makerSize;
    result.productSize = fit->productSize;
    result.makerTextWidth = fit->makerTextWidth;
    result.productTextWidth = fit->productTextWidth;
    result.makerBaseline = fit->makerBaseline;
    result.productBaseline = fit->productBaseline;
    result.logoArea = { lead, textTop, L, L };
    result.textTop = textTop;

    if (blisterLayout)
    {
        result.textX = lead + L + 10.0f;
        result.markArea = result.logoArea;
    }
    else
    {
        result.textX = lead + L + 18.0f;
        result.markArea = { result.textX + std::max (result.makerTextWidth, result.productTextWidth) + 18.0f, textTop, L, L };
    }
    result.valid = true;
    return result;
}

int BrandMark::preferredWidth (int height) const
{
    const float L = std::max (0.0f, static_cast<float> (height) - 1.0f - 10.0f);
    // Must match layout's gaps, without the lead width: logo, 10, text in the blister form; logo,
    // 18, text, 18, mark in the full one. Text 45.5 wide at height 50 gives 97 in the blister
    // form.
    float width = blisterLayout ? L + 10.0f : 2.0f * (L + 18.0f);
    const auto l = layout (height);
    if (l.valid)
        width += std::max (l.makerTextWidth, l.productTextWidth) + 2.0f;
    return static_cast<int> (std::ceil (width));
}

juce::Colour BrandMark::makerLineColour() const
{
    if (! hovered)
        return makerColour;
    return makerHoverColour.value_or (makerColour.brighter (0.3f));
}

juce::Colour BrandMark::productLineColour() const
{
    if (! hovered)
        return productColour;
    return productHoverColour.value_or (productColour.brighter (0.3f));
}

void BrandMark::paint (juce::Graphics& g)
{
    const auto l = layout (getHeight());
    if (! l.valid)
        return;

    drawMakerLogo (g, l.logoArea, 1.0f, logoTint);
    if (! blisterLayout && drawMark)
        drawMark (g, l.markArea, hovered);

    drawTextAtBaseline (g, makerName, l.makerSize, l.textX, l.textTop + l.makerBaseline, makerLineColour());
    drawTextAtBaseline (g, productName, l.productSize, l.textX, l.textTop + l.productBaseline, productLineColour());
}

void BrandMark::setTextColours (juce::Colour maker, juce::Colour product)
{
    if (maker == makerColour && product == productColour)
        return;
    makerColour = maker;
    productColour = product;
    repaint();
}

void BrandMark::setHoverColours (std::optional<juce::Colour> maker, std::optional<juce::Colour> product)
{
    makerHoverColour = maker;
    productHoverColour = product;
    repaint();
}

void BrandMark::mouseEnter (const juce::MouseEvent&)
{
    if (hovered)
        return;
    hovered = true;
    repaint();
}

void BrandMark::mouseExit (const juce::MouseEvent&)
{
    if (! hovered)
        return;
    hovered = false;
    repaint();
}

void BrandMark::mouseUp (const juce::MouseEvent& e)
{
    // JUCE sends the release to the component that was pressed even when the mouse has left it, so
    // a release outside is ignored.
    const auto p = e.getPosition();
    if (p.x >= 0 && p.y >= 0 && p.x < getWidth() && p.y < getHeight() && openUrl)
        openUrl (juce::URL (pageUrl));
}

} // namespace quorvane::appkit::chrome

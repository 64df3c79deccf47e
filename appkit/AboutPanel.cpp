/*
 * Builds and runs the about panel: a build table, links, an update check and a donation row. The
 * constructor turns the config and the checker's version into table rows and a plain-text stamp,
 * then sets the size, which triggers resized(). That method stores the rectangles that paint() and
 * the mouse handlers use. statusLabel and releaseLink share one slot, so the check methods switch
 * their visibility and then lay out again. A timer drives the donation pulse and the "copied"
 * note. Later work reaches the checker through liveChecker(), and asynchronous callbacks hold a
 * SafePointer because the panel may be gone by then.
 */
#include "appkit/AboutPanel.h"

#include "appkit/AboutDrawing.h"
#include "appkit/UiTexts.h"
#include "appkit/VersionTexts.h"

#include <cmath>

namespace quorvane::appkit
{

namespace
{

const juce::Colour cellGrey { 0xff9a9aa4 };
const juce::Colour dimGrey { 0xff6f6f79 };
const juce::Colour privacyGrey { 0xff60606a };
const juce::Colour upToDateGreen { 0xff7be29a };
const juce::Colour offlineGrey { 0xffb0b0b8 };
const juce::Colour disabledTick { 0x809a9aa4 };
const juce::Colour tableFill { 0x38000000 };

// 27 ticks of 41 ms keep the "copied" note up for about 1.1 s. A pulse step of 0.14 needs about 45
// ticks, or 1.8 s, for a full turn.
constexpr int timerInterval = 41;   // ms
constexpr int copiedShownTicks = 27;
constexpr float pulseStep = 0.14f;
constexpr float fullTurn = 6.2831855f;

const char* const shortSiteVariant = "Asks {site} for the latest release.";
const char* const longSiteVariant = "The request goes to {site}, the maker's site, which sees your IP address and this "
                                    "product's name and version. Nothing else is sent, and the versions are compared "
                                    "here on your machine.";

juce::Font monospaced() { return juce::Font (juce::Font::getDefaultMonospacedFontName(), 13.0f, juce::Font::plain); }
juce::Font plain (float height) { return juce::Font (height); }

// Drops the fraction of a pixel; the callers add 10 or 16 px to the result, which more than covers
// the loss.
int truncatedWidth (const juce::Font& font, const juce::String& text)
{
    return static_cast<int> (measureTextWidth (font, text));
}

// The cap matters for factors above 1, since brightness ends at 1.
juce::Colour withBrightnessScaled (juce::Colour colour, float factor)
{
    return colour.withBrightness (juce::jmin (1.0f, colour.getBrightness() * factor));
}

// Text longer than the width is kept whole, because the number of spaces is clamped at zero.
juce::String padded (const juce::String& text, int width)
{
    return text + juce::String::repeatedString (" ", juce::jmax (0, width - text.length()));
}

} // namespace

// Only an untouched default goes through the translation table. Text that was configured
// differently is shown exactly as given.
juce::String translateIfDefault (const juce::String& configured, const char* englishDefault)
{
    if (configured == juce::String::fromUTF8 (englishDefault))
        return lookupTranslation (englishDefault);
    return configured;
}

// The variant naming the site is used only when a product id is set and the text is still the
// default; otherwise this falls back to translateIfDefault().
juce::String endpointText (const juce::String& configured, const char* defaultText, const char* siteVariant,
                           const UpdateChecker& checker)
{
    if (checker.config.productId.isNotEmpty() && configured == juce::String::fromUTF8 (defaultText))
    {
        // Kept in a local because the placeholder list takes a raw character pointer, which must
        // stay valid during the call.
        const auto host = checker.endpointHost().toStdString();
        return fillPlaceholders (lookupTranslation (siteVariant), { { "site", host.c_str() } });
    }
    return translateIfDefault (configured, defaultText);
}

void trackHover (juce::MouseListener& listener, juce::Component& component)
{
    // A link's address appears in the hint row, so a tooltip with the same address would show it
    // twice.
    if (auto* client = dynamic_cast<juce::SettableTooltipClient*> (&component); client != nullptr && client->getTooltip().isNotEmpty())
        client->setTooltip ({});
    component.addMouseListener (&listener, false); // JUCE ignores a listener that is already there
}

// The order of the steps matters: the children must exist before the hover loop at the end looks
// for links, and creditHeight must be known before the height is computed. The body reads the
// member config, since configToUse has been moved from.
VersionBadge::Panel::Panel (VersionBadge& owner, Config configToUse, juce::String format,
                            juce::ReferenceCountedObjectPtr<juce::Typeface> typefaceToUse)
    : badge (&owner),
      config (std::move (configToUse)),
      releasesPage (owner.checker.releasesPageUrl()),
      typeface (std::move (typefaceToUse)),
      openUrl ([] (const juce::URL& url) { return url.launchInDefaultBrowser(); })
{
    auto& checker = owner.checker;

    // The table: the product first, then the libraries. The product line shows the release, the
    // configured build state and commit, and the build time.
    struct Line
    {
        juce::String name;
        BuildStampInfo info;
    };
    std::vector<Line> lines;
    {
        Line product { config.productName, parseBuildStamp (checker.config.currentVersion) };
        // The parsed version is replaced by its release part. When that equals the full version
        // tag, cleanRelease is true, and showRelease() picks its wording by it.
        product.info.version = releaseVersion (checker.config.currentVersion);
        cleanRelease = product.info.version == versionTag (checker.config.currentVersion);
        // State and commit parsed from the version stay in place unless the config overrides them,
        // while the time is replaced in either case.
        if (config.dirty)
            product.info.state = "dirty";
        if (config.commit.isNotEmpty())
            product.info.commit = "g" + config.commit;
        product.info.time = formatBuildTime (config.buildTime);
        lines.push_back (std::move (product));
    }
    for (const auto& library : config.libraries)
    {
        // The library's own commit and state win over those in its version stamp; its time comes
        // from the stamp alone.
        Line line { library.name, parseBuildStamp (library.version) };
        if (library.commit.isNotEmpty())
            line.info.commit = library.commit;
        if (library.state.isNotEmpty())
            line.info.state = library.state;
        lines.push_back (std::move (line));
    }

    // Counted in characters, for aligning the copied text. The columns on screen are measured in
    // pixels further down.
    int longestName = 0, longestVersion = 0, longestState = 0, longestCommit = 0;
    for (const auto& line : lines)
    {
        longestName = juce::jmax (longestName, line.name.length());
        longestVersion = juce::jmax (longestVersion, line.info.version.length());
        longestState = juce::jmax (longestState, line.info.state.length());
        longestCommit = juce::jmax (longestCommit, line.info.commit.length());
    }

    juce::StringArray stampLines;
    for (std::size_t i = 0; i < lines.size(); ++i)
    {
        const auto& line = lines[i];
        auto* row = rows.add (new Row());
        setUpCell (row->name, line.name, i == 0 ? config.textColour : cellGrey);
        setUpCell (row->version, line.info.version, cellGrey);
        setUpCell (row->state, line.info.state, dimGrey);
        setUpCell (row->commit, line.info.commit, dimGrey);
        setUpCell (row->time, line.info.time, dimGrey);

        // Pads to the longest entry plus two spaces: with the names "Amp" and "Synth" both take 7
        // characters. State and commit are left out when no row has one, and trimEnd() removes the
        // padding of a row without a time.
        auto text = padded (line.name, longestName + 2) + padded (line.info.version, longestVersion + 2);
        if (longestState > 0)
            text += padded (line.info.state, longestState + 2);
        if (longestCommit > 0)
            text += padded (line.info.commit, longestCommit + 2);
        stampLines.add ((text + line.info.time).trimEnd());
    }

    // Columns: name, version, state, commit, time. An empty column takes no room and no gap.
    {
        const auto font = monospaced();
        for (int k = 0; k < 5; ++k)
        {
            // Text widths of 100, 50, 0, 60 and 120 give columns of 110, 60, 0, 70 and 130 at x =
            // 0, 124, 198, 198 and 282. The empty third column shares its x with the fourth.
            int widest = 0;
            for (auto* row : rows)
            {
                juce::Label* cells[] { &row->name, &row->version, &row->state, &row->commit, &row->time };
                widest = juce::jmax (widest, truncatedWidth (font, cells[k]->getText()));
            }
            columnWidth[k] = widest < 1 ? 0 : widest + 10;
            if (k > 0)
                columnX[k] = columnX[k - 1] + columnWidth[k - 1] + (columnWidth[k - 1] != 0 ? 14 : 0);
        }
        // Adds a gap after the last column too, so that one gap can be taken off whether or not
        // the time column is empty. In the example above, 282 + 130 + 14 - 14 gives 412.
        const int span = columnX[4] + columnWidth[4] + (columnWidth[4] != 0 ? 14 : 0);
        tableWidth = span >= 15 ? span - 14 : 0;
    }

    setUpCell (editionLabel, config.edition, cellGrey);

    const bool hasProductPage = config.productPage.isNotEmpty();
    if (hasProductPage)
    {
        // The query and a final slash are cut from the visible text only; the link opens the
        // configured address in full.
        auto shown = config.productPage.upToFirstOccurrenceOf ("?", false, false);
        if (shown.endsWithChar ('/'))
            shown = shown.dropLastCharacters (1);
        productPageLink.setButtonText (shown);
        productPageLink.setURL (juce::URL (config.productPage));
        productPageLink.setFont (monospaced(), false, juce::Justification::centredLeft);
        productPageLink.setColour (juce::HyperlinkButton::textColourId, config.linkColour);
        productPageLink.changeWidthToFitText();
        addAndMakeVisible (productPageLink);
    }

    // The middle dot is two bytes in UTF-8, so the literal has to be decoded with fromUTF8().
    auto formatLine = format + juce::String::fromUTF8 (" \xc2\xb7 ") + config.platform + " " + config.architecture;
    if (config.compiler.isNotEmpty())
        formatLine += juce::String::fromUTF8 (" \xc2\xb7 ") + config.compiler;
    setUpCell (formatLabel, formatLine, cellGrey);

    stampLines.add (editionLabel.getText());
    stampLines.add (formatLabel.getText());
    if (hasProductPage)
        stampLines.add (productPageLink.getButtonText());
    buildStamp = stampLines.joinIntoString ("\n");

    if (config.identity.has_value())
    {
        // The configured drawer takes precedence over the built-in icon. Both get a centre and a
        // diameter, the latter from the width of the area.
        brandMark = std::make_unique<chrome::BrandMark> (*config.identity, [this] (juce::Graphics& g, juce::Rectangle<float> area, bool) {
            const float cx = area.getX() + area.getWidth() / 2.0f, cy = area.getY() + area.getHeight() / 2.0f;
            if (config.markDrawer)
                config.markDrawer (g, cx, cy, area.getWidth());
            else
                drawRoundIcon (g, cx, cy, area.getWidth());
        });
        brandMark->setTextColours (config.markPrimary, config.markSecondary);
        brandMark->setHoverColours (config.markPrimary, config.markAccent.value_or (juce::Colour (0xffff8a3d)));
        if (brandMark->blisterLayout)
        {
            brandMark->blisterLayout = false;
            brandMark->repaint();
        }
        // Reads the panel's openUrl at the moment of the click, so a function assigned after
        // construction is used as well.
        brandMark->openUrl = [this] (const juce::URL& url) {
            if (openUrl)
                openUrl (url);
        };
        addAndMakeVisible (*brandMark);
    }

    checkButton.setButtonText (lookupTranslation ("Check for updates"));
    checkButton.onClick = [this] { runCheck(); };
    addAndMakeVisible (checkButton);

    autoCheckToggle.setButtonText (lookupTranslation ("Automatically, once a day"));
    // Set without a notification, so that showing the stored choice does not write it back.
    autoCheckToggle.setToggleState (checker.isAutoCheckEnabled(), juce::dontSendNotification);
    autoCheckToggle.setColour (juce::ToggleButton::textColourId, cellGrey);
    autoCheckToggle.setColour (juce::ToggleButton::tickColourId, config.linkColour);
    autoCheckToggle.setColour (juce::ToggleButton::tickDisabledColourId, disabledTick);
    autoCheckToggle.onClick = [this] { storeAutoCheck(); };
    addAndMakeVisible (autoCheckToggle);

    statusLabel.setFont (plain (13.0f));
    statusLabel.setJustificationType (juce::Justification::centredLeft);
    statusLabel.setColour (juce::Label::textColourId, cellGrey);
    addAndMakeVisible (statusLabel);

    releaseLink.setFont (juce::Font (13.0f, juce::Font::underlined), false, juce::Justification::centredLeft);
    releaseLink.setButtonText (lookupTranslation ("Download"));
    releaseLink.setColour (juce::HyperlinkButton::textColourId, config.warmColour);
    // Added hidden, because statusLabel holds the shared slot until showRelease() swaps the two.
    addChildComponent (releaseLink);

    showDonation = config.donationUrl.isNotEmpty();
    if (showDonation)
    {
        if (config.donationQuestion.isNotEmpty())
        {
            donationQuestion.setText (translateIfDefault (config.donationQuestion, defaultDonationQuestion), juce::dontSendNotification);
            donationQuestion.setFont (plain (18.0f));
            donationQuestion.setJustificationType (juce::Justification::centredLeft);
            donationQuestion.setColour (juce::Label::textColourId, cellGrey);
            addAndMakeVisible (donationQuestion);
        }

        // The compact name is passed with its length, so it need not end in a null character.
        // Without an identity the product name tags the link.
        const auto name = config.identity.has_value()
                            ? juce::String::fromUTF8 (config.identity->compactName.data(), static_cast<int> (config.identity->compactName.size()))
                            : config.productName;
        const auto url = taggedUrl (name, config.donationUrl, format);

        donationLink.setButtonText (config.donationLabel);
        donationLink.setURL (url);
        donationLink.setFont (juce::Font (18.0f, juce::Font::bold), false, juce::Justification::centredLeft);
        donationLink.setColour (juce::HyperlinkButton::textColourId, config.warmColour);
        donationLink.changeWidthToFitText();
        addAndMakeVisible (donationLink);

        // The click handler runs long after the local url is gone, so it needs the copy in the
        // member.
        donationUrl = url;
        donationIcon.onClick = [this] { donationUrl.launchInDefaultBrowser(); };
        donationIcon.setMouseCursor (juce::MouseCursor::PointingHandCursor);
        addAndMakeVisible (donationIcon);
    }

    closeButton.onClick = [this] {
        if (onClose)
            onClose();
    };
    closeButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    closeButton.setTooltip (lookupTranslation ("Close"));
    // Starts hidden, and paint() draws the cross only while the button is visible. Its bounds are
    // reserved beside the brand mark either way.
    addChildComponent (closeButton);

    if (config.imageCredit.isNotEmpty())
    {
        creditLabel.setText (config.imageCredit, juce::dontSendNotification);
        creditLabel.setFont (plain (13.0f));
        creditLabel.setJustificationType (juce::Justification::topLeft);
        creditLabel.setColour (juce::Label::textColourId, dimGrey);
        // A minimum scale of 1 stops the label from squeezing long text, which would no longer
        // match the height measured below.
        creditLabel.setMinimumHorizontalScale (1.0f);
        creditLabel.setBorderSize ({});
        addAndMakeVisible (creditLabel);
    }

    const auto privacyLong = endpointText (config.privacyLong, defaultPrivacyLong, longSiteVariant, checker);
    privacyLabel.setText (endpointText (config.privacyShort, defaultPrivacyShort, shortSiteVariant, checker), juce::dontSendNotification);
    // The label shows the short text; the long one appears as a tooltip on both the label and the
    // toggle it explains.
    privacyLabel.setTooltip (privacyLong);
    autoCheckToggle.setTooltip (privacyLong);
    privacyLabel.setFont (plain (13.0f));
    privacyLabel.setColour (juce::Label::textColourId, privacyGrey);
    addAndMakeVisible (privacyLabel);

    // An update the checker already knows of is offered without a new request. The panel still has
    // no size here, so the layout that showRelease() triggers is replaced by the one from
    // setSize().
    if (checker.isUpdateAvailable())
        showRelease (checker.lastSeenLatest(), juce::URL (releasesPage));

    startTimer (timerInterval);

    // The rows start at x = 24, so a wide table needs 24 px on either side. The two cases meet at
    // 512 + 48 = 560; a table of 600 px gives 648.
    const int width = tableWidth > 512 ? tableWidth + 48 : 560;
    if (config.imageCredit.isNotEmpty())
    {
        juce::GlyphArrangement credit;
        // Measured with the label's own font and its width in resized(), W - 28, so the lines
        // break alike. Text 26 px high gives ceil (26 + 13) + 18 = 57: 39 px for the label and an
        // 18 px gap above it.
        credit.addJustifiedText (plain (13.0f), config.imageCredit, 0.0f, 0.0f, static_cast<float> (width - 28), juce::Justification::topLeft);
        creditHeight = static_cast<int> (std::ceil (credit.getBoundingBox (0, -1, true).getHeight() + 13.0f)) + 18;
    }
    // Must agree with the heights taken in resized(). Three rows with a donation and no credit
    // give 54 + 346 = 400, of which 18 px stay free below the status slot. Without a donation its
    // 72 px row is dropped.
    const int height = 18 * rows.size() + 346 + creditHeight - (showDonation ? 0 : 72);
    setSize (width, height);

    // Reaches direct children only. The hidden releaseLink is among them, while links that were
    // not configured were never added.
    for (auto* child : getChildren())
        if (dynamic_cast<juce::HyperlinkButton*> (child) != nullptr)
            trackHover (*this, *child);
    if (brandMark != nullptr)
        trackHover (*this, *brandMark);
    if (showDonation)
        trackHover (*this, donationIcon);
}

VersionBadge::Panel::~Panel()
{
    stopTimer();
}

// Mouse clicks pass through the cells to the panel. Otherwise a press on table text would not have
// the panel as its event component, and mouseDown() would not copy the stamp.
void VersionBadge::Panel::setUpCell (juce::Label& cell, const juce::String& text, juce::Colour colour)
{
    cell.setText (text, juce::dontSendNotification);
    cell.setFont (monospaced());
    cell.setJustificationType (juce::Justification::centredLeft);
    cell.setColour (juce::Label::textColourId, colour);
    cell.setBorderSize ({});
    cell.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (cell);
}

// Looked up at each use instead of being stored, because the panel does not own the badge. Callers
// have to handle null.
UpdateChecker* VersionBadge::Panel::liveChecker() const
{
    if (auto* owner = dynamic_cast<VersionBadge*> (badge.get()))
        return &owner->checker;
    return nullptr;
}

// Hands out the height from top to bottom, after reserving the hint row at the lower edge.
// Changing a height here also means changing the sum in the constructor. The method must cope with
// a zero size, since showRelease() can call it before setSize().
void VersionBadge::Panel::resized()
{
    const int W = getWidth(), H = getHeight();
    const int CW = juce::jmax (0, W - 28);
    int R = juce::jmax (0, H - 24);
    // Grants what is left at most, so in a panel that is too short the later rows shrink to zero
    // instead of getting negative heights.
    const auto take = [&R] (int wanted) {
        const int got = juce::jmin (wanted, R);
        R -= got;
        return got;
    };

    const int hh = juce::jmin (18, R);
    hintArea = { 14, 18 + juce::jmax (0, H - 24) - hh, CW, hh };
    R -= hh;
    take (6);

    const int th = take (72);
    titleArea = { 14, 12, CW, th };

    const int cw = juce::jmin (26, juce::jmax (0, W - 16)), ch = juce::jmin (26, juce::jmax (0, H - 16));
    closeBounds = { 8 + juce::jmax (0, W - 16) - cw, 8, cw, ch };
    closeButton.setBounds (closeBounds);

    if (brandMark != nullptr)
    {
        // Looks for the tallest mark, from 77 px down to 25, that fits beside the close button. If
        // none does, 24 is used even when it is too wide.
        const int room = titleArea.getWidth() - closeBounds.getWidth();
        int F = 24;
        for (int h = 77; h >= 25; --h)
        {
            if (brandMark->preferredWidth (h) <= room)
            {
                F = h;
                break;
            }
        }
        const int mw = brandMark->preferredWidth (F);
        // The lead is extra room on the left: the bounds start that much earlier and are that much
        // wider, so the lead does not shift the centring.
        const int lead = static_cast<int> (std::ceil (brandMark->effectiveLeadWidth()));
        // Centred unless that would run into the close button. With a title width of 532 and a
        // button of 26, a mark of 300 gets min (116, 206) = 116, and one of 490 gets min (21, 16)
        // = 16.
        const int off = juce::jmin (titleArea.getWidth() / 2 - mw / 2, titleArea.getWidth() - mw - closeBounds.getWidth());
        brandMark->setBounds (juce::jmax (titleArea.getX(), titleArea.getX() + off) - lead,
                              titleArea.getY() + titleArea.getHeight() / 2 - F / 2, mw + lead, F);
    }

    const int tableTop = 12 + th + take (8);
    rowsTop = tableTop + take (5);

    int rowY = rowsTop;
    for (auto* row : rows)
    {
        const int rh = take (18);
        juce::Label* cells[] { &row->name, &row->version, &row->state, &row->commit, &row->time };
        for (int k = 0; k < 5; ++k)
            cells[k]->setBounds (24 + columnX[k], rowY, juce::jmax (0, columnWidth[k]), rh);
        rowY += rh;
    }
    tableBounds = { 8, tableTop, W - 16, rowY + take (5) - tableTop };

    const int y1 = tableBounds.getBottom() + take (6);
    const int lh = take (18);
    // The link has a parent only when a product page was configured. It is then set against the
    // right edge, and the edition label gets the rest of the line.
    if (productPageLink.getParentComponent() == this)
    {
        const int lw = juce::jmin (CW, truncatedWidth (monospaced(), productPageLink.getButtonText()) + 10);
        productPageLink.setBounds (14 + CW - lw, y1, lw, lh);
        editionLabel.setBounds (14, y1, CW - lw, lh);
    }
    else
    {
        editionLabel.setBounds (14, y1, CW, lh);
    }

    const int fh = take (18);
    formatLabel.setBounds (14, y1 + lh, CW, fh);

    const int y3 = y1 + lh + fh + take (8);
    const int rh = take (26);
    const int bw = juce::jmin (220, CW);
    checkButton.setBounds (14, y3, bw, rh);
    // In a narrow panel the button takes the full width first; gap and toggle then shrink to zero.
    const int gap = juce::jmin (14, CW - bw);
    autoCheckToggle.setBounds (14 + bw + gap, y3, CW - bw - gap, rh);

    const int privacyY = y3 + rh + take (2);
    const int ph = take (18);
    privacyLabel.setBounds (14, privacyY, CW, ph);

    const int statusY = privacyY + ph + take (2);
    // Only the visible one of releaseLink and statusLabel gets the slot, so every switch between
    // them has to be followed by a new layout.
    const int sh = take (20);
    (releaseLink.isVisible() ? static_cast<juce::Component&> (releaseLink) : statusLabel).setBounds (14, statusY, CW, sh);

    // What is left lies below the status slot; the credit and the donation row sit at its bottom.
    int leftBottom = statusY + sh + R;
    if (creditLabel.isVisible())
    {
        // creditHeight includes the 18 px gap, which is left free above the label. Lowering
        // leftBottom makes the donation row sit above the credit.
        const int c = take (creditHeight);
        creditLabel.setBounds (14, leftBottom - c + 18, CW, juce::jmax (0, c - 18));
        leftBottom -= c;
    }

    if (donationLink.isVisible())
    {
        const int dh = take (72);
        const int yd = leftBottom - dh;
        donationArea = { 14, yd, CW, dh };
        int x = 14, rest = CW;
        if (donationQuestion.isVisible())
        {
            // The question takes its text width plus 16 px, and icon and link follow directly.
            // Without a question the icon starts at the left margin.
            const int qw = juce::jmin (CW, truncatedWidth (plain (18.0f), donationQuestion.getText()) + 16);
            donationQuestion.setBounds (14, yd, qw, dh);
            x = 14 + qw;
            rest = CW - qw;
        }
        const int sw = juce::jmin (102, rest);
        // The paw is drawn in a 34 px square, but the button around it covers the full 102 x 72 px
        // slot when there is room.
        iconArea = { x + (sw - 34) / 2, yd + (dh - 34) / 2, 34, 34 };
        donationIcon.setBounds (x, yd, sw, dh);
        rest -= sw;
        donationLink.setBounds (x + sw + 16, yd,
                                juce::jmin (truncatedWidth (juce::Font (18.0f, juce::Font::bold), donationLink.getButtonText()) + 10,
                                            juce::jmax (0, rest - 16)),
                                dh);
    }
}

void VersionBadge::Panel::paint (juce::Graphics& g)
{
    const int W = getWidth(), H = getHeight();
    // The panel paints its own rounded background only inside the overlay.
    if (inOverlay)
    {
        const juce::Rectangle<float> card (1.0f, 1.0f, static_cast<float> (juce::jmax (0, W - 2)), static_cast<float> (juce::jmax (0, H - 2)));
        g.setColour (config.surfaceColour);
        g.fillRoundedRectangle (card, 8.0f);
        // The cast picks the overload that takes 0 to 255; the float overload expects 0 to 1.
        g.setColour (config.accentColour.withAlpha (static_cast<juce::uint8> (0x59)));
        g.drawRoundedRectangle (card, 8.0f, 1.0f);
    }

    if (closeButton.isVisible())
    {
        // Button bounds of 26 px give an inset of 7.8 and a cross 10.4 px wide.
        const float inset = 0.3f * static_cast<float> (closeBounds.getWidth());
        const auto box = closeBounds.toFloat().reduced (inset);
        g.setColour (config.textColour.withAlpha (closeButton.isOver() ? 1.0f : 0.55f));
        g.drawLine ({ box.getTopLeft(), box.getBottomRight() }, 1.6f);
        g.drawLine ({ box.getBottomLeft(), box.getTopRight() }, 1.6f);
    }

    const auto table = tableBounds.toFloat();
    g.setColour (tableFill);
    g.fillRoundedRectangle (table, 5.0f);
    if (tableBounds.getWidth() - 12 > 0)
    {
        g.setColour (config.accentColour.withAlpha (static_cast<juce::uint8> (0x29)));
        for (int i = 1; i < rows.size(); ++i)
            g.fillRect (tableBounds.getX() + 6, rowsTop + 18 * i, tableBounds.getWidth() - 12, 1);
    }
    g.setColour (config.accentColour.withAlpha (static_cast<juce::uint8> (0x47)));
    g.drawRoundedRectangle (table, 5.0f, 1.0f);

    // iconArea is filled in only when there is a donation row to lay out.
    if (iconArea.getWidth() > 0 && iconArea.getHeight() > 0)
    {
        const auto icon = iconArea.toFloat();
        const float h = icon.getHeight();
        const float over = donationIcon.isOver() ? 0.45f : 0.0f;
        // The sine is mapped from -1..1 to 0..1. Hovering adds 0.45, capped at 1, so the glow
        // stays brighter but still moves at the low end of the pulse.
        const float p = juce::jmin (1.0f, std::sin (pulsePhase) * 0.5f + 0.5f + over);
        const auto glow = [this] (float alpha) { return config.warmColour.withAlpha (juce::jlimit (0.0f, 1.0f, alpha)); };

        g.setColour (glow (0.1f * p + 0.06f));
        // The larger, fainter disc goes first so that the inner one adds to it. For a 34 px icon
        // it spans 71.4 px, just inside the 72 px row that the timer repaints.
        g.fillEllipse (icon.expanded (0.55f * h));
        g.setColour (glow (0.14f * p + 0.1f));
        g.fillEllipse (icon.expanded (0.22f * h));
        g.setColour (withBrightnessScaled (config.warmColour, 0.86f + 0.14f * p));
        fillPawPrint (g, icon);
    }

    if (copiedVisible)
    {
        g.setColour (config.warmColour);
        g.setFont (plain (13.0f));
        g.drawText (lookupTranslation ("copied"),
                    juce::Rectangle<int> (tableBounds.getX() + 10, tableBounds.getY() + 4,
                                          juce::jmax (0, tableBounds.getWidth() - 20), juce::jmax (0, tableBounds.getHeight() - 8)),
                    juce::Justification::bottomRight, false);
    }

    if (hintText.isNotEmpty())
    {
        g.setFont (monospaced());
        g.setColour (config.textColour.withAlpha (static_cast<juce::uint8> (0x9e)));
        g.drawText (hintText, hintArea, juce::Justification::centredLeft, true);
    }
}

// Returns early on equal text to avoid a needless repaint, and otherwise redraws just the hint
// row.
void VersionBadge::Panel::showHint (const juce::String& text)
{
    if (text == hintText)
        return;
    hintText = text;
    repaint (hintArea);
}

void VersionBadge::Panel::mouseEnter (const juce::MouseEvent& e)
{
    // Remembered so that mouseExit() can tell whether the hint still belongs to the component
    // being left.
    hovered = e.eventComponent;
    // The address is read on entering, so releaseLink shows the page set by the latest
    // showRelease(). Passing true includes the query parameters.
    if (auto* link = dynamic_cast<juce::HyperlinkButton*> (e.eventComponent))
        showHint (link->getURL().toString (true));
    else if (brandMark != nullptr && e.eventComponent == brandMark.get())
        showHint (brandMark->pageUrl);
    else if (e.eventComponent == &donationIcon)
        showHint (donationUrl.toString (true));
    else
        showHint ({});
}

void VersionBadge::Panel::mouseExit (const juce::MouseEvent& e)
{
    // A late exit from the previous component must not clear the hint that a newer mouseEnter()
    // has set.
    if (e.eventComponent != hovered)
        return;
    hintText.clear();
    hovered = nullptr;
    repaint (hintArea);
}

void VersionBadge::Panel::mouseDown (const juce::MouseEvent& e)
{
    // The tracked children's presses reach this listener too; only the panel's own count.
    if (e.eventComponent != this || ! tableBounds.contains (e.getPosition()))
        return;

    if (e.mods.isPopupMenu())
    {
        juce::PopupMenu menu;
        menu.addItem (1, lookupTranslation ("Copy build stamp"));
        // The menu returns at once and reports later, when the panel may have been deleted.
        // Dismissing it gives 0, which copies nothing.
        menu.showMenuAsync (juce::PopupMenu::Options().withMousePosition(),
                            [safe = juce::Component::SafePointer<Panel> (this)] (int result) {
                                if (result == 1 && safe != nullptr)
                                    safe->copyBuildStamp();
                            });
        return;
    }
    copyBuildStamp();
}

void VersionBadge::Panel::copyBuildStamp()
{
    juce::SystemClipboard::copyTextToClipboard (buildStamp);
    copiedVisible = true;
    // Copying again while the note is up restarts its full time.
    copiedTicks = copiedShownTicks;
    repaint();
}

void VersionBadge::Panel::timerCallback()
{
    // The first test stops the count at zero, so the note is hidden and repainted once and not on
    // every later tick.
    if (copiedTicks > 0 && --copiedTicks == 0)
    {
        copiedVisible = false;
        repaint();
    }

    // Taking off a full turn leaves the sine unchanged and keeps the phase small, so a panel left
    // open for long does not lose float precision.
    pulsePhase += pulseStep;
    if (pulsePhase > fullTurn)
        pulsePhase -= fullTurn;

    if (donationLink.isVisible())
    {
        // Follows the same phase as the paw, with a brightness factor between 0.86 and 1, but
        // without the hover boost.
        donationLink.setColour (juce::HyperlinkButton::textColourId,
                                withBrightnessScaled (config.warmColour, 0.86f + 0.14f * (std::sin (pulsePhase) * 0.5f + 0.5f)));
        repaint (donationArea);
    }
}

void VersionBadge::Panel::storeAutoCheck()
{
    // With no checker, no settings provider or no settings file, the toggle changes on screen
    // only.
    auto* checker = liveChecker();
    if (checker == nullptr || ! checker->config.settingsProvider)
        return;
    if (auto* file = checker->config.settingsProvider())
    {
        file->setValue (checker->config.autoCheckKey, autoCheckToggle.getToggleState());
        // Writes the choice out now instead of waiting for a later save.
        file->saveIfNeeded();
    }
}

void VersionBadge::Panel::runCheck()
{
    // Blocks a second request while one is running; showCheckResult() enables the button again.
    checkButton.setEnabled (false);
    auto* checker = liveChecker();
    if (checker == nullptr)
        return;

    // The waiting state is set before check() is called, so it cannot overwrite a result that
    // arrives early. shownVersion is left alone, since a failed check may need it.
    statusLabel.setColour (juce::Label::textColourId, cellGrey);
    statusLabel.setText (lookupTranslation ("Checking for updates"), juce::dontSendNotification);
    releaseLink.setVisible (false);
    statusLabel.setVisible (true);
    resized();

    // The answer can come after the panel has been closed, and is then dropped.
    checker->check ([safe = juce::Component::SafePointer<Panel> (this)] (UpdateChecker::Result result) {
        if (safe != nullptr)
            safe->showCheckResult (std::move (result));
    });
}

void VersionBadge::Panel::showCheckResult (UpdateChecker::Result r)
{
    checkButton.setEnabled (true);
    // The badge is redrawn for each outcome, as the check may have changed what it has to show.
    if (auto* owner = badge.get())
        owner->repaint();

    if (r.ok)
    {
        if (r.newer)
        {
            // A result without an address leads to the general releases page.
            showRelease (r.version, juce::URL (r.url.isNotEmpty() ? r.url : releasesPage));
            return;
        }
        // Forgets the earlier release, so a later failed check does not bring it back.
        shownVersion.clear();
        statusLabel.setColour (juce::Label::textColourId, upToDateGreen);
        statusLabel.setText (lookupTranslation ("Up to date"), juce::dontSendNotification);
    }
    else
    {
        // A failed check does not hide a release that was already found; the link returns in place
        // of the offline message.
        if (shownVersion.isNotEmpty())
        {
            showRelease (shownVersion, shownUrl);
            return;
        }
        statusLabel.setColour (juce::Label::textColourId, offlineGrey);
        statusLabel.setText (lookupTranslation ("Could not check (offline?)"), juce::dontSendNotification);
    }
    releaseLink.setVisible (false);
    statusLabel.setVisible (true);
    resized();
}

void VersionBadge::Panel::showRelease (const juce::String& version, const juce::URL& page)
{
    statusLabel.setVisible (false);
    // The wording claims an update only for a clean release and merely names the latest release
    // for other builds. Version "2.1.0" gives "Update available: v2.1.0, download" in English.
    const char* key = cleanRelease ? "Update available: v{version}, download" : "Latest release: v{version}, download";
    const auto versionUtf8 = version.toStdString();
    releaseLink.setButtonText (fillPlaceholders (lookupTranslation (key), { { "version", versionUtf8.c_str() } }));
    // After a failed check the arguments are these very members, so neither may be cleared or
    // changed before this point.
    shownVersion = version;
    shownUrl = page;
    releaseLink.setURL (page);
    // Has to follow setURL(), which makes the address the link's tooltip, while the hint row
    // already shows it.
    releaseLink.setTooltip ({});
    releaseLink.setVisible (true);
    resized();
}

} // namespace quorvane::appkit

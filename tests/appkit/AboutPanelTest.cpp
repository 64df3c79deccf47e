/*
 * Tests the about panel together with the version badge it comes from and the product's badge
 * configuration. The fixture supplies an update checker with scripted replies and a real settings
 * file; each panel test makes a badge over that checker, builds a panel from the badge and then
 * looks into the panel's members. Checks and button clicks finish on the message loop, so those
 * tests pump it before they look, while the "copied" notice is stepped timer round by timer round.
 * Several tests let the badge go before the panel, or the panel before its check, because a user
 * can close either at any time.
 */
#include "appkit/AboutPanel.h"
#include "appkit/NamedResource.h"
#include "appkit/UiTexts.h"
#include "appkit/VersionTexts.h"
#include "appkit/about/BadgeConfig.h"
#include "tests/appkit/CheckerFixture.h"
#include "tests/support/TestImages.h"

#include <gtest/gtest.h>

namespace
{

using quorvane::appkit::VersionBadge;

// Sets only the body. The other fields of the script keep their defaults.
gstk::test::ReplyScript reply (const char* body)
{
    gstk::test::ReplyScript script;
    script.body = body;
    return script;
}

// Fires the due timers one round at a time, without the message loop, until the predicate holds:
// every timer ticks at most once between two looks. The message loop gives no such promise: when
// it runs late, JUCE's timer thread makes up for the lost time and a timer ticks twice in a row.
// The loop runs once first, for the timer thread starts from there.
template <typename Predicate>
bool tickUntil (Predicate done, int timeoutMs = 10000)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    // The limit is wall time, not a count of rounds, so a slow machine gets fewer rounds but not a
    // longer wait.
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);
    // The predicate is looked at before the first round, so a condition that already holds costs
    // no tick.
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return false;
        juce::Thread::sleep (2);
        // Runs the due timer callbacks right here on the calling thread, which is why the
        // predicate can read the panel without a lock.
        juce::Timer::callPendingTimersSynchronously();
    }
    return true;
}

// A configuration made without any product must be complete enough to show: colours, donation
// texts and privacy texts have values, while identity, libraries, mark and product page are empty.
TEST (AboutConfig, DefaultsOfTheKit)
{
    const VersionBadge::Config config;
    EXPECT_FALSE (config.identity.has_value());
    EXPECT_TRUE (config.libraries.empty());
    EXPECT_FALSE (config.markDrawer);
    EXPECT_TRUE (config.productPage.isEmpty());
    EXPECT_FALSE (config.markAccent.has_value());
    const juce::uint32 colours[] { config.markPrimary.getARGB(), config.markSecondary.getARGB(), config.accentColour.getARGB(),
                                   config.linkColour.getARGB(), config.warmColour.getARGB(), config.textColour.getARGB(),
                                   config.surfaceColour.getARGB() };
    // In the same order as the colours above, since the two lists are compared by index.
    const juce::uint32 expected[] { 0xffac93ff, 0xffffffff, 0xff7c4dff, 0xff9778ff, 0xffff8822, 0xffd8d8d8, 0xff111119 };
    for (std::size_t i = 0; i < std::size (colours); ++i)
        EXPECT_EQ (colours[i], expected[i]) << i;
    EXPECT_EQ (config.donationQuestion, "Like the app?");
    EXPECT_EQ (config.donationLabel, "Feed Kestrune");
    EXPECT_TRUE (config.donationUrl.startsWith (juce::String ("https://") + GLOWSTACK_WEB_HOST));
    EXPECT_TRUE (config.privacyShort.isNotEmpty());
    EXPECT_TRUE (config.privacyLong.isNotEmpty());

    auto moved = VersionBadge::Config (gstk::about::badgeConfig());
    // The move must empty its source. If Config fell back to copying, the page and the libraries
    // would still be there in the moved object.
    auto target = std::move (moved);
    EXPECT_TRUE (moved.productPage.isEmpty());
    EXPECT_TRUE (moved.libraries.empty());
    EXPECT_EQ (target.libraries.size(), 5u);
}

// Pins what this product puts into the configuration. The platform, architecture and compiler rows
// hold for a Linux x86_64 build with GCC.
TEST (AboutConfig, ThisProduct)
{
    const auto config = gstk::about::badgeConfig();
    ASSERT_TRUE (config.identity.has_value());
    EXPECT_EQ (config.identity->productName, "Glowstack");
    EXPECT_EQ (config.productPage, juce::String ("https://") + GLOWSTACK_WEB_HOST + "/audio-tools/glowstack?utm_source=glowstack&utm_medium=plugin");
    // The commit may be empty, but if there is one it has exactly seven lower-case hex digits and
    // no leading "g". The panel adds the "g" when it shows it.
    EXPECT_TRUE (config.commit.isEmpty() || (config.commit.length() == 7 && config.commit.containsOnly ("0123456789abcdef"))) << config.commit;
    // formatBuildTime hands an invalid stamp back as plain digits, so a different text proves that
    // the stamp is a real time.
    EXPECT_NE (quorvane::appkit::formatBuildTime (config.buildTime), juce::String (config.buildTime)) << "a valid UTC stamp";
    EXPECT_FALSE (config.dirty);
    EXPECT_EQ (config.platform, "Linux");
    EXPECT_EQ (config.architecture, "x86_64");
    EXPECT_TRUE (config.compiler.startsWith ("GNU ")) << config.compiler;
    EXPECT_EQ (config.edition, "Freeware");
    EXPECT_TRUE (config.imageCredit.startsWith ("Sky: NASA/Goddard Space Flight Center Scientific Visualization Studio; Gaia DR2: ESA/Gaia/DPAC "));
    // The bytes are an em dash in UTF-8, which separates the credit from its link.
    EXPECT_TRUE (config.imageCredit.contains (juce::String::fromUTF8 (" \xe2\x80\x94 https://")));

    struct Row { const char* name; const char* version; const char* state; };
    const Row rows[] {
        { "quorvane-core", "v0.71.0", "pin" }, { "quorvane-guitar-core", "v0.21.0", "pin" },
        { "quorvane-appkit", "v0.33.0", "pin" }, { "quorvane-juce", "v9.0.5-6", "pin" }, { "JUCE", "v7.0.5", "" },
    };
    // An ASSERT, because the loop below indexes the libraries by the rows of the table.
    ASSERT_EQ (config.libraries.size(), std::size (rows));
    for (std::size_t i = 0; i < std::size (rows); ++i)
    {
        EXPECT_EQ (config.libraries[i].name, rows[i].name);
        EXPECT_EQ (config.libraries[i].version, rows[i].version);
        EXPECT_EQ (config.libraries[i].state, rows[i].state);
        EXPECT_TRUE (config.libraries[i].commit.isEmpty());
    }
    // The version is what follows the name. A text that is only a name gives an empty string, not
    // the name again.
    EXPECT_EQ (gstk::about::versionAfterName ("JUCE v9.0.5"), "v9.0.5");
    EXPECT_EQ (gstk::about::versionAfterName ("JUCE"), "");
}

// A mark of size 40 around (100, 50) may fill columns 80 to 119 and rows 30 to 69. The mark is
// taller than wide, so its height must use up the square and its width must not.
TEST (AboutConfig, MarkDrawerFillsItsSquare)
{
    const auto config = gstk::about::badgeConfig();
    // An ASSERT, because calling an empty std::function below would throw.
    ASSERT_TRUE (config.markDrawer) << "the product mark loads";

    juce::Image image (juce::Image::ARGB, 200, 100, true);
    {
        juce::Graphics g (image);
        config.markDrawer (g, 100.0f, 50.0f, 40.0f);
    }
    gstk::test::saveTestImageOnDark (image.rescaled (800, 400, juce::Graphics::lowResamplingQuality), "product-mark-40");

    // Starts as an empty box turned inside out, so a drawer that paints nothing fails on the top
    // and bottom rows.
    int left = 200, right = -1, top = 100, bottom = -1;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0)
            {
                left = std::min (left, x);
                right = std::max (right, x);
                top = std::min (top, y);
                bottom = std::max (bottom, y);
            }
    EXPECT_GE (left, 80);
    EXPECT_LE (right, 119);
    EXPECT_EQ (top, 30) << "the tall mark touches the top";
    EXPECT_EQ (bottom, 69) << "and the bottom";
    // Proportions kept: the drawing is 372 x 694 units, so about 21 px wide.
    EXPECT_NEAR (right - left + 1, 40.0 * 372.0 / 694.0, 2.0);
}

// A badge over a checker with scripted replies and a real settings file, and panels from it.
class AboutPanelTest : public gstk::test::CheckerFixture
{
protected:
    // Held by pointer so that a test can put in a checker with another reply or another
    // configuration. A badge is made over the checker that is here at that moment, so the exchange
    // comes before makeBadge.
    std::unique_ptr<UpdateChecker> checker = makeChecker();

    std::unique_ptr<VersionBadge> makeBadge (VersionBadge::Config config, juce::String format = "VST3")
    {
        return std::make_unique<VersionBadge> (*checker, std::move (config), std::move (format));
    }

    // Builds the panel straight from the badge's own fields, without a click or a window. The
    // caller owns it, and it may outlive the badge.
    static std::unique_ptr<VersionBadge::Panel> panelOf (VersionBadge& badge)
    {
        return quorvane::appkit::makePanel (badge, badge.config, badge.format, badge.panelTypeface);
    }

    // A configuration whose every build fact is known.
    static VersionBadge::Config exactConfig()
    {
        // Starts from the real configuration, then replaces what changes from build to build, so
        // that the stamp can be compared letter by letter.
        auto config = gstk::about::badgeConfig();
        config.commit = "bcaf15c";
        config.buildTime = 20261218065640;
        config.compiler = "GNU 12.2.0";
        // The last library is JUCE, as the table in ThisProduct shows.
        config.libraries.back().version = "v7.0.5";
        return config;
    }
};

// A product name set in the configuration wins over the one in the identity, and the identity
// fills it in only if it is empty. With neither, the tooltip starts with the blank that would
// follow the name.
TEST_F (AboutPanelTest, BadgeTooltipNamesTheProduct)
{
    const auto withIdentity = makeBadge (gstk::about::badgeConfig());
    EXPECT_EQ (withIdentity->config.productName, "Glowstack");
    EXPECT_EQ (withIdentity->getTooltip(), "Glowstack v0.5.5 (VST3). Click for updates");

    auto named = gstk::about::badgeConfig();
    named.productName = "Other";
    EXPECT_EQ (makeBadge (std::move (named), "Undefined")->getTooltip(), "Other v0.5.5 (Undefined). Click for updates");

    EXPECT_EQ (makeBadge (VersionBadge::Config())->getTooltip(), " v0.5.5 (VST3). Click for updates");
}

// The height is 18 px for each table line and 346 px for the fixed parts, plus the credit's own
// height, less 72 px if there is no donation row. The cases switch each part on and off.
TEST_F (AboutPanelTest, SizeFollowsLinesCreditAndDonation)
{
    struct Case { bool credit; bool donation; int libraries; };
    for (const auto c : { Case { true, true, 5 }, Case { false, true, 5 }, Case { false, false, 5 }, Case { true, false, 2 }, Case { false, true, 0 } })
    {
        auto config = exactConfig();
        if (! c.credit)
            config.imageCredit.clear();
        if (! c.donation)
            config.donationUrl.clear();
        // Only ever shortens the list of five. With 0 the product's own line remains, which is why
        // one is added to the count below.
        config.libraries.resize (static_cast<std::size_t> (c.libraries));

        const auto badge = makeBadge (std::move (config));
        const auto panel = panelOf (*badge);
        const int lines = c.libraries + 1;
        // With no libraries, a donation row and no credit this gives 18 + 346 = 364.
        EXPECT_EQ (panel->getHeight(), 18 * lines + 346 + panel->creditHeight - (c.donation ? 0 : 72)) << c.credit << c.donation << c.libraries;
        EXPECT_EQ (panel->creditHeight > 0, c.credit);
        // The panel has 48 px of margin beside the table and is never narrower than 560, which
        // leaves 512 for the table. Only a table wider than that widens it.
        EXPECT_EQ (panel->getWidth(), panel->tableWidth > 512 ? panel->tableWidth + 48 : 560);
        EXPECT_EQ (panel->showDonation, c.donation);
    }

    // Six lines, the donation row and no credit: 454; without the donation row 382.
    auto config = exactConfig();
    config.imageCredit.clear();
    // Here the badge gets a copy, since the configuration is changed and used again below. The sum
    // is 18 * 6 + 346 = 454, and 72 less without the donation row.
    EXPECT_EQ (panelOf (*makeBadge (config))->getHeight(), 454);
    config.donationUrl.clear();
    EXPECT_EQ (panelOf (*makeBadge (config))->getHeight(), 382);

    // A wide table widens the panel.
    config.libraries.push_back ({ juce::String::repeatedString ("x", 90), "v1.0.0", {}, {} });
    // The temporary badge is gone at the end of this line. The panel has to have its sizes and
    // texts by then.
    const auto wide = panelOf (*makeBadge (config));
    EXPECT_GT (wide->tableWidth, 512);
    EXPECT_EQ (wide->getWidth(), wide->tableWidth + 48);
}

// The stamp is the text a user copies, so its columns must line up in plain text. Each column is
// as wide as its longest entry plus two spaces: the names take 20 + 2, the versions 7 + 2.
TEST_F (AboutPanelTest, BuildStampIsExact)
{
    // The build time is shown in the machine's zone, so the zone is fixed before the panel is
    // made.
    setenv ("TZ", "UTC0", 1);
    tzset();
    const auto badge = makeBadge (exactConfig());
    const auto panel = panelOf (*badge);
    const auto page = juce::String ("https://") + GLOWSTACK_WEB_HOST + "/audio-tools/glowstack";
    // The library version "v9.0.5-6" appears as its release "v9.0.5", and the page appears without
    // its query.
    const juce::String expected =
        "Glowstack             v0.5.5   g bcaf15c  2026-12-18 06:56 (UTC)\n"
        "quorvane-core         v0.71.0  pin\n"
        "quorvane-guitar-core  v0.21.0  pin\n"
        "quorvane-appkit       v0.33.0  pin\n"
        "quorvane-juce         v9.0.5   pin\n"
        "JUCE                  v7.0.5\n"
        "Freeware\n"
        + juce::String::fromUTF8 ("VST3 \xc2\xb7 Linux x86_64 \xc2\xb7 GNU 12.2.0\n")
        + page;
    // The product's line has no state, so its commit stands after five blanks: three for the width
    // of "pin" and two of padding. The text above is written in short form and put right here.
    EXPECT_EQ (panel->buildStamp, expected.replace ("g bcaf15c", "     gbcaf15c"));
    EXPECT_EQ (panel->rows[0]->commit.getText(), "gbcaf15c");
    EXPECT_TRUE (panel->cleanRelease);

    // Every state and commit empty: those columns take no room and no padding.
    auto bare = exactConfig();
    bare.commit.clear();
    bare.productPage.clear();
    for (auto& library : bare.libraries)
        library.state.clear();
    // The other half of the rule: a column with no entries at all must vanish together with its
    // padding.
    const auto plain = panelOf (*makeBadge (std::move (bare)));
    EXPECT_EQ (plain->columnWidth[2], 0);
    EXPECT_EQ (plain->columnWidth[3], 0);
    // Columns 2 and 3 hold state and commit. With both empty, the time in column 4 starts right
    // where the state would have.
    EXPECT_EQ (plain->columnX[3], plain->columnX[2]);
    EXPECT_EQ (plain->columnX[4], plain->columnX[2]);
    EXPECT_TRUE (plain->buildStamp.startsWith ("Glowstack             v0.5.5   2026-12-18 06:56 (UTC)\nquorvane-core         v0.71.0\n"))
        << plain->buildStamp;
    EXPECT_TRUE (plain->buildStamp.endsWith ("GNU 12.2.0")) << "no page line without a page";
    unsetenv ("TZ");
    tzset();
}

// The links carry the tags that tell where a visitor came from, while the visible text stays
// short: the page link shows the address without its query but opens the full one.
TEST_F (AboutPanelTest, LinksAreTaggedAndShowNoTooltipOfTheirOwn)
{
    const auto badge = makeBadge (gstk::about::badgeConfig(), "VST3");
    const auto panel = panelOf (*badge);
    const auto donation = badge->config.donationUrl + "?from=glowstack&platform=linux&format=vst3";
    EXPECT_EQ (panel->donationUrl.toString (true), donation);
    EXPECT_EQ (panel->donationLink.getURL().toString (true), donation);
    EXPECT_EQ (panel->donationLink.getButtonText(), "Feed Kestrune");
    EXPECT_EQ (panel->productPageLink.getButtonText(), juce::String ("https://") + GLOWSTACK_WEB_HOST + "/audio-tools/glowstack");
    EXPECT_EQ (panel->productPageLink.getURL().toString (true), badge->config.productPage);

    // The address goes to the hint line instead.
    EXPECT_TRUE (panel->productPageLink.getTooltip().isEmpty());
    // A HyperlinkButton takes its URL as tooltip by itself, so the panel has to clear it after the
    // URL is set.
    EXPECT_TRUE (panel->donationLink.getTooltip().isEmpty());
    // Gives the release link a new URL, which would bring the tooltip back, so it is checked once
    // more.
    panel->showRelease ("0.6.0", juce::URL ("https://kestrune.example/r"));
    EXPECT_TRUE (panel->releaseLink.getTooltip().isEmpty());
    EXPECT_EQ (panel->closeButton.getTooltip(), "Close");

    // An unknown plugin format is not left out: it is shown as it is and tagged in lower case.
    const auto clap = panelOf (*makeBadge (gstk::about::badgeConfig(), "Undefined"));
    EXPECT_TRUE (clap->donationUrl.toString (true).endsWith ("&format=undefined"));
    EXPECT_TRUE (clap->formatLabel.getText().startsWith ("Undefined "));
}

// The link and the status text share one place, so just one of them is shown at a time. The steps
// build on each other: the same failed result first leaves a link standing and later, with no
// link, shows a text.
TEST_F (AboutPanelTest, StatusFollowsTheChecks)
{
    const auto badge = makeBadge (exactConfig());
    const auto panel = panelOf (*badge);
    EXPECT_FALSE (panel->releaseLink.isVisible());
    EXPECT_TRUE (panel->statusLabel.getText().isEmpty());

    // The first flag says that the check got an answer, the second that the release is newer than
    // this build. An empty result, as used below, is a failed check.
    UpdateChecker::Result newer { true, true, "0.6.0", "https://kestrune.example/r/0.6.0", {}, true };
    panel->showCheckResult (newer);
    EXPECT_TRUE (panel->releaseLink.isVisible());
    EXPECT_FALSE (panel->statusLabel.isVisible());
    EXPECT_EQ (panel->releaseLink.getButtonText(), "Update available: v0.6.0, download");
    EXPECT_EQ (panel->releaseLink.getURL().toString (true), "https://kestrune.example/r/0.6.0");

    panel->showCheckResult ({}); // a failed check keeps the link
    EXPECT_TRUE (panel->releaseLink.isVisible());
    EXPECT_EQ (panel->shownVersion, "0.6.0");

    // An answer that nothing is newer takes back the earlier offer, link and remembered version
    // alike.
    panel->showCheckResult ({ true, false, "0.5.5", {}, {}, true });
    EXPECT_FALSE (panel->releaseLink.isVisible());
    EXPECT_EQ (panel->statusLabel.getText(), "Up to date");
    EXPECT_EQ (panel->statusLabel.findColour (juce::Label::textColourId).getARGB(), 0xff7be29au);
    EXPECT_TRUE (panel->shownVersion.isEmpty());

    // With no link left to keep, the failure is now told in words.
    panel->showCheckResult ({});
    EXPECT_EQ (panel->statusLabel.getText(), "Could not check (offline?)");
    EXPECT_EQ (panel->statusLabel.findColour (juce::Label::textColourId).getARGB(), 0xffb0b0b8u);

    // A newer release without its own page links the releases page.
    panel->showCheckResult ({ true, true, "0.7.0", {}, {}, true });
    // The fallback comes from the checker, so the link always has somewhere to lead.
    EXPECT_EQ (panel->releaseLink.getURL().toString (true), checker->releasesPageUrl());
}

TEST_F (AboutPanelTest, RunCheckAsksTheCheckerAndShowsItsAnswer)
{
    // The new checker must be in place before the badge is made, for the badge passes its checker
    // on to the panel.
    checker = makeChecker (reply (R"({"schema":1,"latest":"0.6.0","outdated":true,"url":"https://kestrune.example/dl","notes":""})"));
    const auto badge = makeBadge (exactConfig());
    const auto panel = panelOf (*badge);

    // Only starts the check. The button is disabled and the waiting text shown before this
    // returns, and the answer arrives later on the message loop.
    panel->runCheck();
    EXPECT_FALSE (panel->checkButton.isEnabled());
    EXPECT_EQ (panel->statusLabel.getText(), "Checking for updates");
    EXPECT_EQ (panel->statusLabel.findColour (juce::Label::textColourId).getARGB(), 0xff9a9aa4u);

    // The button coming back marks the end of the check, so the wait hangs on it and not on a
    // fixed time.
    ASSERT_TRUE (pumpUntil ([&] { return panel->checkButton.isEnabled(); }));
    EXPECT_TRUE (panel->releaseLink.isVisible());
    EXPECT_EQ (panel->releaseLink.getButtonText(), "Update available: v0.6.0, download");

    // A panel made once the settings know the release shows it at once.
    const auto later = panelOf (*badge);
    EXPECT_TRUE (later->releaseLink.isVisible());
    EXPECT_EQ (later->releaseLink.getButtonText(), "Update available: v0.6.0, download");
}

TEST_F (AboutPanelTest, ToggleWritesTheSettingOnlyWithBadgeAndFile)
{
    auto badge = makeBadge (exactConfig());
    auto panel = panelOf (*badge);
    EXPECT_TRUE (panel->autoCheckToggle.getToggleState());

    // triggerClick only posts the click, so the loop has to run before the toggle has changed and
    // the setting is written.
    panel->autoCheckToggle.triggerClick();
    pumpFor (20);
    EXPECT_FALSE (panel->autoCheckToggle.getToggleState());
    EXPECT_EQ (onDisk ("updateAutoCheck"), "0");

    // Without a file only the toggle changes.
    auto noFile = config();
    // Stands for a host or a moment in which there is no settings file. The toggle must cope with
    // a null pointer.
    noFile.settingsProvider = [] { return static_cast<juce::PropertiesFile*> (nullptr); };
    checker = makeChecker ({}, std::move (noFile));
    auto fileless = makeBadge (exactConfig());
    auto filelessPanel = panelOf (*fileless);
    filelessPanel->autoCheckToggle.triggerClick();
    pumpFor (20);
    // Still the value that the first panel wrote.
    EXPECT_EQ (onDisk ("updateAutoCheck"), "0");

    // Without the badge nothing is stored either, and a check changes nothing.
    fileless.reset();
    badge.reset();
    // The first panel is still alive, with its toggle off from before. The click turns it on, but
    // the file keeps "0", since the way to the settings led through the badge.
    panel->autoCheckToggle.triggerClick();
    pumpFor (20);
    EXPECT_TRUE (panel->autoCheckToggle.getToggleState());
    EXPECT_EQ (onDisk ("updateAutoCheck"), "0");
    // With a badge this would show "Checking for updates" at once. Here the text stays empty, for
    // there is no checker left to ask.
    panel->runCheck();
    EXPECT_FALSE (panel->checkButton.isEnabled());
    EXPECT_TRUE (panel->statusLabel.getText().isEmpty());
}

// The server's name replaces {site} only if the text is still the kit's default. A product's own
// wording is returned unchanged, even though a variant is offered.
TEST_F (AboutPanelTest, EndpointTextNamesTheServer)
{
    using quorvane::appkit::endpointText;
    const auto host = checker->endpointHost().toStdString();
    const char* variant = "Asks {site} for the latest release.";
    EXPECT_EQ (endpointText (VersionBadge::defaultPrivacyShort, VersionBadge::defaultPrivacyShort, variant, *checker),
               "Asks " + juce::String (host) + " for the latest release.");
    EXPECT_EQ (endpointText ("Our own words", VersionBadge::defaultPrivacyShort, variant, *checker), "Our own words");

    auto other = config();
    // Without a product id the checker is not asking the maker's site for this product, so the
    // default text must stay as it is.
    other.productId.clear();
    const auto foreign = makeChecker ({}, std::move (other));
    EXPECT_EQ (endpointText (VersionBadge::defaultPrivacyShort, VersionBadge::defaultPrivacyShort, variant, *foreign),
               VersionBadge::defaultPrivacyShort);

    // The same rule seen through the panel: the label names the host in short, and its tooltip and
    // the toggle's tooltip share the long text.
    const auto panel = panelOf (*makeBadge (exactConfig()));
    EXPECT_EQ (panel->privacyLabel.getText(), "Asks " + juce::String (host) + " for the latest release.");
    EXPECT_TRUE (panel->privacyLabel.getTooltip().startsWith ("The request goes to " + juce::String (host) + ", the maker's site"));
    EXPECT_EQ (panel->autoCheckToggle.getTooltip(), panel->privacyLabel.getTooltip());
}

// Two lifetimes in turn: first the panel goes while its check is still running, then the badge
// goes while a panel is still open.
TEST_F (AboutPanelTest, PanelOutlivesItsBadgeAndACheckOutlivesItsPanel)
{
    checker = makeChecker (reply (R"({"schema":1,"latest":"0.5.5","outdated":false,"url":"","notes":""})"));
    auto badge = makeBadge (exactConfig());
    auto panel = panelOf (*badge);
    panel->runCheck();
    panel.reset();
    // onDisk gives "<absent>" for a key that is not in the file. Once the key is there, the answer
    // has been handled although the panel that asked is gone.
    ASSERT_TRUE (pumpUntil ([&] { return onDisk ("updateLastCheckEpoch") != "<absent>"; })) << "the check is recorded as usual";
    // Lets the loop run on, so that a late callback meant for the deleted panel would run within
    // this test.
    pumpFor (50);

    auto orphan = panelOf (*badge);
    badge.reset();
    orphan->showCheckResult ({ true, false, {}, {}, {}, true });
    EXPECT_EQ (orphan->statusLabel.getText(), "Up to date");
    orphan->setSize (orphan->getWidth(), orphan->getHeight());
    juce::Image image (juce::Image::ARGB, orphan->getWidth(), orphan->getHeight(), true);
    juce::Graphics g (image);
    // Painting must work from what the panel holds itself, without reaching for the badge.
    orphan->paintEntireComponent (g, false);
}

// Renders the same panel in three states and compares single pixels and colour counts. The order
// matters: the plain picture has to be taken before the overlay flag is set, and the card before
// anything is copied.
TEST_F (AboutPanelTest, PaintsCardAndCrossOnlyInTheOverlayAndCopiedFor27Ticks)
{
    const auto badge = makeBadge (exactConfig());
    const auto panel = panelOf (*badge);
    const auto render = [&panel] {
        juce::Image image (juce::Image::ARGB, panel->getWidth(), panel->getHeight(), true);
        juce::Graphics g (image);
        panel->paintEntireComponent (g, false);
        return image;
    };

    auto plain = render();
    gstk::test::saveTestImageOnDark (plain, "about-panel-callout");
    // The point lies in the left margin, where there is no text, so it shows the card or nothing.
    EXPECT_EQ (plain.getPixelAt (3, 30).getAlpha(), 0) << "no card outside the overlay";

    // Sets by hand what the overlay would set, so no window is needed.
    panel->inOverlay = true;
    panel->closeButton.setVisible (true);
    auto card = render();
    gstk::test::saveTestImage (card, "about-panel-overlay");
    EXPECT_EQ (card.getPixelAt (3, 30).getARGB(), 0xff111119u);
    const auto cross = panel->closeBounds.getCentre();
    EXPECT_NE (card.getPixelAt (cross.x, cross.y).getARGB(), 0xff111119u) << "the cross";
    EXPECT_EQ (plain.getPixelAt (cross.x, cross.y).getAlpha(), 0);

    // "copied" appears in the table's lower right corner and goes after 27 ticks.
    const auto corner = juce::Rectangle<int> (panel->tableBounds.getRight() - 70, panel->tableBounds.getBottom() - 22, 60, 18);
    // Counts pixels near the warm colour. 0xffff8822 has red 255, green 136 and blue 34 and
    // passes, while the grey text 0xffd8d8d8 fails because its blue is 216.
    const auto warmPixels = [&corner] (const juce::Image& image) {
        int n = 0;
        for (int y = corner.getY(); y < corner.getBottom(); ++y)
            for (int x = corner.getX(); x < corner.getRight(); ++x)
                if (const auto c = image.getPixelAt (x, y); c.getRed() > 200 && c.getGreen() > 100 && c.getBlue() < 80)
                    ++n;
        return n;
    };
    EXPECT_EQ (warmPixels (card), 0);
    // Shows the notice and sets its countdown, which the panel's timer then takes down by one per
    // tick.
    panel->copyBuildStamp();
    auto copied = render();
    gstk::test::saveTestImage (copied, "about-panel-copied");
    // A loose lower bound, since the smoothed edges of the letters don't count as warm.
    EXPECT_GT (warmPixels (copied), 10);

    // Counted in the panel's own timer ticks: still shown on the last one, gone after it.
    EXPECT_EQ (panel->copiedTicks, 27);
    // tickUntil looks after every round, so the countdown can't jump from 2 to 0 unseen. With the
    // message loop, two ticks in a row could skip the value 1 that the next line expects.
    ASSERT_TRUE (tickUntil ([&] { return panel->copiedTicks <= 1; }));
    EXPECT_EQ (panel->copiedTicks, 1);
    EXPECT_TRUE (panel->copiedVisible);
    ASSERT_TRUE (tickUntil ([&] { return panel->copiedTicks == 0; }));
    EXPECT_FALSE (panel->copiedVisible);
    // Painted once more, to show that the picture follows the flag and the notice is really gone.
    EXPECT_EQ (warmPixels (render()), 0);
}

} // namespace

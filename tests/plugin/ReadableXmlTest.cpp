// The check a saved state's text passes before JUCE's XML reader sees it: it must count nesting
// as that reader would reach it, never less, and refuse what that reader could read as deeper.
#include "plugin/ReadableXml.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Joins times copies of piece, so a case can hold long runs of tags without spelling them out. A
// count of 0 gives an empty string.
std::string repeated (const std::string& piece, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

// The root counts as level 1, so <r><b><c/></b></r> just fits and a child of c does not.
constexpr int depth = 3; // the bound every case is read with

TEST (ReadableXml, NestingCountsElementsOnlyWhereJucesReaderMeetsThem)
{
    // These 40 open tags are far more than the bound and have no end tags. A case that holds them
    // and is still readable passes only if the check skips them where they stand. If it counted
    // them, the depth would pass 3 at once.
    const auto deep = repeated ("<b>", 40);
    // The name is printed when a case fails, since the loop below would otherwise not tell which
    // text was misread.
    struct Case
    {
        const char* name;
        std::string text;
        bool readable;
    };
    // Depth falls again when an element closes: in the case where a third level closes first, c
    // returns the count to 2 twice, then b closes to 1, and the second b, c and d climb to 4.
    // Refusals of open, unquoted or unknown parts do not depend on depth, as "<r a/>" shows with a
    // single level.
    const Case cases[] {
        { "an empty root", "<r/>", true },
        { "three levels with JUCE's declaration", "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <r a=\"1\"><b/><b><c x='2'/></b></r>", true },
        { "three levels of open elements", "<r><b><c></c></b></r>", true },
        { "four levels", "<r><b><c><d></d></c></b></r>", false },
        { "an empty element on the fourth level", "<r><b><c><d/></c></b></r>", false },
        { "the fourth level after a third one closed", "<r><b><c/><c/></b><b><c><d/></c></b></r>", false },
        { "end tags close whatever their names", "<r><b></x><b></y><b></z></r>", true },
        { "tags inside values", "<r a=\"" + deep + "\" b='" + deep + "'/>", true },
        { "tags inside a comment", "<r><!-- " + deep + " --></r>", true },
        { "tags inside an instruction in a tag", "<r <?pi " + deep + " ?>/>", true },
        { "an instruction between elements, where JUCE's reader can loop for good", "<r><?pi?>text</r>", false },
        { "tags inside CDATA", "<r><![CDATA[" + deep + "]]></r>", true },
        { "comments between a tag's parts", "<r <!-- <b><b><b> --> a <!-- > --> = <?x <b> ?> \"1\"><b/></r>", true },
        { "a comment and text between elements", "<r><!-- <b> -->text<b/></r>", true },
        { "tags after the root's end", "<r></r>" + deep, true },
        { "an end tag left open, where the reader stops", "<r><b></b " + repeated ("<b ", 40), true },
        { "escaped tags in text", "<r>&lt;b&gt;&LT;b&GT;&#60;b&#x3E;&amp;&quot;&apos;</r>", true },
        { "text and characters beyond ASCII", "<r a=\"\xc3\xa9\xf0\x9f\x8e\xb8\">t\xc3\xa9xt<b>&#233;&#x1F3B8;</b></r>", true },
        { "tags in a DOCTYPE entity", "<!DOCTYPE r [<!ENTITY e \"" + deep + "\">]><r>&e;</r>", false },
        { "tags in an unknown entity's name", "<r>&" + deep + ";</r>", false },
        { "an unknown entity in a value", "<r a=\"&x\" b='; \" " + deep + "'/>", false },
        { "an unknown entity in text", "<r>&nbsp;</r>", false },
        { "a numeric entity without ';'", "<r a=\"&#60\"/>", false },
        { "a numeric entity without digits", "<r a=\"&#;\"/>", false },
        { "a numeric entity of 0", "<r a=\"&#0;\"/>", false },
        { "a numeric entity above U+10FFFF", "<r a=\"&#x110000;\"/>", false },
        { "a numeric entity of a surrogate", "<r a=\"&#55296;\"/>", false },
        { "a numeric entity with 13 digits", "<r a=\"&#0000000000065;\"/>", false },
        { "a value without quotes", "<r a=1/>", false },
        { "an attribute without a value", "<r a/>", false },
        { "a value left open", "<r a=\"" + deep, false },
        { "a comment left open", "<r><!-- " + deep, false },
        { "an instruction left open", "<r <? " + deep, false },
        { "CDATA left open", "<r><![CDATA[" + deep, false },
        { "elements left open", "<r><b>", false },
        { "a name beyond ASCII", "<r\xc3\xa9/>", false },
        { "space after '<'", "< r/>", false },
        { "text before the root", "x<r/>", false },
        { "only a declaration", "<?xml version=\"1.0\"?>", false },
        { "empty text", "", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (gstk::isReadableXml (c.text, depth), c.readable) << c.name;
}

// Tests the bound as a parameter: the largest depth it allows, one level more, a depth far past
// it, and a bound that admits nothing.
TEST (ReadableXml, TheBoundHoldsAtItsEdgeAndFarBeyond)
{
    // Start and end tags balance, so depth alone decides the answer: nested (2) is <a><a></a></a>,
    // two levels deep.
    const auto nested = [] (int levels) { return repeated ("<a>", levels) + repeated ("</a>", levels); };

    EXPECT_TRUE (gstk::isReadableXml (nested (32), 32));
    EXPECT_FALSE (gstk::isReadableXml (nested (33), 32));
    EXPECT_FALSE (gstk::isReadableXml (nested (20000), 32));
    // With a bound of 0 even the root is one level too many.
    EXPECT_FALSE (gstk::isReadableXml ("<a/>", 0));
}

} // namespace

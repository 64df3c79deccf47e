/*
 * Checks the lookup of compiled-in data by name: which pointer and size come back for the product
 * mark, for a different name with the same hash, and for names that match nothing. The kit's logo
 * and fonts are read through functions of their own.
 */
#include "appkit/KitResources.h"
#include "appkit/NamedResource.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

TEST (NamedResource, ProductMarkIsFoundWithItsSizeAndATrailingZero)
{
    // Starts at -1, so the size checked below must come from the lookup.
    int size = -1;
    const char* data = gstk::findNamedResource ("Glowstackmark_svg", size);
    ASSERT_NE (data, nullptr);
    EXPECT_EQ (size, 1388);
    // The zero sits one past the reported size, which lets strstr below stop at the end.
    EXPECT_EQ (data[size], 0);
    EXPECT_EQ (std::strncmp (data, "<!--", 4), 0);
    EXPECT_NE (std::strstr (data, "<svg"), nullptr);
}

TEST (NamedResource, OnlyTheHashIsCompared)
{
    // 31 * 'w' + 'H' == 31 * 'v' + 'g': the same hash as "Glowstackmark_svg".
    int size = 0;
    const char* colliding = gstk::findNamedResource ("Glowstackmark_swH", size);
    int markSize = 0;
    EXPECT_EQ (colliding, gstk::findNamedResource ("Glowstackmark_svg", markSize));
    EXPECT_EQ (size, 1388);
}

TEST (NamedResource, UnknownEmptyAndNullNamesFindNothing)
{
    for (const char* name : { "Glowstackmark.svg", "glowstackmark_svg", "MakerLogo_svg", "", static_cast<const char*> (nullptr) })
    {
        // A start of 77 shows that a failed lookup sets the size to 0.
        int size = 77;
        EXPECT_EQ (gstk::findNamedResource (name, size), nullptr) << (name != nullptr ? name : "null");
        EXPECT_EQ (size, 0) << (name != nullptr ? name : "null");
    }
}

TEST (NamedResource, KitFilesAreCompiledIn)
{
    const auto logo = quorvane::appkit::resources::makerLogoSvg();
    ASSERT_GT (logo.size, 0);
    EXPECT_NE (std::strstr (logo.data, "viewBox=\"0 0 850 865\""), nullptr);

    // TrueType files start with the version 1.0 tag.
    for (const auto font : { quorvane::appkit::resources::chromeFontTtf(), quorvane::appkit::resources::panelFontTtf() })
    {
        ASSERT_GT (font.size, 12);
        EXPECT_EQ (std::memcmp (font.data, "\x00\x01\x00\x00", 4), 0);
    }
}

} // namespace

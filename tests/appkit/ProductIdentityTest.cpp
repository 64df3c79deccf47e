/*
 * Compares each listed field of the product identity with its expected text, and names the field
 * when one differs.
 */
#include "appkit/ProductIdentity.h"

#include <gtest/gtest.h>

#include <string_view>

namespace
{

TEST (ProductIdentity, NamesPageAndIds)
{
    const auto& id = quorvane::appkit::productIdentity;
    const struct Case
    {
        const char* field;
        std::string_view value, expected;
    } cases[] {
        { "makerName", id.makerName, "Kestrune" },
        { "productName", id.productName, "Glowstack" },
        { "slug", id.slug, "glowstack" },
        { "productPage", id.productPage, "https://" GLOWSTACK_WEB_HOST "/audio-tools/glowstack" },
        { "productId", id.productId, "glowstack" },
        { "compactName", id.compactName, "Glowstack" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.value, c.expected) << c.field;

    // The page row above builds its expected text from this macro, so an empty host could go
    // unnoticed there.
    EXPECT_FALSE (std::string_view (GLOWSTACK_WEB_HOST).empty());
}

} // namespace

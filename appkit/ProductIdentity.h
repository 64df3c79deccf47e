#pragma once

#include <string_view>

namespace quorvane::appkit
{

// The product's constant names, page and ids in the maker's kit. Everything that names a folder,
// a file, a link or a request after the product reads it from here. UTF-8 texts.
struct ProductIdentity
{
    std::string_view makerName;   // as shown
    std::string_view productName; // as shown
    std::string_view slug;        // lower case with hyphens, for web addresses
    std::string_view productPage; // the product's page on the maker's web site
    std::string_view productId;   // the product's id towards the update server
    std::string_view compactName; // without blanks: thread names, user agent, donation link
};

// This product's identity, constant for the life of the process.
extern const ProductIdentity productIdentity;

} // namespace quorvane::appkit

/*
 * Decodes the maker's and product's names as UTF-8 by their stored lengths, so neither needs a
 * terminating zero.
 */
#include "appkit/WindowTitle.h"

#include "appkit/ProductIdentity.h"

namespace quorvane::appkit
{

juce::String windowTitle()
{
    const auto& id = productIdentity;
    return juce::String::fromUTF8 (id.makerName.data(), static_cast<int> (id.makerName.size())) + " "
           + juce::String::fromUTF8 (id.productName.data(), static_cast<int> (id.productName.size()));
}

} // namespace quorvane::appkit

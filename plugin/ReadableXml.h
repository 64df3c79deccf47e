#pragma once

#include <string_view>

namespace gstk
{

// Whether text may be handed to JUCE's XML reader: one element of the plain XML that JUCE writes
// (elements, quoted attributes, text, comments, CDATA, processing instructions outside element
// content, and the entities &amp; &quot; &apos; &lt; &gt; and &#n; / &#xn; of a Unicode scalar
// value), nested at most maxDepth elements deep (the root and an empty element count one level
// each). The text is read the way JUCE's reader reads it, so '<' inside a value, comment or CDATA
// never counts, and nothing after the root element's end is looked at.
//
// JUCE's reader recurses once per level and carries on after many of its own errors, expands
// DOCTYPE entities and unknown entity names as markup, and loops for good on text after an
// instruction in element content, so anything outside this subset is refused rather than
// guessed at. The text must be valid UTF-8 without zero bytes.
bool isReadableXml (std::string_view text, int maxDepth) noexcept;

} // namespace gstk

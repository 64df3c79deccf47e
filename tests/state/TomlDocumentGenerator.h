#pragma once

#include "state/TomlValue.h"

#include <cstdint>
#include <string>

namespace gstk::testing
{

// Deterministic random TOML material for the round-trip and differential tests: texts from the
// dialect's grammar (with small key pools, so that redefinitions and conflicts happen), such texts
// with a few random edits, and tables made by code for the writer. Its own generator, so the same
// seed gives the same documents with every standard library.
class TomlDocumentGenerator
{
public:
    explicit TomlDocumentGenerator (std::uint64_t seed);

    std::string text();
    std::string mutatedText();
    TomlTable table();

private:
    std::uint64_t state;

    std::uint64_t next();
    std::uint64_t below (std::uint64_t n);
    bool chance (int percent);
    template <std::size_t N> const char* pick (const char* const (&choices)[N]) { return choices[below (N)]; }

    std::string blanks();
    std::string lineEnd();
    std::string keyPart();
    std::string keyPath (int parts);
    std::string digits (int count, bool leadingZeroAllowed);
    std::string integerText();
    std::string decimalText();
    std::string basicString();
    std::string multiLineBasicString();
    std::string multiLineLiteralString();
    std::string scalarText (int kind);
    std::string valueText (int depth);
    std::string arrayText (int depth);
    std::string inlineTableText (int depth);

    std::string anyBytes (int maxPieces);
    TomlValue scalarValue (int kind);
    TomlValue valueOf (int depth);
    TomlTable tableOf (int depth, bool isInline);
};

// A text naming a value's content, the same for equal values: tables by sorted key, strings and
// keys as hexadecimal UTF-8, decimals as sign, digits and exponent. The differential test's Python
// side builds the same text from what tomllib returns.
std::string describe (const TomlValue& value);
std::string describe (const TomlTable& table);

} // namespace gstk::testing

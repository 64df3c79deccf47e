#pragma once

// Printed texts as outlines. FreeType is not thread-safe, so every text the drawings use becomes a
// path on the main thread before any worker starts; the workers only fill the paths.

#include <juce_graphics/juce_graphics.h>

#include <map>
#include <string>

namespace facepack
{

class Labels
{
public:
    // Outlines of every text below in the given TrueType font, at a cap height of 1.
    explicit Labels (const juce::File& fontFile);

    bool ok() const { return ! paths.empty(); }

    // Fills a text centred on (cx, cy), cap height `height`, optionally rotated (radians).
    // A text wider than maxWidth is narrowed to fit.
    void draw (juce::Graphics& g, const std::string& text, float cx, float cy, float height, float angle = 0,
               float maxWidth = 0) const;

    static const std::vector<std::string>& texts();

private:
    std::map<std::string, juce::Path> paths;
};

} // namespace facepack

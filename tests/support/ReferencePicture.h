#pragma once

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

namespace gstk::test
{

// The reference pictures the build draws with tests/reference (build/reference-pictures), by name:
// "face-1280x720", "face-960x540", "single-ended-1280x720", "single-ended-960x540",
// "missing-pack-1280x720". Tests that read them run after the ReferencePictures fixture.
juce::File referencePictureFile (const juce::String& name);

// The picture, or a null image when it cannot be read.
juce::Image loadReferencePicture (const juce::String& name);

// How far a screenshot is from a reference picture. Only the rows below the header band count
// (its load badge and stamps change on their own): 50 rows at 720, scaled with the height. A
// pixel is off when one of its channels differs by more than 2.
struct PictureDifference
{
    bool sameSize = false;
    long offPixels = 0, comparedPixels = 0;
    juce::Point<int> firstOff { -1, -1 };

    // At most 0.1 % of the compared pixels off.
    bool matches() const noexcept { return sameSize && comparedPixels > 0 && offPixels * 1000 <= comparedPixels; }
};

int headerBandRows (int pictureHeight) noexcept;

// Compares `area` of the screenshot (the whole of it when empty) with the reference picture.
PictureDifference compareWithReference (const juce::Image& screenshot, const juce::Image& reference,
                                        juce::Rectangle<int> area = {});

// The same as an assertion, reading the reference by name. When it fails, the screenshot's area and
// a difference picture (off pixels red over a darkened reference) are written beside the
// reference as NAME.LABEL.png and NAME.LABEL.diff.png.
testing::AssertionResult matchesReference (const juce::Image& screenshot, const juce::String& referenceName,
                                           const juce::String& label, juce::Rectangle<int> area = {});

} // namespace gstk::test

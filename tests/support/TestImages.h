#pragma once

#include <juce_graphics/juce_graphics.h>

namespace gstk::test
{

// Saves a picture that a test drew under build/test-images, for people to look at.
inline void saveTestImage (const juce::Image& image, const juce::String& name)
{
    const auto folder = juce::File (GLOWSTACK_TEST_IMAGE_DIR);
    folder.createDirectory();
    const auto file = folder.getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (out.openedOk())
        juce::PNGImageFormat().writeImageToStream (image, out);
}

// The same over a dark card, for pictures drawn in light colours on a transparent image.
inline void saveTestImageOnDark (const juce::Image& image, const juce::String& name)
{
    juce::Image card (juce::Image::ARGB, image.getWidth(), image.getHeight(), true);
    {
        juce::Graphics g (card);
        g.fillAll (juce::Colour (0xff111119));
        g.drawImageAt (image, 0, 0);
    }
    saveTestImage (card, name);
}

} // namespace gstk::test

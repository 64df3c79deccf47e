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

} // namespace gstk::test

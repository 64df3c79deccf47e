#pragma once

// Helpers for headless widget tests: snapshots, pixels and synthetic mouse events.
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

namespace gstk::test
{

// The component drawn at scale 1 into an ARGB image. With GSTK_SNAPSHOT_DIR set the image is also
// saved there as name.png for looking at: on a dark grey ground, small images enlarged.
inline juce::Image snapshot (juce::Component& component, const juce::String& name = {},
                             juce::Rectangle<int> area = {})
{
    auto image = component.createComponentSnapshot (area.isEmpty() ? component.getLocalBounds() : area, true, 1.0f)
                     .convertedToFormat (juce::Image::ARGB);
    if (const char* folder = std::getenv ("GSTK_SNAPSHOT_DIR"); folder != nullptr && name.isNotEmpty())
    {
        juce::File file = juce::File (juce::String (folder)).getChildFile (name + ".png");
        file.deleteFile();
        const auto zoom = image.getWidth() < 400 ? 4 : 1;
        juce::Image shown (juce::Image::ARGB, image.getWidth() * zoom, image.getHeight() * zoom, true);
        {
            juce::Graphics g (shown);
            g.fillAll (juce::Colour (0xff202024));
            g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
            g.drawImageTransformed (image, juce::AffineTransform::scale ((float) zoom));
        }
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (shown, out);
    }
    return image;
}

inline juce::uint32 argb (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y).getARGB();
}

inline juce::uint8 alphaAt (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y).getAlpha();
}

// A translucent pixel read back from a premultiplied image: the alpha exactly, each colour channel
// within 2 of the expected (un-premultiplying rounds).
inline bool nearColour (juce::Colour actual, juce::Colour expected)
{
    auto near = [] (int a, int b) { return std::abs (a - b) <= 2; };
    return actual.getAlpha() == expected.getAlpha() && near (actual.getRed(), expected.getRed())
        && near (actual.getGreen(), expected.getGreen()) && near (actual.getBlue(), expected.getBlue());
}

// A mouse event on the main mouse source, in component's coordinates.
inline juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<float> position,
                                    juce::ModifierKeys modifiers = juce::ModifierKeys::leftButtonModifier,
                                    juce::Point<float> downPosition = { -1.0f, -1.0f },
                                    bool dragged = false)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, modifiers,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                             &component, &component, now,
                             downPosition.x < 0.0f ? position : downPosition, now, 1, dragged);
}

// A left click (press and release) at a point: what a button needs to run onClick.
inline void click (juce::Component& component, juce::Point<float> position)
{
    component.mouseDown (mouseEvent (component, position));
    component.mouseUp (mouseEvent (component, position, juce::ModifierKeys()));
}

} // namespace gstk::test

/*
 * Copies a rectangle of an X window into a JUCE image, pixel by pixel, over the caller's
 * connection or a temporary one.
 */
#include "tests/support/WindowPixels.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace gstk::test
{

juce::Image readWindowPixels (Display* display, unsigned long window, juce::Rectangle<int> area)
{
    // Stays null when the caller passed a connection, so the function closes only what it opened.
    Display* own = display == nullptr ? XOpenDisplay (nullptr) : nullptr;
    Display* connection = display != nullptr ? display : own;
    if (connection == nullptr || area.isEmpty())
    {
        if (own != nullptr)
            XCloseDisplay (own);
        return {};
    }
    // Has the server process the requests already sent on this connection before the pixels are
    // read.
    XSync (connection, False);
    juce::Image out;
    if (auto* image = XGetImage (connection, window, area.getX(), area.getY(), static_cast<unsigned> (area.getWidth()),
                                 static_cast<unsigned> (area.getHeight()), AllPlanes, ZPixmap))
    {
        // The memory is not cleared, since the loop writes all four bytes of every pixel.
        out = juce::Image (juce::Image::ARGB, area.getWidth(), area.getHeight(), false, juce::SoftwareImageType());
        juce::Image::BitmapData data (out, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
            {
                const auto pixel = XGetPixel (image, x, y);
                auto* p = data.getPixelPointer (x, y);
                // Bytes go in as blue, green, red, alpha: pixel 0x112233 becomes 33 22 11 ff.
                p[0] = static_cast<uint8_t> (pixel & 0xff);
                p[1] = static_cast<uint8_t> ((pixel >> 8) & 0xff);
                p[2] = static_cast<uint8_t> ((pixel >> 16) & 0xff);
                p[3] = 255;
            }
        XDestroyImage (image);
    }
    if (own != nullptr)
        XCloseDisplay (own);
    return out;
}

} // namespace gstk::test
